/*
 * Drives the member page as a user would, with its levels tab and its point products tab, against
 * a fake server whose answers the tests change as they go. Each test starts from init, may alter
 * the rows, status or delay the server answers with, then signs in with a set of permissions and
 * builds the page, in that order. The tests then read tables, cards, dialogs and toasts, and check
 * the server's log for what was sent and how often. Because loads are asynchronous, a test waits
 * for the first one and clears the log before it counts requests.
 */
#include "app/screens/list/master_form_dialog.h"
#include "app/screens/members/member_level_dialog.h"
#include "app/screens/members/member_levels_tab.h"
#include "app/screens/members/member_page.h"
#include "app/screens/members/point_product_dialog.h"
#include "app/screens/members/point_products_tab.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tab_view.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "table_actions.h"
#include "toast_probe.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

#include <memory>

class TestMemberPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initialTabIsThePartsTab_data();
    void initialTabIsThePartsTab();
    void eachTabShowsAndLoadsOnlyWithItsPermission_data();
    void eachTabShowsAndLoadsOnlyWithItsPermission();
    void levelsInOrderWithLabelsAndCards();
    void levelsEmptyAndFailed();
    void levelsLoadOnceAtATime();
    void aSaveDuringALoadReadsAgainAfterIt();
    void levelDialogNumbersAndUniqueness();
    void levelDialogDiscounts_data();
    void levelDialogDiscounts();
    void levelKeepsItsStoredRateWhenUntouched();
    void levelSaveFailureStaysAndDoesNotReload();
    void levelPreview();
    void pointsTableBadgesAndFigures();
    void pointsFiltersAndOneRequestForEqualKeywords();
    void pointsEmptyStateClearsFilters();
    void pointsRemoveAsksAndDeletes();
    void productDialogChoiceHintAndSave();
    void productDialogEditKeepsTheProduct();
    void productDialogRefusesAMistypedPrice();
    void productDialogSaysItsCap();

private:
    void signIn(const QJsonArray &permissions = QJsonArray{"admin.member-levels", "admin.point-products"});
    MemberPage *makePage(int tab = 0);
    template <typename D> D *waitForDialog();
    static QJsonObject level(int id, const QString &name, int number, const QJsonValue &rate, bool status = true,
                             int minPoints = 0);

    // The page is built on this object's api and session, so the window that holds the page has to
    // go first. cleanup resets the two in that order.
    std::unique_ptr<SessionFixture> m_f;
    std::unique_ptr<QWidget> m_window;
    // The fake handlers read this and the fields below when a request arrives, not when they are
    // registered. A test can therefore change an answer between two loads without installing the
    // route again.
    QJsonArray m_levels;
    int m_levelsStatus = 200;
    int m_levelsDelay = 0;
    FakePagedResource m_points;
    QJsonObject m_products;
    // Not owned: the window is its parent and deletes it, so cleanup sets this to null once the
    // window is gone.
    MemberPage *m_page = nullptr;
};

QJsonObject TestMemberPage::level(int id, const QString &name, int number, const QJsonValue &rate, bool status,
                                  int minPoints)
{
    QJsonObject o{{"id", id}, {"name", name}, {"level", number}, {"min_points", minPoints}, {"status", status}};
    // An undefined rate leaves the key out altogether. A default QJsonValue is null, not
    // undefined, so the V1 level that init builds carries "discount_rate": null.
    if (!rate.isUndefined())
        o.insert("discount_rate", rate);
    return o;
}

// Qt calls this before each test and each data row. Tests that need a second page call cleanup and
// then init themselves, which puts the answers back to these defaults, so their own changes must
// come after it. The levels are answered out of order on purpose, to show that the page sorts
// them.
void TestMemberPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // Answered V3, V1, V2.
    m_levels = QJsonArray{level(3, "钻石会员", 3, 90, true, 10000), level(1, "普通会员", 1, QJsonValue(), true, 0),
                          level(2, "黄金会员", 2, 87.5, false, 2000)};
    m_levelsStatus = 200;
    m_levelsDelay = 0;
    // The body and the delay are both fixed when the request is handled. A delayed answer
    // therefore still carries the levels of that moment, even if m_levels changes before it
    // arrives.
    m_f->server.on("GET", "/member-levels", [this](const FakeRequest &) {
        if (m_levelsStatus != 200)
            return FakeResponse::json(QJsonObject{{"message", "等级服务暂停"}}, m_levelsStatus);
        return FakeResponse::json(QJsonObject{{"data", m_levels}}).delayed(m_levelsDelay);
    });
    // Starts from a fresh resource, so rows removed or cleared by an earlier test do not carry
    // over. The three rows differ on purpose: off the shelf with stock, on the shelf with none,
    // and one lacking name, price and status.
    m_points = FakePagedResource{};
    m_points.rows = {QJsonObject{{"id", 1},
                                 {"product_id", 5},
                                 {"name", "若羌灰枣"},
                                 {"points_required", 500},
                                 {"price", "10.00"},
                                 {"stock", 5},
                                 {"status", false}},
                     QJsonObject{{"id", 2},
                                 {"product_id", 6},
                                 {"name", ""},
                                 {"product", QJsonObject{{"name", "孜然粉"}}},
                                 {"points_required", 300},
                                 {"price", 0},
                                 {"stock", 0},
                                 {"status", true}},
                     QJsonObject{{"id", 3}, {"product_id", 7}, {"points_required", 100}, {"stock", 9}}};
    m_points.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString status = r.query.value("status");
        // A row without a status counts as on the shelf, so the third row passes "1" and is
        // dropped by "0". A request without a status passes both kinds.
        const bool on = !row.contains("status") || row.value("status").toBool();
        if ((status == "1" && !on) || (status == "0" && on))
            return false;
        // The search looks at the row's own name alone. The second row, named only through its
        // inner product, is not found by "孜然粉".
        return !r.query.contains("search") || row.value("name").toString().contains(r.query.value("search"));
    };
    m_points.install(m_f->server, "/point-products");
    // The two products differ where the dialog treats them differently: the first has a spec and a
    // retail price sent as text, the second has no spec and a price of 0.
    m_products = QJsonObject{
        {"data", QJsonArray{QJsonObject{{"id", 5}, {"name", "若羌灰枣"}, {"spec", "500g"}, {"retail_price", "35"}},
                            QJsonObject{{"id", 8}, {"name", "皮牙子"}, {"retail_price", 0}}}},
        {"meta", QJsonObject{{"total", 2}}}};
    m_f->server.on("GET", "/products", [this](const FakeRequest &) { return FakeResponse::json(m_products); });
}

void TestMemberPage::cleanup()
{
    // The window goes first because the page in it holds references into the session fixture,
    // reset last.
    m_window.reset();
    m_page = nullptr;
    m_f.reset();
}

void TestMemberPage::signIn(const QJsonArray &permissions)
{
    // The permissions reach the session through this answer, so it has to be in place before
    // signing in, and signing in has to come before makePage reads them.
    m_f->server.onJson("GET", "/desktop/bootstrap",
                       QJsonObject{{"data", QJsonObject{{"permissions", QJsonObject{{"names", permissions}}}}}});
    QVERIFY(m_f->signIn());
}

MemberPage *TestMemberPage::makePage(int tab)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
    // Toasts need a host in the window. The tests read the last one back through the same window
    // with ToastProbe.
    new ErpToastHost(m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new MemberPage(*m_f->api, *m_f->session, tab, m_window.get());
    layout->addWidget(m_page);
    m_window->show();
    return m_page;
}

// Polls for up to three seconds until a dialog of type D is shown, and returns null if none
// appears. Callers check the pointer before using it.
template <typename D> D *TestMemberPage::waitForDialog()
{
    D *dialog = nullptr;
    (void)QTest::qWaitFor([&dialog] { return (dialog = erpShownDialog<D>()) != nullptr; }, 3000);
    return dialog;
}

void TestMemberPage::initialTabIsThePartsTab_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<int>("shown");
    const QJsonArray both{"admin.member-levels", "admin.point-products"};
    // Numbers outside the two tabs go to the nearer end: -1 opens tab 0 and 2 opens tab 1.
    QTest::newRow("-1") << -1 << both << 0;
    QTest::newRow("2") << 2 << both << 1;
    // Without the levels entry the point products are still tab 1, not the first one shown.
    QTest::newRow("points without levels") << 1 << QJsonArray{"admin.point-products"} << 1;
    // Tab 0 is asked for but hidden without its permission, so the page opens on the one tab that
    // is granted.
    QTest::newRow("levels asked, not granted") << 0 << QJsonArray{"admin.point-products"} << 1;
}

void TestMemberPage::initialTabIsThePartsTab()
{
    QFETCH(int, asked);
    QFETCH(QJsonArray, permissions);
    QFETCH(int, shown);
    signIn(permissions);
    makePage(asked);
    QCOMPARE(m_page->tabs()->currentIndex(), shown);
    // The label is checked as well as the index. This would catch a page that renumbered its tabs
    // when one of them is hidden.
    QCOMPARE(m_page->tabs()->tabBar()->tabText(shown), (QStringList{"会员等级", "积分商品"}).at(shown));
    // Each data row grants the point products, so this wait can be met even when the levels tab is
    // in front. It also lets that load end before cleanup tears the page down.
    QTRY_VERIFY(m_page->pointsController()->loaded());
}

void TestMemberPage::eachTabShowsAndLoadsOnlyWithItsPermission_data()
{
    QTest::addColumn<QJsonArray>("permissions");
    QTest::addColumn<bool>("levels");
    QTest::addColumn<bool>("points");
    QTest::newRow("both") << QJsonArray{"admin.member-levels", "admin.point-products"} << true << true;
    QTest::newRow("levels only") << QJsonArray{"admin.member-levels"} << true << false;
    QTest::newRow("points only") << QJsonArray{"admin.point-products"} << false << true;
    QTest::newRow("neither") << QJsonArray{"customers.view"} << false << false;
}

void TestMemberPage::eachTabShowsAndLoadsOnlyWithItsPermission()
{
    QFETCH(QJsonArray, permissions);
    QFETCH(bool, levels);
    QFETCH(bool, points);
    signIn(permissions);
    // The points tab is asked for in each case, even where it is not granted, so the levels-only
    // row also covers a request for a hidden tab.
    makePage(MemberPage::pointsTab);
    if (levels)
        QTRY_VERIFY(m_page->levelsController()->loaded());
    if (points)
        QTRY_VERIFY(m_page->pointsController()->loaded());
    QTest::qWait(100); // anything else asked for has landed
    QCOMPARE(m_page->tabs()->isTabVisible(MemberPage::levelsTab), levels);
    QCOMPARE(m_page->tabs()->isTabVisible(MemberPage::pointsTab), points);
    // Exact counts catch both a second load of a granted tab and a load the user has no permission
    // for, which a check on visible tabs alone would miss.
    QCOMPARE(m_f->server.count("/member-levels"), levels ? 1 : 0);
    QCOMPARE(m_f->server.count("/point-products"), points ? 1 : 0);
    QCOMPARE(erpShownIn(erpChild<ErpEmptyState>(m_page, "memberNoAccess"), m_page), !levels && !points);
}

// The server answers V3, V1, V2 and the table must show V1, V2, V3, so row 0 below is the level
// without a rate, row 1 the 87.5 one and row 2 the 90 one.
void TestMemberPage::levelsInOrderWithLabelsAndCards()
{
    signIn();
    makePage();
    MemberLevelsTab *tab = m_page->levelsView();
    QTRY_COMPARE(tab->face(), MemberLevelsTab::Face::content);
    ErpDataTable<MemberLevel> *table = tab->table();
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("V1"));
    QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("V2"));
    QCOMPARE(table->model()->index(2, 0).data().toString(), QStringLiteral("V3"));
    QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("原价")); // no rate
    // The stored rate is a percentage and the label shows tenths: 87.5 becomes 8.75, shown with
    // one decimal as 8.8, while 90 becomes a plain 9.
    QCOMPARE(table->model()->index(1, 3).data().toString(), QStringLiteral("8.8 折"));
    QCOMPARE(table->model()->index(2, 3).data().toString(), QStringLiteral("9 折"));
    QCOMPARE(table->cellAt(1, 3).color, ErpTheme::semantic().warningColor);
    QCOMPARE(table->cellAt(0, 3).color, ErpTheme::semantic().textFaint);
    QCOMPARE(table->model()->index(1, 5).data().toString(), QStringLiteral("停用"));
    QCOMPARE(table->model()->index(0, 5).data().toString(), QStringLiteral("启用"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelCount")->value(), QStringLiteral("3"));
    // Rates 87.5 and 90 count, the null one does not. V2 is counted although it is disabled.
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelDiscounted")->value(), QStringLiteral("2"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelDiscounted")->accent(), QColor::fromRgba(0xFF0369A1));
    // The entry level is the lowest one, V1, not the first one answered, which was V3.
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelEntry")->value(), QStringLiteral("普通会员"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelEntry")->suffix(), QStringLiteral("0 分起"));
}

void TestMemberPage::levelsEmptyAndFailed()
{
    m_levels = QJsonArray{};
    signIn();
    makePage();
    MemberLevelsTab *tab = m_page->levelsView();
    QTRY_COMPARE(tab->face(), MemberLevelsTab::Face::content);
    // An empty list is a successful load. The tab keeps its content face, with the cards showing
    // zero or a dash, and puts the empty state in it.
    QVERIFY(erpShownIn(tab->emptyState(), tab));
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelCount")->value(), QStringLiteral("0"));
    // With nothing discounted the card's accent differs from the one it has when two levels are.
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelDiscounted")->accent(), QColor::fromRgba(0xFF0E7C6B));
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelEntry")->value(), QStringLiteral("—"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "memberLevelEntry")->suffix(), QString());

    // A failed first load shows its message with "重试", which reads again.
    cleanup();
    init();
    // Has to follow init, which sets the status back to 200, and come before the page is built,
    // since the page starts its first load by itself.
    m_levelsStatus = 503;
    signIn();
    makePage();
    tab = m_page->levelsView();
    QTRY_COMPARE(tab->face(), MemberLevelsTab::Face::error);
    // The failure stands for the whole tab: no figures of a list never read, and no "刷新" of the tab's own.
    QVERIFY(erpShownIn(tab->errorCard(), tab));
    QVERIFY(!erpShownIn(erpChild<ErpStatCard>(tab, "memberLevelCount"), tab));
    QVERIFY(!tab->findChild<QPushButton *>("memberLevelRefresh"));
    m_levelsStatus = 200;
    erpChild<QPushButton>(tab->errorCard(), "erpErrorRetry")->click();
    QTRY_COMPARE(tab->face(), MemberLevelsTab::Face::content);
    QCOMPARE(tab->table()->rowCount(), 3);

    // A failed reload keeps the levels and says why.
    m_levelsStatus = 503;
    // Unlike the first load, this one fails with levels already read, so the table stays and the
    // reason goes to a toast instead of the error card.
    ERP_AWAIT(m_page->levelsController()->load());
    QCOMPARE(tab->face(), MemberLevelsTab::Face::content);
    QCOMPARE(tab->table()->rowCount(), 3);
    QVERIFY(!ToastProbe::lastText(m_window.get()).isEmpty());
}

void TestMemberPage::levelsLoadOnceAtATime()
{
    signIn();
    makePage();
    MemberLevelController *c = m_page->levelsController();
    QTRY_VERIFY(c->loaded());
    // Drops the page's own first load from the log, so the count at the end covers these two calls
    // alone.
    m_f->server.clearLog();
    m_levelsDelay = 200;
    // The 200 ms delay keeps the first read under way while the second call is made. The second
    // must wait on it or return without sending its own request. Both tasks are awaited before
    // counting, so a late second request would show.
    auto first = c->load();
    auto second = c->load();
    ERP_AWAIT(std::move(first));
    ERP_AWAIT(std::move(second));
    QCOMPARE(m_f->server.count("/member-levels"), 1);
}

void TestMemberPage::aSaveDuringALoadReadsAgainAfterIt()
{
    // The new level is added to what the server answers, so a read made after the write returns
    // four levels and one made before it returns three.
    m_f->server.on("POST", "/member-levels", [this](const FakeRequest &r) {
        m_levels.append(level(7, r.json().value("name").toString(), 7, 85));
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 7}}}}, 201);
    });
    signIn();
    makePage();
    MemberLevelController *c = m_page->levelsController();
    QTRY_VERIFY(c->loaded());
    m_f->server.clearLog();
    // A read that left before the write is still on its way when the write ends.
    m_levelsDelay = 1000;
    auto running = c->load();
    // Waits until the slow read has reached the server, so its answer is already fixed with the
    // three old levels. Only then is the delay dropped, which lets the read that follows the save
    // overtake nothing but the wait.
    QTRY_COMPARE(m_f->server.count("/member-levels", "GET"), 1);
    m_levelsDelay = 0;
    MemberLevelController::LevelInput in;
    in.name = "至尊会员";
    in.level = 7;
    QCOMPARE(ERP_AWAIT(c->save(in)).message, std::nullopt);
    // One read left before the write and one after it. If save had settled for the read already
    // running, the count would be 1 and the new level would be missing from the list.
    QCOMPARE(m_f->server.count("/member-levels", "GET"), 2);
    QCOMPARE(c->levels().size(), 4);
    QCOMPARE(c->levels().last().name, QStringLiteral("至尊会员"));
    ERP_AWAIT(std::move(running));
}

void TestMemberPage::levelDialogNumbersAndUniqueness()
{
    // The numbers leave a gap at 3. A new level is offered that lowest free number, not 5, the one
    // after the highest.
    m_levels = QJsonArray{level(1, "普通会员", 1, 98), level(2, "黄金会员", 2, 95), level(4, "钻石会员", 4, 90)};
    signIn();
    makePage();
    MemberLevelController *c = m_page->levelsController();
    QTRY_VERIFY(c->loaded());

    auto *fresh = new MemberLevelDialog(*c, std::nullopt, m_page);
    QCOMPARE(fresh->levelInput()->text(), QStringLiteral("3"));
    QCOMPARE(fresh->discountInput()->text(), QStringLiteral("10"));
    QCOMPARE(fresh->minPointsInput()->text(), QStringLiteral("0"));
    // The name is still empty here, and check reports that first. Once it is filled in, the later
    // checks on the number can be reached.
    QCOMPARE(fresh->check(), std::optional<QString>(QStringLiteral("请填写等级名称")));
    fresh->nameInput()->setText("铂金会员");
    fresh->levelInput()->setText("4");
    QCOMPARE(fresh->check(), std::optional<QString>(QStringLiteral("等级 V4 已存在，请换一个序号")));
    fresh->levelInput()->setText("0");
    QCOMPARE(fresh->check(), std::optional<QString>(QStringLiteral("等级序号必须是不小于 1 的整数")));
    // Read as the number 7, which is free, so leading zeros are accepted.
    fresh->levelInput()->setText("007");
    QCOMPARE(fresh->check(), std::nullopt);
    delete fresh;

    // An edited level keeps its own number; another level's is refused.
    auto *edited = new MemberLevelDialog(*c, c->levels().at(1), m_page);
    QCOMPARE(edited->levelInput()->text(), QStringLiteral("2"));
    // V2 is in the list the check compares with, so the edited level has to be left out of the
    // comparison, or no level could be saved unchanged.
    QCOMPARE(edited->check(), std::nullopt);
    edited->levelInput()->setText("1");
    QCOMPARE(edited->check(), std::optional<QString>(QStringLiteral("等级 V1 已存在，请换一个序号")));
    delete edited;

    // No levels loaded: the next free number is 1.
    cleanup();
    init();
    m_levels = QJsonArray{};
    signIn();
    makePage();
    QTRY_VERIFY(m_page->levelsController()->loaded());
    MemberLevelDialog none(*m_page->levelsController(), std::nullopt, m_page);
    QCOMPARE(none.nextAvailableLevel(), 1);
}

// The field takes tenths and the server gets a percentage, ten times as much: "8.5" is sent as 85.
// An empty field means no discount and is sent as 100, just like "10". For refused rows the last
// column is not read.
void TestMemberPage::levelDialogDiscounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<double>("sent");
    QTest::newRow("10") << "10" << false << 100.0;
    QTest::newRow("empty") << "" << false << 100.0;
    QTest::newRow("9") << "9" << false << 90.0;
    QTest::newRow("8.5") << "8.5" << false << 85.0;
    QTest::newRow("0.1") << "0.1" << false << 1.0;
    QTest::newRow("0") << "0" << true << 0.0;
    QTest::newRow("10.5") << "10.5" << true << 0.0;
    // Unreadable text and values under the stated 0.1 are refused, never sent as no discount or as 0.5.
    QTest::newRow("dot") << "." << true << 0.0;
    QTest::newRow("0.05") << "0.05" << true << 0.0;
}

void TestMemberPage::levelDialogDiscounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(double, sent);
    m_f->server.on("POST", "/member-levels", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 9}}}}, 201);
    });
    signIn();
    makePage();
    MemberLevelController *c = m_page->levelsController();
    QTRY_VERIFY(c->loaded());
    m_f->server.clearLog();
    m_page->levelsView()->edit(std::nullopt);
    auto *dialog = waitForDialog<MemberLevelDialog>();
    QVERIFY(dialog);
    dialog->nameInput()->setText("新等级");
    dialog->discountInput()->clear();
    // Real key presses pass through the field's validator, which setText would bypass. The check
    // on the next line shows that the text got in whole, so a refusal below comes from saving and
    // not from the field.
    QTest::keyClicks(dialog->discountInput(), typed);
    QCOMPARE(dialog->discountInput()->text(), typed);
    erpChild<QPushButton>(dialog, "memberLevelSave")->click();
    if (refused) {
        QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("折扣应在 0.1 ~ 10 折之间，10 表示不打折"));
        QCOMPARE(m_f->server.count("/member-levels", "POST"), 0);
        QVERIFY(dialog->isVisible());
        // Closes the dialog before leaving the test, as a refused save keeps it open.
        dialog->reject();
        return;
    }
    QTRY_COMPARE(m_f->server.count("/member-levels", "POST"), 1);
    const QJsonObject body = m_f->server.requestsTo("/member-levels", "POST").first().json();
    QCOMPARE(body.value("discount_rate").toDouble(), sent);
    // Levels 1, 2 and 3 are taken, so the untouched number field sends 4.
    QCOMPARE(body.value("level").toInteger(), 4);
    QCOMPARE(body.value("name").toString(), QStringLiteral("新等级"));
    QCOMPARE(body.value("status").toBool(), true);
    QTRY_COMPARE(ToastProbe::lastText(m_window.get()), QStringLiteral("等级已创建"));
}

void TestMemberPage::levelKeepsItsStoredRateWhenUntouched()
{
    m_f->server.on("PUT", "/member-levels/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{}}});
    });
    signIn();
    makePage();
    MemberLevelController *c = m_page->levelsController();
    QTRY_VERIFY(c->loaded());
    m_f->server.clearLog();
    // V2 comes second once sorted. The copy is taken because a save reads the list again.
    const MemberLevel gold = c->levels().at(1); // 87.5
    m_page->levelsView()->edit(gold);
    auto *dialog = waitForDialog<MemberLevelDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->discountInput()->text(), QStringLiteral("8.8"));
    QVERIFY(!dialog->statusRow()->isOn());
    erpChild<QPushButton>(dialog, "memberLevelSave")->click();
    QTRY_COMPARE(m_f->server.count("/member-levels/2", "PUT"), 1);
    // The field shows 8.8, which read back would be 88. As nobody typed in it, the stored 87.5 is
    // sent, so opening and saving a level does not shift its rate.
    QCOMPARE(m_f->server.requestsTo("/member-levels/2", "PUT").first().json().value("discount_rate").toDouble(), 87.5);
    QTRY_COMPARE(ToastProbe::lastText(m_window.get()), QStringLiteral("等级已更新"));
    // The save read the levels again before it answered.
    QCOMPARE(m_f->server.count("/member-levels", "GET"), 1);

    // Once typed in, the typed discount is what is sent.
    m_f->server.clearLog();
    // Taken from the list as read again after the save. The fake PUT changes nothing in it, so the
    // dialog starts once more from 87.5 and only the typing makes the difference.
    m_page->levelsView()->edit(c->levels().at(1));
    dialog = waitForDialog<MemberLevelDialog>();
    QVERIFY(dialog);
    dialog->discountInput()->clear();
    QTest::keyClicks(dialog->discountInput(), "8.5");
    erpChild<QPushButton>(dialog, "memberLevelSave")->click();
    QTRY_COMPARE(m_f->server.count("/member-levels/2", "PUT"), 1);
    QCOMPARE(m_f->server.requestsTo("/member-levels/2", "PUT").first().json().value("discount_rate").toDouble(), 85.0);
}

void TestMemberPage::levelSaveFailureStaysAndDoesNotReload()
{
    m_f->server.on("POST", "/member-levels", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "等级名称已存在"}}, 422);
    });
    signIn();
    makePage();
    QTRY_VERIFY(m_page->levelsController()->loaded());
    m_f->server.clearLog();
    m_page->levelsView()->edit(std::nullopt);
    auto *dialog = waitForDialog<MemberLevelDialog>();
    QVERIFY(dialog);
    QVERIFY(dialog->closesOnClickOutside());
    dialog->nameInput()->setText("黄金会员");
    erpChild<QPushButton>(dialog, "memberLevelSave")->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("等级名称已存在"));
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->nameInput()->text(), QStringLiteral("黄金会员"));
    // A refused save must not read the levels again. The dialog stays open with the typed name, so
    // the user can correct it, and the table behind keeps its three rows.
    QCOMPARE(m_f->server.count("/member-levels", "GET"), 0);
    QCOMPARE(m_page->levelsView()->table()->rowCount(), 3);
    dialog->reject();
}

void TestMemberPage::levelPreview()
{
    signIn();
    makePage();
    QTRY_VERIFY(m_page->levelsController()->loaded());
    MemberLevelDialog dialog(*m_page->levelsController(), std::nullopt, m_page);
    QCOMPARE(dialog.preview()->text(), QStringLiteral("此等级按原价结算，不享受折扣"));
    // At 8.5 a price of 100 comes to 100 × 0.85 = 85. The preview is read straight after the text
    // is set, so it has to follow each change at once and not after a delay.
    dialog.discountInput()->setText("8.5");
    QCOMPARE(dialog.preview()->text(), QStringLiteral("原价 ¥100 的商品，此等级会员应付 ¥85"));
    dialog.discountInput()->setText("");
    QCOMPARE(dialog.preview()->text(), QStringLiteral("此等级按原价结算，不享受折扣"));
}

void TestMemberPage::pointsTableBadgesAndFigures()
{
    signIn();
    makePage(MemberPage::pointsTab);
    PointProductsTab *tab = m_page->pointsView();
    // The rows view has to be up before the cells are read. Unlike the levels, these rows stay in
    // the order the server gave them.
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::rows);
    ErpDataTable<PointProduct> *table = tab->table();
    QCOMPARE(table->rowCount(), 3);
    // Off the shelf with stock: "下架", its name faint.
    QCOMPARE(table->model()->index(0, 5).data().toString(), QStringLiteral("下架"));
    QCOMPARE(table->cellAt(0, 0).color, ErpTheme::semantic().textFaint);
    // The price divided by the points: 10.00 / 500 = 0.020, shown with three decimals.
    QCOMPARE(table->model()->index(0, 3).data().toString(), QStringLiteral("每积分 ≈ ¥0.020"));
    // Sold out wins over the shelf flag; the inner product's name stands in.
    QCOMPARE(table->model()->index(1, 0).data().toString(), QStringLiteral("孜然粉"));
    QCOMPARE(table->model()->index(1, 5).data().toString(), QStringLiteral("已兑完"));
    QCOMPARE(table->cellAt(1, 4).color, ErpTheme::semantic().dangerColor);
    // A price of 0 is taken as no price set, so no value per point is worked out from it.
    QCOMPARE(table->model()->index(1, 3).data().toString(), QStringLiteral("未设售价"));
    // Neither name: the product's number; no status: on the shelf.
    QCOMPARE(table->model()->index(2, 0).data().toString(), QStringLiteral("商品 #7"));
    QCOMPARE(table->model()->index(2, 5).data().toString(), QStringLiteral("上架"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "pointProductTotal")->value(), QStringLiteral("3"));
    // Only the second row has stock 0. The first is off the shelf but has 5 left, so it is not
    // counted as sold out.
    QCOMPARE(erpChild<ErpStatCard>(tab, "pointProductSoldOut")->value(), QStringLiteral("1"));
    QCOMPARE(erpChild<ErpStatCard>(tab, "pointProductSoldOut")->accent(), QColor::fromRgba(0xFFC62828));
}

void TestMemberPage::pointsFiltersAndOneRequestForEqualKeywords()
{
    signIn();
    makePage(MemberPage::pointsTab);
    PointProductsTab *tab = m_page->pointsView();
    PointProductListController *c = m_page->pointsController();
    QTRY_VERIFY(c->loaded());
    m_f->server.clearLog();
    auto *search = erpChild<QLineEdit>(tab, "pointProductSearch");
    // Both texts trim to "ab". The second is typed over the first without a pause, and one request
    // with the trimmed keyword is expected for the two.
    QTest::keyClicks(search, " ab ");
    search->selectAll();
    QTest::keyClicks(search, "ab");
    QTRY_COMPARE(m_f->server.count("/point-products"), 1);
    QTRY_VERIFY(!c->loading());
    QCOMPARE(m_f->server.requests().first().query.value("search"), QStringLiteral("ab"));

    auto *status = erpChild<ErpSegmentedButton>(tab, "pointProductStatus");
    // Pairs of segment and the status it sends. Segment 0, which lifts the filter, comes last so
    // that clicking it is a real change from the "0" sent before.
    const QList<std::pair<int, QString>> choices{{1, "1"}, {2, "0"}, {0, QString()}};
    for (const auto &[segment, sent] : choices) {
        m_f->server.clearLog();
        status->segment(segment)->click();
        QTRY_COMPARE(m_f->server.count("/point-products"), 1);
        const FakeRequest r = m_f->server.requests().first();
        // A query that lacks the status and one that holds it empty give the same value below, so
        // its presence is checked apart: no filter means no parameter.
        QCOMPARE(r.query.contains("status"), !sent.isEmpty());
        QCOMPARE(r.query.value("status"), sent);
        // Lets the load end before the next click, so each pass counts one request of its own.
        QTRY_VERIFY(!c->loading());
    }
}

void TestMemberPage::pointsEmptyStateClearsFilters()
{
    signIn();
    makePage(MemberPage::pointsTab);
    PointProductsTab *tab = m_page->pointsView();
    PointProductListController *c = m_page->pointsController();
    QTRY_VERIFY(c->loaded());
    // No row has this in its name, so the fake server answers with an empty page while the search
    // is set.
    c->search("没有的");
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::empty);
    ErpEmptyState *empty = tab->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的商品"));
    m_f->server.clearLog();
    erpChild<QPushButton>(empty, "erpEmptyAction")->click();
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::rows);
    // Clearing takes one request, not one for each filter that is reset.
    QCOMPARE(m_f->server.count("/point-products"), 1);
    QVERIFY(!m_f->server.requests().first().query.contains("search"));
    QCOMPARE(erpChild<QLineEdit>(tab, "pointProductSearch")->text(), QString());
    // The empty state's action is the one "清空筛选"; the toolbar has none, and the tab no "刷新" of its own.
    QVERIFY(!tab->findChild<QPushButton *>("pointProductClearFilters"));
    QVERIFY(!tab->findChild<QPushButton *>("pointProductRefresh"));

    // Now the list is empty with no filter set. The same empty-state widget, still held in the
    // pointer, must change its title from no matches to an empty shop.
    m_points.rows.clear();
    ERP_AWAIT(c->refresh());
    QCOMPARE(empty->title(), QStringLiteral("积分商城还是空的"));
}

void TestMemberPage::pointsRemoveAsksAndDeletes()
{
    m_f->server.on("DELETE", "/point-products/*", [this](const FakeRequest &) {
        // Takes the first row out whatever id is asked for. That fits because the test deletes row
        // 0, whose id is 1, and the DELETE path is checked below.
        m_points.rows.removeFirst();
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
    signIn();
    makePage(MemberPage::pointsTab);
    PointProductsTab *tab = m_page->pointsView();
    QTRY_COMPARE(tab->listBody()->view(), ErpPagedView::rows);
    m_f->server.clearLog();
    erpClickTableAction(tab->table(), 0, 6, 1);
    auto *question = waitForDialog<ErpConfirmDialog>();
    QVERIFY(question);
    QCOMPARE(question->messageLabel()->text(), QStringLiteral("「若羌灰枣」将从积分商城移除，已兑换的订单不受影响。"));
    question->confirmButton()->click();
    // The request goes out only once the question is confirmed. The row then leaves the table
    // through one new read of the list, counted last.
    QTRY_COMPARE(m_f->server.count("/point-products/1", "DELETE"), 1);
    QTRY_COMPARE(tab->table()->rowCount(), 2);
    QCOMPARE(m_f->server.count("/point-products", "GET"), 1);
}

void TestMemberPage::productDialogChoiceHintAndSave()
{
    m_f->server.on("POST", "/point-products", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 9}}}}, 201);
    });
    signIn();
    makePage(MemberPage::pointsTab);
    QTRY_VERIFY(m_page->pointsController()->loaded());
    m_f->server.clearLog();
    m_page->pointsView()->edit(std::nullopt);
    auto *dialog = waitForDialog<PointProductDialog>();
    QVERIFY(dialog);
    // The products are read after the dialog opens, so the selector's entries are checked only
    // when that load is over.
    QTRY_VERIFY(!dialog->optionsLoading());
    QCOMPARE(m_f->server.requestsTo("/products").first().query.value("per_page"), QStringLiteral("500"));
    QComboBox *selector = dialog->selector();
    QCOMPARE(selector->count(), 2);
    QCOMPARE(selector->itemText(0), QStringLiteral("若羌灰枣（500g）"));
    QCOMPARE(selector->itemText(1), QStringLiteral("皮牙子"));
    // No product is chosen beforehand, so saving at once is refused instead of taking the first
    // entry unnoticed.
    QCOMPARE(selector->currentIndex(), -1);
    QVERIFY(dialog->capNote()->isHidden());
    // A new point product starts with nothing to exchange, and its field says beside it what 0 means.
    QCOMPARE(dialog->stockInput()->text(), QStringLiteral("0"));
    QCOMPARE(erpChild<QLabel>(dialog->stockInput()->parentWidget(), "fieldHint")->text(),
             QStringLiteral("0 表示已兑完，会员无法再兑换"));

    erpChild<QPushButton>(dialog, "pointProductSave")->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("请选择商品"));

    erpChoose(selector, 0);
    // Choosing a product fills in its retail price, "35" shown as "35.0". With 100 points the hint
    // then gives 35 / 100 = 0.350 per point.
    QCOMPARE(dialog->priceInput()->text(), QStringLiteral("35.0"));
    QTest::keyClicks(dialog->pointsInput(), "100");
    QCOMPARE(dialog->valueHint()->text(), QStringLiteral("每 1 积分约值 ¥0.350。这个数越低，会员越愿意兑换。"));
    // A product without a retail price leaves the price as it is.
    erpChoose(selector, 1);
    QCOMPARE(dialog->priceInput()->text(), QStringLiteral("35.0"));

    dialog->pointsInput()->setText("0");
    erpChild<QPushButton>(dialog, "pointProductSave")->click();
    QTRY_COMPARE(dialog->banner()->text(), QStringLiteral("所需积分必须是大于 0 的整数"));
    dialog->pointsInput()->setText("100");
    // An emptied stock field is not an error: it is sent as 0, the value the field starts with.
    // Points differ, since 0 was refused just above.
    dialog->stockInput()->clear();
    erpChild<QPushButton>(dialog, "pointProductSave")->click();
    QTRY_COMPARE(m_f->server.count("/point-products", "POST"), 1);
    const QJsonObject body = m_f->server.requestsTo("/point-products", "POST").first().json();
    // The second choice was the last one made, so its id 8 is sent, with the price of 35 left from
    // the first.
    QCOMPARE(body.value("product_id").toInteger(), 8);
    QCOMPARE(body.value("points_required").toInteger(), 100);
    QCOMPARE(body.value("stock").toInteger(), 0);
    QCOMPARE(body.value("price").toDouble(), 35.0);
    QCOMPARE(body.value("status").toBool(), true);
    QTRY_COMPARE(ToastProbe::lastText(m_window.get()), QStringLiteral("积分商品已上架"));
}

void TestMemberPage::productDialogEditKeepsTheProduct()
{
    m_f->server.on("PUT", "/point-products/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{}}});
    });
    signIn();
    makePage(MemberPage::pointsTab);
    PointProductListController *c = m_page->pointsController();
    QTRY_VERIFY(c->loaded());
    m_f->server.clearLog();
    m_page->pointsView()->edit(c->items().at(1)); // 孜然粉, price 0, product 6 not among the options
    auto *dialog = waitForDialog<PointProductDialog>();
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog->optionsLoading());
    // An existing point product keeps its product, so the selector is locked. It still has to show
    // the name, although product 6 is not among those the server lists.
    QVERIFY(!dialog->selector()->isEnabled());
    QCOMPARE(dialog->selector()->currentText(), QStringLiteral("孜然粉"));
    QCOMPARE(dialog->priceInput()->text(), QString());
    QCOMPARE(dialog->pointsInput()->text(), QStringLiteral("300"));
    erpChild<QPushButton>(dialog, "pointProductSave")->click();
    QTRY_COMPARE(m_f->server.count("/point-products/2", "PUT"), 1);
    const QJsonObject body = m_f->server.requestsTo("/point-products/2", "PUT").first().json();
    QCOMPARE(body.value("product_id").toInteger(), 6);
    // The price of 0 left the field empty when the dialog opened, and an empty field is saved as
    // null, not as 0.
    QVERIFY(body.value("price").isNull());
    QTRY_COMPARE(ToastProbe::lastText(m_window.get()), QStringLiteral("积分商品已更新"));
}

void TestMemberPage::productDialogRefusesAMistypedPrice()
{
    m_f->server.on("PUT", "/point-products/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{}}});
    });
    signIn();
    makePage(MemberPage::pointsTab);
    PointProductListController *c = m_page->pointsController();
    QTRY_VERIFY(c->loaded());
    m_f->server.clearLog();
    m_page->pointsView()->edit(c->items().at(0)); // price 10
    auto *dialog = waitForDialog<PointProductDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->priceInput()->text(), QStringLiteral("10.0"));
    // What the field lets through and still does not read as a price blocks the save, never erasing the price.
    dialog->priceInput()->clear();
    QTest::keyClicks(dialog->priceInput(), ".");
    QCOMPARE(dialog->priceInput()->text(), QStringLiteral("."));
    erpChild<QPushButton>(dialog, "pointProductSave")->click();
    // The refusal shows at the price field itself. Waiting for it first gives the count on the
    // next line its meaning: the click has been handled and nothing was sent.
    QTRY_VERIFY(dialog->priceField()->error().has_value());
    QCOMPARE(m_f->server.count("/point-products/1", "PUT"), 0);
    QVERIFY(dialog->isVisible());
    // An empty field, unlike a lone dot, is a valid way to say there is no price. The same save
    // now goes through and sends null.
    dialog->priceInput()->clear();
    erpChild<QPushButton>(dialog, "pointProductSave")->click();
    QTRY_COMPARE(m_f->server.count("/point-products/1", "PUT"), 1);
    QVERIFY(m_f->server.requestsTo("/point-products/1", "PUT").first().json().value("price").isNull());
}

void TestMemberPage::productDialogSaysItsCap()
{
    // Only the total changes, and the answer still holds two products, so the note depends on the
    // total the server reports. It is set before the dialog opens, because the dialog reads it
    // along with its products.
    m_products.insert("meta", QJsonObject{{"total", 812}});
    signIn();
    makePage(MemberPage::pointsTab);
    QTRY_VERIFY(m_page->pointsController()->loaded());
    m_page->pointsView()->edit(std::nullopt);
    auto *dialog = waitForDialog<PointProductDialog>();
    QVERIFY(dialog);
    QTRY_VERIFY(!dialog->optionsLoading());
    QVERIFY(!dialog->capNote()->isHidden());
    QCOMPARE(dialog->capNote()->text(), QStringLiteral("只显示前 500 个商品"));
    dialog->reject();
}

QTEST_MAIN(TestMemberPage)
#include "tst_member_page.moc"
