#include "expiry_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/stock_alert_parts.h"
#include "app/state/expiry_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
bool isExpired(const ExpiryBatch &b)
{
    return b.status == ExpiryStatus::expired;
}

ErpCell productCell(const ExpiryBatch &b)
{
    const QString second = b.batchNo.isEmpty() ? QString() : QStringLiteral("批次 ") + b.batchNo;
    return ErpCell::twoLine(b.productName, second, QColor(), ErpTheme::semantic().textFaint);
}

ErpCell expiryCell(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    ErpCell cell = ErpCell::twoLine(b.expireDate.value_or(QStringLiteral("—")), b.daysLeftLabel(),
                                    isExpired(b) ? c.dangerColor : QColor(), ExpiryTable::daysLeftColor(b));
    cell.monospace = true;
    cell.weight = 700;
    cell.size = 12;
    cell.secondSize = 10.5;
    return cell;
}

ErpCell tiedCostCell(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return ErpCell::mono(ErpMoney::formatNumber(b.tiedCost(), 2), isExpired(b) ? c.dangerColor : c.textMuted);
}

ErpCell supplierCell(const ExpiryBatch &b)
{
    return ErpCell::plain(b.supplierName.isEmpty() ? QStringLiteral("—") : b.supplierName,
                          ErpTheme::semantic().textFaint, 11);
}
} // namespace

QColor ExpiryTable::daysLeftColor(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (isExpired(b) || (b.daysLeft && *b.daysLeft < 0))
        return c.dangerColor;
    if (b.daysLeft && *b.daysLeft <= 3)
        return c.warningColor;
    return c.textFaint;
}

QColor ExpiryTable::statusColor(ExpiryStatus status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (status) {
    case ExpiryStatus::normal: return c.successColor;
    case ExpiryStatus::nearExpiry: return c.warningColor;
    case ExpiryStatus::expired: return c.dangerColor;
    case ExpiryStatus::unknown: break;
    }
    return c.textFaint;
}

std::optional<QColor> ExpiryTable::rowTint(const ExpiryBatch &b)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (b.status == ExpiryStatus::expired)
        return erpWithOpacity(c.dangerColor, 0.05);
    if (b.status == ExpiryStatus::nearExpiry)
        return erpWithOpacity(c.warningColor, 0.03);
    return std::nullopt;
}

QList<ErpColumn<ExpiryBatch>> ExpiryTable::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<ExpiryBatch>> cols;
    cols.append({QStringLiteral("商品"), 210, productCell, left, true});
    cols.append({QStringLiteral("到期日"), 110, expiryCell, left});
    cols.append({QStringLiteral("数量"), 90,
                 [](const ExpiryBatch &b) { return ErpCell::mono(alertQuantityText(b.quantity)); }, right});
    cols.append({QStringLiteral("压货成本"), 110, tiedCostCell, right});
    cols.append(
        {QStringLiteral("仓库"), 110, [](const ExpiryBatch &b) { return ErpCell::plain(b.warehouseName); }, left});
    cols.append({QStringLiteral("供应商"), 130, supplierCell, left});
    cols.append(
        {QStringLiteral("状态"), 90,
         [](const ExpiryBatch &b) { return ErpCell::badge(expiryStatusLabel(b.status), statusColor(b.status)); },
         Qt::AlignCenter});
    return cols;
}

ExpiryTable::ExpiryTable(QWidget *parent)
    : ErpDataTable<ExpiryBatch>(columns(), parent)
{
    setObjectName(QStringLiteral("stockExpiryTable"));
    setRowColor([](const ExpiryBatch &b) { return rowTint(b); });
}

ExpiryTab::ExpiryTab(ExpiryController &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("stockExpiryTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();

    auto *head = new QWidget(this);
    auto *col = new QVBoxLayout(head);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    m_summary = new ListFigureRow(QStringLiteral("stockExpirySummary"), head);
    m_statExpired = m_summary->addCard(QStringLiteral("已过期批次"), QStringLiteral("dangerous"), std::nullopt,
                                       QStringLiteral("stockExpiryStatExpired"));
    m_statNear = m_summary->addCard(QStringLiteral("临期批次"), QStringLiteral("hourglass_bottom"), std::nullopt,
                                    QStringLiteral("stockExpiryStatNear"));
    m_statTied = m_summary->addCard(QStringLiteral("本页压货成本"), QStringLiteral("inventory"), std::nullopt,
                                    QStringLiteral("stockExpiryStatTied"));
    col->addWidget(m_summary);

    ErpFlowLayout *flow = nullptr;
    QWidget *filters = list_parts::toolbar({}, QStringLiteral("stockExpiryToolbar"), head, ListLook::stock, &flow);
    m_segments = new ErpSegmentedButton(filters);
    m_segments->setObjectName(QStringLiteral("stockExpiryFilter"));
    m_segments->setShowCheckmark(false);
    m_segments->setCompact(true);
    m_segments->setLabelSize(12.5);
    for (ExpiryFilter f : expiryFilters())
        m_segments->addSegment(expiryFilterLabel(f), int(f));
    connect(m_segments, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &value) { m_list.setFilter(ExpiryFilter(value.toInt())); });
    flow->addWidget(m_segments);

    m_warehouse =
        list_parts::idFilterBox(QStringLiteral("全部仓库"), 160, QStringLiteral("stockExpiryWarehouse"), filters);
    connect(m_warehouse, &ListIdFilterBox::chosen, this, [this](std::optional<qint64> id) { m_list.setWarehouse(id); });
    flow->addWidget(m_warehouse);

    const ErpSearchField search =
        erpSearchField(QStringLiteral("搜商品 / 条码 / 批次号"), QStringLiteral("stockExpiry"), filters);
    m_search = search.edit;
    m_search->setFixedWidth(220);
    m_searchClear = search.clear;
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_searchClear->setVisible(!text.isEmpty());
        m_list.search(text);
    });
    connect(m_searchClear, &QAction::triggered, m_search, &QLineEdit::clear);
    flow->addWidget(m_search);
    col->addWidget(filters);

    m_table = new ExpiryTable;
    m_body = list_parts::scrollPagedBody(m_table, QStringLiteral("stockExpiry"), 10, 44);
    m_body->emptyState()->setIcon(ErpIcons::icon(QStringLiteral("event_available"), c.textFaint, 40));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_parts::listColumn(head, m_body, this));

    bindTableRows(m_table, &m_list);
    bindPagedList(m_body, &m_list);
    connect(&m_list, &PaginatedListBase::changed, this, &ExpiryTab::rebuild);
    rebuild();
}

void ExpiryTab::rebuild()
{
    const ExpiryController &l = m_list;
    const ExpirySummary s = l.summary();
    m_summary->setLoading(l.loading() && !l.loaded());
    m_statExpired->setValue(list_parts::figure(l.loaded(), QString::number(s.expired)));
    m_statExpired->setSuffix(ErpMoney::formatNumber(s.expiredQty, 0) + QStringLiteral(" 件"));
    m_statExpired->setAccent(s.expired >= 1 ? std::optional<QColor>(QColor::fromRgba(kAlertRed)) : std::nullopt);
    m_statNear->setValue(list_parts::figure(l.loaded(), QString::number(s.nearExpiry)));
    m_statNear->setSuffix(ErpMoney::formatNumber(s.nearExpiryQty, 0) + QStringLiteral(" 件"));
    m_statNear->setAccent(s.nearExpiry >= 1 ? std::optional<QColor>(QColor::fromRgba(kAlertAmber)) : std::nullopt);
    const int expired = l.loadedExpired();
    m_statTied->setValue(list_parts::figure(l.loaded(), ErpMoney::formatNumber(l.loadedTiedCost(), 2)));
    m_statTied->setSuffix(expired >= 1 ? QStringLiteral("含 %1 条已过期").arg(expired) : QString());

    m_segments->setSelectedValue(int(l.filter()));
    m_warehouse->setWarehouses(l.warehouses());
    m_warehouse->setChosen(l.warehouseId());
    m_searchClear->setVisible(!m_search->text().isEmpty());

    ErpEmptyState *empty = m_body->emptyState();
    if (l.hasFilter()) {
        empty->setTitle(QStringLiteral("没有符合条件的批次"));
        empty->setMessage(QStringLiteral("换个筛选条件试试"));
        empty->setAction(QStringLiteral("重置筛选"), [this] { m_list.clearFilters(); });
    } else {
        empty->setTitle(QStringLiteral("没有临期或过期的货"));
        empty->setMessage(QStringLiteral("效期管理做得不错，没有需要处理的批次"));
        empty->setAction(QString(), {});
    }
}
