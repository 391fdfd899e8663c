#pragma once

#include "erp_ui/layout/erp_page.h"

#include <array>

class ErpApiClient;
class ErpEmptyState;
class ErpSession;
class ErpTabView;
class MemberLevelController;
class MemberLevelsTab;
class PointProductListController;
class PointProductsTab;

// "basic.memberLevels", "basic.pointProducts": the membership page with the member levels and the points shop's
// products. The shell creates one page per entry, each with its own controllers; they differ only in the tab
// shown first. A tab is shown and read only while the session grants its own entry.
class MemberPage : public ErpPage
{
    Q_OBJECT
public:
    enum Tab { levelsTab = 0, pointsTab = 1 };
    static constexpr int kTabCount = 2;

    MemberPage(ErpApiClient &api, ErpSession &session, int initialTab, QWidget *parent = nullptr);
    ~MemberPage() override;

    static int clampTab(int tab);
    static QString menuKeyOf(Tab tab);

    MemberLevelController *levelsController() const { return m_levels; }
    PointProductListController *pointsController() const { return m_points; }
    ErpTabView *tabs() const { return m_tabs; }
    MemberLevelsTab *levelsView() const { return m_levelsView; }
    PointProductsTab *pointsView() const { return m_pointsView; }
    bool isTabShown(Tab tab) const { return m_granted[tab]; }

private:
    void applyAccess();

    ErpSession &m_session;
    MemberLevelController *m_levels;
    PointProductListController *m_points;
    ErpTabView *m_tabs = nullptr;
    MemberLevelsTab *m_levelsView = nullptr;
    PointProductsTab *m_pointsView = nullptr;
    ErpEmptyState *m_noAccess = nullptr;
    QWidget *m_refresh = nullptr; // with no tab granted there is nothing to read
    std::array<bool, kTabCount> m_granted{};
    bool m_loadsAllowed = false;
    bool m_levelsStarted = false;
    bool m_pointsStarted = false;
};
