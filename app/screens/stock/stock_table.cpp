/*
 * Turns stock rows into a table with ten columns, two row actions and a tint for negative stock.
 * Each row is paired with its display position when it is shown or appended, and the column
 * lambdas build cells from that pair. Colours are read from the theme inside the lambdas, each
 * time a cell is built. The two callbacks given to the constructor end up inside the action
 * buttons, which hand them the row they belong to.
 */
#include "stock_table.h"

#include "erp_core/util/number_text.h"
#include "erp_ui/tokens/erp_theme.h"

namespace {
// An unreadable quantity doesn't count as negative, whatever number the field holds, so such a row
// gets no tint.
bool isNegative(const StockRow &r)
{
    return r.quantityReadable && r.quantity < 0;
}

ErpCell dash(qreal size = 13)
{
    return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, size);
}

// Tests readability first, so the number is not used unless it was read. Then -3 shows bold in the
// danger colour with a down arrow, 0 shows faint, and 5 passes an invalid QColor, meaning no
// colour of its own.
ErpCell quantityCell(const StockRow &r)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (!r.quantityReadable)
        return dash(12);
    if (r.quantity < 0) {
        ErpCell cell = ErpCell::mono(quantityText(r.quantity), c.dangerColor, 12);
        cell.weight = 700;
        cell.withIcon(QStringLiteral("arrow_downward"), c.dangerColor, 12);
        return cell;
    }
    return ErpCell::mono(quantityText(r.quantity), r.quantity == 0 ? c.textFaint : QColor(), 12);
}

// Numbers the rows upwards from first: three rows with first = 51 get 51, 52 and 53. An empty list
// gives an empty result.
QList<StockTableRow> numbered(const QList<StockRow> &rows, int first)
{
    QList<StockTableRow> out;
    out.reserve(rows.size());
    for (const StockRow &r : rows)
        out.append({first++, r});
    return out;
}
} // namespace

// Both callbacks must be callable, since a click invokes them unchecked and an empty std::function
// throws. The order of the appends is the order of the columns.
QList<ErpColumn<StockTableRow>> StockTable::columns(std::function<void(const StockRow &)> onLogs,
                                                    std::function<void(const StockRow &)> onAdjust)
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<StockTableRow>> cols;
    cols.append({QStringLiteral("#"), 44,
                 [](const StockTableRow &t) {
                     return ErpCell::plain(QString::number(t.position), ErpTheme::semantic().textFaint, 11, 500);
                 },
                 centre});
    cols.append({QStringLiteral("商品"), kProductBaseWidth,
                 [](const StockTableRow &t) {
                     const QString name =
                         t.row.productName.isEmpty() ? QStringLiteral("（未命名商品）") : t.row.productName;
                     return ErpCell::twoLine(name, t.row.categoryName, QColor(), ErpTheme::semantic().textFaint);
                 },
                 left, true});
    cols.append({QStringLiteral("规格"), 130,
                 [](const StockTableRow &t) {
                     return t.row.sku.isEmpty() ? dash(11)
                                                : ErpCell::plain(t.row.sku, ErpTheme::semantic().textMuted, 11);
                 },
                 left});
    cols.append({QStringLiteral("仓库"), 130,
                 [](const StockTableRow &t) {
                     const QString name = t.row.warehouseName.isEmpty() ? QStringLiteral("—") : t.row.warehouseName;
                     return ErpCell::plain(name, ErpTheme::semantic().textMuted);
                 },
                 left});
    cols.append({QStringLiteral("结存数量"), 100, [](const StockTableRow &t) { return quantityCell(t.row); }, right});
    cols.append({QStringLiteral("成本价"), 100,
                 [](const StockTableRow &t) {
                     return ErpCell::money(t.row.purchasePrice, 12, 600, false, ErpTheme::semantic().textMuted);
                 },
                 right});
    cols.append({QStringLiteral("售价"), 100,
                 [](const StockTableRow &t) { return ErpCell::money(t.row.salePrice, 12, 600); }, right});
    cols.append({QStringLiteral("库存金额"), 120,
                 [](const StockTableRow &t) {
                     // Judged by the amount's own sign, not by the quantity, so this cell can be
                     // red in a row that has no tint.
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     return ErpCell::money(t.row.totalValue, 12, 600, false,
                                           t.row.totalValue < 0 ? c.dangerColor : c.textMuted);
                 },
                 right});
    cols.append({QStringLiteral("单品毛利"), 100,
                 [](const StockTableRow &t) {
                     // Without a positive cost there is no margin to show: cost 0 and price 10
                     // give a dash, not 10. Cost 8 and price 6 do show, as -2.
                     if (t.row.purchasePrice <= 0)
                         return dash(12);
                     return ErpCell::money(t.row.salePrice - t.row.purchasePrice, 12, 600, true);
                 },
                 right});
    cols.append({QStringLiteral("操作"), 76,
                 [onLogs, onAdjust](const StockTableRow &t) {
                     const QColor muted = ErpTheme::semantic().textMuted;
                     // Copied so that the button closures own their row and stay valid after the
                     // table's rows are replaced.
                     const StockRow row = t.row;
                     return ErpCell::buttons(
                         {ErpCellAction{QStringLiteral("logs"), QStringLiteral("查看流水"), QStringLiteral("history"),
                                        muted, [onLogs, row] { onLogs(row); }},
                          ErpCellAction{QStringLiteral("adjust"), QStringLiteral("调整库存"), QStringLiteral("tune"),
                                        muted, [onAdjust, row] { onAdjust(row); }}});
                 },
                 centre});
    // Applies to the column appended last, so a column added after the buttons would take this
    // kind instead of them.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Returns no colour for an ordinary row. For negative stock the theme's danger background keeps
// 55% of its own alpha, so an opaque colour ends up at 0.55 and an already translucent one gets
// fainter still.
std::optional<QColor> StockTable::rowTint(const StockRow &row)
{
    if (!isNegative(row))
        return std::nullopt;
    QColor tint = ErpTheme::semantic().dangerBg;
    tint.setAlphaF(tint.alphaF() * 0.55);
    return tint;
}

// columns() runs before the base class is constructed, so it must not depend on any state of the
// table.
StockTable::StockTable(std::function<void(const StockRow &)> onLogs, std::function<void(const StockRow &)> onAdjust,
                       QWidget *parent)
    : ErpDataTable<StockTableRow>(columns(std::move(onLogs), std::move(onAdjust)), parent)
{
    setObjectName(QStringLiteral("stockTable"));
    setRowColor([](const StockTableRow &t) { return rowTint(t.row); });
}

// Numbering restarts at 1 because these rows replace the ones shown.
void StockTable::showRows(const QList<StockRow> &rows)
{
    setRows(numbered(rows, 1));
}

// Continues the numbering after the rows already present: with 50 shown, the next gets 51. The
// count is taken before the append, so the new rows don't shift it.
void StockTable::appendShownRows(const QList<StockRow> &rows)
{
    appendRows(numbered(rows, rowCount() + 1));
}
