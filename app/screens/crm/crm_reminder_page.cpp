/*
 * Shows follow-up records with those due for contact moved to the top, marked in the table and
 * counted in a figure. The controller's changed signal and setClock both lead to rebuild, which
 * stores the current time in m_now before anything else. Sorting, the due figure and the cell
 * colours all judge against that one stored time, so they agree with each other within a rebuild.
 */
#include "crm_reminder_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/master_cells.h"
#include "app/screens/list/paged_list_binding.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

using crm_extra::CrmFollowUp;

namespace {
using master_cells::cellOrDash;

// The pointer lets columns built once follow the page's changing time. Two columns call isDue with
// it, so the highlighted date and the badge appear on the same rows.
QList<ErpColumn<CrmFollowUp>> columns(const QDateTime *now)
{
    const auto faint = [] { return ErpTheme::semantic().textFaint; };
    return {
        {QStringLiteral("客户"), 180,
         [](const CrmFollowUp &f) { return cellOrDash(f.customerName, ErpCell::plain(f.customerName, {}, 13, 500)); }},
        {QStringLiteral("跟进内容"), 340,
         [](const CrmFollowUp &f) {
             return cellOrDash(f.content, ErpCell::plain(f.content, ErpTheme::semantic().textMuted));
         },
         Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("跟进人"), 100,
         [](const CrmFollowUp &f) { return cellOrDash(f.userName, ErpCell::plain(f.userName)); }},
        {QStringLiteral("上次跟进"), 140,
         [faint](const CrmFollowUp &f) { return cellOrDash(f.followUpAt, ErpCell::mono(f.followUpAt, faint(), 10)); }},
        {QStringLiteral("下次跟进"), 140,
         [now, faint](const CrmFollowUp &f) {
             // A due date is set apart twice, by the warning colour and by a heavier weight; other
             // dates stay faint at the normal weight.
             const bool due = f.isDue(*now);
             ErpCell c = ErpCell::mono(f.nextFollowUpAt, due ? ErpTheme::semantic().warningColor : faint(), 10);
             if (due)
                 c.weight = 600;
             return cellOrDash(f.nextFollowUpAt, c);
         }},
        {QStringLiteral("提醒"), 90,
         [now, faint](const CrmFollowUp &f) {
             // Rows not due get a dash, so the badge stands out.
             if (!f.isDue(*now))
                 return ErpCell::plain(QStringLiteral("—"), faint(), 11);
             return ErpCell::badge(QStringLiteral("该联系"), ErpTheme::semantic().warningColor);
         },
         Qt::AlignCenter},
    };
}
} // namespace

// m_now depends on m_clock, which the header has to declare before it, as members are initialised
// in declaration order.
CrmReminderPage::CrmReminderPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("客户跟进"), QStringLiteral("跟进记录 · 到期提醒"), parent)
    , m_controller(new CrmExtraController(api, this))
    , m_now(m_clock())
{
    setObjectName(QStringLiteral("crmReminderPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("CRM"), QStringLiteral("客户跟进")});

    // Held by the lambdas below and read again at later calls, so this has to be the controller's
    // own list. The first figure is the number of rows loaded, while capOf also passes on the
    // total, which may be larger.
    const auto &list = m_controller->followUps();
    m_parts = new ListPageScaffold(
        this, {.area = QStringLiteral("crmReminder"),
               .look = ListLook::plain,
               .figures = {{.label = QStringLiteral("跟进记录"),
                            .icon = QStringLiteral("forum"),
                            .accent = QColor::fromRgba(0xFF0369A1),
                            .name = QStringLiteral("crmReminderStatAll"),
                            .value = [&list] { return QString::number(list.rows.size()); }},
                           {.label = QStringLiteral("今日应跟进"),
                            .icon = QStringLiteral("notifications_active"),
                            .name = QStringLiteral("crmReminderStatDue"),
                            .value = [this] { return QString::number(dueCount()); },
                            .accentOf = [this] { return QColor::fromRgba(dueCount() > 0 ? 0xFFB45309 : 0xFF15803D); }}},
               .figureSpacing = 8,
               .figurePlaceholders = ListFigurePlaceholders::everyRead,
               .empty = {.icon = QStringLiteral("forum"),
                         .title = QStringLiteral("还没有跟进记录"),
                         .message = QStringLiteral("给客户打电话、上门拜访后记一笔，下次该跟进时会提醒你")},
               .refresh = [this] { m_controller->load(); },
               .capOf = [&list] { return std::pair<int, int>(int(list.rows.size()), list.total); },
               .loading = [this] { return m_controller->loading(); },
               .loaded = [&list] { return list.loaded; }});
    setActions({m_parts->refreshButton()});

    m_table = new ErpDataTable<CrmFollowUp>(columns(&m_now));
    m_table->setObjectName(QStringLiteral("crmReminderTable"));
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  list_parts::batchListOptions(QStringLiteral("crmReminder"), 8), this);
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    // Connected before the load is queued, so the first change it reports is not missed.
    connect(m_controller, &CrmExtraController::changed, this, &CrmReminderPage::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

void CrmReminderPage::setClock(crm_extra::Clock clock)
{
    // An empty function selects the system clock, as rebuild calls m_clock unconditionally. The
    // rebuild then judges the due rows by the new clock at once.
    m_clock = clock ? std::move(clock) : crm_extra::Clock(crm_extra::systemNow);
    rebuild();
}

// Splits the rows into due and not due and joins the two, keeping the given order inside both
// groups: with B and D due, A, B, C, D becomes B, D, A, C. It does not sort by date, and the input
// list is left unchanged.
QList<CrmFollowUp> CrmReminderPage::ordered(const QList<CrmFollowUp> &rows, const QDateTime &now)
{
    QList<CrmFollowUp> due;
    QList<CrmFollowUp> rest;
    for (const CrmFollowUp &f : rows)
        (f.isDue(now) ? due : rest).append(f);
    return due + rest;
}

// Counts over the loaded rows against m_now, not a fresh time, so the figure matches the number of
// rows marked in the table. It is worked out on each call and gives 0 for an empty list.
int CrmReminderPage::dueCount() const
{
    int due = 0;
    for (const CrmFollowUp &f : m_controller->followUps().rows)
        due += f.isDue(m_now) ? 1 : 0;
    return due;
}

void CrmReminderPage::rebuild()
{
    // Due is judged again on every rebuild, so a page left open over midnight moves its rows at the next one.
    m_now = m_clock();
    const CrmExtraController &c = *m_controller;
    const auto &list = c.followUps();
    // Follows the update of m_now, because the due figure and its colour come from dueCount, which
    // reads it.
    m_parts->rebuild();
    // While a load runs the table keeps its current rows and their order. Those rows are put in
    // order again on the next rebuild outside a load.
    if (!c.loading())
        m_table->setRows(ordered(list.rows, m_now));
    showBatchList(m_body, list, c.loading(), true);
}
