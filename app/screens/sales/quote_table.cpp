/*
 * Turns quotations into table columns: each column pairs a title, width and alignment with a
 * function that makes the cell for one SalesQuote. The constructor only passes the callbacks on to
 * columns(), and the base table gets the finished list. The status and date rules sit in static
 * functions that need no table, and the cell functions call them. The callbacks live on inside the
 * actions column, which builds its buttons from the quotation's own state.
 */
#include "quote_table.h"

#include "app/screens/sales/sales_list_parts.h"
#include "erp_ui/tokens/erp_theme.h"

namespace {
constexpr QRgb kRed = 0xFFC62828;
} // namespace

QColor QuoteTable::statusColor(QuoteStatus status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Every state is listed and there is no default, so a compiler with switch warnings on points
    // here when a new state is added. Cancelled, expired and unknown fall through to the faint
    // colour.
    switch (status) {
    case QuoteStatus::open: return c.warningColor;
    case QuoteStatus::converted: return c.successColor;
    case QuoteStatus::cancelled:
    case QuoteStatus::expired:
    case QuoteStatus::unknown: break;
    }
    return c.textFaint;
}

QString QuoteTable::statusText(const SalesQuote &q)
{
    // An unknown state with the code "held" reads as the label followed by （held）; without a code
    // the label stands alone.
    if (q.status == QuoteStatus::unknown && !q.statusCode.isEmpty())
        return quoteStatusLabel(q.status) + QStringLiteral("（") + q.statusCode + QStringLiteral("）");
    return quoteStatusLabel(q.status);
}

ErpCell QuoteTable::validUntilCell(const SalesQuote &q, QDate today)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // A missing date and an empty string count alike as no limit, so the dereference below always
    // has a value.
    if (!q.validUntil || q.validUntil->isEmpty())
        return ErpCell::mono(QStringLiteral("不限"), c.textFaint, 10.5);
    // Only an open quotation can be late: a converted one with the same past date stays muted and
    // at weight 400.
    const bool late = q.status == QuoteStatus::open && q.isPastDueOn(today);
    ErpCell cell = ErpCell::mono(*q.validUntil, late ? QColor::fromRgba(kRed) : c.textMuted, 10.5);
    cell.weight = late ? 600 : 400;
    return cell;
}

QList<ErpColumn<SalesQuote>> QuoteTable::columns(Step onRequote, Step onCancel, BusyTest isBusy)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The append order must match the Column enum in the header, from Number to Steps.
    QList<ErpColumn<SalesQuote>> cols;
    cols.append({QStringLiteral("报价单号"), 158,
                 [](const SalesQuote &q) { return ErpCell::mono(q.shownNumber(), ErpTheme::semantic().textMuted, 11); },
                 left});
    cols.append(
        {QStringLiteral("客户"), 190,
         [](const SalesQuote &q) { return ErpCell::plain(q.displayCustomer(), ErpTheme::current().text, 13, 500); },
         left, true});
    cols.append({QStringLiteral("明细"), 76,
                 [](const SalesQuote &q) {
                     return ErpCell::mono(QString::number(q.items.size()) + QStringLiteral(" 项"),
                                          ErpTheme::semantic().textMuted, 11.5);
                 },
                 right});
    cols.append(
        {QStringLiteral("报价金额"), 126, [](const SalesQuote &q) { return salesAmountCell(q.totalAmount); }, right});
    // The current date is read whenever a cell is made, not when the columns are built.
    cols.append({QStringLiteral("有效期至"), 112,
                 [](const SalesQuote &q) { return validUntilCell(q, QDate::currentDate()); }, left});
    cols.append({QStringLiteral("状态"), 86,
                 [](const SalesQuote &q) { return ErpCell::badge(statusText(q), statusColor(q.status)); },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("创建时间"), erpTimeColumnWidth(10.5),
                 [](const SalesQuote &q) { return ErpCell::mono(q.createdAt, ErpTheme::semantic().textFaint, 10.5); },
                 left});
    cols.append({QStringLiteral("操作"), 150,
                 [onRequote, onCancel, isBusy](const SalesQuote &q) {
                     QList<ErpCellAction> actions;
                     // Each action captures its own copy of the quotation, so a click passes on
                     // the values its button was made from.
                     actions.append({QStringLiteral("requote"), QStringLiteral("按此报价再报一次"),
                                     QStringLiteral("content_copy"), ErpTheme::semantic().textMuted,
                                     [onRequote, q] { onRequote(q); }});
                     // The button needs both the server's permission and a known state. It is
                     // disabled while isBusy reports this id; an empty isBusy counts as never
                     // busy.
                     if (q.canCancel && q.status != QuoteStatus::unknown)
                         actions.append({QStringLiteral("cancel"), QStringLiteral("作废"), QStringLiteral("block"),
                                         QColor::fromRgba(kRed), [onCancel, q] { onCancel(q); },
                                         !(isBusy && isBusy(q.id))});
                     return ErpCell::buttons(actions);
                 },
                 right});
    // Marks whichever column was appended last, so the actions column has to stay at the end.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Calling columns() before the base exists is fine because it is static and touches no member.
QuoteTable::QuoteTable(Step onRequote, Step onCancel, BusyTest isBusy, QWidget *parent)
    : ErpDataTable<SalesQuote>(columns(std::move(onRequote), std::move(onCancel), std::move(isBusy)), parent)
{
    setObjectName(QStringLiteral("quoteTable"));
}
