/*
 * Describes a table of sales returns as data: each column pairs a heading and a width with a
 * function that turns a row into a cell. The constructor hands the list to the base table, so
 * changing what is shown means changing columns().
 */
#include "sales_return_table.h"

#include "app/screens/sales/sales_list_parts.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_theme.h"

namespace {
constexpr QRgb kAmber = 0xFFB45309;
constexpr QRgb kBlue = 0xFF0369A1;

// Puts the refund above a tag for a full or part return. The part return gets amber and the full
// one a faint grey tone, so part returns stand out.
ErpCell refundCell(const SalesReturnRow &r)
{
    const bool full = r.isFullReturn();
    ErpCell cell = ErpCell::twoLine(
        ErpMoney::formatNumber(r.refundAmount, 2), full ? QStringLiteral("整单退") : QStringLiteral("部分退"),
        ErpTheme::current().text, full ? ErpTheme::semantic().textFaint : QColor::fromRgba(kAmber));
    cell.monospace = true;
    cell.size = 11.5;
    cell.weight = 600;
    return cell;
}
} // namespace

// The order of the appends must match the Column enum, from Number to ReturnedAt.
QList<ErpColumn<SalesReturnRow>> SalesReturnTable::columns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<SalesReturnRow>> cols;
    cols.append(
        {QStringLiteral("原单号"), 158,
         [](const SalesReturnRow &r) { return ErpCell::mono(r.shownNumber(), ErpTheme::semantic().textMuted, 11); },
         left});
    cols.append({QStringLiteral("客户"), 170,
                 [](const SalesReturnRow &r) { return salesPersonCell(r.displayCustomer(), r.customerPhone); }, left,
                 true});
    cols.append({QStringLiteral("退货仓库"), 130,
                 [](const SalesReturnRow &r) {
                     return ErpCell::plain(r.warehouseName.isEmpty() ? QStringLiteral("—") : r.warehouseName,
                                           ErpTheme::semantic().textMuted, 13);
                 },
                 left});
    cols.append({QStringLiteral("原单金额"), 112,
                 [](const SalesReturnRow &r) {
                     return ErpCell::mono(ErpMoney::formatNumber(r.totalAmount, 2), ErpTheme::semantic().textMuted,
                                          11.5);
                 },
                 right});
    cols.append({QStringLiteral("退款金额"), 120, refundCell, right});
    cols.append({QStringLiteral("冲减欠款"), 112,
                 [](const SalesReturnRow &r) {
                     // Zero or less shows a faint dash instead of an amount, which leaves the blue
                     // figures to returns that did reduce a debt.
                     if (r.debtOffset <= 0)
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, 13);
                     return ErpCell::mono(ErpMoney::formatNumber(r.debtOffset, 2), QColor::fromRgba(kBlue), 11.5);
                 },
                 right});
    // The width is worked out for size 10.5, the size the cell uses; change both together.
    cols.append(
        {QStringLiteral("退货时间"), erpTimeColumnWidth(10.5),
         [](const SalesReturnRow &r) { return ErpCell::mono(r.returnedAt, ErpTheme::semantic().textFaint, 10.5); },
         left});
    return cols;
}

// columns() is static, so it can be called before the base class is constructed.
SalesReturnTable::SalesReturnTable(QWidget *parent)
    : ErpDataTable<SalesReturnRow>(columns(), parent)
{
    setObjectName(QStringLiteral("salesReturnTable"));
}
