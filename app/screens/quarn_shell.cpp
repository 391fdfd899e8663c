#include "quarn_shell.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/lane_pending.h"
#include "erp_core/api/wechat_pay_api.h"

#include "erp_ui/layout/erp_desktop_keys.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page_route.h"

#include "app/screens/page_freshness.h"
#include "app/screens/placeholder_page.h"
#include "app/screens/shared/erp_nav_events.h"
#include "app/screens/shared/nav_registry.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_side_nav.h"
#include "erp_ui/tokens/erp_font_warmup.h"
#include "page_table.h"
#include "shell_content_area.h"
#include "shell_mobile_app_bar.h"
#include "shell_mobile_nav.h"
#include "shell_nav_footer.h"
#include "shell_scrim.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

QuarnShell::QuarnShell(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
{
    setObjectName(QStringLiteral("quarn_shell"));
    // Opened on a remembered session the sign-in page never showed: the pages built in slices after this one find
    // the fonts loaded (nothing is done when the sign-in page has loaded them already).
    erpWarmUpFonts();
    // Full pages pushed from a page (order entry, a product's ledger) cover the whole shell.
    setProperty("erpRouteRoot", true);
    m_freshness = new PageFreshness(api, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sideNav = new ErpSideNav(this);
    m_brand = new ErpBrandHeader;
    m_sideNav->setHeader(m_brand);
    m_footer = new erp_detail::NavFooter(session, this);
    m_sideNav->setFooter(m_footer);
    connect(m_sideNav, &ErpSideNav::selected, this, &QuarnShell::select);
    row->addWidget(m_sideNav);

    auto *column = new QWidget(this);
    auto *cv = new QVBoxLayout(column);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(0);
    m_appBar = new erp_detail::MobileAppBar(this);
    cv->addWidget(m_appBar);
    m_content = new erp_detail::ContentArea(column);
    m_content->setMinimumSize(0, 0);
    m_content->setObjectName(QStringLiteral("shell_content"));
    new ErpNavEvents([this](const QString &key) { select(key); }, m_content);
    cv->addWidget(m_content, 1);
    row->addWidget(column, 1);

    m_scrim = new erp_detail::Scrim(this, this);
    m_scrim->hide();
    m_drawer = new erp_detail::MobileNav(this);
    m_drawer->setParent(this);
    m_drawer->hide();
    m_drawerEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_drawerEscape->setContext(Qt::WindowShortcut);
    m_drawerEscape->setEnabled(false);
    connect(m_drawerEscape, &QShortcut::activated, this, &QuarnShell::closeDrawer);

    // The pages not shown are made after the shell's first paint, or a moment after the build where the window
    // does not paint (not exposed).
    const auto startSlices = [this] {
        if (m_painted)
            return;
        m_painted = true;
        scheduleSlice();
    };
    m_content->onFirstPaint = startSlices;
    QTimer::singleShot(250, this, startSlices);
    // Enter on a focused tile or button, and F5 / Ctrl+R on the page on screen (a full page over it first).
    new ErpDesktopKeys(this, [this]() -> QWidget * {
        const QList<ErpPageRoute *> routes = ErpPageRoute::routesOver(this);
        if (!routes.isEmpty())
            return routes.last()->page();
        return currentPage();
    });

    connect(&session, &ErpSession::changed, this, &QuarnShell::rebuild);
    m_narrow = width() < narrowBelow;
    rebuild();
}

QuarnShell::~QuarnShell()
{
    // Pages go before the navigation that refers to them.
    for (const auto &p : std::as_const(m_pages))
        delete p.data();
    for (const auto &p : std::as_const(m_toDelete))
        delete p.data();
}

int QuarnShell::drawerWidth(int availableWidth)
{
    if (availableWidth >= 600)
        return 300;
    return int(std::clamp(availableWidth * 0.86, 260.0, 340.0));
}

QWidget *QuarnShell::pageFor(const QString &key)
{
    return ensurePage(key);
}

QWidget *QuarnShell::builtPageFor(const QString &key) const
{
    return m_pages.value(key).data();
}

QWidget *QuarnShell::currentPage() const
{
    return m_content->current();
}

bool QuarnShell::drawerOpen() const
{
    return m_drawer->isVisible();
}

QString QuarnShell::headerTitle() const
{
    return m_session.enterpriseName().value_or(QStringLiteral("栖禾台"));
}

std::optional<QString> QuarnShell::groupLabelOf(const QString &key) const
{
    for (const ErpNavGroup &g : m_menus)
        for (const ErpNavItem &i : g.items)
            if (i.key == key)
                return g.label;
    return std::nullopt;
}

std::optional<QString> QuarnShell::currentLabel() const
{
    const QString key = highlighted();
    for (const ErpNavGroup &g : m_menus)
        for (const ErpNavItem &i : g.items)
            if (i.key == key)
                return i.label;
    return std::nullopt;
}

QString QuarnShell::highlighted() const
{
    // A page of several menu entries shows one of them at a time: the menu marks the one its tab shows.
    const QStringList tabKeys = quarnTabKeys(m_selected);
    QWidget *page = tabKeys.isEmpty() ? nullptr : m_pages.value(m_selected).data();
    const auto *tabs = page ? page->findChild<ErpTabView *>() : nullptr;
    const QString shown = tabs ? tabKeys.value(tabs->currentIndex()) : QString();
    return !shown.isEmpty() && groupLabelOf(shown) ? shown : m_selected;
}

int QuarnShell::stackIndex() const
{
    int index = 0;
    for (const ErpNavGroup &g : m_menus)
        for (const ErpNavItem &i : g.items) {
            if (i.key == m_selected)
                return index;
            ++index;
        }
    return 0;
}

QWidget *QuarnShell::createPage(const ErpNavItem &item, const QString &groupLabel)
{
    const auto &table = quarnPageTable();
    const auto it = table.constFind(item.key);
    if (it == table.constEnd())
        return new PlaceholderPage(item.label, groupLabel, item.icon, m_content);
    // Each page talks through a lane of its own: while it is hidden its requests wait behind the shown page's.
    auto *lane = new ErpApiClient(m_api, item.key, m_content);
    QWidget *page = (*it)(PageContext{*lane, m_session}, m_content);
    lane->setParent(page);
    return page;
}

void QuarnShell::rebuild()
{
    if (!m_session.isLoggedIn())
        return; // the gate replaces the shell
    m_menus = applyPermissionFilter(
        quarnMenuRegistry(), [this](const QString &p) { return m_session.can(p); },
        [this](const QString &p) { return m_session.hasPlugin(p); });
    const std::optional<qint64> store =
        m_session.currentStore() ? std::optional<qint64>(m_session.currentStore()->id) : std::nullopt;
    // A store switch rebuilds every live page, so each shows the new store's records.
    const bool storeChanged = m_builtForStore.has_value() && store != *m_builtForStore;
    m_builtForStore = store;
    syncPages(storeChanged);
    syncSelection();
    syncChrome();
}

void QuarnShell::syncPages(bool storeChanged)
{
    QSet<QString> shown;
    for (const ErpNavGroup &g : m_menus)
        for (const ErpNavItem &i : g.items)
            shown.insert(i.key);
    for (auto it = m_pages.begin(); it != m_pages.end();) {
        const bool rebuildForStore = storeChanged && it.value() && !it.value()->property("keepOnStoreSwitch").toBool();
        if (!shown.contains(it.key()) || rebuildForStore || !it.value()) {
            if (it.value()) {
                // Deleting every page at once holds the window for long: they go a few at a time in the slices.
                m_content->removePage(it.value());
                it.value()->setProperty("navKey", QVariant());
                m_toDelete << it.value();
            }
            it = m_pages.erase(it);
        } else {
            ++it;
        }
    }
    // The shown page is made by the selection; the others follow in slices.
    m_toBuild.clear();
    for (const ErpNavGroup &g : m_menus)
        for (const ErpNavItem &i : g.items)
            if (!m_pages.contains(i.key))
                m_toBuild << i.key;
    scheduleSlice();
}

QWidget *QuarnShell::ensurePage(const QString &key)
{
    if (QWidget *page = m_pages.value(key).data())
        return page;
    for (const ErpNavGroup &g : std::as_const(m_menus))
        for (const ErpNavItem &i : g.items)
            if (i.key == key) {
                m_toBuild.removeOne(key);
                QWidget *page = createPage(i, g.label);
                page->setProperty("navKey", i.key);
                if (!quarnTabKeys(i.key).isEmpty())
                    if (auto *tabs = page->findChild<ErpTabView *>())
                        connect(tabs, &ErpTabView::currentChanged, this, [this, page] {
                            if (currentPage() == page)
                                syncChrome();
                        });
                m_freshness->made(page);
                m_pages.insert(i.key, page);
                m_content->addPage(page);
                return page;
            }
    return nullptr;
}

void QuarnShell::scheduleSlice()
{
    if (m_sliceScheduled || (m_toBuild.isEmpty() && m_toDelete.isEmpty()) || !m_painted)
        return;
    m_sliceScheduled = true;
    // One page per turn: input, answers and paints get through between two pages.
    QTimer::singleShot(0, this, &QuarnShell::buildNextSlice);
}

bool QuarnShell::shownPageGoesFirst()
{
    // At most this long in a row, so that a page on screen that keeps asking never holds the others back.
    constexpr qint64 longestWaitMs = 400;
    QWidget *shown = m_content->current();
    const ErpApiClient *lane =
        shown ? shown->findChild<ErpApiClient *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!lane || erpPendingAnswers(*lane) == 0) {
        m_shownWait.invalidate();
        return false;
    }
    if (!m_shownWait.isValid())
        m_shownWait.start();
    return m_shownWait.elapsed() < longestWaitMs;
}

void QuarnShell::deleteOldPages()
{
    // A few milliseconds' worth per turn, at least one page.
    QElapsedTimer spent;
    spent.start();
    while (!m_toDelete.isEmpty()) {
        delete m_toDelete.takeFirst().data();
        if (spent.elapsed() >= 8)
            break;
    }
}

void QuarnShell::buildNextSlice()
{
    m_sliceScheduled = false;
    if (!m_session.isLoggedIn())
        return;
    if (shownPageGoesFirst()) {
        // The page on screen takes its answers before another page is built or torn down.
        m_sliceScheduled = true;
        QTimer::singleShot(2, this, &QuarnShell::buildNextSlice);
        return;
    }
    const bool deleteNow = !m_toDelete.isEmpty() && (m_deleteTurn || m_toBuild.isEmpty());
    m_deleteTurn = !m_deleteTurn;
    if (deleteNow) {
        deleteOldPages();
        scheduleSlice();
        return;
    }
    while (!m_toBuild.isEmpty()) {
        const QString key = m_toBuild.takeFirst();
        if (!m_pages.value(key)) {
            ensurePage(key);
            break;
        }
    }
    scheduleSlice();
}

void QuarnShell::syncSelection()
{
    // A page asks for its data as it is made: made to be shown, its requests go first (and out at once) already.
    const auto makeShown = [this](const QString &key) {
        if (!m_pages.value(key))
            m_api.setShownLane(key);
        return ensurePage(key);
    };
    QWidget *shownPage = makeShown(m_selected);
    if (!shownPage) {
        // Between this build and the repair the first page shows.
        if (!m_menus.isEmpty() && !m_menus.first().items.isEmpty())
            shownPage = makeShown(m_menus.first().items.first().key);
        if (!m_menus.isEmpty() && !m_repairScheduled) {
            m_repairScheduled = true;
            QTimer::singleShot(0, this, [this] {
                m_repairScheduled = false;
                if (!m_menus.isEmpty() && !m_pages.contains(m_selected))
                    select(m_menus.first().items.first().key);
            });
        }
    }
    if (shownPage) {
        const bool cameOnScreen = shownPage != m_content->current();
        m_content->setCurrent(shownPage);
        m_api.setShownLane(shownPage->property("navKey").toString());
        if (cameOnScreen)
            m_freshness->shown(shownPage);
    }
}

void QuarnShell::syncChrome()
{
    const std::optional<QString> storeName =
        m_session.currentStore() ? std::optional<QString>(m_session.currentStore()->name) : std::nullopt;
    const std::optional<QString> userName =
        m_session.user() ? std::optional<QString>(m_session.user()->name) : std::nullopt;
    m_sideNav->setVisible(!m_narrow);
    m_appBar->setVisible(m_narrow);
    if (!m_narrow) {
        m_brand->setTitle(headerTitle());
        m_brand->setSubtitle(storeName.value_or(QStringLiteral("鸢衡版")));
        m_brand->setCollapsed(!m_expanded);
        m_footer->sync(m_expanded);
        m_sideNav->setState(m_menus, highlighted(), m_expanded);
        closeDrawer();
    } else {
        const std::optional<QString> sub = currentLabel() ? currentLabel() : storeName;
        m_appBar->sync(headerTitle(), sub, width() < 600, m_selected != QLatin1String("dashboard.home"));
        m_drawer->sync(m_menus, highlighted(), m_openGroups, headerTitle(), storeName, userName);
    }
}

void QuarnShell::select(const QString &key)
{
    m_selected = key;
    syncSelection();
    // A menu entry that is one tab of its page shows that tab, whichever the page was left on.
    if (const qsizetype tab = quarnTabKeys(key).indexOf(key); tab >= 0)
        if (QWidget *page = m_pages.value(key).data())
            if (auto *tabs = page->findChild<ErpTabView *>())
                tabs->setCurrentIndex(int(tab));
    syncChrome();
}

void QuarnShell::setExpanded(bool expanded)
{
    m_expanded = expanded;
    syncChrome();
}

void QuarnShell::toggleDrawerGroup(const QString &label)
{
    if (m_openGroups.contains(label))
        m_openGroups.remove(label);
    else
        m_openGroups.insert(label);
    syncChrome();
}

void QuarnShell::openDrawer()
{
    if (!m_narrow)
        return;
    layoutDrawer();
    m_scrim->show();
    m_scrim->raise();
    m_drawer->show();
    m_drawer->raise();
    m_drawerEscape->setEnabled(true);
    // Keys go to the drawer while it covers the page; the focus returns where it was when it closes.
    m_focusBeforeDrawer = QApplication::focusWidget();
    m_drawer->focusFirst();
}

void QuarnShell::closeDrawer()
{
    m_drawerEscape->setEnabled(false);
    const bool focusInside = m_drawer->isAncestorOf(QApplication::focusWidget());
    m_drawer->hide();
    m_scrim->hide();
    if (focusInside && m_focusBeforeDrawer && m_focusBeforeDrawer->isVisible())
        m_focusBeforeDrawer->setFocus(Qt::OtherFocusReason);
    m_focusBeforeDrawer = nullptr;
}

void QuarnShell::layoutDrawer()
{
    m_scrim->setGeometry(rect());
    m_drawer->setGeometry(0, 0, drawerWidth(width()), height());
}

void QuarnShell::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const bool narrow = e->size().width() < narrowBelow;
    if (narrow != m_narrow) {
        m_narrow = narrow;
        syncChrome();
    } else if (m_narrow) {
        syncChrome();
    }
    if (drawerOpen())
        layoutDrawer();
}

QCoro::Task<void> QuarnShell::signOut()
{
    // A WeChat charge still to account for is lost to this console with the pages that hold it: say so.
    const QStringList charges = WechatPendingCharges::numbers();
    const QString question =
        charges.isEmpty() ? QStringLiteral("确定退出当前企业账号？")
                          : QStringLiteral("还有 %1 笔微信收款未入账或结果未知（单号 %2），退出后请到微信商户平台核对。"
                                           "确定退出当前企业账号？")
                                .arg(charges.size())
                                .arg(charges.join(QStringLiteral("、")));
    auto *dialog = new ErpConfirmDialog(QStringLiteral("退出登录"), question, QStringLiteral("退出"), this);
    dialog->setObjectName(QStringLiteral("signout_dialog"));
    dialog->cancelButton()->setObjectName(QStringLiteral("signout_cancel"));
    dialog->confirmButton()->setObjectName(QStringLiteral("signout_confirm"));
    QPointer<QuarnShell> self(this);
    ErpSession *session = &m_session; // outlives the shell, which the sign-out disposes
    const bool confirmed = co_await erpAskAccepted(dialog);
    if (self && confirmed)
        co_await session->signOut(false);
}
