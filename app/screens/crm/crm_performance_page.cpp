#include "crm_performance_page.h"

#include "app/screens/list/list_page_parts.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using crm_extra::PerformanceTarget;
using crm_extra::SalesRankingRow;

namespace {
ErpCell dash()
{
    return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, 11);
}

ErpCell name(const QString &text)
{
    return text.isEmpty() ? dash() : ErpCell::plain(text, {}, 13, 500);
}

// The bar of a rate and, in a 44 px box beside it, the rate as a whole number.
void paintRate(QPainter &p, const QRect &cell, double rate)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const int box = 44;
    const QRectF track(cell.x(), cell.center().y() - 3, std::max(0, cell.width() - box - 8), 6);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.borderColor);
    p.drawRoundedRect(track, 3, 3);
    const double share = std::clamp(rate / 100, 0.0, 1.0);
    if (share > 0) {
        QRectF fill = track;
        fill.setWidth(track.width() * share);
        p.setBrush(CrmPerformancePage::rateColor(rate));
        p.drawRoundedRect(fill, 3, 3);
    }
    p.setFont(ErpText::mono(10.5).font());
    p.setPen(c.textMuted);
    p.drawText(QRectF(track.right() + 8, cell.y(), box, cell.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(std::llround(rate)) + QStringLiteral("%"));
    p.restore();
}

QList<ErpColumn<PerformanceTarget>> targetColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("员工"), 140, [](const PerformanceTarget &t) { return name(t.userName); }},
        {QStringLiteral("周期"), 110,
         [](const PerformanceTarget &t) {
             return t.period.isEmpty() ? dash() : ErpCell::mono(t.period, ErpTheme::semantic().textFaint, 10.5);
         }},
        {QStringLiteral("目标"), 130,
         [](const PerformanceTarget &t) { return ErpCell::mono(ErpMoney::formatNumber(t.targetAmount), {}, 11); },
         right},
        {QStringLiteral("已完成"), 130,
         [](const PerformanceTarget &t) {
             return ErpCell::mono(ErpMoney::formatNumber(t.achievedAmount), ErpTheme::semantic().successColor, 11);
         },
         right},
        {QStringLiteral("完成率"), 160,
         [](const PerformanceTarget &t) {
             const std::optional<double> rate = t.rate();
             if (!rate)
                 return dash();
             const double r = *rate;
             return ErpCell::custom([r](QPainter &p, const QRect &cell) { paintRate(p, cell, r); },
                                    QString::number(std::llround(r)) + QStringLiteral("%"));
         }},
    };
}

QList<ErpColumn<SalesRankingRow>> rankingColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    ErpColumn<SalesRankingRow> position{QStringLiteral("名次"), 60, {}, Qt::AlignCenter};
    position.cellAtRow = [](const SalesRankingRow &, int row) {
        const bool top = row < 3;
        ErpCell c = ErpCell::mono(QString::number(row + 1),
                                  top ? ErpTheme::semantic().warningColor : ErpTheme::semantic().textFaint, 11);
        c.weight = top ? 700 : 400;
        return c;
    };
    return {
        position,
        {QStringLiteral("员工"), 180, [](const SalesRankingRow &r) { return name(r.userName); },
         Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("订单数"), 90,
         [](const SalesRankingRow &r) { return ErpCell::mono(QString::number(r.orderCount), {}, 11); }, right},
        {QStringLiteral("销售额"), 140,
         [](const SalesRankingRow &r) {
             ErpCell c = ErpCell::mono(ErpMoney::formatNumber(r.amount), {}, 11.5);
             c.weight = 600;
             return c;
         },
         right},
        {QStringLiteral("毛利"), 130,
         [](const SalesRankingRow &r) {
             return ErpCell::mono(ErpMoney::formatNumber(r.profit), ErpTheme::semantic().successColor, 11);
         },
         right},
    };
}

QWidget *tab(ErpBanner **cap, const QString &area, ErpPagedListBody *body, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    *cap = crm_parts::capNote(area + QStringLiteral("Cap"), w);
    col->addWidget(*cap);
    col->addWidget(body, 1);
    return w;
}
} // namespace

CrmPerformancePage::CrmPerformancePage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("业绩管理"), QStringLiteral("目标 · 排行"), parent)
    , m_controller(new CrmExtraController(api, this))
{
    setObjectName(QStringLiteral("crmPerformancePage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("CRM"), QStringLiteral("业绩管理")});
    m_refresh = crm_parts::refreshAction(this, m_controller, QStringLiteral("crmPerformanceRefresh"));

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    m_statTarget = list_parts::statCard(QStringLiteral("目标合计"), QStringLiteral("flag"),
                                        QColor::fromRgba(0xFF0369A1), QStringLiteral("crmPerformanceStatTarget"), body);
    m_statAchieved =
        list_parts::statCard(QStringLiteral("已完成"), QStringLiteral("check_circle"), QColor::fromRgba(0xFF15803D),
                             QStringLiteral("crmPerformanceStatAchieved"), body);
    m_statRate = list_parts::statCard(QStringLiteral("整体完成率"), QStringLiteral("percent"), std::nullopt,
                                      QStringLiteral("crmPerformanceStatRate"), body);
    col->addWidget(list_parts::figureRow({m_statTarget, m_statAchieved, m_statRate},
                                       QStringLiteral("crmPerformanceSummary"), body, 8));

    // A tab's table is made when the tab is first shown; both lists load with the batch all the same.
    m_tabs = new ErpTabView(QStringLiteral("crmPerformance"), body);
    m_tabs->addTab(QStringLiteral("目标进度"), [this] {
        m_targetTable = new ErpDataTable<PerformanceTarget>(targetColumns());
        m_targetTable->setObjectName(QStringLiteral("crmTargetTable"));
        m_targetBody = crm_parts::listBody(QStringLiteral("crmTarget"), m_targetTable,
                                           m_targetTable->verticalScrollBar(), 0, nullptr);
        m_targetBody->emptyState()->setTitle(QStringLiteral("还没有设定业绩目标"));
        m_targetBody->emptyState()->setIcon(
            ErpIcons::icon(QStringLiteral("flag"), ErpTheme::semantic().textFaint, 40));
        QWidget *view = tab(&m_targetCap, QStringLiteral("crmTarget"), m_targetBody, m_tabs);
        syncTargets(false);
        return view;
    });
    m_tabs->addTab(QStringLiteral("销售排行"), [this] {
        m_rankingTable = new ErpDataTable<SalesRankingRow>(rankingColumns());
        m_rankingTable->setObjectName(QStringLiteral("crmRankingTable"));
        m_rankingBody = crm_parts::listBody(QStringLiteral("crmRanking"), m_rankingTable,
                                            m_rankingTable->verticalScrollBar(), 0, nullptr);
        m_rankingBody->emptyState()->setTitle(QStringLiteral("还没有排行数据"));
        m_rankingBody->emptyState()->setIcon(
            ErpIcons::icon(QStringLiteral("leaderboard"), ErpTheme::semantic().textFaint, 40));
        QWidget *view = tab(&m_rankingCap, QStringLiteral("crmRanking"), m_rankingBody, m_tabs);
        syncRanking(false);
        return view;
    });
    col->addWidget(m_tabs, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    connect(m_controller, &CrmExtraController::changed, this, &CrmPerformancePage::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

QColor CrmPerformancePage::rateColor(double rate)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (rate >= 100)
        return c.successColor;
    if (rate >= 60)
        return c.warningColor;
    return c.dangerColor;
}

void CrmPerformancePage::rebuild()
{
    const CrmExtraController &c = *m_controller;
    const bool loading = c.loading();
    m_refresh->setEnabled(!loading);

    double target = 0;
    double achieved = 0;
    for (const PerformanceTarget &t : c.targets().rows) {
        target += t.targetAmount;
        achieved += t.achievedAmount;
    }
    const double rate = target > 0 ? achieved / target * 100 : 0;
    m_statTarget->setValue(ErpMoney::formatNumber(target));
    m_statAchieved->setValue(ErpMoney::formatNumber(achieved));
    m_statRate->setValue(target > 0 ? ErpMoney::formatNumber(rate, 1) + QStringLiteral("%") : QStringLiteral("—"));
    m_statRate->setAccent(QColor::fromRgba(rate >= 100 ? 0xFF15803D : rate >= 60 ? 0xFFB45309 : 0xFFC62828));
    for (ErpStatCard *card : {m_statTarget, m_statAchieved, m_statRate})
        card->setLoading(loading);

    syncTargets(true);
    syncRanking(true);
}

void CrmPerformancePage::syncTargets(bool reportStale)
{
    if (!m_targetBody)
        return; // its tab has not been shown yet
    const CrmExtraController &c = *m_controller;
    const bool loading = c.loading();
    m_targetBody->emptyState()->setMessage(loading ? QStringLiteral("加载中…")
                                                   : QStringLiteral("在 Web 端为每位员工设定月度目标后会显示在这里"));
    crm_parts::showCap(m_targetCap, c.targets());
    if (!loading)
        m_targetTable->setRows(c.targets().rows);
    m_targetBody->setState(crm_parts::listState(c.targets(), loading, false));
    if (reportStale)
        crm_parts::reportStale(m_targetBody, c.targets(), loading);
}

void CrmPerformancePage::syncRanking(bool reportStale)
{
    if (!m_rankingBody)
        return;
    const CrmExtraController &c = *m_controller;
    const bool loading = c.loading();
    m_rankingBody->emptyState()->setMessage(loading ? QStringLiteral("加载中…")
                                                    : QStringLiteral("产生销售单后会自动统计"));
    crm_parts::showCap(m_rankingCap, c.ranking());
    if (!loading)
        m_rankingTable->setRows(c.ranking().rows);
    m_rankingBody->setState(crm_parts::listState(c.ranking(), loading, false));
    if (reportStale)
        crm_parts::reportStale(m_rankingBody, c.ranking(), loading);
}

ErpDataTable<PerformanceTarget> *CrmPerformancePage::targetTable()
{
    m_tabs->view(0);
    return m_targetTable;
}

ErpDataTable<SalesRankingRow> *CrmPerformancePage::rankingTable()
{
    m_tabs->view(1);
    return m_rankingTable;
}

ErpPagedListBody *CrmPerformancePage::targetBody()
{
    m_tabs->view(0);
    return m_targetBody;
}

ErpPagedListBody *CrmPerformancePage::rankingBody()
{
    m_tabs->view(1);
    return m_rankingBody;
}
