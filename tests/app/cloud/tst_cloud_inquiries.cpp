/*
 * Checks the buyer's and the seller's view of an inquiry list: parsing, card layout, status chips,
 * closing and replying. In the shared setup one handler serves the same rows on both list paths,
 * and another answers the POSTs of both sides without changing those rows. The page tests
 * therefore judge a write by the requests counted, the toast and the dialog, not by changed cards.
 * The last test sets up its own server with sample business data, where a reply or a close does
 * change what later reads return.
 */
#include "app/models/cloud_market_extra.h"
#include "app/screens/cloud/cloud_inquiries_page.h"
#include "cloud_test_support.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {
// A null in extra also replaces the default: {"buyer", QJsonValue()} leaves the key present with a
// JSON null, which is how the third row comes to have no buyer.
QJsonObject inquiry(int id, const QJsonObject &extra = {})
{
    QJsonObject o{{"id", id},
                  {"product_name", QStringLiteral("商品%1").arg(id)},
                  {"quantity", 20},
                  {"status", "pending"},
                  {"status_label", "待处理"},
                  {"buyer", "迪丽努尔餐厅"},
                  {"seller", "库尔勒梨乡果业合作社"},
                  {"created_at", "2026-12-26 10:00:00"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Fixes the leading flag to true, the seller's view, so that a test can choose the view by type
// alone, as in showWithItems<SellerInquiries>.
struct SellerInquiries : CloudInquiriesPage {
    SellerInquiries(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudInquiriesPage(true, a, s, p)
    {
    }
};
// The same with the flag false, which gives the buyer's view and the buyer's list path.
struct BuyerInquiries : CloudInquiriesPage {
    BuyerInquiries(ErpApiClient &a, ErpSession &s, QWidget *p)
        : CloudInquiriesPage(false, a, s, p)
    {
    }
};
} // namespace

class TestCloudInquiries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();

    void records();
    void cardsFollowTheFlagsAndTheView();
    void chipsSendTheirStatus();
    void closeAsksAndIsSentOnce();
    void blankReplySendsNothing();
    void replyGoesToTheSellerPathAndReadsAgain();
    void refusedReplyKeepsTheText();
    void sampleInquiries();

private:
    CloudInquiryReplyDialog *openReply(CloudInquiriesPage *page, int row);

    std::unique_ptr<SessionFixture> m_f;
    QList<QJsonObject> m_rows;
    // Any value but 200 turns the answer to a POST into a refusal with a message. Status and delay
    // are read when the POST arrives, so a test may set them after the page is shown.
    int m_writeStatus = 200;
    int m_writeDelay = 0;
};

// Besides Qt Test, cardsFollowTheFlagsAndTheView() calls this in the middle of a test, so it must
// set up everything from scratch and not rely on what was there.
void TestCloudInquiries::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    // Row 0 has a message and may be answered; row 1 has a reply and may be closed, with the flag
    // given as the text "1"; row 2 has null parties and a flag, "yes", that does not count as
    // true.
    m_rows = {
        inquiry(1, {{"message", "能否便宜一点？"}, {"can_reply", true}}),
        inquiry(2, {{"status", "replied"}, {"reply_content", "可做 8.5 元/件"}, {"can_close", "1"}}),
        inquiry(3, {{"status", "closed"}, {"buyer", QJsonValue()}, {"seller", QJsonValue()}, {"can_reply", "yes"}})};
    m_writeStatus = 200;
    m_writeDelay = 0;
    const auto list = [this](const FakeRequest &) {
        QJsonArray items;
        // std::as_const keeps the loop from detaching the implicitly shared list, which a
        // range-for over a non-const QList may do.
        for (const QJsonObject &o : std::as_const(m_rows))
            items.append(o);
        return FakeResponse::json(QJsonObject{{"items", items}, {"last_page", 1}});
    };
    // The handler ignores the query, so a status filter does not narrow the rows; tests look at
    // the query that was sent instead.
    m_f->server.on("GET", "/cloud-market/inquiries", list);
    m_f->server.on("GET", "/cloud-market/seller-inquiries", list);
    const auto write = [this](const FakeRequest &) {
        if (m_writeStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "询价单已关闭，无法回复"}}, m_writeStatus)
                .delayed(m_writeDelay);
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(m_writeDelay);
    };
    m_f->server.on("POST", "/cloud-market/inquiries/*", write);
    m_f->server.on("POST", "/cloud-market/seller-inquiries/*", write);
}

void TestCloudInquiries::cleanup()
{
    m_f.reset();
}

// Parsing accepts numbers given as text ("7" becomes 7) and takes 1 and "true" as true, but not
// "yes".
void TestCloudInquiries::records()
{
    const CloudInquiryItem i = CloudInquiryItem::fromJson(QJsonObject{{"id", "7"},
                                                                      {"quantity", "12.5"},
                                                                      {"buyer", 12},
                                                                      {"message", QJsonValue()},
                                                                      {"can_reply", 1},
                                                                      {"can_close", "true"}});
    QCOMPARE(i.id, 7);
    // A fraction is shown with two decimals, 12.5 as "12.50", while the whole number 20 stays
    // without any.
    QCOMPARE(quantityText(i.quantity), QStringLiteral("12.50"));
    QCOMPARE(quantityText(20), QStringLiteral("20"));
    QVERIFY(!i.buyer && !i.message); // a buyer that is no text reads as none
    QVERIFY(i.canReply && i.canClose);
    QVERIFY(!CloudInquiryItem::fromJson(QJsonObject{{"can_reply", "yes"}}).canReply);
}

void TestCloudInquiries::cardsFollowTheFlagsAndTheView()
{
    auto *seller = showWithItems<SellerInquiries>(*m_f, 3);
    // Height 0 is enough here: the checks ask which boxes and buttons exist, not where they lie.
    const QRect rect(0, 0, 700, 0);
    const auto layout = [&](int row) { return CloudInquiriesPage::layoutOf(seller->items().at(row), rect); };
    QVERIFY(layout(0).messageBox.isValid() && !layout(0).replyBox.isValid());
    QVERIFY(layout(0).reply.isValid() && !layout(0).close.isValid());
    QVERIFY(!layout(1).messageBox.isValid() && layout(1).replyBox.isValid());
    QVERIFY(!layout(1).reply.isValid() && layout(1).close.isValid());  // "1" is true
    QVERIFY(!layout(2).reply.isValid() && !layout(2).close.isValid()); // "yes" is not
    QCOMPARE(seller->partyText(seller->items().at(0)), QStringLiteral("买家：迪丽努尔餐厅"));
    QCOMPARE(seller->partyText(seller->items().at(2)), QStringLiteral("买家：-"));
    QCOMPARE(seller->cards()->buttonsOf(0).size(), qsizetype(1));
    // Qt Test renews the fixture between test functions, not within one, so the second view gets
    // its fresh session by hand. The seller pointer is not used past this point.
    m_f.reset();
    init();
    auto *buyer = showWithItems<BuyerInquiries>(*m_f, 3);
    QCOMPARE(buyer->partyText(buyer->items().at(0)), QStringLiteral("卖家：库尔勒梨乡果业合作社"));
    QCOMPARE(buyer->partyText(buyer->items().at(2)), QStringLiteral("卖家：-"));
    QCOMPARE(buyer->cards()->buttonsOf(0).size(), qsizetype(1)); // "回复" in the buyer's view too
    QVERIFY(!buyer->grab().isNull());
}

void TestCloudInquiries::chipsSendTheirStatus()
{
    auto *page = showWithItems<BuyerInquiries>(*m_f, 3);
    // With no chip chosen, the status key is absent from the request altogether.
    QVERIFY(!m_f->server.requestsTo("/cloud-market/inquiries").first().query.contains("status"));
    QTest::mouseClick(erpChild<QWidget>(page, "cloudInquiryChip_replied"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.requestsTo("/cloud-market/inquiries").last().query.value("status"),
                              QStringLiteral("replied"), 3000);
}

void TestCloudInquiries::closeAsksAndIsSentOnce()
{
    auto *page = showWithItems<BuyerInquiries>(*m_f, 3);
    // Row 1 may be closed but not answered, so its single button, index 0, is the close button. It
    // holds id 2, hence the path with 2 and isBusy(2) below.
    QVERIFY(clickCard(page->cards(), 1, 0));
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QCOMPARE(ask->messageLabel()->text(), QStringLiteral("关闭后卖家将无法再回复，确定继续吗？"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpConfirmDialog>(), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/inquiries/2/close"), 0);

    // Holds the answer back for 300 ms; otherwise the busy state and the disabled button could be
    // over before they are looked at.
    m_writeDelay = 300;
    QVERIFY(clickCard(page->cards(), 1, 0));
    QTRY_VERIFY_WITH_TIMEOUT((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr, 3000);
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(page->isBusy(2), 3000);
    QVERIFY(!page->cards()->buttonsOf(1).at(0).enabled);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("询价单已关闭"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!page->isBusy(2), 3000);
    QCOMPARE(m_f->server.count("/cloud-market/inquiries/2/close"), 1);
    // One read for the first load and one after the close.
    QCOMPARE(m_f->server.count("/cloud-market/inquiries", "GET"), 2);
}

// Button 0 is the reply button on a row that may be answered; with this setup that is row 0.
CloudInquiryReplyDialog *TestCloudInquiries::openReply(CloudInquiriesPage *page, int row)
{
    return openCardDialog<CloudInquiryReplyDialog>(page->cards(), row, 0);
}

void TestCloudInquiries::blankReplySendsNothing()
{
    auto *page = showWithItems<SellerInquiries>(*m_f, 3);
    CloudInquiryReplyDialog *d = openReply(page, 0);
    QVERIFY(d);
    QCOMPARE(erpChild<QLabel>(d, "cloudInquiryReplyMessage")->text(), QStringLiteral("能否便宜一点？"));
    // Spaces and a line break count as no reply: the dialog closes as if cancelled, with no
    // request and no toast.
    d->replyEdit()->setPlainText("   \n ");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudInquiryReplyDialog>(), 3000);
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/cloud-market/seller-inquiries/1/reply"), 0);
    QCOMPARE(ToastProbe::lastText(page), QString());
}

void TestCloudInquiries::replyGoesToTheSellerPathAndReadsAgain()
{
    // The buyer's view offers "回复" when the record says so; the reply still goes to the seller's path.
    auto *page = showWithItems<BuyerInquiries>(*m_f, 3);
    CloudInquiryReplyDialog *d = openReply(page, 0);
    QVERIFY(d);
    // The spaces around the text are there to be trimmed: the body checked below has none.
    d->replyEdit()->setPlainText("  可做 8.5 元/件  ");
    m_writeDelay = 300;
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->isBusy(), 3000);
    // The dialog pointer is not touched after this wait, since the dialog has closed by then.
    QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<CloudInquiryReplyDialog>(), 5000);
    QCOMPARE(m_f->server.requestsTo("/cloud-market/seller-inquiries/1/reply").first().json(),
             (QJsonObject{{"reply_content", "可做 8.5 元/件"}}));
    // The list was read again before the dialog closed.
    QCOMPARE(m_f->server.count("/cloud-market/inquiries", "GET"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(ToastProbe::lastText(page), QStringLiteral("已回复"), 3000);
}

void TestCloudInquiries::refusedReplyKeepsTheText()
{
    auto *page = showWithItems<SellerInquiries>(*m_f, 3);
    m_writeStatus = 422;
    CloudInquiryReplyDialog *d = openReply(page, 0);
    d->replyEdit()->setPlainText("可以");
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    // The server's own message appears in the dialog's banner, and the dialog stays open with the
    // typed text, so the user can go on from there.
    QTRY_COMPARE_WITH_TIMEOUT(d->banner()->text(), QStringLiteral("询价单已关闭，无法回复"), 3000);
    QVERIFY(erpShownDialog<CloudInquiryReplyDialog>() == d);
    QCOMPARE(d->replyEdit()->toPlainText(), QStringLiteral("可以"));
    // The inquiry must not stay busy after a refusal, and the list is not read again.
    QVERIFY(!page->isBusy(1));
    QCOMPARE(m_f->server.count("/cloud-market/seller-inquiries", "GET"), 1);
}

void TestCloudInquiries::sampleInquiries()
{
    FakeServer server;
    auto business = SampleBusiness::install(server);
    auto client = SampleBusiness::signedInClient(server);
    // waitFor runs an event loop until the request is done, so these steps run strictly one after
    // another. The path and an optional query give the items of that answer.
    const auto rows = [&client](const QString &path, ApiQuery q = {}) {
        return QCoro::waitFor(client->get(path, q)).value().value("items").toArray();
    };
    const int pending = rows("/cloud-market/seller-inquiries", {{"status", "pending"}}).size();
    // At least two are needed, so that one is still pending after the reply.
    QVERIFY(pending >= 2);
    const qint64 id =
        rows("/cloud-market/seller-inquiries", {{"status", "pending"}}).at(0).toObject().value("id").toInteger();
    const QString reply = QStringLiteral("/cloud-market/seller-inquiries/%1/reply").arg(id);
    // The server refuses a blank reply by itself; this goes through the client directly, past the
    // dialog that would not send it.
    QVERIFY(!QCoro::waitFor(client->post(reply, QJsonObject{{"reply_content", " "}})).ok());
    QVERIFY(QCoro::waitFor(client->post(reply, QJsonObject{{"reply_content", "可做 19.8 元"}})).ok());
    // A reply takes the inquiry out of the pending ones, so the count drops by exactly one.
    QCOMPARE(rows("/cloud-market/seller-inquiries", {{"status", "pending"}}).size(), pending - 1);
    const QJsonObject sent = rows("/cloud-market/inquiries", {{"status", "pending"}}).at(0).toObject();
    const QString close = QStringLiteral("/cloud-market/inquiries/%1/close").arg(sent.value("id").toInteger());
    QVERIFY(QCoro::waitFor(client->post(close, QJsonObject{})).ok());
    // The second close of the same inquiry is refused, which shows that the first one changed the
    // stored state.
    QVERIFY(!QCoro::waitFor(client->post(close, QJsonObject{})).ok());
}

QTEST_MAIN(TestCloudInquiries)
#include "tst_cloud_inquiries.moc"
