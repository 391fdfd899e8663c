/*
 * Drives a favorites page against a fake HTTP server and checks what it sends, shows and keeps.
 * The handlers read the test object's members when a request arrives, so a test steers an answer
 * by setting the delay or the status before it clicks. The remove handler edits the same rows that
 * the list handler serves, which is how a removal reaches the page on its next read. The page
 * tests start with make(), which shows the page and waits until the first load has filled it.
 */
#include "app/screens/cloud/cloud_favorites_page.h"
#include "cloud_test_support.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include <QLabel>

#include <QPushButton>
#include <QtTest>

namespace {
// Keys in extra are inserted last and so replace the defaults: {"available", "yes"} overwrites
// true. The product id is 100 + id, which lets a test tell the two ids apart in a request.
QJsonObject favorite(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"cloud_product_id", 100 + id},
                  {"name", QStringLiteral("收藏商品%1").arg(id)},
                  {"wholesale_price", "18.50"},
                  {"available", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
} // namespace

class TestCloudFavoritesPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();
    void firstPageAndCards();
    void unavailableRowsOfferNoCart();
    void addToCartSendsTheMinimum_data();
    void addToCartSendsTheMinimum();
    void addToCartIsOneRequestAtATime();
    void removalAsksThenReadsAgain();
    void failedRemovalKeepsTheList();

private:
    CloudFavoritesPage *make();
    int buttonsOf(int row) const { return int(m_page->cards()->buttonsOf(row).size()); }

    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_rows;
    int m_cartDelay = 0;
    int m_removeStatus = 200;
    // Not owned here: nothing in this class deletes the page, and cleanup() clears the pointer
    // between tests.
    CloudFavoritesPage *m_page = nullptr;
};

// Qt Test runs this before each test function and each data row, so rows, delay and status that
// one test changed are restored for the next.
void TestCloudFavoritesPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // The row index is the id minus one. Rows 1 and 2 carry the minimum quantities 2.5 and 0; rows
    // 3 and 4 are unavailable through two values that are not true, the text "yes" and the number
    // 0.
    m_rows = {favorite(1, {{"spec", "5kg/箱"}, {"unit", "箱"}, {"seller", "库尔勒梨乡果业合作社"}}),
              favorite(2, {{"min_order_qty", 2.5}}), favorite(3, {{"min_order_qty", 0}}),
              favorite(4, {{"available", "yes"}, {"unavailable_reason", "商品已下架"}}),
              favorite(5, {{"available", 0}})};
    m_cartDelay = 0;
    m_removeStatus = 200;
    m_f->server.on("GET", "/cloud-market/favorites", [this](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : m_rows)
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", 1}});
    });
    m_f->server.on("POST", "/cloud-market/cart", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"cart_count", 4}}).delayed(m_cartDelay);
    });
    m_f->server.on("POST", "/cloud-market/favorites/remove", [this](const FakeRequest &r) {
        if (m_removeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "收藏不存在或已取消"}}, m_removeStatus);
        const int id = r.json().value("id").toInt();
        // Matches the favorite's own id, not the product id: a body with id 2 drops row 1, while
        // 102 would drop nothing.
        m_rows.removeIf([id](const QJsonObject &o) { return o.value("id").toInt() == id; });
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
}

void TestCloudFavoritesPage::cleanup()
{
    m_page = nullptr;
    m_f.reset();
}

CloudFavoritesPage *TestCloudFavoritesPage::make()
{
    m_page = m_f->show<CloudFavoritesPage>(QSize(1280, 800));
    // On failure the QTRY macro executes a plain return, which would not compile in a function
    // that returns a pointer. The lambda takes that return; the failure is still recorded and the
    // page is returned.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(m_page->items().size(), m_rows.size(), 5000); }();
    return m_page;
}

void TestCloudFavoritesPage::firstPageAndCards()
{
    make();
    const FakeRequest r = m_f->server.requestsTo("/cloud-market/favorites").value(0);
    QCOMPARE(r.query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QCOMPARE(m_page->title(), QStringLiteral("我的收藏"));
    // A favourite without spec, unit or seller draws a shorter card.
    QVERIFY(m_page->cards()->cardRect(1).height() < m_page->cards()->cardRect(0).height());
    QVERIFY(!m_page->grab().isNull());
}

void TestCloudFavoritesPage::unavailableRowsOfferNoCart()
{
    make();
    QCOMPARE(buttonsOf(0), 2); // "加入购物车" and "取消收藏"
    QCOMPARE(buttonsOf(3), 1); // only "取消收藏"
    QCOMPARE(buttonsOf(4), 1);
    QVERIFY(!m_page->items().at(3).available); // "yes" is no truth
    QCOMPARE(m_page->items().at(3).unavailableReason, QStringLiteral("商品已下架"));
    QVERIFY(!m_page->items().at(4).unavailableReason); // the pill then says "不可购买"
}

void TestCloudFavoritesPage::addToCartSendsTheMinimum_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QJsonValue>("quantity");
    // The column is a QJsonValue so that the comparison covers the JSON type too: a quantity sent
    // as the text "1" would not equal the number 1.
    QTest::newRow("no minimum: 1") << 0 << QJsonValue(1);
    QTest::newRow("2.5") << 1 << QJsonValue(2.5);
    QTest::newRow("0: the integer 1") << 2 << QJsonValue(1);
}

void TestCloudFavoritesPage::addToCartSendsTheMinimum()
{
    QFETCH(int, row);
    QFETCH(QJsonValue, quantity);
    make();
    QVERIFY(clickCard(m_page->cards(), row, 0));
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/cloud-market/cart", "POST"), 1, 3000);
    const QJsonObject body = m_f->server.requestsTo("/cloud-market/cart", "POST").first().json();
    // Row 1 holds id 2 and therefore product 102, which is 101 + 1.
    QCOMPARE(body.value("cloud_product_id").toInt(), 101 + row);
    QCOMPARE(body.value("quantity"), quantity);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("已加入购物车"), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/favorites"), 1); // the list is not read again
}

void TestCloudFavoritesPage::addToCartIsOneRequestAtATime()
{
    make();
    // Set after the first load; the cart handler reads it when the POST comes in, and 400 ms leave
    // time for the second press.
    m_cartDelay = 400;
    QVERIFY(clickCard(m_page->cards(), 0, 0));
    // The argument is the favorite's id, not the row: row 0 holds id 1.
    QVERIFY(m_page->isAdding(1));
    QVERIFY(!m_page->cards()->buttonsOf(0).at(0).enabled);
    QVERIFY(clickCard(m_page->cards(), 0, 0)); // pressed again while it runs
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->isAdding(1), 3000);
    // Gives a second request time to arrive; without the wait, a late duplicate would escape the
    // count below.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/cloud-market/cart", "POST"), 1);
    QVERIFY(m_page->cards()->buttonsOf(0).at(0).enabled);
}

// Asks three times on row 1: cancel and Escape must both send nothing, and the confirm button
// sends one removal for id 2.
void TestCloudFavoritesPage::removalAsksThenReadsAgain()
{
    make();
    QVERIFY(clickCard(m_page->cards(), 1, 1));
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确定不再收藏「收藏商品2」吗？"));
    QCOMPARE(ask->cancelButton()->text(), QStringLiteral("再想想"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 3000);
    // A count of 0 taken right after the dialog closes would prove little, so a late request gets
    // 100 ms to show up.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/cloud-market/favorites/remove"), 0);

    QVERIFY(clickCard(m_page->cards(), 1, 1));
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QTest::keyClick(ask, Qt::Key_Escape); // closed otherwise: no as well
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 3000);
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/cloud-market/favorites/remove"), 0);

    QVERIFY(clickCard(m_page->cards(), 1, 1));
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    // The handler has taken id 2 out of the five rows, so the list that is read again has four.
    QTRY_COMPARE_WITH_TIMEOUT(m_page->items().size(), qsizetype(4), 5000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/favorites/remove").first().json(), (QJsonObject{{"id", 2}}));
    QCOMPARE(m_f->server.requestsTo("/cloud-market/favorites").last().query.value("page"), QStringLiteral("1"));
    QCOMPARE(ToastProbe::lastText(m_page), QStringLiteral("已取消收藏"));
}

void TestCloudFavoritesPage::failedRemovalKeepsTheList()
{
    make();
    m_removeStatus = 404;
    QVERIFY(clickCard(m_page->cards(), 0, 1));
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    // For a 404 the toast shows a general text, not the message in the server's answer.
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(m_page), QStringLiteral("数据不存在或已被删除"), 3000);
    QCOMPARE(m_page->items().size(), qsizetype(5));
    // The first load remains the sole read: a failed removal does not reload the list.
    QCOMPARE(m_f->server.count("/cloud-market/favorites"), 1);
}

QTEST_MAIN(TestCloudFavoritesPage)
#include "tst_cloud_favorites_page.moc"
