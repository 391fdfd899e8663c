/*
 * Shows the result of one controller load in three places: the summary figures above the tabs, the
 * target table and the ranking table. The controller's changed signal runs rebuild, which
 * refreshes the figures and then both tabs through syncTargets and syncRanking. A tab's table,
 * frame and body stay null until its factory has run, so the sync methods skip a tab without a
 * body and listTab syncs a new one itself. The target rate is judged on its exact value and
 * rounded only for display.
 */
#include "crm_performance_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_tab_view.h"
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
// Stands for a missing value, so that an empty text or an absent rate is not mistaken for a zero.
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
    // The bar gets what is left after the 44 px text box and an 8 px gap: a 160 px cell leaves 108
    // px. The max keeps the width from going negative in a very narrow column.
    const QRectF track(cell.x(), cell.center().y() - 3, std::max(0, cell.width() - box - 8), 6);
    // Paired with the restore at the end, so the font, brush and antialiasing set here do not
    // carry over to what is painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.borderColor);
    p.drawRoundedRect(track, 3, 3);
    // Limits the bar, not the number: a rate of 130 fills the track but still reads "130%", and a
    // negative rate draws no fill. At 75 in a 108 px track the fill is 81 px wide.
    const double share = std::clamp(rate / 100, 0.0, 1.0);
    if (share > 0) {
        QRectF fill = track;
        fill.setWidth(track.width() * share);
        // Takes the exact rate, while the text below is rounded: 99.6 reads "100%" but keeps the
        // amber of a target not yet met.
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
             // The rate is optional, and a row without one gets a dash instead of an empty bar
             // reading "0%".
             const std::optional<double> rate = t.rate();
             if (!rate)
                 return dash();
             // Copied out so that the paint function owns its number; it runs after this lambda
             // has returned, when the row reference may no longer be valid.
             const double r = *rate;
             return ErpCell::custom([r](QPainter &p, const QRect &cell) { paintRate(p, cell, r); },
                                    QString::number(std::llround(r)) + QStringLiteral("%"));
         }},
    };
}

QList<ErpColumn<SalesRankingRow>> rankingColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // The cell function is left empty here because the place is not a field of the row; cellAtRow
    // works it out from the row's index.
    ErpColumn<SalesRankingRow> position{QStringLiteral("名次"), 60, {}, Qt::AlignCenter};
    position.cellAtRow = [](const SalesRankingRow &, int row) {
        // Rows count from 0, so indexes 0 to 2 are places 1 to 3, drawn bold in the warning
        // colour. The place follows the order of the list as given, so sorting the rows
        // differently would renumber them, and equal amounts still get different places.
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

// Sums over the target rows. The rate is taken from the sums, so large targets weigh more: 50 of
// 100 and 300 of 300 give 350 of 400, or 87.5, where the mean of the two rates would be 75. A
// target sum of zero or less gives 0 instead of a division by zero.
struct Totals {
    double target = 0;
    double achieved = 0;
    double rate() const { return target > 0 ? achieved / target * 100 : 0; }
};

// Goes through the rows again on each call, so the figures hold no stored sums that could fall
// behind the list. An empty list gives zeros.
Totals totalsOf(const QList<PerformanceTarget> &rows)
{
    Totals t;
    for (const PerformanceTarget &row : rows) {
        t.target += row.targetAmount;
        t.achieved += row.achievedAmount;
    }
    return t;
}
} // namespace

CrmPerformancePage::CrmPerformancePage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("业绩管理"), QStringLiteral("目标 · 排行"), parent)
    , m_controller(new CrmExtraController(api, this))
{
    setObjectName(QStringLiteral("crmPerformancePage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("CRM"), QStringLiteral("业绩管理")});

    // A const pointer for the lambdas below, which read the controller when they are called, not
    // now while its lists are still unloaded.
    const CrmExtraController *c = m_controller;
    m_parts = new ListPageScaffold(
        this,
        {.area = QStringLiteral("crmPerformance"),
         .look = ListLook::plain,
         .figures = {{.label = QStringLiteral("目标合计"),
                      .icon = QStringLiteral("flag"),
                      .accent = QColor::fromRgba(0xFF0369A1),
                      .name = QStringLiteral("crmPerformanceStatTarget"),
                      .value = [c] { return ErpMoney::formatNumber(totalsOf(c->targets().rows).target); }},
                     {.label = QStringLiteral("已完成"),
                      .icon = QStringLiteral("check_circle"),
                      .accent = QColor::fromRgba(0xFF15803D),
                      .name = QStringLiteral("crmPerformanceStatAchieved"),
                      .value = [c] { return ErpMoney::formatNumber(totalsOf(c->targets().rows).achieved); }},
                     {.label = QStringLiteral("整体完成率"),
                      .icon = QStringLiteral("percent"),
                      .name = QStringLiteral("crmPerformanceStatRate"),
                      // No target set: no rate, whatever was achieved.
                      .value =
                          [c] {
                              // Tests the target sum itself, because rate() returns 0 both for no
                              // target and for nothing achieved, and these must read differently:
                              // a dash and a zero percentage.
                              const Totals t = totalsOf(c->targets().rows);
                              return t.target > 0 ? ErpMoney::formatNumber(t.rate(), 1) + QStringLiteral("%")
                                                  : QStringLiteral("—");
                          },
                      .accentOf =
                          [c] {
                              const double rate = totalsOf(c->targets().rows).rate();
                              return QColor::fromRgba(rate >= 100 ? 0xFF15803D : rate >= 60 ? 0xFFB45309 : 0xFFC62828);
                          }}},
         .figureSpacing = 8,
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         .refresh = [this] { m_controller->load(); },
         .loading = [c] { return c->loading(); },
         .loaded = [c] { return c->targets().loaded; }});
    setActions({m_parts->refreshButton()});

    // A tab's table is made when the tab is first shown; both lists load with the batch all the same.
    m_tabs = new ErpTabView(QStringLiteral("crmPerformance"), this);
    // The table is stored in its member before listTab runs, since the sync at the end of listTab
    // fills it. The addresses of m_targetParts and m_targetBody are passed for the same reason:
    // syncTargets reaches them through the members.
    m_tabs->addTab(QStringLiteral("目标进度"), [this, c] {
        m_targetTable = new ErpDataTable<PerformanceTarget>(targetColumns());
        m_targetTable->setObjectName(QStringLiteral("crmTargetTable"));
        return listTab(&m_targetParts, &m_targetBody, m_targetTable,
                       {.area = QStringLiteral("crmTarget"),
                        .empty = {.icon = QStringLiteral("flag"),
                                  .title = QStringLiteral("还没有设定业绩目标"),
                                  .message = QStringLiteral("在 Web 端为每位员工设定月度目标后会显示在这里")},
                        .capOf = [c] { return std::pair<int, int>(int(c->targets().rows.size()), c->targets().total); },
                        .loaded = [c] { return c->targets().loaded; }},
                       [this] { syncTargets(false); });
    });
    // Added second, so its index is 1, the number rankingTable and rankingBody use to reach it.
    m_tabs->addTab(QStringLiteral("销售排行"), [this, c] {
        m_rankingTable = new ErpDataTable<SalesRankingRow>(rankingColumns());
        m_rankingTable->setObjectName(QStringLiteral("crmRankingTable"));
        return listTab(&m_rankingParts, &m_rankingBody, m_rankingTable,
                       {.area = QStringLiteral("crmRanking"),
                        .empty = {.icon = QStringLiteral("leaderboard"),
                                  .title = QStringLiteral("还没有排行数据"),
                                  .message = QStringLiteral("产生销售单后会自动统计")},
                        .capOf = [c] { return std::pair<int, int>(int(c->ranking().rows.size()), c->ranking().total); },
                        .loaded = [c] { return c->ranking().loaded; }},
                       [this] { syncRanking(false); });
    });
    setBody(m_parts->columnOver(m_tabs));
    setBodyScrollsWhenShort(true);

    connect(m_controller, &CrmExtraController::changed, this, &CrmPerformancePage::rebuild);
    // Sets the figures to their state before loading; the load itself waits for the event loop,
    // when construction is over. With the page as the timer's context, the call is dropped if the
    // page is destroyed first.
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

// Puts a table into its tab: fills in the settings both tabs share, creates the frame and the
// body, stores them through the two out pointers, lays them out and runs sync. The caller supplies
// the table and the settings that differ, such as the area name and the empty texts.
QWidget *CrmPerformancePage::listTab(ListPageScaffold **parts, ErpPagedListBody **body, QAbstractScrollArea *table,
                                     ListPageConfig config, const std::function<void()> &sync)
{
    auto *view = new QWidget(m_tabs);
    // The batch is the page's: no "刷新" nor figures of the tab's own, and no skeleton (the empty state waits).
    config.refreshByPage = true;
    config.withoutFigureRow = true;
    config.emptyLoadingMessage = QStringLiteral("加载中…");
    // Both tabs report the controller's single loading state, as one load brings both lists.
    config.loading = [this] { return m_controller->loading(); };
    // Copied before config is moved from, because the body's options need the area name
    // afterwards.
    const QString area = config.area;
    *parts = new ListPageScaffold(view, std::move(config));
    *body = new ErpPagedListBody(table, table->verticalScrollBar(), list_parts::batchListOptions(area, 0), view);
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget((*parts)->column(*body));
    // Must come after both out pointers are set, or the null check in the sync method would return
    // early. Without this call, a tab first opened after the load had finished would stay empty
    // until the next changed signal.
    sync();
    return view;
}

QColor CrmPerformancePage::rateColor(double rate)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The limits belong to the upper band: exactly 100 is green and exactly 60 is amber, while
    // 59.9 is red. The higher limit has to be tested first.
    if (rate >= 100)
        return c.successColor;
    if (rate >= 60)
        return c.warningColor;
    return c.dangerColor;
}

void CrmPerformancePage::rebuild()
{
    // The page's own figures do not depend on the tabs, so they are refreshed even when neither
    // tab has been built.
    m_parts->rebuild();
    syncTargets(true);
    syncRanking(true);
}

void CrmPerformancePage::syncTargets(bool sayStale)
{
    // The body is the last of the tab's three parts to be set, so once it exists the frame and the
    // table used below exist too.
    if (!m_targetBody)
        return; // its tab has not been shown yet
    const CrmExtraController &c = *m_controller;
    m_targetParts->rebuild();
    // During a load the table keeps the rows it has, so a refresh does not blank it; the new rows
    // go in on the rebuild that follows the load.
    if (!c.loading())
        m_targetTable->setRows(c.targets().rows);
    showBatchList(m_targetBody, c.targets(), c.loading(), false, sayStale);
}

void CrmPerformancePage::syncRanking(bool sayStale)
{
    // The same guard as in syncTargets: the ranking tab may still be unbuilt when the load ends.
    if (!m_rankingBody)
        return;
    const CrmExtraController &c = *m_controller;
    m_rankingParts->rebuild();
    if (!c.loading())
        m_rankingTable->setRows(c.ranking().rows);
    showBatchList(m_rankingBody, c.ranking(), c.loading(), false, sayStale);
}

ErpDataTable<PerformanceTarget> *CrmPerformancePage::targetTable()
{
    // Asking for the view makes the tab's factory run if it has not yet, and that sets
    // m_targetTable. Reading the member first could return null.
    m_tabs->view(0);
    return m_targetTable;
}

ErpDataTable<SalesRankingRow> *CrmPerformancePage::rankingTable()
{
    // Index 1 is the ranking tab, by the order of the addTab calls in the constructor.
    m_tabs->view(1);
    return m_rankingTable;
}

ErpPagedListBody *CrmPerformancePage::targetBody()
{
    // The body is created in listTab, so the view is needed first here as well.
    m_tabs->view(0);
    return m_targetBody;
}

ErpPagedListBody *CrmPerformancePage::rankingBody()
{
    m_tabs->view(1);
    return m_rankingBody;
}
