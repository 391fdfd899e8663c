/*
 * Turns a stock transfer into the six cells of its table row and hands the column list to the
 * generic data table. Route, pieces and status are painted by hand: their builders first copy the
 * strings and flags they need out of the order, then give the cell a painter together with a
 * plain-text form of the same content. The confirm and cancel callbacks and the busy test travel
 * from the constructor through columns() into stepsCell, which reads them while it builds the
 * cell. Theme colours used inside the painters are looked up at paint time, while the badge's and
 * buttons' colours are fixed when the cell is built.
 */
#include "transfer_table.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>

namespace {
// The top byte is the alpha, which QColor::fromRgba reads, so this blue is opaque.
constexpr QRgb kRouteBlue = 0xFF0369A1;
constexpr int kArrowSize = 14;
constexpr int kArrowGap = 6;

// One line of text at (x, centreY), cut to width.
void drawLine(QPainter &p, const QFont &font, const QColor &color, int x, int centreY, int width, const QString &text,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    // The same font must be used for measuring and for painting, or the box height and the cut-off
    // point would not fit the text drawn.
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(color);
    // A cell narrower than its fixed parts can ask for a negative width; it becomes 0 here, so the
    // box stays valid.
    const QRect box(x, centreY - fm.height() / 2, qMax(0, width), fm.height());
    p.drawText(box, alignment | Qt::AlignVCenter | Qt::TextSingleLine,
               fm.elidedText(text, Qt::ElideRight, box.width()));
}

// The painter runs after this function has returned, so it holds its own copies of the names and
// not a reference to the order.
ErpCell routeCell(const StockTransfer &t)
{
    const QString from = t.fromWarehouseName;
    const QString to = t.toWarehouseName;
    const bool done = t.status == TransferStatus::completed;
    ErpCell cell = ErpCell::custom(
        [from, to, done](QPainter &p, const QRect &box) {
            const ErpSemanticColors &c = ErpTheme::semantic();
            const QFont fromFont = ErpText::bodySmall().font();
            const QFont toFont = ErpText::bodySmall().withWeight(500).font();
            const int fromW = QFontMetrics(fromFont).horizontalAdvance(from);
            const int toW = QFontMetrics(toFont).horizontalAdvance(to);
            // Both names whole while they fit; else each keeps at least half of the room.
            const int room = qMax(0, box.width() - kArrowSize - 2 * kArrowGap);
            int fromShown = fromW;
            int toShown = toW;
            // The source name may use whatever the target leaves free, but at least half. With
            // room 234, names of 200 and 100 get 134 and 100; names of 200 and 200 get 117 each;
            // names of 60 and 300 get 60 and 174. The two shares add up to the room, so the arrow
            // and the target stay inside the box.
            if (fromW + toW > room) {
                fromShown = qMin(fromW, qMax(room / 2, room - toW));
                toShown = room - fromShown;
            }
            // QRect::center() rounds down for an even height: a 40 px box from 0 ends at 39 and
            // gives 19, so the 1 brings it to the true middle, 20.
            const int cy = box.center().y() + 1;
            int x = box.left();
            drawLine(p, fromFont, ErpTheme::current().text, x, cy, fromShown, from);
            x += fromShown + kArrowGap;
            // The arrow follows directly after the source name as shown, so its place differs from
            // row to row. It is blue for a completed transfer and faint in the other states.
            ErpIcons::paint(p, QRectF(x, cy - kArrowSize / 2.0, kArrowSize, kArrowSize),
                            QStringLiteral("arrow_forward"), done ? QColor::fromRgba(kRouteBlue) : c.textFaint);
            x += kArrowSize + kArrowGap;
            drawLine(p, toFont, ErpTheme::current().text, x, cy, toShown, to);
        },
        from + QStringLiteral(" → ") + to);
    return cell;
}

// The first line counts the order's item lines, not its distinct products; the second shows the
// total quantity over them.
ErpCell piecesCell(const StockTransfer &t)
{
    const QString kinds = QString::number(t.items.size()) + QStringLiteral(" 种");
    const QString pieces = ErpMoney::formatNumber(t.totalQuantity(), 0) + QStringLiteral(" 件");
    return ErpCell::custom(
        [kinds, pieces](QPainter &p, const QRect &box) {
            const ErpSemanticColors &c = ErpTheme::semantic();
            const QFont top = ErpText::mono(11).font();
            const QFont bottom = ErpText::micro().withWeight(400).font();
            const int h1 = QFontMetrics(top).height();
            const int h2 = QFontMetrics(bottom).height();
            // Centres the two lines as one block. drawLine wants the middle of a line, hence the
            // halves below: with heights 14 and 12 around 20, the block starts at 7 and the lines
            // are centred on 14 and 27.
            const int y = box.center().y() + 1 - (h1 + h2) / 2;
            drawLine(p, top, c.textMuted, box.left(), y + h1 / 2, box.width(), kinds, Qt::AlignRight);
            drawLine(p, bottom, c.textFaint, box.left(), y + h1 + h2 / 2, box.width(), pieces, Qt::AlignRight);
        },
        kinds + QLatin1Char('\n') + pieces);
}

// A pending order gets a second line under its badge, saying that stock has not moved yet; the
// other states show the badge alone.
ErpCell statusCell(const StockTransfer &t)
{
    const QString label = TransferTable::statusText(t);
    const QColor color = TransferTable::statusColor(t.status);
    const bool pending = t.status == TransferStatus::pending;
    const QString note = pending ? QStringLiteral("库存未移动") : QString();
    return ErpCell::custom(
        [label, color, note](QPainter &p, const QRect &box) {
            // The true passed here has to match the one given to paintBadge, so that the measured
            // size belongs to the badge drawn.
            const QSize size = ErpStatusBadge::badgeSize(label, true);
            const QFont noteFont = ErpText::micro().withSize(9).font();
            const int noteH = note.isEmpty() ? 0 : QFontMetrics(noteFont).height();
            const int w = qMin(box.width(), size.width());
            // Badge and note are centred together. With a badge of 20 and a note of 12 around 20
            // the top is 4; without a note its height is 0 and the badge alone sits at 10.
            const int top = box.center().y() + 1 - (size.height() + noteH) / 2;
            ErpStatusBadge::paintBadge(&p, QRect(box.left() + (box.width() - w) / 2, top, w, size.height()), label,
                                       color, true);
            if (!note.isEmpty())
                drawLine(p, noteFont, ErpTheme::semantic().warningColor, box.left(), top + size.height() + noteH / 2,
                         box.width(), note, Qt::AlignHCenter);
        },
        note.isEmpty() ? label : label + QLatin1Char('\n') + note);
}

// Both callbacks are called untested on a click, so the caller must supply them; the busy test may
// be left empty.
ErpCell stepsCell(const StockTransfer &t, const TransferTable::Step &onConfirm, const TransferTable::Step &onCancel,
                  const TransferTable::BusyTest &isBusy)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (t.status != TransferStatus::pending)
        return ErpCell::plain(QStringLiteral("—"), c.textFaint, 11);
    // An empty busy test means the order is not busy. It is asked now, not on the click, so the
    // buttons change state when the cell is built again.
    const bool enabled = !(isBusy && isBusy(t.id));
    // The order is captured by value: the click passes on the order as it was when the cell was
    // built, even if the table's rows have been replaced since.
    ErpCellAction confirm{QStringLiteral("confirm"),   QStringLiteral("确认调拨"),       {},
                          ErpTheme::current().primary, [onConfirm, t] { onConfirm(t); }, enabled};
    confirm.label = QStringLiteral("确认");
    ErpCellAction cancel{QStringLiteral("cancel"),
                         QStringLiteral("取消调拨单"),
                         {},
                         c.textFaint,
                         [onCancel, t] { onCancel(t); },
                         enabled};
    cancel.label = QStringLiteral("取消");
    ErpCell cell = ErpCell::buttons({confirm, cancel});
    // An index into the list above, so it must follow the confirm action if the buttons change
    // places.
    cell.filledAction = 0;
    return cell;
}
} // namespace

QColor TransferTable::statusColor(TransferStatus status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Every state is listed and there is no default, so a compiler that checks switches can point
    // out a state added later.
    switch (status) {
    case TransferStatus::pending: return c.warningColor;
    case TransferStatus::completed: return c.successColor;
    case TransferStatus::cancelled:
    case TransferStatus::unknown: break;
    }
    return c.textFaint;
}

QString TransferTable::statusText(const StockTransfer &t)
{
    // Without a code the label stands alone, so no empty brackets appear.
    if (t.status == TransferStatus::unknown && !t.statusCode.isEmpty())
        return transferStatusLabel(t.status) + QStringLiteral("（") + t.statusCode + QStringLiteral("）");
    return transferStatusLabel(t.status);
}

std::optional<QColor> TransferTable::rowTint(const StockTransfer &t)
{
    if (t.status != TransferStatus::pending)
        return std::nullopt;
    return erpWithOpacity(ErpTheme::semantic().warningColor, 0.04);
}

// The columns must be appended in the order of the Column enum. Their widths, 150 + 280 + 120 +
// 150 + 110 + 150, add up to kBaseWidth, so a changed width has to be changed there too.
QList<ErpColumn<StockTransfer>> TransferTable::columns(Step onConfirm, Step onCancel, BusyTest isBusy)
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<StockTransfer>> cols;
    cols.append(
        {QStringLiteral("调拨单号"), 150,
         [](const StockTransfer &t) { return ErpCell::mono(t.shownNumber(), ErpTheme::semantic().textMuted, 11); },
         left});
    cols.append({QStringLiteral("调拨路径"), 280, routeCell, left, true});
    cols.append({QStringLiteral("商品 / 件数"), 120, piecesCell, right});
    cols.append({QStringLiteral("状态"), 150, statusCell, Qt::AlignCenter});
    cols.append(
        {QStringLiteral("创建日期"), 110,
         [](const StockTransfer &t) { return ErpCell::mono(t.dateOnly(), ErpTheme::semantic().textFaint, 10.5); },
         left});
    // This cell needs the callbacks as well as the order, so a lambda carries copies of them; the
    // copies live as long as the column.
    cols.append(
        {QStringLiteral("操作"), 150,
         [onConfirm, onCancel, isBusy](const StockTransfer &t) { return stepsCell(t, onConfirm, onCancel, isBusy); },
         Qt::AlignCenter});
    // Applies to the column appended last, so it has to stay directly behind the steps column.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// columns() is static, which lets it run here before the base class exists.
TransferTable::TransferTable(Step onConfirm, Step onCancel, BusyTest isBusy, QWidget *parent)
    : ErpDataTable<StockTransfer>(columns(std::move(onConfirm), std::move(onCancel), std::move(isBusy)), parent)
{
    setObjectName(QStringLiteral("stockTransferTable"));
    setRowColor([](const StockTransfer &t) { return rowTint(t); });
}
