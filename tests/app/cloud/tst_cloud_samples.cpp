/*
 * Drives the sample-order page of the cloud market, in its seller and its buyer form, against a
 * fake server and checks what it sends and shows. init() gives each test a signed-in fixture whose
 * handlers read m_rows, m_writeStatus and m_writeDelay when a request arrives, so a test steers
 * the server by changing those members before it clicks. The tests open a dialog from a card's
 * button, submit it and compare the recorded requests, the toast and the number of reads.
 * sampleRequests() uses no page and puts its requests straight to the SampleBusiness server.
 */
#include "app/models/cloud_market_extra.h"
#include "app/screens/cloud/cloud_samples_page.h"
#include "cloud_test_support.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using Step = CloudSamplesPage::Step;
// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(QList<Step>)

namespace {
// Builds one row of a list answer: pending, and without any of the can_ flags. Keys in extra are
// added or replace a default, and nothing else follows them: with {"status", "paid"} the
// status_label still reads 待确认.
QJsonObject sample(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"sample_no", QStringLiteral("YP%1").arg(id)},
                  {"product_name", QStringLiteral("样品%1").arg(id)},
                  {"quantity", 2},
                  {"unit_price", 12.5},
                  {"status", "pending"},
                  {"status_label", "待确认"},
                  {"buyer", "迪丽努尔餐厅"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// showWithItems() is handed a page type and no side, so the side is fixed in the type: true gives
// the seller's view, which works under /cloud-market/seller-samples.
struct SellerSamples : CloudSamplesPage {
    SellerSamples(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudSamplesPage(true, a, s, p)
    {
    }
};
struct BuyerSamples : CloudSamplesPage {
    BuyerSamples(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudSamplesPage(false, a, s, p)
    {
    }
};

// Climbs from the edit through its parents to the nearest ErpField and returns the error shown
// there, or an empty string for none. An edit outside a field, or a null one, gives the marker at
// the end, which no test expects, so it can't pass as a field without an error.
QString errorOf(QWidget *scope, const QString &editName)
{
    auto *edit = erpChild<QLineEdit>(scope, editName);
    for (QWidget *w = edit; w; w = w->parentWidget())
        if (auto *f = qobject_cast<ErpField *>(w))
            return f->error().value_or(QString());
    return QStringLiteral("<no field>");
}
} // namespace

class TestCloudSamples : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();

    void amountLine_data();
    void amountLine();
    void stepsPerViewAndFlag();
    void approveSendsNumbersAndRefusesATypo_data();
    void approveSendsNumbersAndRefusesATypo();
    void rejectWithoutAReasonSendsTheDefault();
    void shipNeedsBothAndKeepsARefusal();
    void cancelAndConfirmAskFirst();
    void sampleRequests();

private:
    // Row and button both count from 0, the button in the order of stepsOf(): on row 0 of the
    // seller's page button 0 rejects and button 1 approves.
    template <typename D> D *open(CloudSamplesPage *page, int row, int button);

    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_rows;
    int m_writeStatus = 200;
    int m_writeDelay = 0;
};

void TestCloudSamples::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // The flags come as the boolean true, as "1" and as "true", and stepsPerViewAndFlag() expects
    // each spelling to count as set. Sample id n sits in row n - 1.
    m_rows = {sample(1, {{"can_decide", true}}), sample(2, {{"can_ship", "1"}, {"status", "paid"}}),
              sample(3, {{"can_cancel", true}, {"can_confirm", "true"}, {"receiver_address", "南湖路 27 号"}})};
    m_writeStatus = 200;
    m_writeDelay = 0;
    const auto list = [this](const FakeRequest &) {
        QJsonArray items;
        for (const QJsonObject &o : std::as_const(m_rows))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", 1}});
    };
    m_f->server.on("GET", "/cloud-market/samples", list);
    m_f->server.on("GET", "/cloud-market/seller-samples", list);
    // Answers for each POST without looking at the path or touching m_rows, so a list read after
    // an approval still shows the sample as it was.
    const auto write = [this](const FakeRequest &) {
        if (m_writeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "该样品单当前状态不允许此操作"}}, m_writeStatus)
                .delayed(m_writeDelay);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_writeDelay);
    };
    m_f->server.on("POST", "/cloud-market/samples/*", write);
    m_f->server.on("POST", "/cloud-market/seller-samples/*", write);
}

void TestCloudSamples::cleanup()
{
    // Ends the fixture while the members that its handlers reach through this still exist.
    m_f.reset();
}

template <typename D> D *TestCloudSamples::open(CloudSamplesPage *page, int row, int button)
{
    return openCardDialog<D>(page->cards(), row, button);
}

// Payable decides first: at 0 the line is empty even though 5 was paid. The paid part follows in
// brackets only when it is above 0, and both amounts get two decimals.
void TestCloudSamples::amountLine_data()
{
    QTest::addColumn<double>("payable");
    QTest::addColumn<double>("paid");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing payable, something paid") << 0.0 << 5.0 << "";
    QTest::newRow("payable alone") << 98.0 << 0.0 << "应付 ¥98.00";
    QTest::newRow("partly paid") << 98.0 << 40.5 << "应付 ¥98.00（已付 ¥40.50）";
}

void TestCloudSamples::amountLine()
{
    QFETCH(double, payable);
    QFETCH(double, paid);
    QFETCH(QString, text);
    QCOMPARE(CloudSampleItem::fromJson(sample(1, {{"payable_amount", payable}, {"paid_amount", paid}})).amountText(),
             text);
}

void TestCloudSamples::stepsPerViewAndFlag()
{
    auto *seller = showWithItems<SellerSamples>(*m_f, 3);
    QCOMPARE(seller->stepsOf(seller->items().at(0)), (QList<Step>{Step::reject, Step::approve}));
    QCOMPARE(seller->stepsOf(seller->items().at(1)), (QList<Step>{Step::ship}));
    QCOMPARE(seller->stepsOf(seller->items().at(2)), QList<Step>{}); // cancel and confirm are the buyer's
    // Only the width matters here; a part that the card leaves out comes back as an invalid
    // rectangle.
    const QRect rect(0, 0, 700, 0);
    QVERIFY(!seller->layoutOf(seller->items().at(0), rect).receiver.isValid());
    QVERIFY(seller->layoutOf(seller->items().at(2), rect).receiver.isValid());
    // A second fixture within one test, so that the buyer's page starts with its own server and
    // rows. The seller pointer is not used past this point.
    m_f.reset();
    init();
    auto *buyer = showWithItems<BuyerSamples>(*m_f, 3);
    QCOMPARE(buyer->stepsOf(buyer->items().at(0)), (QList<Step>{Step::reject, Step::approve})); // by the flag alone
    QCOMPARE(buyer->stepsOf(buyer->items().at(2)), (QList<Step>{Step::cancel, Step::confirm}));
    QVERIFY(!buyer->grab().isNull());
}

void TestCloudSamples::approveSendsNumbersAndRefusesATypo_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("freight");
    QTest::addColumn<QString>("priceError");
    QTest::addColumn<QString>("freightError");
    QTest::newRow("12 and a typo") << "12"
                                   << "abc"
                                   << ""
                                   << "请输入数字";
    QTest::newRow("negative price") << "-1"
                                    << "0"
                                    << "不能为负数"
                                    << "";
    QTest::newRow("a free sample") << "0"
                                   << "0"
                                   << ""
                                   << "";
    QTest::newRow("prices") << " 12 "
                            << "8.5"
                            << ""
                            << "";
}

void TestCloudSamples::approveSendsNumbersAndRefusesATypo()
{
    QFETCH(QString, price);
    QFETCH(QString, freight);
    QFETCH(QString, priceError);
    QFETCH(QString, freightError);
    auto *page = showWithItems<SellerSamples>(*m_f, 3);
    auto *d = open<CloudSampleDecideDialog>(page, 0, 1);
    QVERIFY(d);
    QCOMPARE(erpChild<QLineEdit>(d, "cloudSamplePrice")->text(), QStringLiteral("12.50"));
    QCOMPARE(erpChild<QLineEdit>(d, "cloudSampleFreight")->text(), QStringLiteral("0"));
    erpChild<QLineEdit>(d, "cloudSamplePrice")->setText(price);
    erpChild<QLineEdit>(d, "cloudSampleFreight")->setText(freight);
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    if (!priceError.isEmpty() || !freightError.isEmpty()) {
        QCOMPARE(errorOf(d, "cloudSamplePrice"), priceError);
        QCOMPARE(errorOf(d, "cloudSampleFreight"), freightError);
        // A request sent by mistake would arrive only once the event loop runs, so the count of 0
        // means something only after this wait.
        QTest::qWait(100);
        QCOMPARE(m_f->server.count("/cloud-market/seller-samples/1/decide"), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudSampleDecideDialog>(), 5000);
    const QJsonObject body = m_f->server.requestsTo("/cloud-market/seller-samples/1/decide").first().json();
    // The whole body is compared: an extra key fails, and so does an amount sent as a string,
    // since JSON "12" is not equal to 12.
    QCOMPARE(body, (QJsonObject{{"action", "approve"},
                                {"unit_price", price.trimmed().toDouble()},
                                {"freight_fee", freight.toDouble()}}));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已同意，等待买家付款"), 3000);
    // One read when the page opened and one after the approval.
    QCOMPARE(m_f->server.count("/cloud-market/seller-samples", "GET"), 2);
}

// Submitting the untouched dialog shows that the reason is optional. The default text is put in on
// the client's side, as the recorded request already holds it.
void TestCloudSamples::rejectWithoutAReasonSendsTheDefault()
{
    auto *page = showWithItems<SellerSamples>(*m_f, 3);
    auto *d = open<CloudSampleDecideDialog>(page, 0, 0);
    QVERIFY(d);
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudSampleDecideDialog>(), 5000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/seller-samples/1/decide").first().json(),
             (QJsonObject{{"action", "reject"}, {"reject_reason", "卖家暂不提供样品"}}));
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已拒绝"), 3000);
}

// Takes one dialog through three submits: stopped by its own check, refused by the server with
// 422, then accepted. The number is typed with blanks around it, which stay in the field and are
// trimmed only in the body.
void TestCloudSamples::shipNeedsBothAndKeepsARefusal()
{
    auto *page = showWithItems<SellerSamples>(*m_f, 3);
    auto *d = open<CloudShipDialog>(page, 1, 0);
    QVERIFY(d);
    QCOMPARE(erpChild<QLineEdit>(d, "cloudShipCompany")->text(), QStringLiteral("顺丰速运"));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QCOMPARE(d->banner()->text(), QStringLiteral("快递公司和单号都不能为空"));
    QVERIFY(erpShownDialog<CloudShipDialog>() == d);
    m_writeStatus = 422;
    m_writeDelay = 300;
    erpChild<QLineEdit>(d, "cloudShipExpressNo")->setText(" SF1402238856 ");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // isBusy() takes the sample's id, 2, while buttonsOf() below takes its row, 1.
    QTRY_VERIFY_WITH_TIMEOUT(d->isBusy() && page->isBusy(2), 3000);
    QVERIFY(!page->cards()->buttonsOf(1).at(0).enabled);
    QTRY_COMPARE_WITH_TIMEOUT(d->banner()->text(), QStringLiteral("该样品单当前状态不允许此操作"), 3000);
    QCOMPARE(erpChild<QLineEdit>(d, "cloudShipExpressNo")->text(), QStringLiteral(" SF1402238856 "));
    QVERIFY(!page->isBusy(2));
    QCOMPARE(m_f->server.requestsTo("/cloud-market/seller-samples/2/ship").first().json(),
             (QJsonObject{{"express_company", "顺丰速运"}, {"express_no", "SF1402238856"}}));
    m_writeStatus = 200;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudShipDialog>(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已发货"), 3000);
}

void TestCloudSamples::cancelAndConfirmAskFirst()
{
    auto *page = showWithItems<BuyerSamples>(*m_f, 3);
    auto *ask = open<ErpConfirmDialog>(page, 2, 0);
    QVERIFY(ask);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("取消后卖家将不再处理该样品申请，确定吗？"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/samples/3/cancel"), 0);
    ask = open<ErpConfirmDialog>(page, 2, 1);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("确认已收到样品？确认后样品单将关闭。"));
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已确认收货"), 5000);
    QCOMPARE(m_f->server.count("/cloud-market/samples/3/confirm"), 1);
    // The declined question caused no read: one belongs to the opening and one to the confirmed
    // receipt.
    QCOMPARE(m_f->server.count("/cloud-market/samples", "GET"), 2);
}

// The steps build on each other and must keep their order: the approved sample has to be in state
// paid before it can ship, a shipment without a number is refused and leaves it shippable, and
// once it has shipped a reject comes too late.
void TestCloudSamples::sampleRequests()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    const auto rows = [&client](const QString &path, ApiQuery q = {}) {
        return QCoro::waitFor(client->get(path, q)).value().value("items").toArray();
    };
    const QJsonArray pending = rows("/cloud-market/seller-samples", {{"status", "pending"}});
    QVERIFY(pending.size() >= 2);
    // A free sample goes straight to shipping; a priced one waits for the buyer's payment.
    const qint64 free = pending.at(1).toObject().value("id").toInteger();
    const QString decide = QStringLiteral("/cloud-market/seller-samples/%1/decide").arg(free);
    QVERIFY(
        QCoro::waitFor(client->post(decide, QJsonObject{{"action", "approve"}, {"unit_price", 0}, {"freight_fee", 0}}))
            .ok());
    const QJsonArray paid = rows("/cloud-market/seller-samples", {{"status", "paid"}});
    QVERIFY(std::any_of(paid.begin(), paid.end(),
                        [free](const QJsonValue &v) { return v.toObject().value("id").toInteger() == free; }));
    const QString ship = QStringLiteral("/cloud-market/seller-samples/%1/ship").arg(free);
    QVERIFY(!QCoro::waitFor(client->post(ship, QJsonObject{{"express_company", "顺丰速运"}})).ok());
    QVERIFY(
        QCoro::waitFor(client->post(ship, QJsonObject{{"express_company", "顺丰速运"}, {"express_no", "SF1"}})).ok());
    QVERIFY(!QCoro::waitFor(client->post(decide, QJsonObject{{"action", "reject"}})).ok());
    // With no pending sample, at(0) gives an undefined value, the object is empty and the check of
    // can_cancel fails.
    const QJsonObject asked = rows("/cloud-market/samples", {{"status", "pending"}}).at(0).toObject();
    QVERIFY(asked.value("can_cancel").toBool());
    QVERIFY(QCoro::waitFor(
                client->post(QStringLiteral("/cloud-market/samples/%1/cancel").arg(asked.value("id").toInteger()),
                             QJsonObject{}))
                .ok());
}

QTEST_MAIN(TestCloudSamples)
#include "tst_cloud_samples.moc"
