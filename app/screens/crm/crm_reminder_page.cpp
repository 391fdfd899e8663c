#include "crm_reminder_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/master_cells.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using crm_extra::CrmFollowUp;

namespace {
using master_cells::cellOrDash;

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
             const bool due = f.isDue(*now);
             ErpCell c = ErpCell::mono(f.nextFollowUpAt, due ? ErpTheme::semantic().warningColor : faint(), 10);
             if (due)
                 c.weight = 600;
             return cellOrDash(f.nextFollowUpAt, c);
         }},
        {QStringLiteral("提醒"), 90,
         [now, faint](const CrmFollowUp &f) {
             if (!f.isDue(*now))
                 return ErpCell::plain(QStringLiteral("—"), faint(), 11);
             return ErpCell::badge(QStringLiteral("该联系"), ErpTheme::semantic().warningColor);
         },
         Qt::AlignCenter},
    };
}
} // namespace

CrmReminderPage::CrmReminderPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("客户跟进"), QStringLiteral("跟进记录 · 到期提醒"), parent)
    , m_controller(new CrmExtraController(api, this))
    , m_now(m_clock())
{
    setObjectName(QStringLiteral("crmReminderPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("CRM"), QStringLiteral("客户跟进")});
    m_refresh = crm_parts::refreshAction(this, m_controller, QStringLiteral("crmReminderRefresh"));

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    m_statAll = list_parts::statCard(QStringLiteral("跟进记录"), QStringLiteral("forum"), QColor::fromRgba(0xFF0369A1),
                                     QStringLiteral("crmReminderStatAll"), body);
    m_statDue = list_parts::statCard(QStringLiteral("今日应跟进"), QStringLiteral("notifications_active"), std::nullopt,
                                     QStringLiteral("crmReminderStatDue"), body);
    col->addWidget(list_parts::figureRow({m_statAll, m_statDue}, QStringLiteral("crmReminderSummary"), body, 8));
    m_cap = crm_parts::capNote(QStringLiteral("crmReminderCap"), body);
    col->addWidget(m_cap);

    m_table = new ErpDataTable<CrmFollowUp>(columns(&m_now));
    m_table->setObjectName(QStringLiteral("crmReminderTable"));
    m_body = crm_parts::listBody(QStringLiteral("crmReminder"), m_table, m_table->verticalScrollBar(), 8, body);
    ErpEmptyState *empty = m_body->emptyState();
    empty->setTitle(QStringLiteral("还没有跟进记录"));
    empty->setMessage(QStringLiteral("给客户打电话、上门拜访后记一笔，下次该跟进时会提醒你"));
    empty->setIcon(ErpIcons::icon(QStringLiteral("forum"), ErpTheme::semantic().textFaint, 40));
    col->addWidget(m_body, 1);
    setBody(body);
    setBodyScrollsWhenShort(true);

    connect(m_controller, &CrmExtraController::changed, this, &CrmReminderPage::rebuild);
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

void CrmReminderPage::setClock(crm_parts::Clock clock)
{
    m_clock = clock ? std::move(clock) : crm_parts::Clock(crm_parts::systemNow);
    rebuild();
}

QList<CrmFollowUp> CrmReminderPage::ordered(const QList<CrmFollowUp> &rows, const QDateTime &now)
{
    QList<CrmFollowUp> due;
    QList<CrmFollowUp> rest;
    for (const CrmFollowUp &f : rows)
        (f.isDue(now) ? due : rest).append(f);
    return due + rest;
}

void CrmReminderPage::rebuild()
{
    // Due is judged again on every rebuild, so a page left open over midnight moves its rows at the next one.
    m_now = m_clock();
    const CrmExtraController &c = *m_controller;
    const auto &list = c.followUps();
    m_refresh->setEnabled(!c.loading());
    const QList<CrmFollowUp> rows = ordered(list.rows, m_now);
    int due = 0;
    for (const CrmFollowUp &f : rows)
        due += f.isDue(m_now) ? 1 : 0;
    m_statAll->setValue(list_parts::figure(list.loaded, QString::number(list.rows.size())));
    m_statDue->setValue(list_parts::figure(list.loaded, QString::number(due)));
    m_statDue->setAccent(QColor::fromRgba(due > 0 ? 0xFFB45309 : 0xFF15803D));
    for (ErpStatCard *card : {m_statAll, m_statDue})
        card->setLoading(c.loading());
    crm_parts::showCap(m_cap, list);
    if (!c.loading())
        m_table->setRows(rows);
    m_body->setState(crm_parts::listState(list, c.loading(), true));
    crm_parts::reportStale(m_body, list, c.loading());
}
