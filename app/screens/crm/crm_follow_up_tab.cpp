/*
 * Puts the follow-up list on screen: figures and an add action from the scaffold, with a table in
 * a paged body below. The list controller holds the data, and the figures, row tints and date
 * cells read it through callbacks instead of keeping copies. Its changed signal leads to
 * rebuild(), which refreshes the scaffold and repaints the table. New records go through create(),
 * which opens the dialog on the same controller. The controller is held by reference and must
 * outlive the tab.
 */
#include "crm_follow_up_tab.h"

#include "app/screens/crm/follow_up_dialog.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPushButton>
#include <QVBoxLayout>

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
    // Both accents are worked out when asked for, so a figure is coloured while its count is above
    // zero and loses the colour when the count returns to 0.
    const auto dueAccent = [this] {
        return m_list.dueTodayCount() > 0 ? std::optional<QColor>(kDueAccent) : std::nullopt;
    };
    const auto overdueAccent = [this] {
        return m_list.overdueCount() > 0 ? std::optional<QColor>(kOverdueAccent) : std::nullopt;
    };
    // "刷新" is the page's, over its three lists.
    m_parts = new ListPageScaffold(this, &m_list,
                                   {.area = QStringLiteral("crmFollowUp"),
                                    .figures = {{.label = QStringLiteral("跟进记录"),
                                                 .icon = QStringLiteral("forum"),
                                                 .name = QStringLiteral("crmFollowUpTotal"),
                                                 .value = [this] { return QString::number(m_list.total()); }},
                                                {.label = QStringLiteral("今日待跟进"),
                                                 .icon = QStringLiteral("notifications_active"),
                                                 .name = QStringLiteral("crmFollowUpDue"),
                                                 .value = [this] { return QString::number(m_list.dueTodayCount()); },
                                                 .suffix = QStringLiteral("本页"),
                                                 .accentOf = dueAccent},
                                                {.label = QStringLiteral("已逾期"),
                                                 .icon = QStringLiteral("schedule"),
                                                 .name = QStringLiteral("crmFollowUpOverdue"),
                                                 .value = [this] { return QString::number(m_list.overdueCount()); },
                                                 .suffix = QStringLiteral("本页"),
                                                 .accentOf = overdueAccent}},
                                    .empty = {.icon = QStringLiteral("forum"),
                                              .title = QStringLiteral("还没有跟进记录"),
                                              .message = QStringLiteral("记下每次联系客户的内容，下次该联系谁一目了然"),
                                              .action = QStringLiteral("记录跟进"),
                                              .onAction = [this] { create(); }},
                                    .refreshByPage = true,
                                    .addText = QStringLiteral("记录跟进"),
                                    .addIcon = QStringLiteral("add_comment"),
                                    .add = [this] { create(); }});

    m_table = new ErpDataTable<CrmFollowUp>(columns());
    m_table->setObjectName(QStringLiteral("crmFollowUpTable"));
    // The tint depends on the day as well as the row, so the callback asks the list for today each
    // time instead of fixing the day when the tab is built.
    m_table->setRowColor([this](const CrmFollowUp &f) { return rowTint(f, m_list.today()); });
    ErpPagedListOptions options;
    options.area = QStringLiteral("crmFollowUp");
    options.skeletonRows = 8;
    options.skeletonRowHeight = 46;
    options.errorMaxWidth = 380;
    options.hasFooter = false;
    // The scroll bar passed is the table's own, since the rows scroll inside the table and not
    // with the tab.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_parts->column(m_body));

    // The first load is the page's, together with its other tabs'.
    bindTableRows(m_table, &m_list);
    // The signal covers later changes only; the rebuild() at the end of the constructor shows
    // whatever the list holds already.
    connect(&m_list, &PaginatedListBase::changed, this, &CrmFollowUpTab::rebuild);
    bindPagedList(m_body, &m_list);
    rebuild();
}

// Takes the day as an argument and uses no state of the tab, so it gives the same answer for the
// same row and day. A row that is neither overdue nor due gets no tint.
std::optional<QColor> CrmFollowUpTab::rowTint(const CrmFollowUp &f, QDate today)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (f.isOverdue(today))
        return erpWithOpacity(c.dangerColor, 0.05);
    if (f.isDueToday(today))
        return erpWithOpacity(c.warningColor, 0.04);
    return std::nullopt;
}

// Each column turns a row into a cell when asked. Theme colours are read inside the callbacks, so
// a cell built after a theme change has the new ones. Only the next-date column captures the tab,
// because it needs the list's today; its callback must therefore not outlive the tab.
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
                     // Without a next date there is nothing to compare with today, and *next below
                     // would have no value to read.
                     if (!next)
                         return ErpCell::plain(QStringLiteral("未安排"), c.textFaint, 11, 500);
                     // The same source of today as the row tint, so the note in the cell and the
                     // colour of the row agree.
                     const QDate today = m_list.today();
                     const bool overdue = f.isOverdue(today);
                     const bool due = f.isDueToday(today);
                     // Overdue wins for colour and note alike: if both flags were true the cell
                     // would say "已逾期" in the danger colour. Due alone gives "今天" in the warning
                     // colour, and neither gives the date in the text colour with an empty second
                     // line.
                     const QColor color = overdue ? c.dangerColor : due ? c.warningColor : ErpTheme::current().text;
                     const QString note = overdue ? QStringLiteral("已逾期") : due ? QStringLiteral("今天") : QString();
                     ErpCell cell = ErpCell::twoLine(*next, note, color, color);
                     // Set after twoLine() has built the cell, so these replace its own font
                     // settings.
                     cell.monospace = true;
                     cell.size = 10.5;
                     cell.weight = 600;
                     cell.secondSize = 9.5;
                     return cell;
                 },
                 left});
    cols.append({QStringLiteral("跟进人"), 100,
                 [](const CrmFollowUp &f) {
                     // A missing name becomes a dash, so the cell does not look as if it failed to
                     // fill.
                     return ErpCell::plain(f.userName.isEmpty() ? QStringLiteral("—") : f.userName,
                                           ErpTheme::semantic().textFaint, 11, 500);
                 },
                 left});
    cols.append({QStringLiteral("记录日期"), erpTimeColumnWidth(10),
                 [](const CrmFollowUp &f) { return ErpCell::mono(f.dateOnly(), ErpTheme::semantic().textFaint, 10); },
                 left});
    return cols;
}

// The table's cells are painted on its viewport, so that is what must be updated. The repaint
// matters even when the rows are the same, because tints and notes also depend on today.
void CrmFollowUpTab::rebuild()
{
    m_parts->rebuild();
    m_table->viewport()->update();
}

void CrmFollowUpTab::create()
{
    auto *dialog = new FollowUpDialog(m_list, this);
    // The tab is the context, so the callback is skipped if the tab is gone when the dialog ends.
    // A cancelled dialog gives false and shows no toast.
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool saved) {
        if (saved)
            ErpToast::snack(this, QStringLiteral("跟进记录已保存"));
    });
}
