// The till services against the sample business, as the pages that use them will run against it.
#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/wechat_pay_api.h"
#include "erp_core/print/print_api.h"
#include "erp_core/scan/erp_barcode_api.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QtTest>

// All tests share one server, one sample business and one signed-in client, so orders created in
// one test are still there in the next. Members are destroyed in reverse order, which releases the
// client before the server it talks to.
class TestSampleTill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void barcodes();
    void printing();
    void wechatQrOrder();
    void wechatPaymentCodes();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

// QtTest calls this once before the other slots and skips them if it fails, so they can
// dereference m_client without checking. The business is installed on the server before the client
// is requested from it.
void TestSampleTill::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestSampleTill::barcodes()
{
    ErpBarcodeApi api(*m_client);
    ErpBarcodeLookup r = QCoro::waitFor(api.resolve("6971234500219"));
    QVERIFY(r.hit && r.hit->matched);
    QCOMPARE(r.hit->product->value("name").toString(), QStringLiteral("乌苏啤酒"));
    QCOMPARE(r.hit->unitRate, std::optional(1.0));

    // The longer code finds the same product sold in a larger unit: the rate is 12 for 箱, against
    // 1 for the code above.
    r = QCoro::waitFor(api.resolve("26971234500219"));
    QVERIFY(r.hit && r.hit->matched);
    QCOMPARE(r.hit->product->value("name").toString(), QStringLiteral("乌苏啤酒"));
    QCOMPARE(r.hit->unitName, std::optional<QString>("箱"));
    QCOMPARE(r.hit->unitRate, std::optional(12.0));

    // A product code works as well as a barcode, and surrounding blanks and lower case do not
    // prevent the match.
    r = QCoro::waitFor(api.resolve(" sp0001 "));
    QVERIFY(r.hit && r.hit->matched);
    QCOMPARE(r.hit->product->value("name").toString(), QStringLiteral("若羌灰枣"));

    // An unknown code is a valid answer, not an error: hit is present and equals notMatched().
    // Callers must therefore look at matched as well as hit.
    r = QCoro::waitFor(api.resolve("6900000000000"));
    QCOMPARE(r.error, std::nullopt);
    QCOMPARE(r.hit, std::optional(ErpScanHit::notMatched()));
}

void TestSampleTill::printing()
{
    PrintApi api(*m_client);
    const ErpPrinterList list = QCoro::waitFor(api.printers());
    QCOMPARE(list.error, std::nullopt);
    QStringList names;
    for (const ErpPrinter &p : list.printers)
        names << p.name + QLatin1Char('/') + p.channel.code() + QLatin1Char('/') + p.paper.code();
    QCOMPARE(names, (QStringList{"收银台网口热敏机/network/80mm", "易联云 K4 云打印/cloud/58mm",
                                 "办公室激光打印机/browser/A4"}));
    QVERIFY(list.printers.first().isDefault);

    const ErpReceiptUrl url = QCoro::waitFor(api.signedReceiptUrl(1024, ErpPaperSize::thermal58));
    QVERIFY2(url.url, qPrintable(url.error.value_or("")));
    // The browser opens it without the console's token.
    QNetworkAccessManager browser;
    QNetworkReply *page = browser.get(QNetworkRequest(QUrl(*url.url)));
    // Creating the spy after get() loses nothing, since finished is emitted only once the event
    // loop runs, which first happens in wait().
    QSignalSpy done(page, &QNetworkReply::finished);
    QVERIFY(done.wait(5000));
    QCOMPARE(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(QString::fromUtf8(page->readAll()).contains(QStringLiteral("XS1024")));
    page->deleteLater();

    const ErpPrintResult pushed = QCoro::waitFor(api.pushSaleReceipt(1024));
    // The overall ok can be true although one printer failed, as the second result shows, so
    // callers have to inspect each result.
    QVERIFY(pushed.ok);
    QCOMPARE(pushed.results.size(), 2);
    QVERIFY(pushed.results[0].ok);
    QVERIFY(!pushed.results[1].ok);
}

void TestSampleTill::wechatQrOrder()
{
    WechatPayApi api(*m_client);
    const WechatPayResult order = QCoro::waitFor(api.native(QStringLiteral("销售单 3 件"), 107.8));
    QCOMPARE(order.state, WechatPayState::waiting);
    QVERIFY(order.qr && order.qr->startsWith(QLatin1String("<svg")));
    QVERIFY(QSvgRenderer(order.qr->toUtf8()).isValid());
    // The number of queries matters: the sample order stays waiting for two and is paid on the
    // third. An extra query before this point would break the expectations.
    QCOMPARE(QCoro::waitFor(api.queryNative(order.outTradeNo)).state, WechatPayState::waiting);
    QCOMPARE(QCoro::waitFor(api.queryNative(order.outTradeNo)).state, WechatPayState::waiting);
    const WechatPayResult paid = QCoro::waitFor(api.queryNative(order.outTradeNo));
    QCOMPARE(paid.state, WechatPayState::paid);
    QVERIFY(paid.transactionId && paid.transactionId->startsWith(QLatin1String("42000020")));
    // A paid order can no longer be closed, so the call reports false; the unpaid order below
    // closes successfully.
    QVERIFY(!QCoro::waitFor(api.closeNative(order.outTradeNo)));

    const WechatPayResult other = QCoro::waitFor(api.native(QStringLiteral("销售单 1 件"), 8));
    QVERIFY(QCoro::waitFor(api.closeNative(other.outTradeNo)));
    const WechatPayResult closed = QCoro::waitFor(api.queryNative(other.outTradeNo));
    QCOMPARE(closed.state, WechatPayState::closed);
    QCOMPARE(closed.message, std::optional<QString>("订单已关闭"));
}

void TestSampleTill::wechatPaymentCodes()
{
    WechatPayApi api(*m_client);
    // This code is accepted at once, so the first answer is already paid and carries a transaction
    // id.
    const WechatPayResult paid = QCoro::waitFor(api.micropay("134567890123456789", QStringLiteral("销售单"), 48));
    QCOMPARE(paid.state, WechatPayState::paid);
    QVERIFY(paid.transactionId);

    const WechatPayResult paying = QCoro::waitFor(api.micropay("134567890123450000", QStringLiteral("销售单"), 48));
    // The server gave up waiting for the customer's password: unknown until checked, and then paid.
    QCOMPARE(paying.state, WechatPayState::unknown);
    QCOMPARE(paying.errorKind, std::optional<ApiErrorKind>(ApiErrorKind::server));
    // Checking again uses the order number from the unresolved payment, so that result must carry
    // outTradeNo even though the call failed. Charging anew could take the money twice.
    QCOMPARE(QCoro::waitFor(api.resync(paying.outTradeNo)).state, WechatPayState::paid);

    // A 13-digit code is refused outright. The state is failed, not unknown, so there is nothing
    // to check again.
    const WechatPayResult refused = QCoro::waitFor(api.micropay("6971234500011", QStringLiteral("销售单"), 48));
    QCOMPARE(refused.state, WechatPayState::failed);
    QCOMPARE(refused.message, std::optional<QString>("付款码无效，请让顾客刷新付款码后重试"));

    // A number the till never charged: not paid, definitely.
    QCOMPARE(QCoro::waitFor(api.resync("POSAPP0000000000000")).state, WechatPayState::closed);
}

QTEST_MAIN(TestSampleTill)
#include "tst_sample_till.moc"
