#include "quarn_shell.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/lane_pending.h"
#include "erp_core/api/wechat_pay_api.h"
#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/layout/erp_desktop_keys.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page_route.h"

#include "app/screens/page_freshness.h"
#include "app/screens/placeholder_page.h"
#include "app/screens/shared/erp_nav_events.h"
#include "app/screens/shared/nav_registry.h"
#include "app/utils/initial_text.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/layout/erp_side_nav.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"
#include "page_table.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

QString initialOf(const std::optional<QString> &name)
{
    return initialText(name.value_or(QString()));
}

void paintAvatar(QPainter &p, const QRectF &r, const QString &initial)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(ErpTheme::brand(), 0.14));
    p.drawEllipse(r);
    QFont f = ErpText::label().font();
    f.setPixelSize(int(r.height() * 0.45));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(ErpTheme::brand());
    p.drawText(r, Qt::AlignCenter, initial);
    p.restore();
}

// A 32 × 32 round avatar with the first character of the name, shown in a label.
void setAvatar(QLabel *label, const std::optional<QString> &name)
{
    QPixmap pm(64, 64);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        paintAvatar(p, QRectF(0, 0, 32, 32), initialOf(name));
    }
    label->setPixmap(pm);
    label->setProperty("initial", initialOf(name));
}

QToolButton *iconButton(const QString &objectName, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(ErpIcons::icon(icon, ErpTheme::semantic().textMuted, 20));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tooltip);
    return b;
}

} // namespace

namespace erp_detail {

// The desktop rail's footer: the user block (expanded only), the collapse toggle and the sign-out.
class NavFooter : public QWidget
{
public:
    NavFooter(ErpSession &session, QuarnShell *shell)
        : m_session(session)
    {
        setObjectName(QStringLiteral("nav_footer"));
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(8, 8, 8, 8);
        v->setSpacing(6);
        m_user = new QWidget;
        auto *u = new QHBoxLayout(m_user);
        u->setContentsMargins(4, 0, 4, 0);
        u->setSpacing(8);
        m_avatar = new QLabel;
        m_avatar->setObjectName(QStringLiteral("nav_footer_avatar"));
        m_avatar->setFixedSize(32, 32);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        m_name = erpLabel(QString(), ErpText::label(), ErpTheme::current().text);
        m_name->setObjectName(QStringLiteral("nav_footer_name"));
        m_plan = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
        m_plan->setObjectName(QStringLiteral("nav_footer_plan"));
        texts->addWidget(m_name);
        texts->addWidget(m_plan);
        u->addWidget(m_avatar);
        u->addLayout(texts, 1);
        v->addWidget(m_user);
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        m_toggle = iconButton(QStringLiteral("nav_toggle"), QStringLiteral("keyboard_double_arrow_left"),
                              QStringLiteral("收起菜单"), this);
        m_signOut =
            iconButton(QStringLiteral("nav_signout"), QStringLiteral("logout"), QStringLiteral("退出登录"), this);
        buttons->addWidget(m_toggle);
        buttons->addStretch(1);
        buttons->addWidget(m_signOut);
        v->addLayout(buttons);
        QObject::connect(m_toggle, &QToolButton::clicked, shell, [shell] { shell->setExpanded(!shell->isExpanded()); });
        QObject::connect(m_signOut, &QToolButton::clicked, shell, [shell] { shell->signOut(); });
    }

    void sync(bool expanded)
    {
        m_user->setVisible(expanded);
        m_signOut->setVisible(expanded);
        m_toggle->setIcon(ErpIcons::icon(expanded ? QStringLiteral("keyboard_double_arrow_left")
                                                  : QStringLiteral("keyboard_double_arrow_right"),
                                         ErpTheme::semantic().textMuted, 20));
        m_toggle->setToolTip(expanded ? QStringLiteral("收起菜单") : QStringLiteral("展开菜单"));
        const auto &user = m_session.user();
        const std::optional<QString> name = user ? std::optional<QString>(user->name) : std::nullopt;
        m_name->setText(name && !name->isEmpty() ? *name : QStringLiteral("未登录"));
        const auto plan = m_session.plan();
        m_plan->setText(plan.value_or(QString()));
        m_plan->setVisible(plan.has_value() && !plan->isEmpty());
        setAvatar(m_avatar, name);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), ErpTheme::semantic().borderColor);
    }

private:
    ErpSession &m_session;
    QWidget *m_user = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_plan = nullptr;
    QToolButton *m_toggle = nullptr;
    QToolButton *m_signOut = nullptr;
};

// The narrow layout's bar: menu, title lines, and a home button away from the dashboard.
class MobileAppBar : public QWidget
{
public:
    explicit MobileAppBar(QuarnShell *shell)
    {
        setObjectName(QStringLiteral("mobile_app_bar"));
        setFixedHeight(56);
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(8, 0, 8, 0);
        h->setSpacing(8);
        m_menu = iconButton(QStringLiteral("appbar_menu"), QStringLiteral("menu"), QStringLiteral("菜单"), this);
        auto *titles = new QVBoxLayout;
        titles->setSpacing(0);
        m_title = erpLabel(QString(), ErpText::titleSmall(), ErpTheme::current().text);
        m_title->setObjectName(QStringLiteral("appbar_title"));
        m_second = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
        m_second->setObjectName(QStringLiteral("appbar_second"));
        titles->addStretch(1);
        titles->addWidget(m_title);
        titles->addWidget(m_second);
        titles->addStretch(1);
        m_home = iconButton(QStringLiteral("appbar_home"), QStringLiteral("home"), QStringLiteral("返回首页"), this);
        h->addWidget(m_menu);
        h->addLayout(titles, 1);
        h->addWidget(m_home);
        QObject::connect(m_menu, &QToolButton::clicked, shell, [shell] { shell->openDrawer(); });
        QObject::connect(m_home, &QToolButton::clicked, shell,
                         [shell] { shell->select(QStringLiteral("dashboard.home")); });
    }

    void sync(const QString &title, const std::optional<QString> &subtitle, bool compact, bool showHome)
    {
        const QString first = subtitle.value_or(title);
        m_title->setText(m_title->fontMetrics().elidedText(first, Qt::ElideRight, qMax(40, width() - 120)));
        m_title->setToolTip(first);
        m_second->setText(title);
        m_second->setVisible(!compact);
        m_home->setVisible(showHome);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ErpTheme::current().surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), ErpTheme::semantic().borderColor);
    }

private:
    QToolButton *m_menu = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_second = nullptr;
    QToolButton *m_home = nullptr;
};

// A row of the drawer: a flat button drawn by its style sheet, with the kit's focus ring over it.
class DrawerRow : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QPushButton::paintEvent(e);
        if (erpShowsFocusRing(this)) {
            QPainter p(this);
            erpPaintFocusRing(p, QRectF(rect()), 6);
        }
    }
};

// The narrow layout's drawer: brand header, groups that open and close, and the user footer.
class MobileNav : public QWidget
{
public:
    explicit MobileNav(QuarnShell *shell)
        : m_shell(shell)
    {
        setObjectName(QStringLiteral("mobile_nav"));
        setAutoFillBackground(true);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        m_header = new QWidget;
        auto *hv = new QVBoxLayout(m_header);
        hv->setContentsMargins(16, 16, 16, 12);
        hv->setSpacing(4);
        auto *hrow = new QHBoxLayout;
        auto *mark = new QLabel;
        QPixmap pm(56, 56);
        pm.setDevicePixelRatio(2);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            ErpBrandHeader::paintMark(p, QPointF(0, 0), 28);
        }
        mark->setPixmap(pm);
        m_title = erpLabel(QString(), ErpText::titleSmall(), ErpTheme::current().text);
        m_title->setObjectName(QStringLiteral("drawer_title"));
        hrow->addWidget(mark);
        hrow->addWidget(m_title, 1);
        m_store = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
        m_store->setObjectName(QStringLiteral("drawer_store"));
        hv->addLayout(hrow);
        hv->addWidget(m_store);
        v->addWidget(m_header);
        v->addWidget(erpDivider());
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from row to row
        m_list = new QWidget;
        m_listLayout = new QVBoxLayout(m_list);
        m_listLayout->setContentsMargins(0, 4, 0, 4);
        m_listLayout->setSpacing(0);
        scroll->setWidget(m_list);
        v->addWidget(scroll, 1);
        v->addWidget(erpDivider());
        auto *footer = new QWidget;
        auto *fh = new QHBoxLayout(footer);
        fh->setContentsMargins(16, 10, 8, 10);
        m_avatar = new QLabel;
        m_avatar->setObjectName(QStringLiteral("drawer_avatar"));
        m_avatar->setFixedSize(32, 32);
        m_user = erpLabel(QString(), ErpText::label(), ErpTheme::current().text);
        m_user->setObjectName(QStringLiteral("drawer_user"));
        auto *signOut = m_signOut =
            iconButton(QStringLiteral("drawer_signout"), QStringLiteral("logout"), QStringLiteral("退出登录"), footer);
        fh->addWidget(m_avatar);
        fh->addWidget(m_user, 1);
        fh->addWidget(signOut);
        v->addWidget(footer);
        QObject::connect(signOut, &QToolButton::clicked, shell, [shell] { shell->signOut(); });
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ErpTheme::current().surface);
        setPalette(pal);
    }

    void sync(const QList<ErpNavGroup> &groups, const QString &activeKey, const QSet<QString> &openGroups,
              const QString &title, const std::optional<QString> &storeName, const std::optional<QString> &userName)
    {
        m_title->setText(title);
        m_store->setText(storeName.value_or(QString()));
        m_store->setVisible(storeName.has_value());
        m_user->setText(userName && !userName->isEmpty() ? *userName : QStringLiteral("未登录"));
        setAvatar(m_avatar, userName);

        const QString focused = erpFocusedChildName(m_list);
        erpClearLayout(m_listLayout);
        for (const ErpNavGroup &g : groups) {
            bool holdsActive = false;
            for (const ErpNavItem &i : g.items)
                holdsActive = holdsActive || i.key == activeKey;
            const bool open = holdsActive || openGroups.contains(g.label);
            auto *head = new DrawerRow;
            head->setObjectName(QStringLiteral("drawer_group_") + g.key);
            head->setFlat(true);
            head->setCursor(Qt::PointingHandCursor);
            head->setProperty("open", open);
            head->setText(g.label);
            head->setIcon(ErpIcons::icon(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                         ErpTheme::semantic().textFaint, 18));
            head->setLayoutDirection(Qt::RightToLeft);
            QFont hf = ErpText::caption().font();
            hf.setWeight(holdsActive ? QFont::DemiBold : QFont::Normal);
            head->setFont(hf);
            head->setStyleSheet(QStringLiteral("QPushButton{text-align:right;padding:8px 16px;border:none;color:%1;}")
                                    .arg((holdsActive ? ErpTheme::brand() : ErpTheme::semantic().textMuted).name()));
            const QString label = g.label;
            QObject::connect(head, &QPushButton::clicked, m_shell,
                             [shell = m_shell, label] { shell->toggleDrawerGroup(label); });
            m_listLayout->addWidget(head);
            if (open) {
                for (const ErpNavItem &i : g.items) {
                    const bool active = i.key == activeKey;
                    auto *row = new DrawerRow;
                    row->setObjectName(QStringLiteral("drawer_item_") + i.key);
                    row->setProperty("active", active);
                    row->setFlat(true);
                    row->setCursor(Qt::PointingHandCursor);
                    row->setMinimumHeight(48);
                    row->setText(i.label);
                    const QColor c = active ? ErpTheme::brand() : ErpTheme::current().text;
                    row->setIcon(ErpIcons::icon(i.icon, c, 18));
                    QFont rf = ErpText::bodySmall().font();
                    rf.setWeight(active ? QFont::DemiBold : QFont::Normal);
                    row->setFont(rf);
                    row->setStyleSheet(
                        QStringLiteral("QPushButton{text-align:left;padding:0 16px;border:none;color:%1;"
                                       "background:%2;}")
                            .arg(c.name(), active ? erpWithOpacity(ErpTheme::brand(), 0.10).name(QColor::HexArgb)
                                                  : QStringLiteral("transparent")));
                    const QString key = i.key;
                    QObject::connect(row, &QPushButton::clicked, m_shell, [shell = m_shell, key] {
                        shell->select(key);
                        shell->closeDrawer();
                    });
                    m_listLayout->addWidget(row);
                }
            }
            m_listLayout->addWidget(erpDivider());
        }
        m_listLayout->addStretch(1);
        erpShowAdded(m_listLayout);
        erpRefocusChild(m_list, focused);
    }

    // The focus on the shown page's item, else on the first group.
    void focusFirst()
    {
        QWidget *target = nullptr;
        for (QAbstractButton *b : m_list->findChildren<QAbstractButton *>())
            if (!b->isHidden() && (b->property("active").toBool() || !target))
                target = b;
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }

protected:
    // Tab and Backtab go round the drawer's rows and its sign-out, top to bottom, while it covers the page.
    bool focusNextPrevChild(bool next) override
    {
        QList<QWidget *> stops;
        for (int i = 0; i < m_listLayout->count(); ++i)
            if (auto *b = qobject_cast<QAbstractButton *>(m_listLayout->itemAt(i)->widget()))
                if (!b->isHidden() && b->isEnabled())
                    stops << b;
        stops << m_signOut;
        const qsizetype at = stops.indexOf(QApplication::focusWidget());
        const qsizetype n = stops.size();
        const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
        stops.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

private:
    QuarnShell *m_shell;
    QToolButton *m_signOut = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_store = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_avatar = nullptr;
    QLabel *m_user = nullptr;
};

// Darkens the content behind the open drawer; a click on it closes the drawer.
class Scrim : public QWidget
{
public:
    explicit Scrim(QuarnShell *shell, QWidget *parent)
        : QWidget(parent)
        , m_shell(shell)
    {
        setObjectName(QStringLiteral("drawer_scrim"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 82));
    }
    void mousePressEvent(QMouseEvent *) override { m_shell->closeDrawer(); }

private:
    QuarnShell *m_shell;
};

// The live pages, one shown at the full size of the area. No layout manager on purpose: a QStackedLayout
// would gather the size hints of every page (78 of them) whenever any one of them changes.
class ContentArea : public QWidget
{
public:
    using QWidget::QWidget;

    void addPage(QWidget *page)
    {
        if (page->parentWidget() != this)
            page->setParent(this);
        page->hide();
    }
    void removePage(QWidget *page)
    {
        if (m_current == page)
            m_current = nullptr;
        page->hide();
    }
    void setCurrent(QWidget *page)
    {
        if (m_current == page)
            return;
        if (m_current)
            m_current->hide();
        m_current = page;
        if (page) {
            page->setGeometry(rect());
            page->show();
        }
    }
    QWidget *current() const { return m_current; }
    // Called once, after the area's first paint.
    std::function<void()> onFirstPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ErpTheme::current().surfaceContainerLow);
        if (onFirstPaint)
            std::exchange(onFirstPaint, nullptr)();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (m_current)
            m_current->setGeometry(rect());
    }

private:
    QPointer<QWidget> m_current;
};

} // namespace erp_detail

QuarnShell::QuarnShell(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
{
    setObjectName(QStringLiteral("quarn_shell"));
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
    QWidget *shownPage = ensurePage(m_selected);
    if (!shownPage) {
        // Between this build and the repair the first page shows.
        if (!m_menus.isEmpty() && !m_menus.first().items.isEmpty())
            shownPage = ensurePage(m_menus.first().items.first().key);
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
