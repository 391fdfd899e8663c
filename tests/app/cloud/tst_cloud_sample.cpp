// The sample business's cloud market as the market pages read it: products with pictures the sample serves
// without a token, a cart with a blocked line, a checkout into orders and a QR payment seen after a few polls.
#include "app/models/cloud_market.h"
#include "app/models/cloud_market_extra.h"
#include "app/models/cloud_readers.h"
#include "app/screens/list/qr_code_view.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

// The slots share one server, one client and one sample business, set up once. Qt Test runs them
// in the order declared, and changes carry over: the product test expects 4 in the cart, which
// holds only because the checkout that empties it comes later. Keep that order when adding a slot.
class TestCloudSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void productsAndTheirPictures();
    void cartCheckoutAndPayment();
    void favourites();

private:
    // Waits for the answer and returns it as a plain result, so the tests read as straight
    // sequences of requests. A refusal comes back as a result whose ok() is false.
    ApiResult get(const QString &path, const ApiQuery &query = {}) { return ERP_AWAIT(m_client->get(path, query)); }
    ApiResult post(const QString &path, const QJsonObject &body) { return ERP_AWAIT(m_client->post(path, body)); }

    // Declared before the client, so it is destroyed after it: members are destroyed in reverse
    // order.
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

// Installs the sample business before a client is signed in to it. If no client comes back, the
// check fails here rather than at the first request.
void TestCloudSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestCloudSample::productsAndTheirPictures()
{
    // A full page of 20 with a last page of 2 means the sample holds between 21 and 40 products.
    // The same answer also carries the cart count.
    const ApiResult first = get("/cloud-market/products", {{"page", "1"}, {"per_page", "20"}});
    QVERIFY(first.ok());
    QCOMPARE(cloud::itemsOf(first.value()).size(), qsizetype(20));
    QCOMPARE(first.value().value("last_page").toInt(), 2);
    QCOMPARE(cloud::cartCountOf(first.value()), 4);
    const ApiResult second = get("/cloud-market/products", {{"page", "2"}, {"per_page", "20"}});
    QVERIFY(cloud::itemsOf(second.value()).size() > 0);
    const ApiResult found = get("/cloud-market/products", {{"page", "1"}, {"per_page", "20"}, {"keyword", "香梨"}});
    QCOMPARE(cloud::itemsOf(found.value()).size(), qsizetype(1));

    QList<CloudProductItem> items;
    for (const QJsonObject &o : cloud::itemsOf(first.value()))
        items << CloudProductItem::fromJson(o);
    // An iterator into items, used again below for the picture's address, so the list must not
    // change in between.
    const auto withPicture =
        std::find_if(items.cbegin(), items.cend(), [](const CloudProductItem &p) { return p.imageUrl.has_value(); });
    QVERIFY(withPicture != items.cend());
    // The sample must also contain a product without a picture and one that is sold out, so that
    // the cards' other states can be seen.
    QVERIFY(std::any_of(items.cbegin(), items.cend(), [](const CloudProductItem &p) { return !p.imageUrl; }));
    QVERIFY(std::any_of(items.cbegin(), items.cend(), [](const CloudProductItem &p) { return p.soldOut(); }));
    // The picture is served to a request without the token, as the cards fetch it.
    QNetworkAccessManager net;
    QNetworkReply *reply = net.get(QNetworkRequest(QUrl(*withPicture->imageUrl)));
    QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 5000);
    QImage image;
    // Decoding the bytes proves more than a finished reply: an error page would also finish but
    // would not load as an image.
    QVERIFY(image.loadFromData(reply->readAll()));
    reply->deleteLater();
}

// Follows one purchase from start to end. Each step relies on the state left by the one before, so
// the steps cannot be reordered.
void TestCloudSample::cartCheckoutAndPayment()
{
    CloudCart cart = CloudCart::fromBody(get("/cloud-market/cart").value());
    QCOMPARE(cart.items.size(), qsizetype(4));
    QVERIFY(cart.totalAmount > 0);
    // Points into the local copy of the cart. Removing the line on the server leaves this copy as
    // it was, so the id can still be read below.
    const auto blocked =
        std::find_if(cart.items.cbegin(), cart.items.cend(), [](const CloudCartItem &l) { return l.blocked(); });
    QVERIFY(blocked != cart.items.cend());
    QCOMPARE(blocked->blockReason(), QStringLiteral("商品已下架"));
    QVERIFY(!post("/cloud-market/checkout", {{"delivery_method", "delivery"}}).ok()); // refused with it

    QVERIFY(post("/cloud-market/cart/remove", {{"cloud_cart_id", blocked->id}}).ok());
    QVERIFY(post("/cloud-market/cart/update", {{"cloud_cart_id", cart.items.first().id}, {"quantity", 12}}).ok());
    const ApiResult added = post("/cloud-market/cart", {{"cloud_product_id", 115}, {"quantity", 20}});
    // Four lines, less the blocked one, plus the product just added gives 4 again. Changing a
    // quantity does not alter the count.
    QCOMPARE(cloud::cartCountOf(added.value()), 4);
    // Taken before the checkout, because the sample already has orders and only the increase can
    // be checked.
    const int ordersBefore = int(cloud::itemsOf(get("/cloud-market/orders").value()).size());
    QVERIFY(post("/cloud-market/checkout", {{"delivery_method", "pickup"},
                                            {"receiver_name", "阿依古丽"},
                                            {"receiver_phone", "13800000000"},
                                            {"receiver_address", "乌鲁木齐市天山区解放北路 88 号"}})
                .ok());
    QCOMPARE(CloudCart::fromBody(get("/cloud-market/cart").value()).items.size(), qsizetype(0));
    QList<CloudOrderItem> orders;
    for (const QJsonObject &o : cloud::itemsOf(get("/cloud-market/orders").value()))
        orders << CloudOrderItem::fromJson(o);
    QCOMPARE(orders.size(), qsizetype(ordersBefore + 4)); // one order per selling firm
    // The first order in the list is payable, and it is the one paid below.
    QVERIFY(orders.first().canPay);
    QStringList labels;
    for (const CloudOrderItem &o : orders)
        labels << o.statusLabel;
    // Between them, the new and the existing orders must show these five states. The second
    // argument names the missing label when the check fails.
    for (const char *label : {"待付款", "已付款", "已发货", "已完成", "已取消"})
        QVERIFY2(labels.contains(QString::fromUtf8(label)), label);

    const QString base = "/cloud-market/orders/" + QString::number(orders.first().id);
    const ApiResult native = post(base + "/native", {});
    const std::optional<QString> code = cloud::payCodeOf(native.value());
    QVERIFY(code && QrCodeView::drawable(*code));
    // The sample reports the payment on the third poll: unpaid, unpaid, paid. An extra request to
    // this path before these lines would shift the sequence and break the checks.
    QVERIFY(!cloud::isPaidAnswer(get(base + "/pay-status").value()));
    QVERIFY(!cloud::isPaidAnswer(get(base + "/pay-status").value()));
    QVERIFY(cloud::isPaidAnswer(get(base + "/pay-status").value()));
    // Read again from the server, as the earlier list still holds the state before payment. It
    // relies on the paid order still being first.
    const CloudOrderItem paid = CloudOrderItem::fromJson(cloud::itemsOf(get("/cloud-market/orders").value()).first());
    QVERIFY(!paid.canPay);
    QVERIFY(!post(base + "/native", {}).ok()); // nothing more to pay
}

// Reads the favourites, checks the unavailable ones, then removes one and confirms that it is
// gone.
void TestCloudSample::favourites()
{
    const ApiResult page = get("/cloud-market/favorites", {{"page", "1"}, {"per_page", "20"}});
    QList<CloudFavoriteItem> items;
    for (const QJsonObject &o : cloud::itemsOf(page.value()))
        items << CloudFavoriteItem::fromJson(o);
    QVERIFY(items.size() >= 5);
    QCOMPARE(page.value().value("last_page").toInt(), 1);
    QVERIFY(std::any_of(items.cbegin(), items.cend(), [](const CloudFavoriteItem &f) {
        return !f.available && f.unavailableReason == QStringLiteral("商品已下架");
    }));
    // An item can be unavailable without a reason being given, so the reason is optional and must
    // be tested before use.
    QVERIFY(std::any_of(items.cbegin(), items.cend(),
                        [](const CloudFavoriteItem &f) { return !f.available && !f.unavailableReason; }));
    QVERIFY(post("/cloud-market/favorites/remove", {{"id", items.first().id}}).ok());
    QCOMPARE(cloud::itemsOf(get("/cloud-market/favorites", {{"page", "1"}}).value()).size(), items.size() - 1);
    // The id was removed just above, so a second removal is refused rather than quietly accepted.
    QVERIFY(!post("/cloud-market/favorites/remove", {{"id", items.first().id}}).ok());
}

QTEST_MAIN(TestCloudSample)
#include "tst_cloud_sample.moc"
