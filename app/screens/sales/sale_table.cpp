/*
 * Describes how a sale is drawn as a table row: each column carries a title, a width and a
 * function that builds its cell from the sale. The constructor hands these columns to the generic
 * table, which is all the set-up done here apart from the object name. Status colours come from
 * one mapping of status to badge kind, and values that are missing or do not apply share one faint
 * dash.
 */
#include "sale_table.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_theme.h"

namespace {
ErpCell dash()
{
    return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, 11);
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;
} // namespace

// Returned and cancelled sales share the voided look, so only the badge text tells them apart. The
// switch has no default, which lets the compiler warn when a new status is not handled; an unknown
// one leaves the switch and gets the custom kind.
ErpStatusKind saleStatusKind(SaleStatus status)
{
    switch (status) {
    case SaleStatus::draft: return ErpStatusKind::draft;
    case SaleStatus::completed: return ErpStatusKind::done;
    case SaleStatus::returned:
    case SaleStatus::cancelled: return ErpStatusKind::voided;
    case SaleStatus::unknown: break;
    }
    return ErpStatusKind::custom;
}

// Derived from the kind rather than chosen per status, so colour and kind cannot drift apart.
QColor saleStatusColor(SaleStatus status)
{
    return erpStatusColor(saleStatusKind(status));
}

// The columns are built before the base class exists, which works because saleColumns() is static
// and touches no member.
SaleTable::SaleTable(QWidget *parent)
    : ErpDataTable<Sale>(saleColumns(), parent)
{
    setObjectName(QStringLiteral("saleTable"));
}

std::optional<QString> SaleTable::marginText(const Sale &sale)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // totals; the division below then has a positive divisor. A profit of 46.8 on a total of 200
    // gives 23.4%, and a loss gives a negative rate.
    if (!(sale.totalAmount > 0))
        return std::nullopt;
    return ErpMoney::formatNumber(sale.profit / sale.totalAmount * 100, 1) + QStringLiteral("%");
}

// Order and widths are tied to the constants of the class: the customer column must stay at index
// 2, and the widths must add up to 1330. Adding, moving or resizing a column means updating them
// as well.
QList<ErpColumn<Sale>> SaleTable::saleColumns()
{
    QList<ErpColumn<Sale>> cols;
    ErpColumn<Sale> position{QStringLiteral("#"), 44, {}, kCentre};
    // The number depends on the place in the table and not on the sale, hence the callback that
    // receives the row; row 0 shows 1.
    position.cellAtRow = [](const Sale &, int row) {
        return ErpCell::plain(QString::number(row + 1), ErpTheme::semantic().textFaint, 11, 500);
    };
    cols.append(position);
    cols.append({QStringLiteral("单号"), 168, [](const Sale &s) {
                     ErpCell c = ErpCell::twoLine(s.orderNo, QString::number(s.lineCount()) + QStringLiteral(" 项"), {},
                                                  ErpTheme::semantic().textFaint);
                     c.monospace = true;
                     c.size = 11.5;
                     c.weight = 600;
                     return c;
                 }});
    cols.append({QStringLiteral("客户"), 150,
                 [](const Sale &s) {
                     // A sale without a customer and a customer without a phone both end up as an
                     // empty text, and the cell then has a single line.
                     const QString phone = s.customer ? s.customer->phone.value_or(QString()) : QString();
                     if (phone.isEmpty())
                         return ErpCell::plain(s.customerName(), {}, 13, 500);
                     return ErpCell::twoLine(s.customerName(), phone, {}, ErpTheme::semantic().textFaint);
                 },
                 kLeft, true});
    cols.append({QStringLiteral("仓库"), 110, [](const Sale &s) {
                     return ErpCell::plain(s.warehouseName.value_or(QStringLiteral("—")),
                                           ErpTheme::semantic().textMuted);
                 }});
    cols.append({QStringLiteral("类型"), 76,
                 [](const Sale &s) { return ErpCell::badge(saleLabel(s.saleType), ErpTheme::semantic().infoColor); },
                 kCentre});
    cols.append(
        {QStringLiteral("应收"), 116, [](const Sale &s) { return ErpCell::money(s.totalAmount, 13, 600); }, kRight});
    cols.append(
        {QStringLiteral("实收"), 116,
         [](const Sale &s) { return ErpCell::money(s.receivedAmount, 13, 500, false, ErpTheme::semantic().textMuted); },
         kRight});
    // Debts that do not pass saleAboveHalfCent() show the dash, so the warning colour marks only
    // amounts worth collecting.
    cols.append({QStringLiteral("欠款"), 108,
                 [](const Sale &s) {
                     if (!saleAboveHalfCent(s.debtAmount))
                         return dash();
                     return ErpCell::money(s.debtAmount, 13, 700, false, ErpTheme::pending());
                 },
                 kRight});
    cols.append({QStringLiteral("毛利"), 110,
                 [](const Sale &s) {
                     // Profit is shown for completed and returned sales only; drafts, cancelled
                     // and unknown ones get the dash.
                     if (s.status != SaleStatus::completed && s.status != SaleStatus::returned)
                         return dash();
                     return ErpCell::money(s.profit, 13, 600, true);
                 },
                 kRight});
    cols.append({QStringLiteral("毛利率"), 84,
                 [](const Sale &s) {
                     const std::optional<QString> rate = marginText(s);
                     if (!rate)
                         return dash();
                     // The colour follows the sign of the profit, and break-even counts as good.
                     return ErpCell::plain(*rate, s.profit >= 0 ? ErpTheme::good() : ErpTheme::bad(), 12, 500);
                 },
                 kRight});
    cols.append({QStringLiteral("状态"), 88,
                 [](const Sale &s) { return ErpCell::badge(s.statusText(), saleStatusColor(s.status)); }, kCentre});
    cols.append({QStringLiteral("时间"), 116, [](const Sale &s) {
                     if (!s.createdAt)
                         return dash();
                     return ErpCell::mono(Sale::shortTime(s.createdAt), ErpTheme::semantic().textFaint, 11);
                 }});
    cols.append({QStringLiteral("操作"), 44,
                 [](const Sale &) {
                     return ErpCell::plain(QString()).withIcon(QStringLiteral("chevron_right"),
                                                               ErpTheme::semantic().textFaint, 18);
                 },
                 kCentre});
    // Marks whichever column was appended last, so the chevron column has to stay at the end or
    // this line has to move with it.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}
