#include "crm_follow_up_tab.h"

#include "app/screens/crm/crm_center_parts.h"
#include "app/screens/crm/follow_up_dialog.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/crm_center_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

using namespace crm_center;

namespace {
const QColor kDueAccent = QColor::fromRgba(0xFFB45309);
const QColor kOverdueAccent = QColor::fromRgba(0xFFC62828);
} // namespace

CrmFollowUpTab::CrmFollowUpTab(FollowUpListController &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("crmFollowUpTab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);

    m_total = list_parts::statCard(QStringLiteral("跟进记录"), QStringLiteral("forum"), std::nullopt,
                                   QStringLiteral("crmFollowUpTotal"), this);
    m_due = list_parts::statCard(QStringLiteral("今日待跟进"), QStringLiteral("notifications_active"), std::nullopt,
                                 QStringLiteral("crmFollowUpDue"), this, QStringLiteral("本页"));
    m_overdue = list_parts::statCard(QStringLiteral("已逾期"), QStringLiteral("schedule"), std::nullopt,
                                     QStringLiteral("crmFollowUpOverdue"), this, QStringLiteral("本页"));
    auto *cards = list_parts::figureRow({m_total, m_due, m_overdue}, QStringLiteral("crmFollowUpCards"), this);
    m_add = erpButton(QStringLiteral("记录跟进"), QStringLiteral("add_comment"), ErpButtonKind::filled, this);
    m_add->setObjectName(QStringLiteral("crmFollowUpAdd"));
    connect(m_add, &QPushButton::clicked, this, &CrmFollowUpTab::create);
    m_head = new QBoxLayout(QBoxLayout::LeftToRight);
    m_head->setSpacing(12);
    m_head->addWidget(cards, 1);
    m_head->addWidget(m_add, 0, Qt::AlignVCenter);
    col->addLayout(m_head);
    col->addSpacing(12);

    m_table = new ErpDataTable<CrmFollowUp>(columns());
    m_table->setObjectName(QStringLiteral("crmFollowUpTable"));
    m_table->setRowColor([this](const CrmFollowUp &f) { return rowTint(f, m_list.today()); });
    ErpPagedListOptions options;
    options.area = QStringLiteral("crmFollowUp");
    options.skeletonRows = 8;
    options.skeletonRowHeight = 46;
    options.errorMaxWidth = 380;
    options.hasFooter = false;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    ErpEmptyState *empty = m_body->emptyState();
    empty->setTitle(QStringLiteral("还没有跟进记录"));
    empty->setMessage(QStringLiteral("记下每次联系客户的内容，下次该联系谁一目了然"));
    empty->setIcon(ErpIcons::icon(QStringLiteral("forum"), ErpTheme::semantic().textFaint, 40));
    empty->setAction(QStringLiteral("记录跟进"), [this] { create(); });
    col->addWidget(m_body, 1);

    // The first load is the page's, together with its other tabs'.
    bindTableRows(m_table, &m_list);
    if (m_list.count() > 0)
        m_table->setRows(m_list.items());
    connect(&m_list, &PaginatedListBase::changed, this, &CrmFollowUpTab::rebuild);
    bindPagedList(m_body, &m_list);
    rebuild();
}

std::optional<QColor> CrmFollowUpTab::rowTint(const CrmFollowUp &f, QDate today)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (f.isOverdue(today))
        return erpWithOpacity(c.dangerColor, 0.05);
    if (f.isDueToday(today))
        return erpWithOpacity(c.warningColor, 0.04);
    return std::nullopt;
}

QList<ErpColumn<CrmFollowUp>> CrmFollowUpTab::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<CrmFollowUp>> cols;
    cols.append({QStringLiteral("客户"), 160,
                 [](const CrmFollowUp &f) {
                     return ErpCell::plain(f.customerName.isEmpty() ? QStringLiteral("#") : f.customerName, {}, 13,
                                           500);
                 },
                 left});
    cols.append({QStringLiteral("方式"), 84,
                 [](const CrmFollowUp &f) { return ErpCell::badge(f.typeLabel(), ErpTheme::semantic().infoColor); },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("内容"), 300,
                 [](const CrmFollowUp &f) {
                     return ErpCell::wrapped(f.content, ErpText::bodySmall().font(), ErpTheme::semantic().textMuted);
                 },
                 left, true});
    cols.append({QStringLiteral("下次跟进"), 130,
                 [this](const CrmFollowUp &f) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     const std::optional<QString> next = f.nextDateOnly();
                     if (!next)
                         return ErpCell::plain(QStringLiteral("未安排"), c.textFaint, 11, 500);
                     const QDate today = m_list.today();
                     const bool overdue = f.isOverdue(today);
                     const bool due = f.isDueToday(today);
                     const QColor color = overdue ? c.dangerColor : due ? c.warningColor : ErpTheme::current().text;
                     const QString note = overdue ? QStringLiteral("已逾期") : due ? QStringLiteral("今天") : QString();
                     ErpCell cell = ErpCell::twoLine(*next, note, color, color);
                     cell.monospace = true;
                     cell.size = 10.5;
                     cell.weight = 600;
                     cell.secondSize = 9.5;
                     return cell;
                 },
                 left});
    cols.append({QStringLiteral("跟进人"), 100,
                 [](const CrmFollowUp &f) {
                     return ErpCell::plain(f.userName.isEmpty() ? QStringLiteral("—") : f.userName,
                                           ErpTheme::semantic().textFaint, 11, 500);
                 },
                 left});
    cols.append({QStringLiteral("记录日期"), erpTimeColumnWidth(10),
                 [](const CrmFollowUp &f) { return ErpCell::mono(f.dateOnly(), ErpTheme::semantic().textFaint, 10); },
                 left});
    return cols;
}

void CrmFollowUpTab::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    crm_center_parts::placeFigureHead(m_head, {m_total, m_due, m_overdue}, m_add, width());
}

void CrmFollowUpTab::rebuild()
{
    const FollowUpListController &l = m_list;
    const bool firstLoading = l.loading() && !l.loaded();
    const int due = l.dueTodayCount();
    const int overdue = l.overdueCount();
    m_total->setValue(list_parts::figure(l.loaded(), QString::number(l.total())));
    m_due->setValue(list_parts::figure(l.loaded(), QString::number(due)));
    m_overdue->setValue(list_parts::figure(l.loaded(), QString::number(overdue)));
    m_due->setAccent(due > 0 ? std::optional<QColor>(kDueAccent) : std::nullopt);
    m_overdue->setAccent(overdue > 0 ? std::optional<QColor>(kOverdueAccent) : std::nullopt);
    for (ErpStatCard *card : {m_total, m_due, m_overdue})
        card->setLoading(firstLoading);
    crm_center_parts::placeFigureHead(m_head, {m_total, m_due, m_overdue}, m_add, width());
    m_table->viewport()->update();
}

void CrmFollowUpTab::create()
{
    auto *dialog = new FollowUpDialog(m_list, this);
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool saved) {
        if (saved)
            ErpToast::snack(this, QStringLiteral("跟进记录已保存"));
    });
}
