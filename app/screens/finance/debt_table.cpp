/*
 * Turns debts into table cells and paints the settled share as a small bar. The columns are built
 * once, at construction, as lambdas that derive text and colour from the row they are handed; the
 * action column also carries the settlement callback. DebtProgressBar brings progress to one
 * ratio, from which its label, fill width and colour follow. An overdue row shows in its tint, its
 * bar and, while unpaid, its badge.
 */
#include "debt_table.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
const QColor kRed = QColor::fromRgba(0xFFC62828);
const QColor kGreen = QColor::fromRgba(0xFF15803D);
const QColor kBrand = QColor::fromRgba(0xFF0E7C6B);
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

ErpCell dash()
{
    return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
}

ErpCell amountCell(double value, QColor color, int weight = 400)
{
    ErpCell c = ErpCell::mono(ErpMoney::formatNumber(value), color, 12.5);
    c.weight = weight;
    return c;
}
} // namespace

// width is the bar's greatest width in pixels. It must be at least 24, the lower bound that
// paint() hands to std::clamp, which needs its bounds in order.
DebtProgressBar::DebtProgressBar(double progress, bool overdue, int width)
    : m_progress(progress)
    , m_overdue(overdue)
    , m_width(width)
{
}

// Reads either form of progress: 37.5 and 0.375 both give 0.375. Values above 100 count as 100,
// negative ones end at 0, and NaN or infinity counts as no progress.
double DebtProgressBar::ratio() const
{
    double p = std::isfinite(m_progress) ? m_progress : 0.0;
    if (p > 100)
        p = 100;
    // Both bounds are strict: 0.99 is taken as a fraction and becomes 99, while 1 stays a
    // percentage and gives a ratio of 0.01.
    if (p > 0 && p < 1)
        p *= 100;
    return std::clamp(p / 100, 0.0, 1.0);
}

QString DebtProgressBar::label() const
{
    // The label rounds, but fillColor() tests the exact ratio: a progress of 99.6 reads "100%" and
    // still has the brand colour unless overdue.
    return QString::number(qRound(ratio() * 100)) + QStringLiteral("%");
}

QColor DebtProgressBar::fillColor() const
{
    if (m_overdue)
        return kRed;
    return ratio() >= 1 ? kGreen : kBrand;
}

void DebtProgressBar::paint(QPainter &p, const QRect &cell) const
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QFont font = ErpText::mono(11).font();
    // Room is kept for the longest label whatever the row's own is, so bars in cells of equal
    // width line up down the column.
    const int textWidth = QFontMetrics(font).horizontalAdvance(QStringLiteral("100%"));
    // The percentage is never cut: in a narrow cell the bar gives way.
    const int barWidth = std::clamp(cell.width() - 6 - textWidth, 24, m_width);
    const int total = barWidth + 6 + textWidth;
    // With 28 pixels of text, a 110-pixel cell leaves 76 for the bar and an 80-pixel cell leaves
    // 46. At 50 pixels the bar stops at its least width of 24 and the total of 58 exceeds the
    // cell; max() then starts it at the left edge instead of before it.
    const int x = cell.x() + std::max(0, (cell.width() - total) / 2);
    const QRectF track(x, cell.center().y() - 2.5, barWidth, 5);
    // The painter is the caller's, so pen, brush, font and render hint are put back by restore()
    // at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c.panelColor);
    p.drawRoundedRect(track, 3, 3);
    if (ratio() > 0) {
        QRectF fill = track;
        fill.setWidth(track.width() * ratio());
        p.setBrush(fillColor());
        p.drawRoundedRect(fill, 3, 3);
    }
    p.setFont(font);
    p.setPen(c.textFaint);
    p.drawText(QRectF(track.right() + 6, cell.y(), textWidth, cell.height()), Qt::AlignLeft | Qt::AlignVCenter,
               label());
    p.restore();
}

// columns() runs for the base class's initialiser, before this object is built, so it has to be
// static.
DebtTable::DebtTable(bool isReceivable, std::function<void(const DebtRow &)> settle, QWidget *parent)
    : ErpDataTable<DebtRow>(columns(isReceivable, std::move(settle)), parent)
{
    setObjectName(QStringLiteral("debtTable"));
    setRowColor([](const DebtRow &row) -> std::optional<QColor> {
        if (!row.isOverdue)
            return std::nullopt;
        return erpWithOpacity(kRed, 0.04);
    });
}

QString DebtTable::statusText(const DebtRow &row)
{
    // Paid is tested first, so a settled debt reads "已结清" even if its row is still marked overdue.
    if (row.status == DebtStatus::paid)
        return QStringLiteral("已结清");
    if (row.isOverdue)
        return row.overdueDays < 1 ? QStringLiteral("已逾期") : QStringLiteral("逾期 %1 天").arg(row.overdueDays);
    return debt_status::label(row.status);
}

QColor DebtTable::statusColor(const DebtRow &row)
{
    // The tests follow the order in statusText(), so the badge's colour and word agree; a change
    // to one belongs in the other.
    if (row.status == DebtStatus::paid)
        return ErpTheme::semantic().successColor;
    if (row.isOverdue)
        return kRed;
    return ErpTheme::semantic().textMuted;
}

// The cell lambdas run long after this function has returned, so they capture the action's label
// and callback by value.
QList<ErpColumn<DebtRow>> DebtTable::columns(bool isReceivable, std::function<void(const DebtRow &)> settle)
{
    QList<ErpColumn<DebtRow>> cols;
    cols.append({isReceivable ? QStringLiteral("客户") : QStringLiteral("供应商"), 200,
                 [](const DebtRow &r) {
                     const QString name = r.partyName.isEmpty() ? QStringLiteral("—") : r.partyName;
                     if (r.partyPhone.isEmpty())
                         return ErpCell::plain(name, {}, 13, 500);
                     ErpCell c = ErpCell::twoLine(name, r.partyPhone, {}, ErpTheme::semantic().textFaint);
                     c.weight = 500;
                     return c;
                 },
                 kLeft, true});
    cols.append({QStringLiteral("关联单据"), 150, [](const DebtRow &r) {
                     const ErpSemanticColors &c = ErpTheme::semantic();
                     if (r.docNo.isEmpty())
                         return dash();
                     ErpCell cell = r.docTime.isEmpty()
                                        ? ErpCell::plain(r.docNo, c.textMuted)
                                        : ErpCell::twoLine(r.docNo, r.docTime, c.textMuted, c.textFaint);
                     cell.monospace = true;
                     cell.size = 11.5;
                     return cell;
                 }});
    cols.append({QStringLiteral("欠款金额"), 110,
                 [](const DebtRow &r) { return amountCell(r.amount, ErpTheme::semantic().textMuted); }, kRight});
    cols.append({isReceivable ? QStringLiteral("已收") : QStringLiteral("已付"), 110,
                 [](const DebtRow &r) { return amountCell(r.paidAmount, ErpTheme::semantic().successColor); }, kRight});
    cols.append({QStringLiteral("待结"), 110,
                 [](const DebtRow &r) {
                     QColor color;
                     // Nothing left to settle outranks overdue, so a cleared amount is faint and
                     // not red. A positive amount that is not overdue leaves the colour unset.
                     if (!(r.remainAmount > 0))
                         color = ErpTheme::semantic().textFaint;
                     else if (r.isOverdue)
                         color = kRed;
                     return amountCell(r.remainAmount, color, 600);
                 },
                 kRight});
    cols.append({QStringLiteral("进度"), 110,
                 [](const DebtRow &r) {
                     const DebtProgressBar bar(r.progress, r.isOverdue);
                     // The bar is captured by value because the painting comes after this lambda
                     // has returned.
                     return ErpCell::custom([bar](QPainter &p, const QRect &rect) { bar.paint(p, rect); }, bar.label());
                 },
                 kCentre});
    cols.append({QStringLiteral("状态"), 110,
                 [](const DebtRow &r) { return ErpCell::badge(statusText(r), statusColor(r)); }, kCentre});
    const QString action = isReceivable ? QStringLiteral("收款") : QStringLiteral("付款");
    cols.append({QStringLiteral("操作"), 88,
                 [action, settle](const DebtRow &r) {
                     if (!r.settleable())
                         return dash();
                     ErpCellAction a;
                     a.name = QStringLiteral("settle");
                     a.label = action;
                     a.color = kBrand;
                     // The row is copied into the click handler, so it stays valid even if the
                     // table's rows are replaced before the click. An empty std::function would
                     // throw when called, hence the test.
                     a.onClick = [settle, r] {
                         if (settle)
                             settle(r);
                     };
                     return ErpCell::buttons({a});
                 },
                 kCentre});
    // last() is the action column only while this line directly follows its append; a column added
    // in between would be marked instead.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}
