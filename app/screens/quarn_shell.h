#pragma once

#include "erp_ui/layout/erp_nav.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpBrandHeader;
class ErpSession;
class ErpSideNav;
class PageFreshness;
class QShortcut;

namespace erp_detail {
class NavFooter;
class MobileAppBar;
class MobileNav;
class ContentArea;
} // namespace erp_detail

// The main window's content while signed in: the permission-filtered menus, one live page per shown item, the
// desktop layout with the side navigation and the narrow layout with an app bar and a drawer, and the sign-out.
// A build makes the shown page at once and every other one in slices, one page per turn of the event loop,
// so that no single event holds the window while all of them start their first loads; a page asked for
// before its turn (opened, or reached through pageFor) is made on the spot.
class QuarnShell : public QWidget
{
    Q_OBJECT
public:
    QuarnShell(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~QuarnShell() override;

    static constexpr int narrowBelow = 1024;
    static int drawerWidth(int availableWidth);

    QString selected() const { return m_selected; }
    // The menu entry marked as shown: the selected one, or the entry of the tab its page shows where the page's
    // tabs are menu entries.
    QString highlighted() const;
    bool isNarrow() const { return m_narrow; }
    bool isExpanded() const { return m_expanded; }
    QSet<QString> openGroups() const { return m_openGroups; }
    QList<ErpNavGroup> menus() const { return m_menus; }
    // The live page of a shown item, made now if its turn has not come yet; nullptr for a key outside the menus.
    QWidget *pageFor(const QString &key);
    // The page of a shown item if it has been made already.
    QWidget *builtPageFor(const QString &key) const;
    // Pages of shown items still to be made.
    int pagesWaiting() const { return int(m_toBuild.size()); }
    QWidget *currentPage() const;
    bool drawerOpen() const;
    ErpSideNav *sideNav() const { return m_sideNav; }

    void select(const QString &key);
    void setExpanded(bool expanded);
    void openDrawer();
    void closeDrawer();
    void toggleDrawerGroup(const QString &label);
    QCoro::Task<void> signOut();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void rebuild();
    void syncPages(bool storeChanged);
    void syncSelection();
    void syncChrome();
    void layoutDrawer();
    QWidget *createPage(const ErpNavItem &item, const QString &groupLabel);
    // The page of a shown item, made now when it has not been yet.
    QWidget *ensurePage(const QString &key);
    void scheduleSlice();
    void buildNextSlice();
    // Old pages of a store switch are deleted a few at a time between the new ones' builds.
    void deleteOldPages();
    // The page on screen still has answers to take: the slices give way to them for a while.
    bool shownPageGoesFirst();
    int stackIndex() const;
    std::optional<QString> currentLabel() const;
    std::optional<QString> groupLabelOf(const QString &key) const;
    QString headerTitle() const;

    ErpApiClient &m_api;
    ErpSession &m_session;
    QString m_selected = QStringLiteral("dashboard.home");
    bool m_expanded = true;
    bool m_narrow = false;
    bool m_repairScheduled = false;
    QSet<QString> m_openGroups;
    QList<ErpNavGroup> m_menus;
    QHash<QString, QPointer<QWidget>> m_pages;
    QStringList m_toBuild;               // in menu order
    QList<QPointer<QWidget>> m_toDelete; // pages of the store before a switch, hidden
    bool m_deleteTurn = true;            // deletions and builds take turns
    QElapsedTimer m_shownWait;           // since the slices began to wait for the page on screen
    bool m_sliceScheduled = false;
    bool m_painted = false; // the slices start after the first paint
    std::optional<qint64> m_builtForStore;
    PageFreshness *m_freshness = nullptr; // pages shown again after a write read again

    ErpSideNav *m_sideNav = nullptr;
    ErpBrandHeader *m_brand = nullptr;
    erp_detail::NavFooter *m_footer = nullptr;
    erp_detail::MobileAppBar *m_appBar = nullptr;
    erp_detail::ContentArea *m_content = nullptr;
    QWidget *m_scrim = nullptr;
    erp_detail::MobileNav *m_drawer = nullptr;
    QShortcut *m_drawerEscape = nullptr;
    QPointer<QWidget> m_focusBeforeDrawer;
};
