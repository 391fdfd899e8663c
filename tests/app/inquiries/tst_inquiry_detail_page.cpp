/*
 * Drives an InquiryDetailPage against a FakeServer and checks what the user would see and what
 * gets posted: labels, badges, buttons, dialogs, toasts, request bodies. init() builds the server,
 * client and window, makePage() opens the page on a list row, and the page then reads the inquiry
 * and the options over two separate routes. The route handlers read m_detail and m_options when a
 * request arrives, so a test shapes the answer by editing those objects or replacing a route, and
 * has to do so before the read it wants to affect. Replies come through the event loop, so tests
 * poll for a state before comparing what depends on it.
 */
#include "app/screens/inquiries/inquiry_accept_dialog.h"
#include "app/screens/inquiries/inquiry_detail_page.h"
#include "app/screens/inquiries/quotation_dialog.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_server.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// A quotation as "total/submitted/days[/accepted]".
QJsonObject quotation(int id, const QString &supplier, const QString &spec)
{
    // Empty parts are kept and value() past the end gives an empty string. "0//0" becomes "0", "",
    // "0": total 0, no submission, 0 days, and status "pending" because there is no fourth part.
    const QStringList p = spec.split(QLatin1Char('/'));
    // The supplier id is ten times the quotation id, so a test can tell which of the two was used:
    // quotation 3 belongs to supplier 30.
    QJsonObject o{{"id", id},
                  {"supplier_id", id * 10},
                  {"supplier", QJsonObject{{"id", id * 10}, {"name", supplier}}},
                  {"total_amount", p.value(0)},
                  {"delivery_days", p.value(2).toInt()},
                  {"status", p.value(3) == QLatin1String("a") ? "accepted" : "pending"}};
    // The submission time, not the amount, separates a filled quotation from a mere invitation.
    // "0/s/0" is an offer of 0.00, while "0//0" is a supplier still expected to answer.
    if (p.value(1) == QLatin1String("s"))
        o.insert("submitted_at", "2024-11-06 10:00:00");
    return o;
}

// Ids and supplier names count from 1, but the page's widget names count from 0. The row behind
// "inquiryQuotationAccept1" is therefore quotation 2 from 供应商2.
QJsonArray quotations(const QStringList &specs)
{
    QJsonArray out;
    for (int i = 0; i < specs.size(); ++i)
        out.append(quotation(i + 1, QStringLiteral("供应商%1").arg(i + 1), specs.at(i)));
    return out;
}

// Reads the colour from the label's palette, which lets marks() compare an amount with the theme's
// success colour without looking at pixels.
QColor colorOf(QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}
} // namespace

// QtTest runs the private slots in the order they are declared, and a slot ending in _data fills
// the table for the slot of the same name. The fixture members are shared by the tests and rebuilt
// in init().
class TestInquiryDetailPage : public QObject
{
    Q_OBJECT
private slots:
    // Runs once ahead of the tests and their _data functions, so the semantic colours put into the
    // tables come from the same light theme the page is built with.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    // Called before each test and again before each data row, so an edited m_detail or a replaced
    // route does not carry over to the next row.
    void init();
    void cleanup();
    void listRowShownUntilTheInquiryArrives();
    void actionsFollowTheStatus_data();
    void actionsFollowTheStatus();
    void marks_data();
    void marks();
    void unfilledAndZeroQuotations();
    void sendAsksAndConfirms();
    void closeWorksBeforeTheInquiryLoads();
    void failedActionsAreSaidAndQueued();
    void acceptNeedsAWarehouseThatLoaded_data();
    void acceptNeedsAWarehouseThatLoaded();
    void acceptIntoTheChosenWarehouse_data();
    void acceptIntoTheChosenWarehouse();
    void failedLoadIsSaidAndRetried();
    void quotationsOpenTheDialog();
    void leavingWhileARequestRunsShowsNothing();

private:
    InquiryDetailPage *makePage(const QString &status = QStringLiteral("draft"));
    // Finds a descendant of the page by object name. It needs a live page, so makePage() has to
    // come first.
    template <typename T> T *part(const QString &name) const { return erpChild<T>(m_page, name); }
    // Asks whether the widget would be visible if the page were, so the answer does not wait for
    // the window to be painted. A name that is not found counts as hidden, so a negative check
    // also passes for a widget that was never built.
    bool shown(const QString &name) const
    {
        auto *w = m_page->findChild<QWidget *>(name);
        return w && w->isVisibleTo(m_page);
    }
    // Text of the message on display. Messages waiting behind it do not show up here and are
    // checked through queuedCount().
    QString toast() const { return ErpToastHost::of(m_page)->currentText(); }
    void confirm(bool yes);

    // The page keeps using the client, and the client talks to the server, so they are torn down
    // in the opposite order to this one. cleanup() does that explicitly.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
    std::unique_ptr<QWidget> m_window;
    // The window owns the page. This pointer only watches it and turns null when the page is
    // deleted, whether by the window or by a test.
    QPointer<InquiryDetailPage> m_page;
    // The inquiry as the server currently holds it. POST handlers change it to imitate the effect
    // of an action, and the next GET reports the change.
    QJsonObject m_detail;
    QJsonObject m_options;
};

// Sets up a received inquiry with two items and three quotations, the last one only invited. No
// page is made yet, so a test can still change the data and routes before the first request.
void TestInquiryDetailPage::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // The figures are chosen to be traced: 240 + 60.5 gives the 300.50 total, and the second item
    // has no product object, which forces the fallback name "商品 #18". Two of the three quotations
    // carry a submission time, hence "2 / 3".
    m_detail = QJsonObject{
        {"inquiry_no", "XJ20241112003"},
        {"title", "冬季乳品备货"},
        {"status", "received"},
        {"expected_date", "2024-11-20"},
        {"notes", "冷链配送"},
        {"items",
         QJsonArray{QJsonObject{{"product_id", 17},
                                {"quantity", 240},
                                {"product", QJsonObject{{"name", "天润浓缩酸奶"}, {"spec", "180g"}, {"unit", "杯"}}}},
                    QJsonObject{{"product_id", 18}, {"quantity", 60.5}}}},
        {"quotations", quotations({"2016/s/3", "1980/s/5", "0//0"})}};
    // The order of the warehouses matters to the accept test: index 0 is the one preselected in
    // the dialog, index 1 has id 2.
    m_options = QJsonObject{{"suppliers", QJsonArray{QJsonObject{{"id", 10}, {"name", "供应商1"}}}},
                            {"products", QJsonArray{QJsonObject{{"id", 17}, {"name", "天润浓缩酸奶"}}}},
                            {"warehouses", QJsonArray{QJsonObject{{"id", 1}, {"name", "米东总仓"}},
                                                      QJsonObject{{"id", 2}, {"name", "旗舰店前仓"}}}}};
    // Here the inquiry is wrapped in "data". Other tests answer with the bare object and expect it
    // to load just the same, so both shapes are covered.
    m_server->on("GET", "/inquiries/12", [this](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", m_detail}});
    });
    m_server->on("GET", "/inquiries/options", [this](const FakeRequest &) { return FakeResponse::json(m_options); });
    // The layout has to exist before makePage(), which adds the page to it, and the toast host
    // must be a child of this window for ErpToastHost::of() to be asked about it from the page.
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 900);
    new QVBoxLayout(m_window.get());
    m_window->layout()->setContentsMargins(0, 0, 0, 0);
    new ErpToastHost(m_window.get());
    m_window->show();
}

// The window goes first and takes the page with it, because the page was given a reference to the
// client. The short wait lets pending events run while client and server still exist; only then
// are those two released.
void TestInquiryDetailPage::cleanup()
{
    m_window.reset();
    QTest::qWait(20);
    m_api.reset();
    m_server.reset();
}

// The status given here is the list row's only. Once the inquiry has loaded, m_detail decides, so
// makePage("sent") on the default data ends up showing "received".
InquiryDetailPage *TestInquiryDetailPage::makePage(const QString &status)
{
    // The title differs from the one in m_detail by the suffix "（列表）", which is how tests tell
    // whether the page is showing the list row or the loaded inquiry.
    InquiryRow row = InquiryRow::fromJson(QJsonObject{{"id", 12},
                                                      {"inquiry_no", "XJ20241112003"},
                                                      {"title", "冬季乳品备货（列表）"},
                                                      {"status", status},
                                                      {"expected_date", "2024-11-20"}});
    m_page = new InquiryDetailPage(*m_api, row.id, row.toDetail(), m_window.get());
    // The window is already visible, so the layout shows the page from a queued call rather than
    // at once. shown() gives the right answer even before that call has run.
    m_window->layout()->addWidget(m_page);
    return m_page;
}

// Answers the open ErpConfirmDialog. Tests that also check the dialog's wording fetch it
// themselves instead.
void TestInquiryDetailPage::confirm(bool yes)
{
    ErpConfirmDialog *ask = nullptr;
    // The dialog need not be up when the click that asked for it returns, so it is polled for.
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QTest::mouseClick(yes ? ask->confirmButton() : ask->cancelButton(), Qt::LeftButton);
}

void TestInquiryDetailPage::listRowShownUntilTheInquiryArrives()
{
    // Registering a route again replaces the one from init(). The delay has to outlast the checks
    // on the list row, including the 50 ms wait further down, or they would see the loaded
    // inquiry.
    m_server->on("GET", "/inquiries/12",
                 [this](const FakeRequest &) { return FakeResponse::json(m_detail).delayed(300); });
    makePage(QStringLiteral("sent"));
    // Asked for at once, not after a frame.
    QCOMPARE(m_page->controller()->loading(), true);
    QCOMPARE(part<ErpElidedLabel>("inquiryDetailTitle")->text(), QStringLiteral("冬季乳品备货（列表）"));
    QCOMPARE(part<QLabel>("inquiryDetailNo")->text(), QStringLiteral("XJ20241112003"));
    QCOMPARE(part<ErpStatusBadge>("inquiryDetailStatus")->label(), QStringLiteral("已发送"));
    QCOMPARE(part<QLabel>("inquiryDetailSentence")->text(),
             QStringLiteral("已发送，等供应商报价。收到报价后点「登记报价」录进来。"));
    QCOMPARE(part<QLabel>("inquiryDetailExpected")->text(), QStringLiteral("期望到货 2024-11-20"));
    // A list row brings no items and no quotations, so the counts start at zero, and with no notes
    // known the notes card stays hidden.
    QCOMPARE(part<QLabel>("inquiryDetailItemsCount")->text(), QStringLiteral("0 种 · 合计 0"));
    QVERIFY(shown("inquiryDetailNoQuotations"));
    QVERIFY(!shown("inquiryDetailNotesCard"));
    // "发送询价" and "登记报价" need the inquiry itself.
    QTest::mouseClick(part<QPushButton>("inquiryDetailAddQuotation"), Qt::LeftButton);
    // Proving that nothing opens needs a fixed wait: an immediate check would pass even if the
    // dialog were about to appear.
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<QuotationDialog>());

    QTRY_VERIFY(m_page->controller()->detail().has_value());
    QCOMPARE(part<ErpElidedLabel>("inquiryDetailTitle")->text(), QStringLiteral("冬季乳品备货"));
    // Whole quantities print without decimals and fractional ones with two, so 240 stays "240"
    // while 60.5 becomes "60.50" and the sum "300.50".
    QCOMPARE(part<QLabel>("inquiryDetailItemsCount")->text(), QStringLiteral("2 种 · 合计 300.50"));
    QCOMPARE(part<ErpElidedLabel>("inquiryDetailItemName1")->text(), QStringLiteral("商品 #18"));
    QCOMPARE(part<QLabel>("inquiryDetailItemQuantity0")->text(), QStringLiteral("240 杯"));
    QCOMPARE(part<QLabel>("inquiryDetailItemQuantity1")->text(), QStringLiteral("60.50"));
    QCOMPARE(part<QLabel>("inquiryDetailQuotationsCount")->text(), QStringLiteral("2 / 3 家已报价"));
    QVERIFY(shown("inquiryDetailNotesCard"));
    QCOMPARE(part<QLabel>("inquiryDetailNotes")->text(), QStringLiteral("冷链配送"));
}

// One row per status, giving the badge and which actions are offered. Sending belongs to drafts
// alone; closing, quoting and accepting go on until the inquiry is ordered or closed.
void TestInquiryDetailPage::actionsFollowTheStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("send");
    QTest::addColumn<bool>("close");
    QTest::addColumn<bool>("quote"); // "登记报价" and the rows' "改报价"/"录入"
    QTest::addColumn<bool>("accept");
    const ErpSemanticColors &c = ErpTheme::semantic();
    QTest::newRow("draft") << "draft"
                           << "草稿" << c.infoColor << true << true << true << true;
    QTest::newRow("sent") << "sent"
                          << "已发送" << c.warningColor << false << true << true << true;
    // This badge colour is a fixed value, not one of the theme's semantic colours, so it is
    // spelled out here.
    QTest::newRow("received") << "received"
                              << "已收报价" << QColor(0xFF0E7C6B) << false << true << true << true;
    QTest::newRow("ordered") << "ordered"
                             << "已转采购" << c.successColor << false << false << false << false;
    QTest::newRow("closed") << "closed"
                            << "已关闭" << c.textFaint << false << false << false << false;
    // A code the client does not know shows itself and offers nothing irreversible.
    QTest::newRow("unknown") << "paused"
                             << "paused" << c.textFaint << false << false << true << false;
}

void TestInquiryDetailPage::actionsFollowTheStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, badge);
    QFETCH(QColor, color);
    QFETCH(bool, send);
    QFETCH(bool, close);
    QFETCH(bool, quote);
    QFETCH(bool, accept);
    // The same status goes into the loaded inquiry and the list row, so the row under test holds
    // before and after loading.
    m_detail.insert("status", status);
    // A filled quotation, an invited supplier, and the accepted one.
    m_detail.insert("quotations", quotations({"2016/s/3", "0//0", "1980/s/5/a"}));
    makePage(status);
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    QCOMPARE(part<ErpStatusBadge>("inquiryDetailStatus")->label(), badge);
    QCOMPARE(part<ErpStatusBadge>("inquiryDetailStatus")->color(), color);
    QCOMPARE(shown("inquiryDetailSend"), send);
    QCOMPARE(shown("inquiryDetailClose"), close);
    QCOMPARE(shown("inquiryDetailAddQuotation"), quote);
    QCOMPARE(shown("inquiryQuotationEdit0"), quote);
    QCOMPARE(shown("inquiryQuotationEdit1"), quote);
    // Accepting depends on the quotation as well as the status. Row 0 is filled and not chosen, so
    // it alone follows the table; the next two rows never offer it.
    QCOMPARE(shown("inquiryQuotationAccept0"), accept);
    QVERIFY(!shown("inquiryQuotationAccept1")); // not quoted yet
    QVERIFY(!shown("inquiryQuotationAccept2")); // already chosen
    if (quote) {
        // The same button is worded by whether the supplier has answered: row 0 has a submission
        // time and can be changed, row 1 is still to be entered.
        QCOMPARE(part<QPushButton>("inquiryQuotationEdit0")->text(), QStringLiteral("改报价"));
        QCOMPARE(part<QPushButton>("inquiryQuotationEdit1")->text(), QStringLiteral("录入"));
    }
    // The chosen quotation says so twice, whatever the status.
    QCOMPARE(part<ErpStatusBadge>("inquiryQuotationStatus2")->label(), QStringLiteral("已选定"));
    QCOMPARE(part<QLabel>("inquiryQuotationChosen2")->text(), QStringLiteral("已选定"));
    if (status == QLatin1String("paused"))
        QCOMPARE(part<QLabel>("inquiryDetailSentence")->text(), QStringLiteral("状态未知。"));
}

// Lowest and fastest are awarded only when at least two quotations are filled, and at most one row
// gets each. The green amount follows the lowest price but does not need a second quotation to
// compare with.
void TestInquiryDetailPage::marks_data()
{
    QTest::addColumn<QStringList>("quotations");
    QTest::addColumn<int>("lowest"); // the row marked "最低价", -1 none
    QTest::addColumn<int>("fastest");
    QTest::addColumn<int>("green"); // the amount in the success colour, -1 none
    QTest::newRow("one filled: no marks, still green") << QStringList{"500/s/2", "0//0", "0//0"} << -1 << -1 << 0;
    // Row 1 wins on price as the first of the two at 800. It is also fastest with 4 days against
    // 6, since the 0 days of row 0 mean "not stated" and do not count as immediate.
    QTest::newRow("equal totals: the first") << QStringList{"900/s/0", "800/s/4", "800/s/6"} << 1 << 1 << 1;
    QTest::newRow("no days stated: nobody fastest") << QStringList{"900/s/0", "800/s/0"} << 1 << -1 << 1;
    // Submitted without a total: filled, counts for the marks, but is no price.
    QTest::newRow("zero total is no bargain") << QStringList{"0/s/1", "980/s/3"} << 1 << 0 << 1;
    // Neither amount is a real price, so there is no lowest and no green, yet 1 day still beats 2
    // and row 0 is fastest.
    QTest::newRow("only unpriced") << QStringList{"0/s/1", "0/s/2"} << -1 << 0 << -1;
}

void TestInquiryDetailPage::marks()
{
    QFETCH(QStringList, quotations);
    QFETCH(int, lowest);
    QFETCH(int, fastest);
    QFETCH(int, green);
    // The leading :: is needed because the fetched variable hides the helper function of the same
    // name.
    m_detail.insert("quotations", ::quotations(quotations));
    makePage(QStringLiteral("received"));
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    const QColor success = ErpTheme::semantic().successColor;
    for (int i = 0; i < quotations.size(); ++i) {
        const QString n = QString::number(i);
        // Comparing with i == lowest checks both directions: the expected row must carry the mark
        // and the others must not. With -1 no index matches, so the mark must be absent
        // everywhere.
        QCOMPARE(shown("inquiryQuotationLowest" + n), i == lowest);
        QCOMPARE(shown("inquiryQuotationFastest" + n), i == fastest);
        QCOMPARE(colorOf(part<QLabel>("inquiryQuotationAmount" + n)) == success, i == green);
    }
}

void TestInquiryDetailPage::unfilledAndZeroQuotations()
{
    // Rows 0 and 1 have the same total and days and differ only in the submission time, so any
    // difference between them on screen comes from that.
    m_detail.insert("quotations", quotations({"0//0", "0/s/0", "450/s/2"}));
    makePage(QStringLiteral("sent"));
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    // Invited, not quoted: nothing to compare or accept yet.
    QCOMPARE(part<QLabel>("inquiryQuotationAmount0")->text(), QStringLiteral("—"));
    QCOMPARE(part<ErpStatusBadge>("inquiryQuotationStatus0")->label(), QStringLiteral("等报价"));
    QCOMPARE(part<QPushButton>("inquiryQuotationEdit0")->text(), QStringLiteral("录入"));
    QVERIFY(!shown("inquiryQuotationAccept0"));
    QVERIFY(!shown("inquiryQuotationDays0"));
    // Submitted at 0: filled.
    QCOMPARE(part<QLabel>("inquiryQuotationAmount1")->text(), QStringLiteral("0.00"));
    QCOMPARE(part<ErpStatusBadge>("inquiryQuotationStatus1")->label(), QStringLiteral("待定"));
    QCOMPARE(part<ErpStatusBadge>("inquiryQuotationStatus1")->color(), ErpTheme::semantic().infoColor);
    QCOMPARE(part<QPushButton>("inquiryQuotationEdit1")->text(), QStringLiteral("改报价"));
    QVERIFY(shown("inquiryQuotationAccept1"));
    // Zero days on a filled quotation is reported as not stated, whereas the unanswered row above
    // hides its delivery label altogether.
    QCOMPARE(part<QLabel>("inquiryQuotationDays1")->text(), QStringLiteral("交货期未说明"));
    QCOMPARE(part<QLabel>("inquiryQuotationDays2")->text(), QStringLiteral("2 天交货"));
    QCOMPARE(part<QLabel>("inquiryDetailQuotationsCount")->text(), QStringLiteral("2 / 3 家已报价"));
}

void TestInquiryDetailPage::sendAsksAndConfirms()
{
    m_detail.insert("status", "draft");
    m_detail.insert("quotations", QJsonArray{});
    // The POST answer is empty; the new status goes into m_detail for the next read to find. The
    // 200 ms delay keeps the request running long enough for the busy state to be observed.
    m_server->on("POST", "/inquiries/12/send", [this](const FakeRequest &) {
        m_detail.insert("status", "sent");
        return FakeResponse::json(QJsonObject{}).delayed(200);
    });
    makePage();
    QTRY_VERIFY(m_page->controller()->detail().has_value());

    QTest::mouseClick(part<QPushButton>("inquiryDetailSend"), Qt::LeftButton);
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    // The labels are taken by position in the dialog: the first is the title, the second the
    // message. A label inserted ahead of them would shift these checks.
    QCOMPARE(ask->findChildren<QLabel *>().at(0)->text(), QStringLiteral("发送询价？"));
    QCOMPARE(ask->findChildren<QLabel *>().at(1)->text(),
             QStringLiteral("将把「冬季乳品备货」标记为已发送，供应商可以开始报价。\n\n"
                            "当前还没有邀请任何供应商，发送后也无法收报价。"));
    QTest::mouseClick(ask->cancelButton(), Qt::LeftButton);
    // Gives a request sent in spite of the cancel time to reach the server before the count is
    // taken.
    QTest::qWait(50);
    QCOMPARE(m_server->count("/inquiries/12/send"), 0);

    QTest::mouseClick(part<QPushButton>("inquiryDetailSend"), Qt::LeftButton);
    confirm(true);
    QTRY_VERIFY(m_page->isBusy());
    // One request: every action waits meanwhile.
    QVERIFY(shown("inquiryDetailBusy"));
    QVERIFY(!part<QPushButton>("inquiryDetailSend")->isEnabled());
    QVERIFY(!part<QPushButton>("inquiryDetailClose")->isEnabled());
    QVERIFY(!part<QPushButton>("inquiryDetailAddQuotation")->isEnabled());
    QTRY_VERIFY(!m_page->isBusy());
    // Compared without polling, so the toast and the new badge must already be in place when
    // isBusy() turns false.
    QCOMPARE(toast(), QStringLiteral("询价已发送"));
    QCOMPARE(part<ErpStatusBadge>("inquiryDetailStatus")->label(), QStringLiteral("已发送"));
    QVERIFY(!shown("inquiryDetailSend"));
    QCOMPARE(m_server->count("/inquiries/12/send"), 1);

    // With invited suppliers the question counts them.
    m_detail.insert("status", "draft");
    m_detail.insert("quotations", quotations({"0//0", "0//0"}));
    ERP_AWAIT(m_page->controller()->load());
    QTest::mouseClick(part<QPushButton>("inquiryDetailSend"), Qt::LeftButton);
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QVERIFY(ask->findChildren<QLabel *>().at(1)->text().endsWith(QStringLiteral("已邀请 2 家供应商。")));
    QTest::keyClick(ask, Qt::Key_Escape);
}

void TestInquiryDetailPage::closeWorksBeforeTheInquiryLoads()
{
    // The read is left hanging, so the page has nothing but its list row. Closing must work from
    // that alone.
    m_server->on("GET", "/inquiries/12", [](const FakeRequest &) {
        FakeResponse never;
        never.neverAnswer = true;
        return never;
    });
    m_server->onJson("POST", "/inquiries/12/close", QJsonObject{});
    makePage(QStringLiteral("sent"));
    QTest::mouseClick(part<QPushButton>("inquiryDetailClose"), Qt::LeftButton);
    ErpConfirmDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<ErpConfirmDialog>()) != nullptr);
    QCOMPARE(ask->findChildren<QLabel *>().at(1)->text(),
             QStringLiteral("关闭后不能再登记或接受报价。已生成的采购单不受影响。"));
    QTest::mouseClick(ask->confirmButton(), Qt::LeftButton);
    // Waits for the close to reach the server before the GET route is replaced. The first read
    // thus stays unanswered and the closed status can only come from a later one.
    QTRY_COMPARE(m_server->count("/inquiries/12/close"), 1);
    // The closing read supersedes the one that never answers.
    m_server->on("GET", "/inquiries/12", [this](const FakeRequest &) {
        m_detail.insert("status", "closed");
        return FakeResponse::json(m_detail);
    });
    QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("询价单已关闭"), 5000);
    QCOMPARE(part<ErpStatusBadge>("inquiryDetailStatus")->label(), QStringLiteral("已关闭"));
    QVERIFY(!shown("inquiryDetailClose"));
}

void TestInquiryDetailPage::failedActionsAreSaidAndQueued()
{
    m_detail.insert("status", "draft");
    // Both refusals carry a message from the server, and the toast is expected to show that text
    // unchanged.
    m_server->onJson("POST", "/inquiries/12/send", QJsonObject{{"message", "只有草稿可以发送"}}, 422);
    m_server->onJson("POST", "/inquiries/12/close", QJsonObject{{"message", "询价单已结束"}}, 422);
    makePage();
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    QTest::mouseClick(part<QPushButton>("inquiryDetailSend"), Qt::LeftButton);
    confirm(true);
    QTRY_COMPARE(toast(), QStringLiteral("只有草稿可以发送"));
    ErpToastHost *host = ErpToastHost::of(m_page);
    QCOMPARE(host->currentColor(), ErpTheme::semantic().dangerColor);
    // After a refusal the page must leave its busy state, or the user could not try again.
    QVERIFY(part<QPushButton>("inquiryDetailSend")->isEnabled());
    // A second message waits behind the first instead of replacing it.
    QTest::mouseClick(part<QPushButton>("inquiryDetailClose"), Qt::LeftButton);
    confirm(true);
    QTRY_COMPARE(host->queuedCount(), 1);
    QCOMPARE(toast(), QStringLiteral("只有草稿可以发送"));
    // The count is for this exact path, so the two POSTs below it are not included and the 1 is
    // the read made on opening.
    QCOMPARE(m_server->count("/inquiries/12"), 1); // refusals read nothing again
}

void TestInquiryDetailPage::acceptNeedsAWarehouseThatLoaded_data()
{
    QTest::addColumn<int>("options"); // 0 failed, 1 loaded without warehouses, 2 still on its way
    QTest::addColumn<QString>("message");
    // Only a list that loaded and holds nothing means there is no warehouse.
    QTest::newRow("failed") << 0 << "仓库列表没有加载成功：x";
    QTest::newRow("none on file") << 1 << "请先创建至少一个仓库，采购单需要指定入库仓库";
    QTest::newRow("still loading") << 2 << "仓库列表还在加载，请稍后再试";
}

// The quotation itself could be accepted in all three rows; what stops it is the state of the
// options. Each case has its own message, and none may open the dialog or post anything.
void TestInquiryDetailPage::acceptNeedsAWarehouseThatLoaded()
{
    QFETCH(int, options);
    QFETCH(QString, message);
    // Matters to the "none on file" row only, since the other two replace the options route and
    // never deliver this list.
    m_options.insert("warehouses", QJsonArray{});
    if (options == 0)
        m_server->onJson("GET", "/inquiries/options", QJsonObject{{"message", "x"}}, 403);
    if (options == 2)
        m_server->on("GET", "/inquiries/options", [](const FakeRequest &) {
            FakeResponse never;
            never.neverAnswer = true;
            return never;
        });
    makePage(QStringLiteral("received"));
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    // The click must come after the state under test is reached, otherwise a row could get the
    // "still loading" message instead of its own. The row that never loads has nothing to wait
    // for.
    if (options == 0)
        QTRY_VERIFY(shown("inquiryDetailOptionsError"));
    if (options == 1)
        QTRY_VERIFY(m_page->options()->loaded());
    QTest::mouseClick(part<QPushButton>("inquiryQuotationAccept0"), Qt::LeftButton);
    QTRY_COMPARE(toast(), message);
    QCOMPARE(ErpToastHost::of(m_page)->currentColor(), ErpTheme::semantic().dangerColor);
    QTest::qWait(50);
    QVERIFY(!erpShownDialog<InquiryAcceptDialog>());
    QCOMPARE(m_server->count("/inquiries/12/accept"), 0);
}

// The toast names the purchase order when the answer includes its number and falls back to a plain
// confirmation when it does not.
void TestInquiryDetailPage::acceptIntoTheChosenWarehouse_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("message");
    QTest::newRow("with its number") << QJsonObject{{"data",
                                                     QJsonObject{{"purchase_id", 9031}, {"order_no", "CG20241201031"}}}}
                                     << "已生成采购单 CG20241201031";
    QTest::newRow("without a number") << QJsonObject{{"message", "ok"}} << "已接受报价";
}

void TestInquiryDetailPage::acceptIntoTheChosenWarehouse()
{
    QFETCH(QJsonObject, answer);
    QFETCH(QString, message);
    // The answer is captured by copy because the server keeps the handler after this function's
    // locals are gone, until cleanup().
    m_server->on("POST", "/inquiries/12/accept", [this, answer](const FakeRequest &) {
        m_detail.insert("status", "ordered");
        return FakeResponse::json(answer);
    });
    makePage(QStringLiteral("received"));
    // Both reads must be done: without the warehouses, accepting ends in an error toast and no
    // dialog.
    QTRY_VERIFY(m_page->controller()->detail().has_value() && m_page->options()->loaded());
    QTest::mouseClick(part<QPushButton>("inquiryQuotationAccept1"), Qt::LeftButton);
    InquiryAcceptDialog *ask = nullptr;
    QTRY_VERIFY((ask = erpShownDialog<InquiryAcceptDialog>()) != nullptr);
    QCOMPARE(erpChild<QLabel>(ask, "inquiryAcceptSupplier")->text(), QStringLiteral("供应商2"));
    QCOMPARE(erpChild<QLabel>(ask, "inquiryAcceptAmount")->text(), QStringLiteral("1,980.00"));
    QCOMPARE(erpChild<QLabel>(ask, "inquiryAcceptDays")->text(), QStringLiteral("5 天"));
    auto *warehouse = erpChild<QComboBox>(ask, "inquiryAcceptWarehouse");
    QCOMPARE(warehouse->currentText(), QStringLiteral("米东总仓"));
    // Moves off the preselected warehouse, so the request below shows that the choice is sent and
    // not the default.
    erpChoose(warehouse, 1);
    QTest::mouseClick(erpChild<QPushButton>(ask, "inquiryAcceptConfirm"), Qt::LeftButton);
    QTRY_COMPARE(toast(), message);
    // The two ids come from different places: quotation 2 is row 1 counted from 1, and warehouse 2
    // is the id stored at index 1 of the list.
    QCOMPARE(m_server->requestsTo("/inquiries/12/accept").first().json(),
             (QJsonObject{{"quotation_id", 2}, {"warehouse_id", 2}}));
    QCOMPARE(part<ErpStatusBadge>("inquiryDetailStatus")->label(), QStringLiteral("已转采购"));
    QVERIFY(!shown("inquiryQuotationAccept0"));
}

void TestInquiryDetailPage::failedLoadIsSaidAndRetried()
{
    // The two failures are worded differently: for the 404 the page shows its own text and not the
    // "x" sent here, while the 403 on the options passes "x" through.
    m_server->onJson("GET", "/inquiries/12", QJsonObject{{"message", "x"}}, 404);
    m_server->onJson("GET", "/inquiries/options", QJsonObject{{"message", "x"}}, 403);
    makePage(QStringLiteral("sent"));
    // The inquiry and the options fail separately, each with its own banner and retry button.
    // Retrying the options must leave the inquiry's banner standing.
    QTRY_VERIFY(m_page->controller()->error().has_value() && m_page->options()->error().has_value());
    QCOMPARE(part<ErpBanner>("inquiryDetailOptionsErrorText")->text(),
             QStringLiteral("供应商和仓库列表没有加载成功：x"));
    m_server->on("GET", "/inquiries/options", [this](const FakeRequest &) { return FakeResponse::json(m_options); });
    QTest::mouseClick(part<QPushButton>("inquiryDetailOptionsErrorRetry"), Qt::LeftButton);
    QTRY_VERIFY(m_page->options()->loaded());
    QVERIFY(!shown("inquiryDetailOptionsError"));
    QCOMPARE(m_page->options()->warehouses().size(), 2);
    // Said in place; what the list knew stays on screen.
    QVERIFY(shown("inquiryDetailLoadError"));
    QCOMPARE(part<ErpBanner>("inquiryDetailLoadErrorText")->text(),
             QStringLiteral("询价单没有加载成功：数据不存在或已被删除"));
    QCOMPARE(part<ErpElidedLabel>("inquiryDetailTitle")->text(), QStringLiteral("冬季乳品备货（列表）"));
    m_server->on("GET", "/inquiries/12", [this](const FakeRequest &) { return FakeResponse::json(m_detail); });
    QTest::mouseClick(part<QPushButton>("inquiryDetailLoadErrorRetry"), Qt::LeftButton);
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    QVERIFY(!shown("inquiryDetailLoadError"));
    QCOMPARE(part<ErpElidedLabel>("inquiryDetailTitle")->text(), QStringLiteral("冬季乳品备货"));

    // A later failure keeps the loaded inquiry and says so.
    m_server->onJson("GET", "/inquiries/12", QJsonObject{{"data", QJsonArray{}}});
    ERP_AWAIT(m_page->controller()->load());
    QCOMPARE(part<ErpBanner>("inquiryDetailLoadErrorText")->text(),
             QStringLiteral("询价单没有加载成功：详情数据格式异常"));
    QCOMPARE(part<ErpElidedLabel>("inquiryDetailTitle")->text(), QStringLiteral("冬季乳品备货"));
}

void TestInquiryDetailPage::quotationsOpenTheDialog()
{
    m_server->onJson("POST", "/inquiries/12/quotation", QJsonObject{});
    makePage(QStringLiteral("received"));
    // Waits for the options as well as the inquiry before opening the dialog, so its supplier list
    // is there from the start.
    QTRY_VERIFY(m_page->controller()->detail().has_value() && m_page->options()->loaded());

    QTest::mouseClick(part<QPushButton>("inquiryDetailAddQuotation"), Qt::LeftButton);
    QuotationDialog *d = nullptr;
    QTRY_VERIFY((d = erpShownDialog<QuotationDialog>()) != nullptr);
    QVERIFY(!d->isEdit());
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    // The first dialog must be gone before the next click, or the lookup that follows could find
    // the old one.
    QTRY_VERIFY(!erpShownDialog<QuotationDialog>());
    QVERIFY(!ErpToastHost::of(m_page)->isShowing());

    // "录入" fills in the invited supplier's quotation.
    QTest::mouseClick(part<QPushButton>("inquiryQuotationEdit2"), Qt::LeftButton);
    QTRY_VERIFY((d = erpShownDialog<QuotationDialog>()) != nullptr);
    QVERIFY(d->isEdit());
    // Row 2 is quotation 3, whose supplier id is 3 * 10. The dialog must take it from the
    // quotation without the user choosing it.
    QCOMPARE(d->supplierId(), std::optional<qint64>(30));
    // The inquiry has two items, and each gets a price before submitting.
    for (const char *name : {"quotationPrice0", "quotationPrice1"})
        erpChild<QLineEdit>(d, name)->setText(QStringLiteral("3"));
    QTest::mouseClick(d->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(toast(), QStringLiteral("报价已登记"));
    // Sending the quotation's id is what makes this fill in the existing invitation and not add
    // another quotation.
    QCOMPARE(m_server->requestsTo("/inquiries/12/quotation").first().json().value("quotation_id").toInt(), 3);
}

// The page is deleted between sending the close and receiving its answer. The late reply must
// neither touch the deleted page nor raise a toast.
void TestInquiryDetailPage::leavingWhileARequestRunsShowsNothing()
{
    m_server->on("POST", "/inquiries/12/close",
                 [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(300); });
    makePage(QStringLiteral("sent"));
    QTRY_VERIFY(m_page->controller()->detail().has_value());
    QTest::mouseClick(part<QPushButton>("inquiryDetailClose"), Qt::LeftButton);
    confirm(true);
    QTRY_VERIFY(m_page->isBusy());
    // Waiting for the busy state first makes sure the request is under way. m_page is null from
    // here on, so the toast host is looked up through the window.
    delete m_page.data();
    // Longer than the 300 ms delay, so the answer has time to arrive while the window and the
    // client are still alive.
    QTest::qWait(500);
    QCOMPARE(m_server->count("/inquiries/12/close"), 1);
    QVERIFY(!ErpToastHost::of(m_window.get())->isShowing());
}

// Q_OBJECT is used in a .cpp, so the moc output for the class has to be included here, after its
// definition.
QTEST_MAIN(TestInquiryDetailPage)
#include "tst_inquiry_detail_page.moc"
