/*
 * Shows the opportunity list with money figures, stage chips as its filter and a table whose rows
 * can be marked won or lost. The list controller owns rows, filter and busy state; the tab reads
 * them back through callbacks and repaints on its changed signal. A chip sets the controller's
 * status, and rebuild() sets the chips from that status, so the filter has one source. The row
 * buttons run advance(), a coroutine that waits for the controller and then reports by toast. The
 * controller must outlive the tab.
 */
#include "crm_opportunity_tab.h"

#include "app/screens/crm/opportunity_dialog.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/crm/crm_center_controllers.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace crm_center;

namespace {
// The weighted figure has its accent at all times, the won figure only once the list counts at
// least one won opportunity.
const QColor kWeightedAccent = QColor::fromRgba(0xFF0369A1);
const QColor kWonAccent = QColor::fromRgba(0xFF15803D);

// The bar filled to the share, 6 px to its right the raw per cent in a box 30 wide.
void paintProbability(QPainter &p, const QRect &box, const CrmOpportunity &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const int textWidth = 30;
    // A box 120 wide leaves a track of 120 - 30 - 6 = 84 px. Below 36 px the track would turn
    // negative, so it stops at 0 and only the text remains.
    const QRectF track(box.left(), box.center().y() - 2, std::max(0, box.width() - textWidth - 6), 5);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.borderColor);
    p.drawRoundedRect(track, 2.5, 2.5);
    const double ratio = row.probabilityRatio();
    // At ratio 0.5 an 84 px track is filled for 42 px. Zero is left out, so an opportunity without
    // a chance shows the bare track. The fill relies on a ratio of at most 1 to stay inside the
    // track.
    if (ratio > 0) {
        p.setBrush(CrmOpportunityTab::probabilityColor(ratio));
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * ratio, track.height()), 2.5, 2.5);
    }
    p.setFont(ErpText::mono(10).font());
    p.setPen(ErpTheme::current().text);
    // QRect::right() is left + width - 1, hence the + 1: in a box from 0 with width 120 the text
    // takes x 90 to 119 and ends flush with the box.
    p.drawText(QRect(box.right() + 1 - textWidth, box.top(), textWidth, box.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(row.probability) + QLatin1Char('%'));
}
} // namespace

CrmOpportunityTab::CrmOpportunityTab(OpportunityListController &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("crmOpportunityTab"));
    const QString trendingUp = QStringLiteral("trending_up");
    // "刷新" is the page's, over its three lists.
    m_parts = new ListPageScaffold(
        this, &m_list,
        {.area = QStringLiteral("crmOpportunity"),
         .hasFilter = [this] { return m_list.status().has_value(); },
         .clearFilters = [this] { m_list.clearFilters(); },
         .figures =
             {{.label = QStringLiteral("在途金额"),
               .icon = QStringLiteral("shopping_bag"),
               .name = QStringLiteral("crmOpportunityPipeline"),
               .value = [this] { return ErpMoney::formatNumber(m_list.pipelineAmount()); },
               .suffix = QStringLiteral("未成交的预计金额")},
              {.label = QStringLiteral("加权预测"),
               .icon = QStringLiteral("insights"),
               .accent = kWeightedAccent,
               .name = QStringLiteral("crmOpportunityWeightedTotal"),
               .value = [this] { return ErpMoney::formatNumber(m_list.weightedPipeline()); },
               .suffix = QStringLiteral("金额 × 成交概率")},
              {.label = QStringLiteral("已成交"),
               .icon = QStringLiteral("check_circle"),
               .name = QStringLiteral("crmOpportunityWon"),
               .value = [this] { return ErpMoney::formatNumber(m_list.wonAmount()); },
               .accentOf = [this] { return m_list.wonCount() >= 1 ? std::optional<QColor>(kWonAccent) : std::nullopt; },
               .suffixOf = [this] { return QString::number(m_list.wonCount()) + QStringLiteral(" 单（本页）"); }}},
         .empty = {.icon = trendingUp,
                   .title = QStringLiteral("还没有记录商机"),
                   .message = QStringLiteral("把快要成交的生意记下来，才能预测这个月能做多少"),
                   .action = QStringLiteral("新建商机"),
                   .onAction = [this] { create(); }},
         .emptyFiltered = {.icon = trendingUp,
                           .title = QStringLiteral("没有符合条件的商机"),
                           .message = QStringLiteral("换个阶段看看"),
                           .action = QStringLiteral("清空筛选")},
         .refreshByPage = true,
         .addText = QStringLiteral("新建商机"),
         .addIcon = QStringLiteral("add"),
         .add = [this] { create(); }});

    m_chips = new ErpChipGroup(this, 8);
    m_chips->setObjectName(QStringLiteral("crmOpportunityStages"));
    // "全部" carries an empty code: the group's "no choice" is a deselected chip.
    m_chips->addChip(QStringLiteral("全部"), QString());
    // Each chip carries its stage's code, the same value the list filters by, so setValue() can
    // find the chip from the filter.
    for (const OpportunityStatus &s : OpportunityStatus::all())
        m_chips->addChip(s.label, s.code);
    m_chips->setAllowDeselect(true);
    // A deselected chip and "全部" both arrive as an empty string and become nullopt, which means no
    // filter; "won" is passed on as it is.
    connect(m_chips, &ErpChipGroup::chosen, this, [this](const QVariant &v) {
        const QString code = v.toString();
        m_list.setStatus(code.isEmpty() ? std::nullopt : std::optional<QString>(code));
        // Choosing "全部" again, or the chosen stage, leaves the chips as the filter says.
        m_chips->setValue(m_list.status().value_or(QString()));
    });

    m_table = new ErpDataTable<CrmOpportunity>(columns());
    m_table->setObjectName(QStringLiteral("crmOpportunityTable"));
    // Unlike the follow-ups' tint this one depends on the row alone, so the static function serves
    // without a capture.
    m_table->setRowColor(&CrmOpportunityTab::rowTint);
    ErpPagedListOptions options;
    options.area = QStringLiteral("crmOpportunity");
    options.skeletonRows = 8;
    options.skeletonRowHeight = 46;
    options.errorMaxWidth = 380;
    options.hasFooter = false;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_parts->column(m_body, m_chips));

    bindTableRows(m_table, &m_list);
    // rebuild() is also called once below, since the signal says nothing of the state the list is
    // already in.
    connect(&m_list, &PaginatedListBase::changed, this, &CrmOpportunityTab::rebuild);
    bindPagedList(m_body, &m_list);
    rebuild();
}

QColor CrmOpportunityTab::probabilityColor(double ratio)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (ratio >= 0.7)
        return c.successColor;
    if (ratio >= 0.4)
        return c.warningColor;
    return c.textFaint;
}

// Codes not named here, unknown ones included, fall through to the warning colour, so a new stage
// gets a badge without a change here.
QColor CrmOpportunityTab::stageColor(const QString &code)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (code == QLatin1String("won"))
        return c.successColor;
    if (code == QLatin1String("lost"))
        return c.textFaint;
    if (code == QLatin1String("quoted"))
        return c.infoColor;
    return c.warningColor;
}

// Only won and lost rows are tinted; the others keep their plain background.
std::optional<QColor> CrmOpportunityTab::rowTint(const CrmOpportunity &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (row.status == QLatin1String("won"))
        return erpWithOpacity(c.successColor, 0.04);
    if (row.status == QLatin1String("lost"))
        return erpWithOpacity(c.textFaint, 0.04);
    return std::nullopt;
}

QList<ErpColumn<CrmOpportunity>> CrmOpportunityTab::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<CrmOpportunity>> cols;
    cols.append({QStringLiteral("商机"), 240,
                 [](const CrmOpportunity &r) {
                     // Without a customer the title stands alone instead of over an empty second
                     // line.
                     if (r.customerName.isEmpty())
                         return ErpCell::plain(r.title, {}, 13, 500);
                     return ErpCell::twoLine(r.title, r.customerName, {}, ErpTheme::semantic().textFaint);
                 },
                 left, true});
    cols.append(
        {QStringLiteral("预计金额"), 120,
         [](const CrmOpportunity &r) { return ErpCell::mono(ErpMoney::formatNumber(r.expectedAmount), {}, 11.5); },
         right});
    cols.append({QStringLiteral("成交概率"), 120,
                 [](const CrmOpportunity &r) {
                     // The painter runs after this callback has returned, so it captures the row
                     // by value; a reference could dangle by then.
                     return ErpCell::custom([r](QPainter &p, const QRect &box) { paintProbability(p, box, r); },
                                            QString::number(r.probability) + QLatin1Char('%'));
                 },
                 left});
    cols.append({QStringLiteral("加权金额"), 120,
                 [](const CrmOpportunity &r) {
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(r.weightedAmount()),
                                                  ErpTheme::semantic().infoColor, 11.5);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("阶段"), 96,
                 [](const CrmOpportunity &r) { return ErpCell::badge(r.statusLabel(), stageColor(r.status)); },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("操作"), 130,
                 [this](const CrmOpportunity &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     // A closed opportunity offers no buttons, so from this table its stage cannot
                     // be changed again.
                     if (r.isClosed())
                         return ErpCell::plain(QStringLiteral("已结束"), c.textFaint, 11);
                     // Both buttons share this flag, false while the list reports the row busy,
                     // because either one changes the stage of the same row.
                     const bool free = !m_list.isRowBusy(r.id);
                     // The two stages are taken by position, so OpportunityStatus::all() must keep
                     // won at index 3 and lost at index 4. Inserting or reordering stages before
                     // them would make the buttons set another stage.
                     const OpportunityStatus won = OpportunityStatus::all()[3];
                     const OpportunityStatus lost = OpportunityStatus::all()[4];
                     return ErpCell::buttons(
                         {{QStringLiteral("won"), QStringLiteral("标记成交"), QStringLiteral("check_circle_outline"),
                           c.successColor, [this, r, won] { advance(r, won); }, free},
                          {QStringLiteral("lost"), QStringLiteral("标记丢单"), QStringLiteral("cancel"), c.textFaint,
                           [this, r, lost] { advance(r, lost); }, free}});
                 },
                 Qt::AlignCenter});
    // Applies to the column appended last, so a column added after the actions must go below this
    // line.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Runs on each change of the list. The chips are set here as well as on a click, because the
// filter can also be cleared from the empty state. The repaint makes the action cells show the
// current busy state.
void CrmOpportunityTab::rebuild()
{
    m_parts->rebuild();
    m_chips->setValue(m_list.status().value_or(QString()));
    m_table->viewport()->update();
}

void CrmOpportunityTab::create()
{
    auto *dialog = new OpportunityDialog(m_list, this);
    // The context and the result work as in the follow-up tab: no callback once the tab is gone,
    // and no toast unless the dialog was accepted.
    QCoro::connect(erpAskAccepted(dialog), this, [this](bool saved) {
        if (saved)
            ErpToast::snack(this, QStringLiteral("商机已创建"));
    });
}

// Row and stage are taken by value because the coroutine goes on after its caller has returned,
// when references to the caller's objects might no longer hold.
QCoro::Task<void> CrmOpportunityTab::advance(CrmOpportunity row, OpportunityStatus stage)
{
    // The tab may be destroyed while the update is awaited; the QPointer then turns null, which a
    // plain this would not show.
    QPointer<CrmOpportunityTab> self(this);
    const std::optional<QString> message = co_await m_list.updateStatus(row.id, stage.code);
    // Has to come before any use of a member or of the tab as the toast's parent.
    if (!self)
        co_return;
    // Repainted after success and failure alike, since the row's busy state may have changed
    // either way.
    m_table->viewport()->update();
    // updateStatus() returns a message when it fails and nothing when it succeeds, so an empty
    // optional is the good case. The success toast names the stage by its label.
    if (message)
        ErpToast::snack(this, *message, {.color = ErpTheme::current().error});
    else
        ErpToast::snack(this, QStringLiteral("已标记为「") + stage.label + QStringLiteral("」"));
}
