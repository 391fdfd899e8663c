/*
 * Drives the CRM page as a user would, with clicks and typed text, against a fake HTTP server, and
 * checks both what the screen shows and what was sent. The members hold the answers that the
 * server's handlers give, so a test prepares data, shows the page, waits for the first loads,
 * acts, then reads widgets and the request log. Whatever must shape the first loads has to be set
 * before the page is shown; later changes take effect at the next request. Requests run through
 * the event loop, so results are polled with a time limit rather than read right after a click.
 * The last test leaves the page aside and runs the list controllers on the sample business's data.
 */
#include "app/screens/crm/crm_customer_dropdown.h"
#include "app/screens/crm/crm_date_box.h"
#include "app/screens/crm/crm_follow_up_tab.h"
#include "app/screens/crm/crm_opportunity_tab.h"
#include "app/screens/crm/crm_page.h"
#include "app/screens/crm/crm_segment_tab.h"
#include "app/screens/crm/follow_up_dialog.h"
#include "app/screens/crm/opportunity_dialog.h"
#include "app/screens/crm/segment_create_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "sample_business.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace crm_center;

// The CRM centre over real HTTP: its three tabs with their figures, marks and actions, the two dialogs with the
// customer picker, the segment dialog, and the sample business's CRM.
class TestCrmCenterPage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test slot and cleanup() after it, so no slot depends on what
    // another left behind.
    void init();
    void cleanup();

    void threeFirstLoadsStartTogether();
    void onlyTheShownTabIsBuilt();
    void followUpMarksCountsAndLabel();
    void followUpFirstLoadFailure();
    void newButtonBesideOrUnderTheFigures();
    void followUpDialogChecksInOrderAndSaves();
    void followUpDialogKeepsEntriesOnRefusal();
    void followUpDatePickerBounds();
    void pickerStates();
    void opportunityTableAndStages();
    void opportunityEmptyStates();
    void wonButtonsAreOffUntilTheListIsRead();
    void opportunityDialog();
    void opportunityDialogKeepsEntriesOnRefusal();
    void segmentsGridAndFaces();
    void segmentDialog();
    void sampleBusiness();

private:
    // Returns before the first loads have landed. Call waitLoaded() before reading figures, unless
    // the test is about the loading state itself.
    CrmPage *show(QSize size = QSize(1440, 900));
    // Waits until all three first loads have ended, in success or in failure.
    void waitLoaded(CrmPage *page);
    // Null when no dialog of type D shows up in time, so callers check the result with QVERIFY
    // before using it.
    template <typename D> D *waitForDialog();
    // The text a user can read in the dialog's banner, or an empty string while the banner is
    // hidden.
    static QString bannerText(ErpDialogFrame *dialog);

    // Holds the server and the signed-in session of the running test. It is made in init() and
    // dropped in cleanup(), while the members below outlive it, which matters because the server's
    // handlers read them.
    std::unique_ptr<SessionFixture> m_f;
    FakePagedResource m_followUps;
    FakePagedResource m_opps;
    // The segments as the server holds them. The handler reads this at each request, so a test can
    // change it between two loads.
    QJsonArray m_segments;
    int m_segmentStatus = 200;
    QJsonArray m_customers;
    // The total that the customer answer claims. A negative value means the real length of
    // m_customers; a larger one plays a customer list cut short by the server.
    int m_customersTotal = -1;
    int m_customersStatus = 200;
    // Milliseconds before the customer answer, success or failure. Set it to see the picker while
    // it loads.
    int m_customersDelay = 0;
};

namespace {
// The page is told that this is today, so "due" and "overdue" come out the same whatever day the
// tests run. Row dates in the tests are chosen around it.
const QDate kToday(2024, 5, 1);

// Builds one follow-up as the server would send it. The id also goes into the customer's name, so
// rows can be told apart.
QJsonObject followUp(qint64 id, const QJsonValue &next, const QString &type = QStringLiteral("phone"))
{
    QJsonObject o{{"id", id},
                  {"customer", QJsonObject{{"id", 1}, {"name", QStringLiteral("客户%1").arg(id)}}},
                  {"user", QJsonObject{{"id", 7}, {"name", "阿依古丽"}}},
                  {"type", type},
                  {"content", "回访"},
                  {"created_at", "2024-04-20 10:00:00"}};
    // An undefined value leaves the key out, whereas QJsonValue() is null and is sent as an
    // explicit null. The tests use the null form for a follow-up with no next date.
    if (!next.isUndefined())
        o.insert("next_follow_up_at", next);
    return o;
}

// Builds one opportunity as the server would send it. Nothing is checked here, so a test can pass
// an unknown stage or a probability above 100 to see how the table copes.
QJsonObject opportunity(qint64 id, double amount, int probability, const QString &status, bool customer = true)
{
    QJsonObject o{{"id", id},
                  {"title", QStringLiteral("商机%1").arg(id)},
                  {"expected_amount", amount},
                  {"probability", probability},
                  {"status", status}};
    // With customer false the key is missing altogether, which is the case where the table shows
    // the title alone.
    if (customer)
        o.insert("customer", QJsonObject{{"name", "红山超市"}});
    return o;
}
} // namespace

// The order matters: the fixture comes first because the handlers are registered on its server,
// then the data is reset, then the handlers go in, and signing in comes last.
void TestCrmCenterPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // Assigning a new object drops the rows, the failure flag and the delay that the previous test
    // may have set, with no need to list them.
    m_followUps = FakePagedResource();
    m_opps = FakePagedResource();
    // Plays the server's stage filter. With no status in the query all rows pass; with status=won
    // just the rows whose status is "won" do.
    m_opps.filter = [](const QJsonObject &row, const FakeRequest &r) {
        return !r.query.contains("status") || row.value("status").toString() == r.query.value("status");
    };
    // The two rows differ on purpose: one count is a number and the other a string, and the second
    // colour is not a colour value. The segment tests rely on 30 + "12" giving 42.
    m_segments = QJsonArray{QJsonObject{{"name", "沉睡客户"}, {"color", "#6B7480"}, {"customers_count", 30}},
                            QJsonObject{{"name", "高价值"}, {"color", "bad"}, {"customers_count", "12"}}};
    m_segmentStatus = 200;
    // One customer with a phone and one with an empty phone, for the two forms of the picker's
    // label. The ids 1 and 7 differ from the positions 0 and 1, so a test notices if an index is
    // sent in place of an id.
    m_customers = QJsonArray{QJsonObject{{"id", 1}, {"name", "艾力"}, {"phone", "13899001122"}},
                             QJsonObject{{"id", 7}, {"name", "王建国"}, {"phone", ""}}};
    m_customersTotal = -1;
    m_customersStatus = 200;
    m_customersDelay = 0;
    m_followUps.install(m_f->server, "/crm/follow-ups");
    m_opps.install(m_f->server, "/crm/opportunities");
    // The lambda captures this and reads the members when a request arrives, so a test can switch
    // from success to failure and back without registering a new handler.
    m_f->server.on("GET", "/crm/segments", [this](const FakeRequest &) {
        if (m_segmentStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "分群读取失败"}}, m_segmentStatus);
        return FakeResponse::json(QJsonObject{{"data", m_segments}});
    });
    m_f->server.on("GET", "/customers", [this](const FakeRequest &) {
        if (m_customersStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "没有客户权限"}}, m_customersStatus)
                .delayed(m_customersDelay);
        // With the default of -1 and two customers the total is 2. With 450 it stays 450 while two
        // rows are sent, which makes the picker say that its list is capped.
        const int total = m_customersTotal < 0 ? int(m_customers.size()) : m_customersTotal;
        return FakeResponse::json(QJsonObject{{"data", m_customers}, {"meta", QJsonObject{{"total", total}}}})
            .delayed(m_customersDelay);
    });
    // When this fails, Qt Test skips the test slot and goes on to cleanup(), so no slot runs
    // without a session.
    QVERIFY(m_f->signIn());
}

void TestCrmCenterPage::cleanup()
{
    // Ends the server and the session now rather than at the next init(), so no handler can answer
    // from members that are being reset.
    m_f.reset();
}

CrmPage *TestCrmCenterPage::show(QSize size)
{
    CrmPage *page = m_f->show<CrmPage>(size);
    // Before the first turn of the event loop, when the first loads start.
    page->followUps()->setToday([] { return kToday; });
    return page;
}

// Used for failing loads too, so it asks that the loads have ended and not that they went well.
void TestCrmCenterPage::waitLoaded(CrmPage *page)
{
    if (!QTest::qWaitFor(
            [page] {
                // Not loading is not enough, since that also holds before a load has started.
                // Requiring loaded or error as well keeps the wait from ending too early.
                auto settled = [](const PaginatedListBase *l) { return !l->loading() && (l->loaded() || l->error()); };
                const SegmentController *s = page->segments();
                // The segment controller is not passed to the lambda, which takes the base of the
                // two paged lists, so the same condition is written out for it.
                return settled(page->followUps()) && settled(page->opportunities()) && !s->loading() &&
                       (s->loaded() || s->error());
            },
            20000))
        qFatal("the first loads never landed");
}

template <typename D> D *TestCrmCenterPage::waitForDialog()
{
    // The wait's own result is dropped because the pointer already tells: it stays null on a
    // timeout and points to the shown dialog otherwise.
    D *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<D>()) != nullptr; }, 5000);
    return dialog;
}

QString TestCrmCenterPage::bannerText(ErpDialogFrame *dialog)
{
    // isVisibleTo() asks whether the banner would show if the dialog did, so the answer does not
    // depend on the dialog being on screen.
    return dialog->banner()->isVisibleTo(dialog) ? dialog->banner()->text() : QString();
}

// A chain of loads, each waiting for the one before, would hang here at the first list. The silent
// handler takes the place of the one from init() for the same path, so it must be registered
// before show().
void TestCrmCenterPage::threeFirstLoadsStartTogether()
{
    // The follow-ups never answer: the other two lists are asked for all the same.
    m_f->server.on("GET", "/crm/follow-ups", [](const FakeRequest &) { return FakeResponse::silent(); });
    CrmPage *page = show();
    QVERIFY(QTest::qWaitFor(
        [&] { return m_f->server.count("/crm/opportunities") == 1 && m_f->server.count("/crm/segments") == 1; }, 5000));
    // The silent request still counts as received, so this proves that it was sent once and that
    // the page is waiting for it, not that it was skipped.
    QCOMPARE(m_f->server.count("/crm/follow-ups"), 1);
    QVERIFY(page->followUps()->loading());
    // With nothing read yet the label carries no count.
    QCOMPARE(page->tabs()->tabBar()->tabText(0), QStringLiteral("跟进记录"));
}

// The view pointers are null until their tab is first shown, so they tell directly which tabs
// exist. The lists themselves load without their views.
void TestCrmCenterPage::onlyTheShownTabIsBuilt()
{
    CrmPage *page = show();
    QVERIFY(page->followUpView());
    QVERIFY(!page->opportunityView());
    QVERIFY(!page->segmentView());
    // The first loads must have landed before the tabs are switched, so that the request count at
    // the end would show an extra read caused by building a tab.
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::opportunitiesTab);
    QVERIFY(page->opportunityView());
    QCOMPARE(page->tabs()->currentView(), page->opportunityView());
    QVERIFY(!page->segmentView());
    // The earlier switch went through the tab view, this one goes through its tab bar as a click
    // would. Both ways have to build the view.
    page->tabs()->tabBar()->setCurrentIndex(CrmPage::segmentsTab);
    QVERIFY(page->segmentView());
    QCOMPARE(page->segmentView()->face(), CrmSegmentTab::Face::grid);
    QCOMPARE(m_f->server.count("/crm/segments"), 1); // building a tab asks for nothing
}

// One row for each kind of next date, so that cells, tints and counts can be checked against each
// other, and a row beyond the first page to see the counts grow.
void TestCrmCenterPage::followUpMarksCountsAndLabel()
{
    // Against 1 May 2024: row 1 is due today although it has a time, row 2 is overdue, row 3 is
    // tomorrow, row 4 has no date, row 5 holds text that is not a date, and row 6 is due today.
    // That makes 2 due and 1 overdue.
    m_followUps.rows = {followUp(1, "2024-05-01 18:00:00", "wechat"),
                        followUp(2, "2024-04-30"),
                        followUp(3, "2024-05-02", "抖音私信"),
                        followUp(4, QJsonValue(), ""),
                        followUp(5, "下周"),
                        followUp(6, "2024-05-01")};
    // Nineteen more rows with a date far enough ahead to be neither due nor overdue, for 25 in
    // all, which is more than one page.
    for (int i = 7; i <= 25; ++i)
        m_followUps.rows.append(followUp(i, "2024-06-01"));
    m_followUps.rows[22] = followUp(23, "2024-05-01"); // due today, on the second page
    CrmPage *page = show();
    QCOMPARE(page->tabs()->tabBar()->tabText(0), QStringLiteral("跟进记录"));
    waitLoaded(page);
    CrmFollowUpTab *tab = page->followUpView();
    auto *table = tab->table();
    QCOMPARE(page->tabs()->tabBar()->tabText(0), QStringLiteral("跟进记录（今日 2）"));
    // The next-day cell, the way, and the row tints: overdue, due today, neither.
    QCOMPARE(table->cellAt(0, 3).text, QStringLiteral("2024-05-01"));
    // The stored value was "2024-05-01 18:00:00": the time is cut from the text and does not keep
    // the row from counting as today.
    QCOMPARE(table->cellAt(0, 3).second, QStringLiteral("今天"));
    QCOMPARE(table->cellAt(0, 3).color, ErpTheme::semantic().warningColor);
    QCOMPARE(table->cellAt(1, 3).second, QStringLiteral("已逾期"));
    QCOMPARE(table->cellAt(1, 3).color, ErpTheme::semantic().dangerColor);
    QCOMPARE(table->cellAt(2, 3).second, QString());
    QCOMPARE(table->cellAt(3, 3).text, QStringLiteral("未安排"));
    // Text that does not read as a date is shown as it came. Such a row gets no tint and adds to
    // neither count.
    QCOMPARE(table->cellAt(4, 3).text, QStringLiteral("下周"));
    QCOMPARE(table->cellAt(0, 1).text, QStringLiteral("微信"));
    // A way that is not one of the known codes is shown as the user typed it, while an empty one
    // becomes "其他".
    QCOMPARE(table->cellAt(2, 1).text, QStringLiteral("抖音私信"));
    QCOMPARE(table->cellAt(3, 1).text, QStringLiteral("其他"));
    const ErpTableModelBase *model = table->tableModel();
    // The tints are the semantic colours at very low opacity, 4% for due today and 5% for overdue.
    // A row with neither mark returns no colour at all, not a transparent one.
    QCOMPARE(model->rowColorAt(0), std::optional<QColor>(erpWithOpacity(ErpTheme::semantic().warningColor, 0.04)));
    QCOMPARE(model->rowColorAt(1), std::optional<QColor>(erpWithOpacity(ErpTheme::semantic().dangerColor, 0.05)));
    QCOMPARE(model->rowColorAt(2), std::nullopt);
    QCOMPARE(model->rowColorAt(4), std::nullopt);
    auto *due = erpChild<ErpStatCard>(tab, "crmFollowUpDue");
    auto *overdue = erpChild<ErpStatCard>(tab, "crmFollowUpOverdue");
    // The server's total, 25, although just the first page is held. The due and overdue cards
    // count the rows held, so the two kinds of figure can differ in scope.
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmFollowUpTotal")->value(), QStringLiteral("25"));
    QCOMPARE(due->value(), QStringLiteral("2"));
    QCOMPARE(due->accent(), QColor::fromRgba(0xFFB45309));
    QCOMPARE(overdue->value(), QStringLiteral("1"));
    QCOMPARE(overdue->accent(), QColor::fromRgba(0xFFC62828));
    // The counts follow every page loaded.
    ERP_AWAIT(page->followUps()->loadMore());
    // The row with id 23 has now been read, so 2 becomes 3, and the tab's label has to follow the
    // card.
    QCOMPARE(due->value(), QStringLiteral("3"));
    QCOMPARE(page->tabs()->tabBar()->tabText(0), QStringLiteral("跟进记录（今日 3）"));
}

// The failure is set before the page is shown, so it hits the very first load, when there are no
// rows to keep on screen.
void TestCrmCenterPage::followUpFirstLoadFailure()
{
    m_followUps.failAlways = true;
    CrmPage *page = show();
    // This returns although the load failed, because an error counts as settled.
    waitLoaded(page);
    CrmFollowUpTab *tab = page->followUpView();
    QCOMPARE(tab->listBody()->view(), ErpPagedView::error);
    QCOMPARE(erpChild<QLabel>(tab, "crmFollowUpErrorText")->text(), QStringLiteral("服务繁忙"));
    // Counts never read are a dash, never "0".
    for (const char *name : {"crmFollowUpTotal", "crmFollowUpDue", "crmFollowUpOverdue"})
        QCOMPARE(erpChild<ErpStatCard>(tab, name)->value(), QStringLiteral("—"));
    // A count that was not read is left out of the label rather than given as 0.
    QCOMPARE(page->tabs()->tabBar()->tabText(0), QStringLiteral("跟进记录"));
    // Cleared before the click, because the retry sends its request with whatever the server is
    // set to at that moment. There are no rows, so success leads to the empty state.
    m_followUps.failAlways = false;
    QTest::mouseClick(erpChild<QPushButton>(tab, "crmFollowUpRetry"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return tab->listBody()->view() == ErpPagedView::empty; }, 5000));
    QCOMPARE(tab->listBody()->emptyState()->title(), QStringLiteral("还没有跟进记录"));
}

// Checks positions rather than a layout flag, so it holds for any layout that puts the button in
// the right place.
void TestCrmCenterPage::newButtonBesideOrUnderTheFigures()
{
    CrmPage *page = show(QSize(1440, 900));
    waitLoaded(page);
    CrmFollowUpTab *tab = page->followUpView();
    auto *add = erpChild<QPushButton>(tab, "crmFollowUpAdd");
    auto *total = erpChild<ErpStatCard>(tab, "crmFollowUpTotal");
    // Both positions are mapped to the tab, as coordinates relative to different parents could not
    // be compared.
    const auto at = [tab](QWidget *w) { return w->mapTo(tab, QPoint(0, 0)); };
    const auto beside = [&] {
        // Beside means that the button starts at or past the card's right edge and above its
        // bottom edge. For a card at x 16 that is 200 wide, the button's x must be 216 or more.
        return at(add).x() >= at(total).x() + total->width() && at(add).y() < at(total).y() + total->height();
    };
    // The exact opposite of the vertical half of beside(), so the two can never hold together and
    // a passing check proves that the button moved.
    const auto under = [&] { return at(add).y() >= at(total).y() + total->height(); };
    // Layouts settle over some turns of the event loop, so the position is polled. The same goes
    // after each resize.
    QTRY_VERIFY(beside());
    // A compact window puts it under the cards, a wide one beside them again.
    page->window()->resize(560, 900);
    QTRY_VERIFY(under());
    page->window()->resize(1440, 900);
    QTRY_VERIFY(beside());
    // Each card's tool tip holds its whole line.
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmFollowUpDue")->toolTip(), QStringLiteral("0 本页"));
}

// Fills the form one field at a time and saves after each step, so each message proves that the
// fields before it passed. The dialog is opened through the page's button, as a user would.
void TestCrmCenterPage::followUpDialogChecksInOrderAndSaves()
{
    // The new row goes to the front of the server's list, so the read that follows a save brings
    // it back as the first row. It takes the type from the request, which ties the table's cell to
    // what was sent.
    m_f->server.on("POST", "/crm/follow-ups", [this](const FakeRequest &r) {
        QJsonObject row = followUp(99, QJsonValue(), r.json().value("type").toString());
        m_followUps.rows.prepend(row);
        return FakeResponse::json(QJsonObject{{"data", row}}, 201);
    });
    CrmPage *page = show();
    waitLoaded(page);
    QTest::mouseClick(erpChild<QPushButton>(page->followUpView(), "crmFollowUpAdd"), Qt::LeftButton);
    auto *dialog = waitForDialog<FollowUpDialog>();
    QVERIFY(dialog);
    // Until the customers have arrived there is nothing to choose from, so the test waits for the
    // options before it picks one.
    QVERIFY(
        QTest::qWaitFor([&] { return dialog->customerField()->face() == CrmCustomerDropdown::Face::options; }, 5000));
    auto *save = erpChild<QPushButton>(dialog, "crmFollowUpSave");
    // The checks, in order: customer, content, way.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(bannerText(dialog), QStringLiteral("请选择客户"));
    erpChoose(dialog->customerField()->box(), 1);
    // The value is the customer's id, 7, not the position 1 that was chosen.
    QCOMPARE(dialog->customerField()->value(), std::optional<qint64>(7));
    // Spaces alone count as empty, so the check works on the trimmed text.
    dialog->contentEdit()->setPlainText(QStringLiteral("   "));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(bannerText(dialog), QStringLiteral("请填写跟进内容"));
    dialog->contentEdit()->setPlainText(QStringLiteral("  约了周三送货  "));
    // The last entry of the list stands for a way of one's own and brings up the text field for
    // it.
    erpChoose(dialog->typeBox(), dialog->typeBox()->count() - 1);
    QVERIFY(erpShownIn(dialog->customTypeEdit(), dialog));
    dialog->customTypeEdit()->setText(QStringLiteral("  "));
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(bannerText(dialog), QStringLiteral("请填写跟进方式"));
    // Three refused saves and still no POST: the checks run before anything is sent.
    QCOMPARE(m_f->server.count("/crm/follow-ups", "POST"), 0);
    dialog->customTypeEdit()->setText(QStringLiteral(" 抖音私信 "));
    // Drops the first load's GET from the log, so that what follows is exactly the save and the
    // read after it.
    m_f->server.clearLog();
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ToastProbe::lastText(page) == QStringLiteral("跟进记录已保存"); }, 5000));
    // Sent, then the list read again from page 1, both before the confirmation.
    const QList<FakeRequest> log = m_f->server.requestsTo("/crm/follow-ups");
    QCOMPARE(log.size(), 2);
    // The whole body is compared, which proves more than the three values: both texts are trimmed,
    // the custom way is sent as the type, and with no date chosen the next_follow_up_at key is
    // absent.
    QCOMPARE(log[0].json(), (QJsonObject{{"customer_id", 7}, {"type", "抖音私信"}, {"content", "约了周三送货"}}));
    QCOMPARE(log[1].method, QStringLiteral("GET"));
    QCOMPARE(log[1].query.value("page"), QStringLiteral("1"));
    QCOMPARE(page->followUpView()->table()->cellAt(0, 1).text, QStringLiteral("抖音私信"));
}

// A refusal by the server must cost the user nothing: the dialog stays open with the entries in
// it.
void TestCrmCenterPage::followUpDialogKeepsEntriesOnRefusal()
{
    // The delay keeps the save running long enough to test the busy state. With an instant answer
    // the attempt to close could come too late.
    m_f->server.on("POST", "/crm/follow-ups", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "客户已停用"}}, 422).delayed(200);
    });
    CrmPage *page = show();
    waitLoaded(page);
    // Built directly on the page's controller instead of through the button, so the test keeps the
    // pointer and deletes the dialog itself at the end.
    auto *dialog = new FollowUpDialog(*page->followUps(), page);
    dialog->open();
    QVERIFY(QTest::qWaitFor([&] { return !dialog->loader()->loading(); }, 5000));
    erpChoose(dialog->customerField()->box(), 0);
    // Position 2 is the entry sent as "visit", as the body below shows.
    erpChoose(dialog->typeBox(), 2);
    dialog->contentEdit()->setPlainText(QStringLiteral("上门看了新店"));
    dialog->nextDateBox()->setDate(QDate(2025, 3, 5));
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmFollowUpSave"), Qt::LeftButton);
    // Busy at once after the click, with no turn of the event loop needed, so a second click
    // cannot slip in between.
    QVERIFY(dialog->isBusy());
    dialog->reject(); // refused while it saves
    QVERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return !dialog->isBusy(); }, 5000));
    QCOMPARE(bannerText(dialog), QStringLiteral("客户已停用"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->contentEdit()->toPlainText(), QStringLiteral("上门看了新店"));
    QCOMPARE(dialog->customerField()->value(), std::optional<qint64>(1));
    // The first POST in the log. Unlike the save without a date, this body carries
    // next_follow_up_at, in ISO form.
    const FakeRequest post = m_f->server.requestsTo("/crm/follow-ups", "POST").first();
    QCOMPARE(post.json().value("type"), QJsonValue("visit"));
    QCOMPARE(post.json().value("next_follow_up_at"), QJsonValue("2025-03-05"));
    QCOMPARE(m_f->server.count("/crm/follow-ups", "GET"), 1); // no read after a refusal
    delete dialog;
}

// The dialog gets no date of its own here. It takes today from the follow-up controller, where
// show() has set it.
void TestCrmCenterPage::followUpDatePickerBounds()
{
    CrmPage *page = show();
    waitLoaded(page);
    auto *dialog = new FollowUpDialog(*page->followUps(), page);
    dialog->open();
    QTest::mouseClick(dialog->nextDateBox(), Qt::LeftButton);
    auto *picker = waitForDialog<ErpDatePickerDialog>();
    QVERIFY(picker);
    QCOMPARE(picker->firstDate(), kToday);
    // Both ends count from the fixed day: 1 May 2024 plus 730 days is 1 May 2026. With no date
    // chosen yet the picker starts three days ahead, on 4 May.
    QCOMPARE(picker->lastDate(), kToday.addDays(730));
    QCOMPARE(picker->currentDay(), kToday.addDays(3));
    // A day before the first one is turned down through the return value, and the next call shows
    // that a day in range is still taken.
    QVERIFY(!picker->chooseDay(kToday.addDays(-1)));
    QVERIFY(picker->chooseDay(QDate(2025, 3, 5)));
    picker->accept();
    // The date reaches the box some time after accept(), so it is waited for.
    QVERIFY(QTest::qWaitFor([&] { return dialog->nextDateBox()->date().has_value(); }, 5000));
    QCOMPARE(dialog->nextDateBox()->text(), QStringLiteral("2025-03-05"));
    // It opens on the chosen day; the clear button takes it back.
    QTest::mouseClick(dialog->nextDateBox(), Qt::LeftButton);
    picker = waitForDialog<ErpDatePickerDialog>();
    QVERIFY(picker);
    QCOMPARE(picker->currentDay(), QDate(2025, 3, 5));
    picker->reject();
    // The picker has to be gone before the dialog's own clear button is clicked. Cancelling must
    // leave the date as it was.
    QVERIFY(QTest::qWaitFor([] { return !erpShownDialog<ErpDatePickerDialog>(); }, 5000));
    QCOMPARE(dialog->nextDateBox()->date(), std::optional<QDate>(QDate(2025, 3, 5)));
    QTest::mouseClick(erpChild<QToolButton>(dialog, "crmFollowUpNextDateClear"), Qt::LeftButton);
    QCOMPARE(dialog->nextDateBox()->text(), QStringLiteral("未安排"));
    delete dialog;
}

// Takes the customer picker through its four faces in one dialog: loading, options, error and
// none. The opportunity dialog serves as host.
void TestCrmCenterPage::pickerStates()
{
    CrmPage *page = show();
    waitLoaded(page);
    // Set after the page's own loads and before the dialog exists, since it is the dialog that
    // asks for the customers.
    m_customersDelay = 300;
    m_customersTotal = 450;
    auto *dialog = new OpportunityDialog(*page->opportunities(), page);
    dialog->open();
    CrmCustomerDropdown *field = dialog->customerField();
    // Loading: the bar in place of the field; saving says the customer is missing.
    QCOMPARE(field->face(), CrmCustomerDropdown::Face::loading);
    QVERIFY(erpShownIn(erpChild<QProgressBar>(dialog, "crmOpportunityCustomerLoading"), dialog));
    // A fixed height is checked because the bar stands where the field will be, and a different
    // height would make the form jump.
    QCOMPARE(erpChild<QProgressBar>(dialog, "crmOpportunityCustomerLoading")->height(), 40);
    // Saving while the customers load has to end in the plain message about the missing customer.
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmOpportunitySave"), Qt::LeftButton);
    QCOMPARE(bannerText(dialog), QStringLiteral("请选择客户"));
    // Options, their labels, and the cap said under the field.
    QVERIFY(QTest::qWaitFor([&] { return field->face() == CrmCustomerDropdown::Face::options; }, 5000));
    // The phone goes in full-width brackets after the name. The second customer's phone is empty,
    // so the brackets are left out too.
    QCOMPARE(field->box()->itemText(0), QStringLiteral("艾力（13899001122）"));
    QCOMPARE(field->box()->itemText(1), QStringLiteral("王建国"));
    // Nothing is chosen in advance, so a save without a choice cannot go to the first customer by
    // accident.
    QCOMPARE(field->box()->currentIndex(), -1);
    auto *cap = erpChild<QLabel>(dialog, "crmOpportunityCustomerCap");
    QVERIFY(erpShownIn(cap, dialog));
    // 2 is the number of customers received and 450 the total claimed by the answer. The line
    // appears because the second is larger.
    QCOMPARE(cap->text(), QStringLiteral("只显示前 2 位客户（共 450 位）"));
    // The failure with "重试", then none at all.
    m_customersDelay = 0;
    m_customersStatus = 403;
    // Loads again in the same dialog. The error text joins a fixed opening with the message from
    // the server.
    ERP_AWAIT(dialog->loader()->load());
    QCOMPARE(field->face(), CrmCustomerDropdown::Face::error);
    QCOMPARE(erpChild<QLabel>(dialog, "crmOpportunityCustomerError")->text(),
             QStringLiteral("客户列表加载失败：没有客户权限"));
    m_customersStatus = 200;
    m_customers = QJsonArray{};
    // Back to the real length, so the empty list comes with a total of 0.
    m_customersTotal = -1;
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmOpportunityCustomerRetry"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return field->face() == CrmCustomerDropdown::Face::none; }, 5000));
    QVERIFY(erpShownIn(erpChild<QWidget>(dialog, "crmOpportunityCustomerNone"), dialog));
    QVERIFY(!erpShownIn(field->box(), dialog));
    // One request on opening, one from the direct load and one from the retry button, so no step
    // read the list twice.
    QCOMPARE(m_f->server.count("/customers"), 3);
    delete dialog;
}

// The five rows cover an open stage, won, an unknown stage, lost without a customer, and an empty
// stage with a probability above 100.
void TestCrmCenterPage::opportunityTableAndStages()
{
    m_opps.rows = {opportunity(1, 1000, 70, "new"), opportunity(2, 2000, 69, "won"), opportunity(3, 500, 40, "abc"),
                   opportunity(4, 800, 39, "lost", false), opportunity(5, 300, 120, "")};
    CrmPage *page = show();
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::opportunitiesTab);
    CrmOpportunityTab *tab = page->opportunityView();
    auto *table = tab->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Won and lost rows show a text in place of their buttons, since there is nothing left to
    // decide.
    QCOMPARE(table->cellAt(1, 5).text, QStringLiteral("已结束"));
    QCOMPARE(table->cellAt(3, 5).text, QStringLiteral("已结束"));
    QCOMPARE(table->cellAt(2, 5).actions.size(), 2); // an unknown stage keeps both
    QCOMPARE(table->cellAt(2, 4).text, QStringLiteral("abc"));
    QCOMPARE(table->cellAt(2, 4).color, c.warningColor);
    // An empty stage has its own label, whereas an unknown one is shown as it came.
    QCOMPARE(table->cellAt(4, 4).text, QStringLiteral("未分类"));
    QCOMPARE(table->cellAt(1, 4).color, c.successColor);
    QCOMPARE(table->cellAt(3, 0).kind, ErpCell::Kind::Text); // no customer: the title alone
    QCOMPARE(table->cellAt(0, 0).second, QStringLiteral("红山超市"));
    // 300 × 120% = 360: the probability is used as received, not cut down to 100.
    QCOMPARE(table->cellAt(4, 3).text, QStringLiteral("360.00"));
    QCOMPARE(table->cellAt(4, 2).text, QStringLiteral("120%"));
    QCOMPARE(table->tableModel()->rowColorAt(1), std::optional<QColor>(erpWithOpacity(c.successColor, 0.04)));
    QCOMPARE(table->tableModel()->rowColorAt(3), std::optional<QColor>(erpWithOpacity(c.textFaint, 0.04)));
    QCOMPARE(table->tableModel()->rowColorAt(0), std::nullopt);
    // Both limits belong to the upper band: 0.7 is already the success colour and 0.69 is not, 0.4
    // is the warning colour and 0.39 is not.
    QCOMPARE(CrmOpportunityTab::probabilityColor(0.7), c.successColor);
    QCOMPARE(CrmOpportunityTab::probabilityColor(0.69), c.warningColor);
    QCOMPARE(CrmOpportunityTab::probabilityColor(0.4), c.warningColor);
    QCOMPARE(CrmOpportunityTab::probabilityColor(0.39), c.textFaint);
    // Won and lost are left out: 1000 + 500 + 300 = 1,800. The unknown and the empty stage count
    // as open.
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmOpportunityPipeline")->value(), QStringLiteral("1,800.00"));
    // The same three rows, weighted: 1000 × 70% + 500 × 40% + 300 × 120% = 700 + 200 + 360 =
    // 1,260.
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmOpportunityWeightedTotal")->value(), QStringLiteral("1,260.00"));
    auto *won = erpChild<ErpStatCard>(tab, "crmOpportunityWon");
    QCOMPARE(won->value(), QStringLiteral("2,000.00"));
    QCOMPARE(won->suffix(), QStringLiteral("1 单（本页）"));
    QCOMPARE(won->accent(), QColor::fromRgba(0xFF15803D));

    // A stage chip, the same chip again, and "全部" while no stage is set.
    ErpChipGroup *chips = tab->stageChips();
    // From here on the size of the log is the number of reads caused by the chips.
    m_f->server.clearLog();
    QTest::mouseClick(chips->chips()[4], Qt::LeftButton); // 已成交
    QVERIFY(QTest::qWaitFor([&] { return !page->opportunities()->loading(); }, 5000));
    QCOMPARE(m_f->server.requests().last().query.value("status"), QStringLiteral("won"));
    // The figures follow the filtered rows. Just the won row is left, and it does not belong to
    // the pipeline.
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmOpportunityPipeline")->value(), QStringLiteral("0.00"));
    QCOMPARE(table->rowCount(), 1);
    // A click on the chosen chip takes the filter off again, which shows as a request without a
    // status and the first chip checked.
    QTest::mouseClick(chips->chips()[4], Qt::LeftButton);
    // Being idle is not enough here, as that also holds before the second read has begun. The log
    // must have grown to two as well.
    QVERIFY(
        QTest::qWaitFor([&] { return m_f->server.requests().size() == 2 && !page->opportunities()->loading(); }, 5000));
    QVERIFY(!m_f->server.requests().last().query.contains("status"));
    QVERIFY(chips->chips()[0]->isChecked());
    QTest::mouseClick(chips->chips()[0], Qt::LeftButton);
    // There is no event to wait for when nothing should happen, so the test allows a moment in
    // which an unwanted request would show up in the log.
    QTest::qWait(50);
    QCOMPARE(m_f->server.requests().size(), 2);
    // A checkable button would normally switch off when clicked, so the chip must stay checked
    // even though the filter did not change.
    QVERIFY(chips->chips()[0]->isChecked());
    QCOMPARE(table->rowCount(), 5);
}

// An empty list has two reasons, no data or a filter without a match, and the text and the button
// depend on which it is. The server has no rows throughout, so the filter alone makes the
// difference.
void TestCrmCenterPage::opportunityEmptyStates()
{
    CrmPage *page = show();
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::opportunitiesTab);
    CrmOpportunityTab *tab = page->opportunityView();
    ErpEmptyState *empty = tab->listBody()->emptyState();
    QCOMPARE(tab->listBody()->view(), ErpPagedView::empty);
    QCOMPARE(empty->title(), QStringLiteral("还没有记录商机"));
    // The filter is set on the controller rather than by a chip, to show that the chips follow the
    // controller's state.
    page->opportunities()->setStatus(QString("new"));
    QVERIFY(QTest::qWaitFor([&] { return !page->opportunities()->loading(); }, 5000));
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的商机"));
    QCOMPARE(empty->message(), QStringLiteral("换个阶段看看"));
    QVERIFY(tab->stageChips()->chips()[1]->isChecked());
    // Looked up after the filter is set, because this is the state in which the button clears the
    // filter.
    auto *action = erpChild<QPushButton>(tab->listBody()->emptyState(), "erpEmptyAction");
    QVERIFY(action);
    QCOMPARE(action->text(), QStringLiteral("清空筛选"));
    QTest::mouseClick(action, Qt::LeftButton);
    // Waits for the filter to be gone and for the read that follows. The text changes back to the
    // one for no data.
    QVERIFY(
        QTest::qWaitFor([&] { return !page->opportunities()->status() && !page->opportunities()->loading(); }, 5000));
    QCOMPARE(empty->title(), QStringLiteral("还没有记录商机"));
    QVERIFY(tab->stageChips()->chips()[0]->isChecked());
}

// Guards against marking a row twice. The row has to stay locked through the update and through
// the list's reload, because until then the table still shows the old stage.
void TestCrmCenterPage::wonButtonsAreOffUntilTheListIsRead()
{
    m_opps.rows = {opportunity(1, 1000, 50, "new"), opportunity(2, 500, 50, "following")};
    int puts = 0;
    // The star matches any id. The handler counts the updates and writes the new status to the
    // first row, the one clicked, so the reload shows it as won.
    m_f->server.on("PUT", "/crm/opportunities/*", [&](const FakeRequest &r) {
        ++puts;
        m_opps.rows[0].insert("status", r.json().value("status"));
        // The slow answer leaves time to look at the row while the update is on its way.
        return FakeResponse::json(QJsonObject{}).delayed(150);
    });
    CrmPage *page = show();
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::opportunitiesTab);
    CrmOpportunityTab *tab = page->opportunityView();
    auto *table = tab->table();
    // Slows the reload, not the first load, which has already landed. Without it the moment when
    // the list is being read could pass unseen.
    m_opps.delayMs = 150;
    erpClickTableAction(table, 0, CrmOpportunityTab::kActionColumn, 0);
    // Both buttons of the row are off from the click; another click sends nothing.
    QVERIFY(!table->cellAt(0, 5).actions[0].enabled);
    QVERIFY(!table->cellAt(0, 5).actions[1].enabled);
    // The lock is per row: the other opportunity can still be marked.
    QVERIFY(table->cellAt(1, 5).actions[0].enabled);
    // A plain mouse click at the place of the second button, which is off. It must not send a
    // second update.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(0, 5, 1).center());
    // The state between the two steps: the update has arrived at the server and the list is being
    // read. The row must still be locked here.
    QVERIFY(QTest::qWaitFor([&] { return puts == 1 && page->opportunities()->loading(); }, 5000));
    QVERIFY(!table->cellAt(0, 5).actions[0].enabled); // still off while the list is read
    QVERIFY(QTest::qWaitFor([&] { return ToastProbe::lastText(page) == QStringLiteral("已标记为「已成交」"); }, 5000));
    // Counted after the confirmation, when the ignored click would have had time to reach the
    // server.
    QCOMPARE(puts, 1);
    QCOMPARE(table->cellAt(0, 5).text, QStringLiteral("已结束"));
    QCOMPARE(m_f->server.requestsTo("/crm/opportunities/1", "PUT").first().json(), (QJsonObject{{"status", "won"}}));
    // A refusal frees the row at once and is said on the error colour.
    m_f->server.onJson("PUT", "/crm/opportunities/2", QJsonObject{{"message", "商机已关闭"}}, 422);
    // This path is named in full and gets the refusal, not the answer of the star handler. After a
    // refusal there is no new stage to read, so the row's buttons come back without a reload.
    erpClickTableAction(table, 1, CrmOpportunityTab::kActionColumn, 1);
    QVERIFY(QTest::qWaitFor([&] { return ToastProbe::lastText(page) == QStringLiteral("商机已关闭"); }, 5000));
    QVERIFY(table->cellAt(1, 5).actions[1].enabled);
}

// Covers the order of the checks, what the amount field accepts, the live forecast and the body
// that is sent.
void TestCrmCenterPage::opportunityDialog()
{
    m_f->server.on("POST", "/crm/opportunities", [this](const FakeRequest &r) {
        // The amount comes from the request, while the stage is fixed to won so that the won card
        // changes after the reload.
        m_opps.rows.prepend(opportunity(50, r.json().value("expected_amount").toDouble(), 100, "won"));
        return FakeResponse::json(QJsonObject{}, 201);
    });
    CrmPage *page = show();
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::opportunitiesTab);
    QTest::mouseClick(erpChild<QPushButton>(page->opportunityView(), "crmOpportunityAdd"), Qt::LeftButton);
    auto *dialog = waitForDialog<OpportunityDialog>();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitFor([&] { return !dialog->loader()->loading(); }, 5000));
    auto *save = erpChild<QPushButton>(dialog, "crmOpportunitySave");
    // The title is empty as well, so the message proves that the customer is checked first.
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(bannerText(dialog), QStringLiteral("请选择客户")); // even with the title empty
    erpChoose(dialog->customerField()->box(), 0);
    QTest::mouseClick(save, Qt::LeftButton);
    QCOMPARE(bannerText(dialog), QStringLiteral("请填写商机名称"));
    dialog->titleEdit()->setText(QStringLiteral("  Q4 门店补货  "));
    // Letters, minus signs and commas are not taken; what does not read as a number above 0 is refused.
    dialog->amountEdit()->setFocus();
    // Typed key by key, because the field filters input as it is entered. Of "-1,a0" just 1 and 0
    // are kept, giving 10.
    erpTypeText(dialog->amountEdit(), QStringLiteral("-1,a0"));
    QCOMPARE(dialog->amountEdit()->text(), QStringLiteral("10"));
    for (const QString &bad :
         {QStringLiteral("0"), QStringLiteral("0.0"), QStringLiteral("."), QStringLiteral("1.2.3")}) {
        // setText() goes past the filter for typed keys, so these values reach the check made on
        // saving. "." and "1.2.3" consist of accepted characters and still are not numbers.
        dialog->amountEdit()->setText(bad);
        // Without a valid amount there is nothing to weight, so the forecast is hidden rather than
        // shown as 0.
        QVERIFY(!dialog->weightedLabel()->isVisibleTo(dialog));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(bannerText(dialog), QStringLiteral("请填写预计成交金额"));
    }
    dialog->amountEdit()->setText(QStringLiteral("1000"));
    QVERIFY(dialog->weightedLabel()->isVisibleTo(dialog));
    // 1,000.00 × 50% = 500.00, where 50% is what the slider starts with.
    QCOMPARE(dialog->weightedLabel()->text(), QStringLiteral("加权预测金额 500.00（1,000.00 × 50%）"));
    QCOMPARE(dialog->probabilityLabel()->text(), QStringLiteral("50%"));
    // Uses the slider's own maximum, so the test does not depend on its scale. One step down from
    // 100 gives 95, so a step is worth five points.
    dialog->probabilitySlider()->setValue(dialog->probabilitySlider()->maximum());
    QCOMPARE(dialog->probability(), 100);
    dialog->probabilitySlider()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(dialog->probability(), 95);
    dialog->probabilitySlider()->setValue(0);
    QCOMPARE(dialog->probabilityLabel()->text(), QStringLiteral("0%"));
    // The stage list has no entry for all stages, so won is at position 3 here and at 4 among the
    // chips.
    erpChoose(dialog->stageBox(), 3);
    dialog->remarkEdit()->setPlainText(QStringLiteral("   "));
    m_f->server.clearLog();
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ToastProbe::lastText(page) == QStringLiteral("商机已创建"); }, 5000));
    const QList<FakeRequest> log = m_f->server.requestsTo("/crm/opportunities");
    QCOMPARE(log.size(), 2);
    // Compared as a whole: the title is trimmed, a probability of 0 is sent and not dropped, a
    // remark of spaces becomes an empty string, and there is no closing date because none was
    // chosen.
    QCOMPARE(log[0].json(), (QJsonObject{{"customer_id", 1},
                                         {"title", "Q4 门店补货"},
                                         {"expected_amount", 1000},
                                         {"probability", 0},
                                         {"status", "won"},
                                         {"description", ""}}));
    QCOMPARE(log[1].method, QStringLiteral("GET"));
    // The figure comes from the list read after the save, which now holds the won row added by the
    // handler.
    QCOMPARE(erpChild<ErpStatCard>(page->opportunityView(), "crmOpportunityWon")->suffix(),
             QStringLiteral("1 单（本页）"));
}

// The counterpart of the follow-up refusal, with a closing date and the stage and probability left
// untouched.
void TestCrmCenterPage::opportunityDialogKeepsEntriesOnRefusal()
{
    m_f->server.onJson("POST", "/crm/opportunities", QJsonObject{{"message", "商机名称重复"}}, 422);
    CrmPage *page = show();
    waitLoaded(page);
    auto *dialog = new OpportunityDialog(*page->opportunities(), page);
    dialog->open();
    QVERIFY(QTest::qWaitFor([&] { return !dialog->loader()->loading(); }, 5000));
    erpChoose(dialog->customerField()->box(), 1);
    dialog->titleEdit()->setText(QStringLiteral("年货礼盒"));
    dialog->amountEdit()->setText(QStringLiteral("2400.5"));
    dialog->closeDateBox()->setDate(QDate(2025, 3, 5));
    QCOMPARE(dialog->closeDateBox()->text(), QStringLiteral("2025-03-05"));
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmOpportunitySave"), Qt::LeftButton);
    // Both conditions are needed: the message has to be there and the save has to be over before
    // the buttons can be checked.
    QVERIFY(QTest::qWaitFor([&] { return !bannerText(dialog).isEmpty() && !dialog->isBusy(); }, 5000));
    QCOMPARE(bannerText(dialog), QStringLiteral("商机名称重复"));
    QVERIFY(dialog->isVisible());
    // Both buttons work again, so the user can correct the entry and save once more, or give up.
    QVERIFY(erpChild<QPushButton>(dialog, "crmOpportunitySave")->isEnabled());
    QVERIFY(erpChild<QPushButton>(dialog, "crmOpportunityCancel")->isEnabled());
    QCOMPARE(dialog->titleEdit()->text(), QStringLiteral("年货礼盒"));
    // The amount is kept as typed, 2400.5, and not reformatted with separators or two decimals.
    QCOMPARE(dialog->amountEdit()->text(), QStringLiteral("2400.5"));
    QCOMPARE(dialog->customerField()->value(), std::optional<qint64>(7));
    const QJsonObject body = m_f->server.requestsTo("/crm/opportunities", "POST").first().json();
    QCOMPARE(body.value("expected_closed_at"), QJsonValue("2025-03-05"));
    // Neither field was touched, so these are the dialog's starting values, and they are sent even
    // so.
    QCOMPARE(body.value("probability"), QJsonValue(50));
    QCOMPARE(body.value("status"), QJsonValue("new"));
    delete dialog;
}

// Moves the tab through its grid, empty and error faces by changing what the server holds and
// loading again.
void TestCrmCenterPage::segmentsGridAndFaces()
{
    CrmPage *page = show(QSize(1440, 900));
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::segmentsTab);
    CrmSegmentTab *tab = page->segmentView();
    QCOMPARE(tab->face(), CrmSegmentTab::Face::grid);
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmSegmentCount")->value(), QStringLiteral("2"));
    auto *customers = erpChild<ErpStatCard>(tab, "crmSegmentCustomers");
    // 30 + "12" = 42, so a count sent as a string is read as a number. The suffix is there because
    // the sum may count one customer several times.
    QCOMPARE(customers->value(), QStringLiteral("42"));
    QCOMPARE(customers->suffix(), QStringLiteral("客户可能属于多个分群"));
    QCOMPARE(tab->grid()->cardCount(), 1); // both cards side by side in one row of the grid
    // The number of columns depends on the width alone: 260 has room for one card and 600 for
    // three.
    QCOMPARE(CrmSegmentTab::columnsFor(260), 1);
    QCOMPARE(CrmSegmentTab::columnsFor(600), 3);
    QCOMPARE(tab->grid()->cardRect(0).height(), CrmSegmentTab::kCardHeight);

    // None held: the empty state; a failure with none held: the error card with "重试".
    m_segments = QJsonArray{};
    // The load is started on the controller; the tab has to change its face by following it.
    ERP_AWAIT(page->segments()->load());
    QCOMPARE(tab->face(), CrmSegmentTab::Face::empty);
    m_segmentStatus = 500;
    ERP_AWAIT(page->segments()->load());
    QCOMPARE(tab->face(), CrmSegmentTab::Face::error);
    m_segmentStatus = 200;
    // A segment with a name and nothing else must still give a card, although its colour and count
    // are missing.
    m_segments = QJsonArray{QJsonObject{{"name", "新客户"}}};
    QTest::mouseClick(erpChild<QPushButton>(tab, "erpErrorRetry"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return tab->face() == CrmSegmentTab::Face::grid; }, 5000));
    // A failed reload keeps the cards and says why.
    m_segmentStatus = 500;
    ERP_AWAIT(page->segments()->load());
    QCOMPARE(tab->face(), CrmSegmentTab::Face::grid);
    // For this 500 the user gets a general text and not the message in the server's answer. The
    // cards stay because old data is more use than an error page.
    QCOMPARE(ToastProbe::lastText(page), QStringLiteral("服务暂时不可用，请稍后重试"));
}

// Three tries in a row: a blank name, a name that is taken, and one that is accepted.
void TestCrmCenterPage::segmentDialog()
{
    m_f->server.on("POST", "/crm/segments", [this](const FakeRequest &r) {
        // The name alone decides the answer: an existing one is refused with 422, any other is
        // added to the end of the list that the next read returns.
        const QString name = r.json().value("name").toString();
        if (name == QStringLiteral("沉睡客户"))
            return FakeResponse::json(QJsonObject{{"message", "分群名称已存在"}}, 422);
        m_segments.append(QJsonObject{{"name", name}, {"customers_count", 0}});
        return FakeResponse::json(QJsonObject{}, 201);
    });
    CrmPage *page = show();
    waitLoaded(page);
    page->tabs()->setCurrentIndex(CrmPage::segmentsTab);
    CrmSegmentTab *tab = page->segmentView();
    // A blank name closes the dialog, sends nothing and says nothing.
    QTest::mouseClick(erpChild<QPushButton>(tab, "crmSegmentAdd"), Qt::LeftButton);
    auto *dialog = waitForDialog<SegmentCreateDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->titleLabel()->text(), QStringLiteral("新建客户分群"));
    dialog->nameEdit()->setText(QStringLiteral("   "));
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmSegmentCreate"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return !erpShownDialog<SegmentCreateDialog>(); }, 5000));
    // Gives a late request or message the time to turn up, since the two checks below expect
    // nothing at all.
    QTest::qWait(20);
    QCOMPARE(m_f->server.count("/crm/segments", "POST"), 0);
    QCOMPARE(ToastProbe::lastText(page), QString());
    // A refusal keeps the dialog and the name, with the server's message inside.
    QTest::mouseClick(erpChild<QPushButton>(tab, "crmSegmentAdd"), Qt::LeftButton);
    // The first dialog is closed, so the pointer is taken anew from the one that has just opened.
    dialog = waitForDialog<SegmentCreateDialog>();
    QVERIFY(dialog);
    dialog->nameEdit()->setText(QStringLiteral("沉睡客户"));
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmSegmentCreate"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return bannerText(dialog) == QStringLiteral("分群名称已存在"); }, 5000));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("沉睡客户"));
    // Accepted: the list is read again before the confirmation, which names the segment.
    dialog->nameEdit()->setText(QStringLiteral(" 高价值客户 "));
    // The refused attempt is dropped from the log, so the first entry below is the accepted one.
    m_f->server.clearLog();
    QTest::mouseClick(erpChild<QPushButton>(dialog, "crmSegmentCreate"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return ToastProbe::lastText(page) == QStringLiteral("分群「高价值客户」已创建"); },
                            5000));
    // The name is sent without the spaces around it, and the confirmation shows the trimmed form
    // too.
    QCOMPARE(m_f->server.requests().first().json(), (QJsonObject{{"name", "高价值客户"}}));
    QCOMPARE(m_f->server.count("/crm/segments", "GET"), 1);
    // The two segments from init() plus the new one.
    QCOMPARE(page->segments()->segments().size(), 3);
    QCOMPARE(erpChild<ErpStatCard>(tab, "crmSegmentCount")->value(), QStringLiteral("3"));
}

// Uses its own server and client and no page, so the data set from init() plays no part. It checks
// that the sample data is rich enough to show all the states and that it accepts the dialogs'
// writes.
void TestCrmCenterPage::sampleBusiness()
{
    // Declared first and so destroyed last, after the client and the controllers that talk to it.
    FakeServer server;
    const auto business = SampleBusiness::install(server);
    std::unique_ptr<ErpApiClient> api = SampleBusiness::signedInClient(server);
    QVERIFY(api);
    FollowUpListController followUps(*api);
    ERP_AWAIT(followUps.load());
    QVERIFY(followUps.total() > 20);
    // Reads page after page, because the counts and names below have to cover the whole list.
    while (followUps.hasMore())
        ERP_AWAIT(followUps.loadMore());
    QCOMPARE(followUps.count(), followUps.total());
    // No fixed day is set here, so these counts need sample dates that lie around the real current
    // date.
    QVERIFY(followUps.dueTodayCount() > 0);
    QVERIFY(followUps.overdueCount() > 0);
    const QDate today = QDate::currentDate();
    bool later = false;
    QSet<QString> names;
    for (const CrmFollowUp &f : followUps.items()) {
        // True once an entry has a next date that is neither today nor past. Entries without a
        // date do not count, which is why the date itself is tested too.
        later = later || (!f.isDueToday(today) && !f.isOverdue(today) && f.nextFollowUpAt);
        names.insert(f.customerName);
    }
    QVERIFY(later);
    QSet<QString> known;
    for (const SampleBusiness::SampleCustomer &c : SampleBusiness::sampleCustomers())
        known.insert(QString::fromUtf8(c.name));
    // Given a set, contains() asks whether it is a subset: all names in the follow-ups must be
    // known customers, but not all customers need a follow-up.
    QVERIFY(known.contains(names)); // the business's one customer list

    OpportunityListController opps(*api);
    ERP_AWAIT(opps.load());
    QVERIFY(opps.total() > 20);
    QSet<QString> stages;
    while (opps.hasMore())
        ERP_AWAIT(opps.loadMore());
    for (const CrmOpportunity &o : opps.items())
        stages.insert(o.status);
    // Equality of sets works both ways: all five stages occur, and no other does.
    QCOMPARE(stages, (QSet<QString>{"new", "following", "quoted", "won", "lost"}));

    SegmentController segments(*api);
    ERP_AWAIT(segments.load());
    QVERIFY(segments.segments().size() > 20);

    // The writes the dialogs send.
    QCOMPARE(ERP_AWAIT(followUps.create("电话回访", 1, QString("2030-01-01"), "phone")), std::nullopt);
    // create() gives no value on success and has read the list again by then, so the new entry is
    // at the front.
    QCOMPARE(followUps.at(0).content, QStringLiteral("电话回访"));
    // Customer 999 is refused, and the refusal comes back as a value in the result.
    QVERIFY(ERP_AWAIT(followUps.create("x", 999, std::nullopt, "phone")).has_value());
    OpportunityListController::NewOpportunity in;
    in.customerId = 2;
    in.title = "样品试单";
    in.expectedAmount = 880;
    in.probability = 50;
    in.status = "new";
    QCOMPARE(ERP_AWAIT(opps.create(in)), std::nullopt);
    QCOMPARE(opps.at(0).title, QStringLiteral("样品试单"));
    // The id is taken from the row just created, so the update hits the new opportunity.
    QCOMPARE(ERP_AWAIT(opps.updateStatus(opps.at(0).id, "won")), std::nullopt);
    QCOMPARE(opps.at(0).status, QStringLiteral("won"));
    QCOMPARE(ERP_AWAIT(segments.create("新开分店")), std::nullopt);
    // Segments are added at the end, unlike the two other lists, where the newest comes first.
    QCOMPARE(segments.segments().last().name, QStringLiteral("新开分店"));
    // The same name a second time is refused, which matches the refusal that the segment dialog
    // has to handle.
    QVERIFY(ERP_AWAIT(segments.create("新开分店")).has_value());
}

// Supplies main() with the application object that the widgets need. The moc output is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestCrmCenterPage)
#include "tst_crm_center_page.moc"
