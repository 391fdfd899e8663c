#include "low_stock_tab.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/stock/stock_alert_parts.h"
#include "app/state/low_stock_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
ErpCell quantityCell(const LowStockRow &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    ErpCell cell = ErpCell::mono(alertQuantityText(r.quantity), r.isOut() ? c.dangerColor : c.warningColor, 12);
    cell.weight = 700;
    return cell;
}

ErpCell statusCell(const LowStockRow &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    return r.isOut() ? ErpCell::badge(QStringLiteral("已断货"), c.dangerColor)
                     : ErpCell::badge(QStringLiteral("库存偏低"), c.warningColor);
}
} // namespace

QList<ErpColumn<LowStockRow>> LowStockTable::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<LowStockRow>> cols;
    cols.append({QStringLiteral("商品"), 240,
                 [](const LowStockRow &r) {
                     return ErpCell::twoLine(r.productName, r.sku, QColor(), ErpTheme::semantic().textFaint);
                 },
                 left, true});
    cols.append(
        {QStringLiteral("仓库"), 130, [](const LowStockRow &r) { return ErpCell::plain(r.warehouseName); }, left});
    cols.append({QStringLiteral("当前库存"), 110, quantityCell, right});
    cols.append({QStringLiteral("状态"), 100, statusCell, Qt::AlignCenter});
    cols.append({QStringLiteral("进价"), 100,
                 [](const LowStockRow &r) { return ErpCell::mono(ErpMoney::formatNumber(r.purchasePrice, 2)); },
                 right});
    return cols;
}

std::optional<QColor> LowStockTable::rowTint(const LowStockRow &row)
{
    if (!row.isOut())
        return std::nullopt;
    return erpWithOpacity(ErpTheme::semantic().dangerColor, 0.04);
}

LowStockTable::LowStockTable(QWidget *parent)
    : ErpDataTable<LowStockRow>(columns(), parent)
{
    setObjectName(QStringLiteral("stockLowTable"));
    setRowColor([](const LowStockRow &r) { return rowTint(r); });
}

LowStockTab::LowStockTab(LowStockController &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{
    setObjectName(QStringLiteral("stockLowTab"));
    const ErpSemanticColors &c = ErpTheme::semantic();

    auto *head = new QWidget(this);
    auto *col = new QVBoxLayout(head);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    m_summary = new ListFigureRow(QStringLiteral("stockLowSummary"), head);
    m_statShort = m_summary->addCard(QStringLiteral("低于阈值"), QStringLiteral("trending_down"),
                                     QColor::fromRgba(kAlertAmber), QStringLiteral("stockLowStatShort"));
    m_statShort->setSuffix(QStringLiteral("按企业设置的预警值"));
    m_statOut = m_summary->addCard(QStringLiteral("已断货"), QStringLiteral("remove_shopping_cart"), std::nullopt,
                                   QStringLiteral("stockLowStatOut"));
    m_statOut->setSuffix(QStringLiteral("本页"));
    m_statRefill = m_summary->addCard(QStringLiteral("断货补货成本"), QStringLiteral("payments"), std::nullopt,
                                      QStringLiteral("stockLowStatRefill"));
    m_statRefill->setSuffix(QStringLiteral("按 1 件估算"));
    col->addWidget(m_summary);

    auto *filters = new QWidget(head);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_warehouse =
        list_parts::idFilterBox(QStringLiteral("全部仓库"), 180, QStringLiteral("stockLowWarehouse"), filters);
    connect(m_warehouse, &ListIdFilterBox::chosen, this, [this](std::optional<qint64> id) { m_list.setWarehouse(id); });
    row->addWidget(m_warehouse);
    row->addStretch(1);
    m_count = erpLabel(QString(), ErpText::bodySmall(), c.textMuted, filters);
    m_count->setObjectName(QStringLiteral("stockLowCount"));
    row->addWidget(m_count);
    col->addWidget(filters);

    m_table = new LowStockTable;
    m_body = list_parts::scrollPagedBody(m_table, QStringLiteral("stockLow"), 10, 44);
    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(ErpIcons::icon(QStringLiteral("check_circle_outline"), c.successColor, 40));
    empty->setTitle(QStringLiteral("库存都很充足"));
    empty->setMessage(QStringLiteral("没有低于预警值的商品"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_parts::listColumn(head, m_body, this));

    bindTableRows(m_table, &m_list);
    bindPagedList(m_body, &m_list);
    connect(&m_list, &PaginatedListBase::changed, this, &LowStockTab::rebuild);
    rebuild();
}

void LowStockTab::rebuild()
{
    const LowStockController &l = m_list;
    m_summary->setLoading(l.loading() && !l.loaded());
    m_statShort->setValue(list_parts::figure(l.loaded(), QString::number(l.total())));
    const int out = l.outOfStockCount();
    m_statOut->setValue(list_parts::figure(l.loaded(), QString::number(out)));
    m_statOut->setAccent(out >= 1 ? std::optional<QColor>(QColor::fromRgba(kAlertRed)) : std::nullopt);
    m_statRefill->setValue(list_parts::figure(l.loaded(), ErpMoney::formatNumber(l.refillCostForEmpty(), 2)));
    m_warehouse->setWarehouses(l.warehouses());
    m_warehouse->setChosen(l.warehouseId());
    m_count->setText(QStringLiteral("共 ") + list_parts::figure(l.loaded(), QString::number(l.total())) +
                     QStringLiteral(" 条"));
}
