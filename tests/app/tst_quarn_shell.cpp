#include "app/screens/dashboard/dashboard_page.h"
#include "app/screens/dashboard/store_switch_page.h"
#include "app/screens/page_table.h"
#include "app/screens/placeholder_page.h"
#include "app/screens/shared/erp_nav_events.h"
#include "app/screens/shared/nav_registry.h"
#include "app/screens/stock/stock_alerts_page.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/wechat_pay_api.h"
#include "erp_core/state/preference_store.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/layout/erp_side_nav.h"
#include "erp_ui/tokens/erp_theme.h"
#include "focus_ring_probe.h"
#include "shell_fixture.h"
#include "toast_probe.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

class TestQuarnShell : public QObject
{
    Q_OBJECT
private slots:
    void firstStartSendsNothingAndShowsSignIn();
    void windowIsTheConsolesWhileStarting();
    void signInTextsAndFooter();
    void storedBaseAddressIsUsedAndShown();
    void signInValidatesAndKeepsPasswordUntrimmed();
    void failedSignInShowsToastAndKeepsInput();
    void signInThatCannotBeRememberedIsSaid();
    void placeholderSaysOnlyThatThePageIsNotInThisVersion();
    void enterInEnterpriseFieldWhileBusyDoesNothing();
    void signInKeepsTheFocusInTheForm();
    void narrowBelow1024();
    void drawerWidths_data();
    void drawerWidths();
    void pagesLiveAcrossSelectionsAndLeaveWithTheirItem();
    void menuMarksTheTabShown();
    void keyOutsideMenuShowsFirstPage();
    void navEventsSelect();
    void pushedPageCoversTheShellAndGoesWithIt();
    void narrowAppBarAndDrawer();
    void drawerKeepsItsScrollWhenGroupsToggle();
    void escapeClosesTheDrawer();
    void menusShowAFocusRingFromTheKeyboard();
    void collapseHidesUserBlock();
    void desktopKeys();
    void signOutAsksThenSignsOut();
    void storeSwitchRebuildsPages();
    void storeSwitchTearsTheOldPagesDownInSlices();
    void shownPageTakesItsAnswersBeforeOthersAreMade();
    void everyPageIsMadeAndLoadsAfterTheSignIn();
    void pageOpenedBeforeItsTurnIsMadeAtOnceWithItsData();
    void signOutWhileThePagesAreMadeStopsThem();
    void cleanup();
};

namespace {
// A page as the server sees it: one read of its own as soon as it is made; the answer is shown.
class ProbePage : public QWidget
{
public:
    ProbePage(ErpApiClient &api, QString key, QWidget *parent)
        : QWidget(parent)
        , m_api(api)
        , m_key(std::move(key))
        , m_text(new QLabel(this))
    {
        m_text->setObjectName(QStringLiteral("probeText"));
        QTimer::singleShot(0, this, [this] { load(); });
    }
    QString text() const { return m_text->text(); }
    // Told of every answer a probe page takes, with its key.
    static inline std::function<void(const QString &)> onAnswered;

private:
    QCoro::Task<void> load()
    {
        QPointer<ProbePage> self(this);
        const ApiResult r = co_await m_api.get(QStringLiteral("/probe/") + m_key);
        if (self && r.ok()) {
            m_text->setText(r.value().value("name").toString());
            if (onAnswered)
                onAnswered(m_key);
        }
    }

    ErpApiClient &m_api;
    QString m_key;
    QLabel *m_text;
};

// Every menu key opens a probe page; onMade hears of each page made, with the count so far.
void useProbePages(std::function<void(int)> onMade = {})
{
    QHash<QString, PageFactory> table;
    auto made = std::make_shared<int>(0);
    for (const ErpNavGroup &g : quarnMenuRegistry())
        for (const ErpNavItem &i : g.items) {
            const QString key = i.key;
            table.insert(key, [key, made, onMade](const PageContext &c, QWidget *parent) -> QWidget * {
                auto *page = new ProbePage(c.api, key, parent);
                ++*made;
                if (onMade)
                    onMade(*made);
                return page;
            });
        }
    replaceQuarnPageTable(table);
}

void serveProbes(FakeServer &server)
{
    server.on("GET", "/probe/*", [](const FakeRequest &r) {
        return FakeResponse::json(QJsonObject{{"name", r.path.section(QLatin1Char('/'), 2, 2)}});
    });
}

QStringList menuKeys(const QuarnShell *shell)
{
    QStringList keys;
    for (const ErpNavGroup &g : shell->menus())
        for (const ErpNavItem &i : g.items)
            keys << i.key;
    return keys;
}
} // namespace

void TestQuarnShell::cleanup()
{
    replaceQuarnPageTable({});
    ProbePage::onAnswered = {};
}

void TestQuarnShell::firstStartSendsNothingAndShowsSignIn()
{
    ShellFixture f;
    f.start();
    QVERIFY(f.login());
    QVERIFY(!f.shell());
    QCOMPARE(f.server.requests().size(), 0);
    QCOMPARE(f.host->window()->windowTitle(), QStringLiteral("栖禾台 · 鸢衡版"));
}

void TestQuarnShell::windowIsTheConsolesWhileStarting()
{
    ShellFixture f;
    f.host = std::make_unique<QuarnHost>(QuarnHost::Options{f.dir.filePath("prefs.ini"), true, f.server.baseUrl()});
    f.host->resize(800, 600);
    f.host->show();
    // Before the start-up has run (the stored sign-in may take 12 seconds to restore): the console's title,
    // its page colour and a turning ring.
    QVERIFY(!f.host->root());
    QCOMPARE(f.host->windowTitle(), QStringLiteral("栖禾台 · 鸢衡版"));
    QPointer<QWidget> busy = f.host->findChild<QWidget *>("startup_busy");
    QVERIFY(busy && busy->isVisible());
    auto *ring = busy->findChild<ErpBusyRing *>();
    QVERIFY(ring && ring->isVisible());
    QCOMPARE(ring->geometry().center(), busy->rect().center());
    // It says what it waits for, under the ring.
    auto *message = busy->findChild<QLabel *>("startup_message");
    QVERIFY(message && message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("正在恢复登录…"));
    QVERIFY(message->geometry().top() > ring->geometry().bottom());
    const QImage frame = f.host->grab().toImage();
    QCOMPARE(frame.pixelColor(5, 5), ErpTheme::current().surfaceContainerLow);
    // Once started, the sign-in page takes its place.
    QTRY_VERIFY_WITH_TIMEOUT(f.host->root() != nullptr, 10000);
    QVERIFY(busy.isNull());
    QVERIFY(f.login()->isVisible());
}

void TestQuarnShell::signInTextsAndFooter()
{
    ShellFixture f;
    f.start(QSize(1440, 900));
    QuarnLogin *login = f.login();
    QCOMPARE(login->findChild<QPushButton *>("login_submit")->text(), QStringLiteral("登 录"));
    QCOMPARE(login->findChild<QLabel *>("login_base_url")->text(), f.server.baseUrl());
    QCOMPARE(login->findChild<QLabel *>("login_version")->text(), QStringLiteral("v1.0.0"));
    QStringList texts;
    for (QLabel *l : login->findChildren<QLabel *>())
        texts << l->text();
    for (const char *t : {"登录", "使用企业分配的账号登录", "账号 / 手机号", "密码", "企业序号（选填）",
                          "6 位序号，多位账号时用于锁定登录到哪家企业"})
        QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    QVERIFY(login->brandPanelShown()); // 1440 − 460 ≥ 720
    QCOMPARE(login->findChild<QWidget *>("login_form_column")->width(), 460);
    f.host->resize(1179, 800);
    QTRY_VERIFY(!login->brandPanelShown()); // 1179 − 460 < 720
    QCOMPARE(login->findChild<QWidget *>("login_form_column")->width(), 460);

    // The eye flips the password's visibility.
    auto *pw = login->findChild<QLineEdit *>("login_password");
    QCOMPARE(pw->echoMode(), QLineEdit::Password);
    login->findChild<QAction *>("login_eye")->trigger();
    QCOMPARE(pw->echoMode(), QLineEdit::Normal);
}

void TestQuarnShell::storedBaseAddressIsUsedAndShown()
{
    ShellFixture f;
    {
        PreferenceStore prefs(f.dir.filePath("prefs.ini"));
        prefs.setText("erp_api_base_url", f.server.baseUrl() + "/");
        prefs.sync();
    }
    f.host = std::make_unique<QuarnHost>(
        QuarnHost::Options{f.dir.filePath("prefs.ini"), true, QStringLiteral("https://built-in.invalid/api")});
    f.host->show();
    QTRY_VERIFY_WITH_TIMEOUT(f.login() != nullptr, 10000);
    QCOMPARE(f.login()->findChild<QLabel *>("login_base_url")->text(), f.server.baseUrl());
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() != nullptr); // the sign-in went to the stored address
    QCOMPARE(f.server.count("/login"), 1);
}

void TestQuarnShell::signInValidatesAndKeepsPasswordUntrimmed()
{
    ShellFixture f;
    f.start();
    QuarnLogin *login = f.login();
    auto *account = login->findChild<QLineEdit *>("login_account");
    auto *password = login->findChild<QLineEdit *>("login_password");
    account->setText("   ");
    password->setText("secret");
    QTest::mouseClick(login->findChild<QPushButton *>("login_submit"), Qt::LeftButton);
    QTRY_COMPARE(ToastProbe::lastText(f.host.get()), QStringLiteral("请输入账号和密码"));
    QCOMPARE(f.server.count("/login"), 0);

    // A password of spaces is sent as typed; the account is trimmed. Enter in the password field signs in.
    f.server.on("POST", "/login", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"token", "tok"}, {"user", QJsonObject{{"id", 1}, {"name", "A"}}}});
    });
    account->setText("  demo  ");
    password->setText("  ");
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_VERIFY(f.shell() != nullptr);
    const QJsonObject body = f.server.requestsTo("/login").value(0).json();
    QCOMPARE(body.value("account").toString(), QStringLiteral("demo"));
    QCOMPARE(body.value("email").toString(), QStringLiteral("demo"));
    QCOMPARE(body.value("password").toString(), QStringLiteral("  "));
    QVERIFY(!body.contains("enterprise_no"));
}

void TestQuarnShell::failedSignInShowsToastAndKeepsInput()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi("demo", "wrong");
    QTRY_COMPARE(ToastProbe::lastText(f.host.get()), QStringLiteral("账号或密码错误"));
    QVERIFY(f.login());
    QCOMPARE(f.login()->findChild<QLineEdit *>("login_account")->text(), QStringLiteral("demo"));
    QCOMPARE(f.login()->findChild<QLineEdit *>("login_password")->text(), QStringLiteral("wrong"));
    QVERIFY(f.login()->findChild<QPushButton *>("login_submit")->isEnabled());
}

void TestQuarnShell::signInThatCannotBeRememberedIsSaid()
{
    // The fixture's credential store keeps the token in memory only, as when the system's refuses it.
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() != nullptr);
    QTRY_COMPARE(ToastProbe::lastText(f.host.get()), QStringLiteral("未能保存登录状态，下次启动需要重新登录"));
}

void TestQuarnShell::placeholderSaysOnlyThatThePageIsNotInThisVersion()
{
    PlaceholderPage page(QStringLiteral("应收账款"), QStringLiteral("财务管理"), QStringLiteral("payments"));
    auto *title = page.findChild<QLabel *>("placeholder_title");
    QVERIFY(title);
    // Its body says the title and one line; no key, interface or permission of a developer's note.
    QStringList body;
    for (QLabel *l : title->parentWidget()->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            body << l->text();
    QCOMPARE(body, (QStringList{"应收账款", "当前版本暂未提供此页面"}));
    for (QLabel *l : page.findChildren<QLabel *>())
        for (const char *note : {"/api", "finance.", "模块", "权限", "待"})
            QVERIFY2(!l->text().contains(QString::fromUtf8(note)), qPrintable(l->text()));
}

void TestQuarnShell::enterInEnterpriseFieldWhileBusyDoesNothing()
{
    ShellFixture f;
    f.server.on("POST", "/login", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"token", "tok"}, {"user", QJsonObject{{"id", 1}, {"name", "A"}}}})
            .delayed(400);
    });
    f.start();
    QuarnLogin *login = f.login();
    login->findChild<QLineEdit *>("login_account")->setText("demo");
    login->findChild<QLineEdit *>("login_password")->setText("pw");
    login->findChild<QLineEdit *>("login_enterprise")->setText(" 123456 ");
    QTest::mouseClick(login->findChild<QPushButton *>("login_submit"), Qt::LeftButton);
    QTRY_VERIFY(!login->findChild<QPushButton *>("login_submit")->isEnabled());
    QVERIFY(!login->findChild<QLineEdit *>("login_account")->isEnabled());
    emit login->findChild<QLineEdit *>("login_enterprise")->returnPressed();
    QTest::mouseClick(login->findChild<QPushButton *>("login_submit"), Qt::LeftButton);
    QTRY_VERIFY(f.shell() != nullptr);
    QCOMPARE(f.server.count("/login"), 1);
    QCOMPARE(f.server.requestsTo("/login")[0].json().value("enterprise_no").toString(), QStringLiteral("123456"));
}

void TestQuarnShell::signInKeepsTheFocusInTheForm()
{
    ShellFixture f;
    f.start();
    QVERIFY(QTest::qWaitForWindowActive(f.host.get()));
    QuarnLogin *login = f.login();
    auto *account = login->findChild<QLineEdit *>("login_account");
    auto *password = login->findChild<QLineEdit *>("login_password");
    auto *enterprise = login->findChild<QLineEdit *>("login_enterprise");
    // Ready for typing at once; Enter in the account goes on to the password.
    QTRY_COMPARE(QApplication::focusWidget(), account);
    QTest::keyClicks(QApplication::focusWidget(), "demo");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password);
    QTest::keyClicks(QApplication::focusWidget(), "wrong");
    QCOMPARE(account->text(), QStringLiteral("demo"));

    // Refused: each way of signing in gets the focus back in the form, where typing can go on.
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_COMPARE(f.server.count("/login"), 1);
    QTRY_COMPARE(QApplication::focusWidget(), password);
    QTest::mouseClick(login->findChild<QPushButton *>("login_submit"), Qt::LeftButton);
    QTRY_COMPARE(f.server.count("/login"), 2);
    QTRY_COMPARE(QApplication::focusWidget(), password);
    enterprise->setFocus();
    QTest::keyClick(enterprise, Qt::Key_Return);
    QTRY_COMPARE(f.server.count("/login"), 3);
    QTRY_COMPARE(QApplication::focusWidget(), enterprise);
    QCOMPARE(ToastProbe::lastText(f.host.get()), QStringLiteral("账号或密码错误"));

    // A page shown after a sign-out starts in the account field again.
    password->setText("secret");
    QTest::keyClick(password, Qt::Key_Return);
    QTRY_VERIFY(f.shell() != nullptr);
    QCoro::waitFor(f.host->session()->signOut(false));
    QTRY_VERIFY(f.login() != nullptr);
    QTRY_COMPARE(QApplication::focusWidget(), f.login()->findChild<QLineEdit *>("login_account"));
}

void TestQuarnShell::narrowBelow1024()
{
    ShellFixture f;
    f.start(QSize(1024, 800));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QTRY_COMPARE(shell->width(), 1024);
    QVERIFY(!shell->isNarrow());
    QVERIFY(shell->sideNav()->isVisible());
    f.host->resize(1023, 800);
    QTRY_VERIFY(shell->isNarrow());
    QVERIFY(!shell->sideNav()->isVisible());
    QVERIFY(shell->findChild<QWidget *>("mobile_app_bar")->isVisible());
}

void TestQuarnShell::drawerWidths_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("drawer");
    QTest::newRow("599") << 599 << 340;
    QTest::newRow("600") << 600 << 300;
    QTest::newRow("302") << 302 << 260;
    QTest::newRow("350") << 350 << 301;
    QTest::newRow("1000") << 1000 << 300;
}

void TestQuarnShell::drawerWidths()
{
    QFETCH(int, width);
    QFETCH(int, drawer);
    QCOMPARE(QuarnShell::drawerWidth(width), drawer);
}

void TestQuarnShell::pagesLiveAcrossSelectionsAndLeaveWithTheirItem()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    int items = 0;
    for (const auto &g : shell->menus())
        items += g.items.size();
    QCOMPARE(items, 78); // "*" and "lot_expiry" (from "pharmacy_gsp")
    QVERIFY(qobject_cast<DashboardPage *>(shell->currentPage()));

    QPointer<QWidget> expiry = shell->pageFor("stock.expiry");
    QVERIFY(expiry);
    QVERIFY(qobject_cast<StockAlertsPage *>(expiry.data()));
    shell->select("stock.expiry");
    QCOMPARE(shell->currentPage(), expiry.data());
    shell->select("dashboard.home");
    shell->select("stock.expiry");
    QCOMPARE(shell->currentPage(), expiry.data()); // the same live page

    // The plugin goes away: the item and its page leave; the selection moves to the first item.
    f.plugins = QJsonArray{};
    QCoro::waitFor(f.host->session()->loadBootstrap());
    QTRY_VERIFY(expiry.isNull());
    QTRY_COMPARE(shell->selected(), QStringLiteral("dashboard.home"));
    QVERIFY(!shell->pageFor("batch.batches"));
    // The dashboard stayed the same page through the rebuild.
    QVERIFY(qobject_cast<DashboardPage *>(shell->currentPage()));
}

void TestQuarnShell::menuMarksTheTabShown()
{
    ShellFixture f;
    f.start(QSize(1440, 900));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    // Every key of a page of menu tabs opens its page on its own tab.
    QStringList keys;
    for (const auto &g : shell->menus())
        for (const auto &i : g.items)
            keys << i.key;
    int families = 0;
    for (const QString &key : keys) {
        const QStringList tabKeys = quarnTabKeys(key);
        if (tabKeys.isEmpty())
            continue;
        ++families;
        auto *tabs = shell->pageFor(key)->findChild<ErpTabView *>();
        QVERIFY2(tabs, qPrintable(key));
        QCOMPARE(tabs->currentIndex(), int(tabKeys.indexOf(key)));
    }
    QVERIFY(families >= 16);

    // Another entry's tab shown on the page: the menu marks that entry, the page stays the one selected.
    shell->select("system.users");
    QWidget *users = shell->currentPage();
    auto *tabs = users->findChild<ErpTabView *>();
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("system.users"));
    tabs->tabBar()->setCurrentIndex(1);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("system.roles"));
    QCOMPARE(shell->highlighted(), QStringLiteral("system.roles"));
    QCOMPARE(shell->currentPage(), users);
    // The entry chosen in the menu again shows its own tab, as it does coming back from elsewhere.
    shell->select("system.users");
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("system.users"));
    tabs->tabBar()->setCurrentIndex(2);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("system.settings"));
    shell->select("dashboard.home");
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("dashboard.home"));
    shell->select("system.users");
    QCOMPARE(shell->currentPage(), users);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("system.users"));
    tabs->tabBar()->setCurrentIndex(1);
    // A tab no entry opens (the market's cart) leaves the page's own entry marked.
    shell->select("purchases.cloud");
    auto *market = shell->currentPage()->findChild<ErpTabView *>();
    market->tabBar()->setCurrentIndex(2);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("cloud.orders"));
    market->tabBar()->setCurrentIndex(1);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("purchases.cloud"));
    // A hidden page's tab changing does not move the mark.
    tabs->tabBar()->setCurrentIndex(2);
    QCOMPARE(shell->sideNav()->activeKey(), QStringLiteral("purchases.cloud"));
}

void TestQuarnShell::keyOutsideMenuShowsFirstPage()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QWidget *first = shell->pageFor("dashboard.home");
    shell->select("finance.overview");
    QCOMPARE(shell->currentPage(), first);
    QTRY_COMPARE(shell->selected(), QStringLiteral("dashboard.home"));
    // No item is marked for a key outside the menus; the first group is open.
    QCOMPARE(ErpSideNav::inferGroup(shell->menus(), "finance.overview"), std::optional<QString>("dashboard"));
}

void TestQuarnShell::navEventsSelect()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    ErpNavEvents::select(shell->pageFor("dashboard.home"), "finance.receivables");
    QCOMPARE(shell->selected(), QStringLiteral("finance.receivables"));
    QCOMPARE(shell->currentPage(), shell->pageFor("finance.receivables"));
    QWidget orphan;
    ErpNavEvents::select(&orphan, "dashboard.home"); // nothing above it: nothing happens
    QCOMPARE(shell->selected(), QStringLiteral("finance.receivables"));
}

void TestQuarnShell::pushedPageCoversTheShellAndGoesWithIt()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    auto *page = new QWidget;
    QPointer<QWidget> guard(page);
    ErpPageRoute::push(shell->pageFor("dashboard.home"), page);
    ErpPageRoute *route = ErpPageRoute::routeOf(page);
    QVERIFY(route);
    QCOMPARE(route->parentWidget(), shell); // over the side navigation too
    QCOMPARE(route->geometry(), shell->rect());
    QVERIFY(route->isVisible());

    // Signing out takes the pushed page with the shell.
    shell->deleteLater();
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 5000);
}

void TestQuarnShell::narrowAppBarAndDrawer()
{
    ShellFixture f;
    f.start(QSize(599, 800));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QTRY_VERIFY(shell->isNarrow());
    auto *home = shell->findChild<QToolButton *>("appbar_home");
    QVERIFY(!home->isVisible());                                        // on the dashboard
    QVERIFY(!shell->findChild<QLabel *>("appbar_second")->isVisible()); // compact below 600
    shell->openDrawer();
    QVERIFY(shell->drawerOpen());
    QCOMPARE(shell->findChild<QWidget *>("mobile_nav")->width(), 340);
    // Tapping the open group of the shown page toggles its label but it stays open.
    auto *dashGroup = shell->findChild<QAbstractButton *>("drawer_group_dashboard");
    QVERIFY(dashGroup->property("open").toBool());
    QTest::mouseClick(dashGroup, Qt::LeftButton);
    QVERIFY(shell->openGroups().contains("经营概览"));
    QTRY_VERIFY(shell->findChild<QAbstractButton *>("drawer_group_dashboard")->property("open").toBool());
    // Open another group and pick an item: the page shows, the drawer closes.
    QTest::mouseClick(shell->findChild<QAbstractButton *>("drawer_group_stock"), Qt::LeftButton);
    QAbstractButton *item = nullptr;
    QTRY_VERIFY((item = shell->findChild<QAbstractButton *>("drawer_item_stock.logs")) != nullptr);
    QTest::mouseClick(item, Qt::LeftButton);
    QCOMPARE(shell->selected(), QStringLiteral("stock.logs"));
    QVERIFY(!shell->drawerOpen());
    QVERIFY(home->isVisible());
    QTest::mouseClick(home, Qt::LeftButton);
    QCOMPARE(shell->selected(), QStringLiteral("dashboard.home"));
    f.host->resize(600, 800);
    QTRY_VERIFY(shell->findChild<QLabel *>("appbar_second")->isVisible());
}

void TestQuarnShell::drawerKeepsItsScrollWhenGroupsToggle()
{
    ShellFixture f;
    f.start(QSize(700, 420));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QTRY_VERIFY(shell->isNarrow());
    QVERIFY(QTest::qWaitForWindowActive(f.host.get()));
    shell->openDrawer();
    auto *scroll = shell->findChild<QWidget *>("mobile_nav")->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QScrollBar *bar = scroll->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 150);
    bar->setValue(100);
    // Each group header clicked where it is on screen: the list stays where it was, so the header
    // stays under the pointer and the next click lands on what the user sees.
    for (const char *group : {"drawer_group_stock", "drawer_group_stock", "drawer_group_purchases"}) {
        QAbstractButton *head = nullptr;
        QTRY_VERIFY((head = shell->findChild<QAbstractButton *>(group)) != nullptr && head->isVisible());
        const int before = bar->value();
        const QPoint onScreen = head->mapTo(scroll->viewport(), QPoint(0, 0));
        QVERIFY2(scroll->viewport()->rect().contains(onScreen), group);
        QTest::mouseClick(head, Qt::LeftButton);
        QTest::qWait(50);
        QCOMPARE(bar->value(), before);
        auto *again = shell->findChild<QAbstractButton *>(group);
        QTRY_COMPARE(again->mapTo(scroll->viewport(), QPoint(0, 0)), onScreen);
        QCOMPARE(QApplication::focusWidget(), again); // the focus stays on the header
    }
}

void TestQuarnShell::escapeClosesTheDrawer()
{
    ShellFixture f;
    f.start(QSize(800, 600));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QTRY_VERIFY(shell->isNarrow());
    QVERIFY(QTest::qWaitForWindowActive(f.host.get()));
    auto *menu = shell->findChild<QToolButton *>("appbar_menu");
    QTRY_VERIFY(menu->isVisible());
    // Opened from the keyboard: the keys go into the drawer, Escape closes it and the focus goes back.
    menu->setFocus(Qt::TabFocusReason);
    QTest::keyClick(menu, Qt::Key_Space);
    QVERIFY(shell->drawerOpen());
    QWidget *inDrawer = QApplication::focusWidget();
    QVERIFY(inDrawer && shell->findChild<QWidget *>("mobile_nav")->isAncestorOf(inDrawer));
    QCOMPARE(inDrawer->objectName(), QStringLiteral("drawer_item_dashboard.home"));
    // Tab goes round the drawer and never to the page under it.
    QWidget *nav = shell->findChild<QWidget *>("mobile_nav");
    QSet<QString> visited;
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(nav->isAncestorOf(QApplication::focusWidget()), qPrintable(QApplication::focusWidget()->objectName()));
        visited.insert(QApplication::focusWidget()->objectName());
    }
    QVERIFY(visited.contains("drawer_signout") && visited.contains("drawer_group_system"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!shell->drawerOpen());
    QVERIFY(!shell->findChild<QWidget *>("drawer_scrim")->isVisible());
    QCOMPARE(QApplication::focusWidget(), menu);
    // Opened with the mouse, the focus elsewhere: Escape closes it too.
    QTest::mouseClick(menu, Qt::LeftButton);
    QVERIFY(shell->drawerOpen());
    QTest::keyClick(f.host.get(), Qt::Key_Escape);
    QVERIFY(!shell->drawerOpen());
    QCOMPARE(shell->selected(), QStringLiteral("dashboard.home"));
}

void TestQuarnShell::menusShowAFocusRingFromTheKeyboard()
{
    ShellFixture f;
    f.start(QSize(1300, 800));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QVERIFY(QTest::qWaitForWindowActive(f.host.get()));
    const auto shownButtons = [](QWidget *in) {
        QList<QWidget *> out;
        for (QAbstractButton *b : in->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->focusPolicy() != Qt::NoFocus)
                out << b;
        return out;
    };
    const auto names = [](const QList<QWidget *> &ws) {
        QStringList n;
        for (QWidget *w : ws)
            n << w->objectName();
        n.sort();
        return n;
    };
    // Desktop: every tile of the rail and the column, the collapse toggle and the sign-out.
    QTRY_VERIFY(shell->findChild<QToolButton *>("nav_signout")->isVisible());
    QTest::qWait(300); // the column has opened
    const QList<QWidget *> desktop = shownButtons(shell->sideNav());
    QVERIFY(names(desktop).contains("nav_toggle") && names(desktop).contains("nav_item_dashboard.home"));
    QStringList reached;
    QCOMPARE(FocusRingProbe::unringedAlongTab(f.host.get(), desktop, 2 * int(desktop.size()) + 10, &reached),
             QStringList());
    reached.removeDuplicates();
    reached.sort();
    QCOMPARE(reached, names(desktop));

    // Narrow: the drawer's group headers, its items and its sign-out.
    f.host->resize(900, 800);
    QTRY_VERIFY(shell->isNarrow());
    auto *menu = shell->findChild<QToolButton *>("appbar_menu");
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton);
    QVERIFY(shell->drawerOpen());
    const QList<QWidget *> drawer = shownButtons(shell->findChild<QWidget *>("mobile_nav"));
    QVERIFY(names(drawer).contains("drawer_group_stock") && names(drawer).contains("drawer_signout"));
    reached.clear();
    QCOMPARE(FocusRingProbe::unringedAlongTab(f.host.get(), drawer, 2 * int(drawer.size()) + 10, &reached),
             QStringList());
    reached.removeDuplicates();
    reached.sort();
    QCOMPARE(reached, names(drawer));
}

void TestQuarnShell::collapseHidesUserBlock()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    auto *signOut = shell->findChild<QToolButton *>("nav_signout");
    auto *name = shell->findChild<QLabel *>("nav_footer_name");
    QTRY_VERIFY(signOut->isVisible());
    QCOMPARE(name->text(), QStringLiteral("阿依古丽"));
    QTRY_VERIFY(shell->findChild<QToolButton *>("nav_toggle")->height() > 20); // laid out
    QTest::mouseClick(shell->findChild<QToolButton *>("nav_toggle"), Qt::LeftButton);
    QVERIFY(!shell->isExpanded());
    QVERIFY(!signOut->isVisible());
    QVERIFY(!name->isVisible());
    QVERIFY(!shell->sideNav()->secondColumnShown());
    QCOMPARE(shell->findChild<QToolButton *>("nav_toggle")->toolTip(), QStringLiteral("展开菜单"));
    QTest::mouseClick(shell->findChild<QToolButton *>("nav_toggle"), Qt::LeftButton);
    QVERIFY(signOut->isVisible());
    // The second column comes back at its full width, and so after its group is closed and opened again.
    auto *column = shell->sideNav()->findChild<QWidget *>("side_nav_column");
    QTRY_COMPARE(column->width(), 208);
    QTest::qWait(300);
    QCOMPARE(column->width(), 208);
    QTest::mouseClick(shell->findChild<QAbstractButton *>("nav_group_dashboard"), Qt::LeftButton);
    QTRY_COMPARE(column->width(), 0);
    QTRY_VERIFY(shell->findChild<QAbstractButton *>("nav_group_dashboard"));
    QTest::mouseClick(shell->findChild<QAbstractButton *>("nav_group_dashboard"), Qt::LeftButton);
    QTRY_COMPARE(column->width(), 208);
    QTest::qWait(300);
    QCOMPARE(column->width(), 208);
}

void TestQuarnShell::desktopKeys()
{
    ShellFixture f;
    f.start(QSize(1300, 800));
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QVERIFY(QTest::qWaitForWindowActive(f.host.get()));
    QTRY_COMPARE(f.server.count("/dashboard"), 1);
    auto *refresh = shell->pageFor("dashboard.home")->findChild<QPushButton *>("dashboard_refresh");
    QTRY_VERIFY(refresh->isEnabled());
    // F5 and Ctrl+R press the refresh action of the page on screen, once.
    QTest::keyClick(f.host.get(), Qt::Key_F5);
    QTRY_COMPARE(f.server.count("/dashboard"), 2);
    QTRY_VERIFY(refresh->isEnabled());
    QTest::keyClick(f.host.get(), Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(f.server.count("/dashboard"), 3);
    QTest::qWait(50);
    QCOMPARE(f.server.count("/dashboard"), 3);

    // Enter and Return press a focused tile as Space does.
    QTRY_VERIFY(shell->findChild<QToolButton *>("nav_signout")->isVisible());
    QTest::qWait(300); // the column has opened
    QAbstractButton *tile = nullptr;
    for (QAbstractButton *b : shell->sideNav()->findChildren<QAbstractButton *>())
        if (b->objectName().startsWith(QLatin1String("nav_item_")) &&
            b->objectName() != QLatin1String("nav_item_dashboard.home") && b->isVisible()) {
            tile = b;
            break;
        }
    QVERIFY(tile);
    const QString key = tile->objectName().mid(int(qstrlen("nav_item_")));
    tile->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(tile->hasFocus());
    QTest::keyClick(tile, Qt::Key_Return);
    QTRY_COMPARE(shell->selected(), key);
    // A focused button of a page answers Enter too.
    shell->select(QStringLiteral("dashboard.home"));
    QTRY_VERIFY(refresh->isVisible() && refresh->isEnabled());
    const int before = f.server.count("/dashboard");
    refresh->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(refresh->hasFocus());
    QTest::keyClick(refresh, Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE(f.server.count("/dashboard"), before + 1);
}

void TestQuarnShell::signOutAsksThenSignsOut()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QPointer<QuarnShell> shell = f.shell();
    QTRY_VERIFY(shell->findChild<QToolButton *>("nav_signout")->height() > 20); // laid out
    // Cancel: nothing changes.
    QTest::mouseClick(shell->findChild<QToolButton *>("nav_signout"), Qt::LeftButton);
    QDialog *dlg = nullptr;
    QTRY_VERIFY((dlg = shell->findChild<QDialog *>("signout_dialog")) && dlg->isVisible());
    QCOMPARE(dlg->findChild<QLabel *>("dialogMessage")->text(), QStringLiteral("确定退出当前企业账号？"));
    QTest::mouseClick(dlg->findChild<QPushButton *>("signout_cancel"), Qt::LeftButton);
    QTest::qWait(50);
    QVERIFY(shell);
    QCOMPARE(f.server.count("/logout"), 0);
    // A WeChat charge still to account for is named in the question.
    {
        QObject holder;
        WechatPendingCharges::set(&holder, {QStringLiteral("POSAPP17000000000001234")});
        QTest::mouseClick(shell->findChild<QToolButton *>("nav_signout"), Qt::LeftButton);
        QTRY_VERIFY((dlg = shell->findChild<QDialog *>("signout_dialog")) && dlg->isVisible());
        QVERIFY(dlg->findChild<QLabel *>("dialogMessage")->text().contains(QStringLiteral("POSAPP17000000000001234")));
        QTest::mouseClick(dlg->findChild<QPushButton *>("signout_cancel"), Qt::LeftButton);
        QTRY_VERIFY(!shell->findChild<QDialog *>("signout_dialog"));
    }
    QVERIFY(WechatPendingCharges::numbers().isEmpty());
    // Confirm: "/logout" goes out and the gate shows the sign-in page.
    QTest::mouseClick(shell->findChild<QToolButton *>("nav_signout"), Qt::LeftButton);
    QTRY_VERIFY((dlg = shell->findChild<QDialog *>("signout_dialog")) && dlg->isVisible());
    QTest::mouseClick(dlg->findChild<QPushButton *>("signout_confirm"), Qt::LeftButton);
    QTRY_VERIFY(f.login() != nullptr);
    QTRY_VERIFY(shell.isNull());
    QCOMPARE(f.server.count("/logout"), 1);
    // Signing in again builds a new shell.
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() != nullptr);
}

void TestQuarnShell::storeSwitchRebuildsPages()
{
    ShellFixture f;
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell());
    QuarnShell *shell = f.shell();
    QTRY_COMPARE(f.server.count("/dashboard"), 1);
    QPointer<QWidget> dashboard = shell->pageFor("dashboard.home");
    QPointer<QWidget> stores = shell->pageFor("dashboard.store");
    shell->select("dashboard.store");
    auto *tile = stores->findChild<QWidget *>("store_tile_2");
    QVERIFY(tile);
    QTest::mouseClick(tile, Qt::LeftButton);
    QTRY_COMPARE(ToastProbe::lastText(f.host.get()), QStringLiteral("已切换到「二号店」"));
    // The dashboard is a new page that loads again, carrying the new store.
    QTRY_VERIFY(dashboard.isNull());
    QTRY_COMPARE(f.server.count("/dashboard"), 2);
    QCOMPARE(f.server.requestsTo("/dashboard").last().header("x-store-id"), QByteArray("2"));
    QVERIFY(stores); // the store page itself stays
    QVERIFY(stores->findChild<QWidget *>("store_tile_2")->property("current").toBool());
    // A store without address or code is a shorter tile; it starts at the top of its line like the others.
    QWidget *tile1 = stores->findChild<QWidget *>("store_tile_1");
    QWidget *tile2 = stores->findChild<QWidget *>("store_tile_2");
    QTRY_VERIFY(tile2->isVisible() && tile2->height() < tile1->height());
    QCOMPARE(tile2->y(), tile1->y());
    QVERIFY(tile2->x() > tile1->x());
}

void TestQuarnShell::storeSwitchTearsTheOldPagesDownInSlices()
{
    useProbePages();
    ShellFixture f;
    serveProbes(f.server);
    f.start();
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() && f.shell()->isVisible());
    QuarnShell *shell = f.shell();
    QTRY_COMPARE_WITH_TIMEOUT(shell->pagesWaiting(), 0, 20000);
    const QStringList keys = menuKeys(shell);
    QList<QPointer<QWidget>> old;
    for (const QString &key : keys)
        old << shell->builtPageFor(key);
    const QList<ErpStore> stores = f.host->session()->stores();
    QCOMPARE(stores.size(), 2);

    f.host->session()->switchStore(stores.at(1));
    // Not one batch: the switch and the deletions of its turn leave the old pages (hidden, no longer the shell's).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < keys.size(); ++i) {
        QVERIFY2(old.at(i), qPrintable(keys.at(i)));
        QVERIFY(!old.at(i)->isVisible());
        QVERIFY(!old.at(i)->property("navKey").isValid());
        QVERIFY(shell->builtPageFor(keys.at(i)) != old.at(i));
    }
    // They go in the slices while the new pages are made, and every new page loads for the new store.
    QTRY_COMPARE_WITH_TIMEOUT(shell->pagesWaiting(), 0, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(old.begin(), old.end(), [](const auto &p) { return p.isNull(); }), 20000);
    for (const QString &key : keys) {
        auto *page = dynamic_cast<ProbePage *>(shell->builtPageFor(key));
        QVERIFY2(page, qPrintable(key));
        QTRY_COMPARE_WITH_TIMEOUT(page->text(), key, 20000);
        QCOMPARE(f.server.requestsTo("/probe/" + key).last().header("x-store-id"), QByteArray("2"));
    }
}

void TestQuarnShell::shownPageTakesItsAnswersBeforeOthersAreMade()
{
    int made = 0;
    useProbePages([&made](int count) { made = count; });
    ShellFixture f;
    serveProbes(f.server);
    f.start();
    // How many pages were made when the page on screen took its answer.
    int madeWhenShownAnswered = -1;
    ProbePage::onAnswered = [&](const QString &key) {
        if (key == QLatin1String("dashboard.home") && madeWhenShownAnswered < 0)
            madeWhenShownAnswered = made;
    };
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() && f.shell()->isVisible());
    QCOMPARE(f.shell()->currentPage(), f.shell()->builtPageFor("dashboard.home"));
    QTRY_VERIFY_WITH_TIMEOUT(madeWhenShownAnswered >= 0, 20000);
    QCOMPARE(madeWhenShownAnswered, 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.shell()->pagesWaiting(), 0, 20000);
}

void TestQuarnShell::everyPageIsMadeAndLoadsAfterTheSignIn()
{
    useProbePages();
    ShellFixture f;
    serveProbes(f.server);
    f.start();
    // The moment the sign-in completes: the session says so once, and the shell is made with its shown page only.
    QList<int> pagesMade;
    int shellsSeen = 0;
    QPointer<QuarnShell> first;
    connect(f.host->session(), &ErpSession::changed, f.host.get(), [&] {
        QuarnShell *shell = f.shell();
        if (!shell || !f.host->session()->isLoggedIn())
            return;
        if (shell != first)
            ++shellsSeen;
        first = shell;
        pagesMade << menuKeys(shell).size() - shell->pagesWaiting();
    });
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() && f.shell()->isVisible());
    QCOMPARE(pagesMade, QList<int>{1});
    QCOMPARE(shellsSeen, 1);
    QuarnShell *shell = f.shell();
    QCOMPARE(shell, first.data());
    const QStringList keys = menuKeys(shell);
    QCOMPARE(keys.size(), 78);

    // The rest follow, one per turn of the event loop, and each sends its first load.
    const auto loadedKeys = [&f] {
        QSet<QString> seen;
        for (const FakeRequest &r : f.server.requests())
            if (r.path.startsWith(QLatin1String("/probe/")))
                seen.insert(r.path.section(QLatin1Char('/'), 2, 2));
        return seen;
    };
    QTRY_COMPARE_WITH_TIMEOUT(shell->pagesWaiting(), 0, 20000);
    for (const QString &key : keys)
        QVERIFY2(dynamic_cast<ProbePage *>(shell->builtPageFor(key)), qPrintable(key));
    QTRY_COMPARE_WITH_TIMEOUT(loadedKeys(), QSet<QString>(keys.begin(), keys.end()), 20000);
    QCOMPARE(f.server.count("/probe/dashboard.home"), 1); // one load per page
}

void TestQuarnShell::pageOpenedBeforeItsTurnIsMadeAtOnceWithItsData()
{
    useProbePages();
    ShellFixture f;
    serveProbes(f.server);
    f.start();
    QString opened;
    QPointer<QWidget> openedPage;
    bool waitingWhenOpened = false;
    // The user opens the last page of the menu before its turn has come.
    connect(f.host->session(), &ErpSession::changed, f.host.get(), [&] {
        QuarnShell *shell = f.shell();
        if (!shell || !opened.isEmpty() || !f.host->session()->isLoggedIn())
            return;
        opened = menuKeys(shell).last();
        waitingWhenOpened = shell->builtPageFor(opened) == nullptr;
        shell->select(opened);
        openedPage = shell->builtPageFor(opened);
    });
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() && f.shell()->isVisible());
    QVERIFY(waitingWhenOpened);
    QVERIFY(openedPage);
    QuarnShell *shell = f.shell();
    QCOMPARE(shell->currentPage(), openedPage.data());
    QCOMPARE(f.host->api()->shownLane(), opened);
    QTRY_COMPARE(static_cast<ProbePage *>(openedPage.data())->text(), opened);
    // Its turn, when it comes, makes nothing again.
    QTRY_COMPARE_WITH_TIMEOUT(shell->pagesWaiting(), 0, 20000);
    QCOMPARE(shell->builtPageFor(opened), openedPage.data());
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/probe/dashboard.home"), 1, 20000);
    QCOMPARE(f.server.count(QStringLiteral("/probe/") + opened), 1);

    // pageFor makes a page whose turn has not come, as a click does; a key outside the menus has none.
    QVERIFY(!shell->pageFor(QStringLiteral("finance.nothing")));
}

void TestQuarnShell::signOutWhileThePagesAreMadeStopsThem()
{
    // The session ends while the pages are still being made (a sign-out, a token refused): between two of them.
    ShellFixture f;
    int made = 0;
    int madeAtSignOut = -1;
    useProbePages([&f, &made](int n) {
        made = n;
        if (n == 5)
            QTimer::singleShot(0, f.host.get(), [&f] { f.host->session()->signOut(true); });
    });
    serveProbes(f.server);
    f.start();
    connect(f.host->session(), &ErpSession::changed, f.host.get(), [&] {
        if (!f.host->session()->isLoggedIn() && !f.host->session()->busy() && made > 0 && madeAtSignOut < 0)
            madeAtSignOut = made;
    });
    f.signInThroughUi();
    // The shell may come and go between two looks: wait on the sign-out, not on the shell.
    QTRY_VERIFY(madeAtSignOut > 0);
    QTRY_VERIFY(!f.shell());
    QTRY_VERIFY(f.login() && f.login()->isVisible());
    // Nothing more is made once the session has ended: a few turns of the event loop later, the count stands.
    QVERIFY(madeAtSignOut < 78);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(made, madeAtSignOut);

    // A new sign-in makes every page afresh, each loading once more.
    const int before = f.server.count("/probe/dashboard.home");
    f.signInThroughUi();
    QTRY_VERIFY(f.shell() && f.shell()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(f.shell()->pagesWaiting(), 0, 20000);
    QCOMPARE(made, madeAtSignOut + 78);
    QTRY_COMPARE(f.server.count("/probe/dashboard.home"), before + 1);
}

QTEST_MAIN(TestQuarnShell)
#include "tst_quarn_shell.moc"
