/*
 * Measures and paints the pieces of a card straight onto a QPainter, with no child widgets: frame,
 * picture, wrapped text, price line, tinted box and buttons. The measuring functions return
 * rectangles, lines or heights, and the painting functions draw into rectangles they are given.
 * Both sides take their fonts from the same small functions, so what was measured matches what is
 * drawn. Nothing is remembered between calls.
 */
#include "cloud_card_paint.h"

#include "app/screens/list/remote_image_cache.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QTextLayout>

namespace cloud_paint {

// productHead() measures with this font, so a name must be drawn with it too or its lines will no
// longer fit the width they were wrapped to.
QFont nameFont()
{
    return ErpText::label().withWeight(600).font();
}
QFont smallFont()
{
    return ErpText::caption().font();
}
QFont priceFont()
{
    return ErpText::money(std::nullopt, 15, 700).font();
}
QFont buttonFont()
{
    return ErpText::caption().withWeight(600).font();
}

void card(QPainter &p, const QRect &rect, const QColor &border)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(ErpTheme::current().surfaceContainerLowest);
    // The half-pixel inset puts the centre of the 1-wide pen on pixel centres: the border stays
    // sharp and inside the rectangle.
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    p.restore();
}

// Wraps the text into at most maxLines lines, the last one elided. Empty text or a width of 0 or
// less gives an empty list. maxLines has to be at least 1, since with 0 the limit test does not
// match and the text is wrapped without a limit.
QStringList lines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList out;
    if (text.isEmpty() || width <= 0)
        return out;
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides how many characters the line takes, so it must be set before
        // textLength() is read.
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just its own share, so that
        // the ellipsis appears when something is cut. With maxLines 2 this happens once one line
        // is stored; a remainder that fits is kept whole.
        if (out.size() == maxLines - 1) {
            out << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

// Returns the height used, so the caller can go on below: three lines of height 16 give 48. The
// painter keeps the font and pen set here.
int drawLines(QPainter &p, const QStringList &lines, const QFont &font, const QColor &color, int left, int top,
              int width)
{
    const QFontMetrics fm(font);
    p.setFont(font);
    p.setPen(color);
    int y = top;
    for (const QString &l : lines) {
        p.drawText(QRect(left, y, width, fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.height();
    }
    return y - top;
}

// The text is cut to the width of the rectangle, and vertical centring is added to whatever
// alignment is passed. Font and pen stay changed afterwards.
void drawLine(QPainter &p, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment align)
{
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, align | Qt::AlignVCenter, QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width()));
}

void picture(QPainter &p, const QRect &rect, RemoteImageCache *images, const QString &url, const QString &placeholder,
             const QString &brokenIcon)
{
    const ErpThemeData &th = ErpTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The backing is painted first, so the area is filled even when only an icon follows.
    p.setBrush(th.surfaceContainerHigh);
    p.drawRoundedRect(QRectF(rect), 8, 8);
    p.restore();
    QString icon = placeholder;
    if (images && !url.trimmed().isEmpty()) {
        // A true result means the image was drawn and no icon is needed. Otherwise the broken icon
        // is used for a failed image and the placeholder for any other state.
        if (images->paint(p, QRectF(rect), url, 8))
            return;
        icon = images->state(url) == RemoteImageCache::State::broken ? brokenIcon : placeholder;
    }
    // The icon takes two fifths of the shorter side: an 80 by 60 area gives 24. Multiplying first
    // keeps the integer division from losing the fraction.
    const int side = qMin(rect.width(), rect.height()) * 2 / 5;
    ErpIcons::paint(p, QRectF(rect.center().x() - side / 2.0, rect.center().y() - side / 2.0, side, side), icon,
                    th.semantic.textFaint);
}

ProductHead productHead(const QRect &rect, int thumb, const QString &name)
{
    ProductHead h;
    const int top = rect.top() + kInset;
    h.thumb = QRect(rect.left() + kInset, top, thumb, thumb);
    // QRect::right() is the last pixel inside, so a thumb at 10 that is 60 wide ends at 69, and
    // the 1 leads to 70 before the inset is added. The text width is corrected by 1 for the same
    // reason and does not drop below 40.
    h.textLeft = h.thumb.right() + 1 + kInset;
    h.textWidth = qMax(40, rect.right() - kInset - h.textLeft + 1);
    h.nameLines = lines(name, nameFont(), h.textWidth, 2);
    // An empty name still reserves one line, so the head keeps its height.
    h.name =
        QRect(h.textLeft, top, h.textWidth, QFontMetrics(nameFont()).height() * qMax<int>(1, int(h.nameLines.size())));
    return h;
}

// Price and minimum quantity share the rectangle, one at each end, and the unit gets the gap. In a
// width of 200 with a price of 60 and a quantity of 50, the unit has 200 - 60 - 50 - 8 = 82 and is
// elided to that.
void priceLine(QPainter &p, const QRect &rect, double price, const QString &unit, double minQty)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const QString priceText = QStringLiteral("¥") + fixedText(price, 2);
    const int priceW = QFontMetrics(priceFont()).horizontalAdvance(priceText);
    drawLine(p, rect, priceText, priceFont(), ErpTheme::bad());
    const QString moq = QStringLiteral("起订 ") + quantityText(minQty);
    const int moqW = QFontMetrics(smallFont()).horizontalAdvance(moq);
    drawLine(p, rect, moq, smallFont(), sem.textMuted, Qt::AlignRight);
    if (!unit.isEmpty())
        drawLine(p, QRect(rect.left() + priceW, rect.top(), qMax(0, rect.width() - priceW - moqW - 8), rect.height()),
                 QStringLiteral(" / ") + unit, smallFont(), sem.textMuted);
}

// Has to follow the layout of labelledBox(): padding, caption, a space of 2, the lines, padding.
// Change both together.
int labelledBoxHeight(int lineCount)
{
    return QFontMetrics(smallFont()).height() + 2 +
           lineCount * QFontMetrics(ErpText::bodySmall().font()).lineSpacing() + 2 * kBoxPad;
}

// The lines are drawn as given, so they must already be wrapped to the width less twice kBoxPad.
void labelledBox(QPainter &p, const QRect &rect, const QColor &fill, const QString &caption, const QColor &captionColor,
                 const QStringList &lines)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect), 8, 8);
    p.restore();
    const int lx = rect.left() + kBoxPad;
    // Taken from the regular font, not the bolder caption font, to agree with labelledBoxHeight().
    const int captionH = QFontMetrics(smallFont()).height();
    QFont captionFont = smallFont();
    captionFont.setWeight(QFont::DemiBold);
    drawLine(p, QRect(lx, rect.top() + kBoxPad, rect.width() - 2 * kBoxPad, captionH), caption, captionFont,
             captionColor);
    drawLines(p, lines, ErpText::bodySmall().font(), ErpTheme::current().text, lx, rect.top() + kBoxPad + captionH + 2,
              rect.width() - 2 * kBoxPad);
}

// A label 40 wide gives 64, or 84 with an icon, since button() starts the label 20 after the
// icon's left edge.
int buttonWidth(const QString &label, bool withIcon)
{
    return QFontMetrics(buttonFont()).horizontalAdvance(label) + 24 + (withIcon ? 20 : 0);
}

// Places the buttons from the right edge leftwards; prepending keeps the result in the order of
// the labels. With right 300, gap 8 and widths 60 and 50, the second button starts at 250 and the
// first at 182, and left becomes 174, already one gap clear of the first. Without labels left
// equals right.
QList<QRect> buttonRow(const QStringList &labels, int right, int top, int height, int gap, int *left)
{
    QList<QRect> rects;
    for (qsizetype k = labels.size() - 1; k >= 0; --k) {
        const int w = buttonWidth(labels.at(k), false);
        rects.prepend(QRect(right - w, top, w, height));
        right -= w + gap;
    }
    if (left)
        *left = right;
    return rects;
}

CardFoot cardFoot(const QRect &card, const QStringList &labels, int x, int y, int gap, int bareEnd)
{
    constexpr int row = 28;
    const int right = card.right() - kInset + 1;
    CardFoot foot;
    int left = right;
    foot.buttons = buttonRow(labels, right, y + 2, row, gap, &left);
    // With buttons the text area ends 8 before the position buttonRow() reports; without them it
    // ends bareEnd before the inset edge. If that lies left of x, the width becomes 0 instead of
    // negative.
    const int end = labels.isEmpty() ? right - bareEnd : left - 8;
    foot.left = QRect(x, y + 2, qMax(0, end - x), row);
    foot.bottom = y + 2 + row;
    return foot;
}

// The kind sets fill, ink and outline, and a transparent colour means that the part is absent; the
// alpha tests below rely on this. A valid colour replaces the primary one, except for a tonal
// button, which keeps its own pair. Disabled wins over hovered.
void button(QPainter &p, const QRect &rect, const QString &label, ButtonKind kind, bool enabled, bool hovered,
            const QString &icon, const QColor &color)
{
    const ErpThemeData &th = ErpTheme::current();
    QColor fill = Qt::transparent;
    QColor ink = color.isValid() ? color : th.primary;
    QColor line = Qt::transparent;
    switch (kind) {
    case ButtonKind::tonal:
        fill = th.secondaryContainer;
        ink = th.onSecondaryContainer;
        break;
    case ButtonKind::filled:
        fill = color.isValid() ? color : th.primary;
        ink = th.onPrimary;
        break;
    case ButtonKind::outlined: line = th.outline; break;
    case ButtonKind::text: break;
    }
    if (!enabled) {
        fill = fill.alpha() ? erpWithOpacity(th.text, 0.12) : fill;
        ink = th.semantic.textFaint;
        line = line.alpha() ? erpWithOpacity(th.text, 0.12) : line;
    } else if (hovered) {
        // A filled shape gets slightly darker; one without a fill gets a faint tint of its ink, as
        // there is nothing to darken.
        fill = fill.alpha() ? fill.darker(106) : erpWithOpacity(ink, 0.08);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(line.alpha() ? QPen(line, 1) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), rect.height() / 2.0, rect.height() / 2.0);
    QRect text = rect;
    if (!icon.isEmpty()) {
        // Icon and label are centred as one group. For a label 40 wide around centre 100, the
        // group is 60 wide and starts at 70, and the label starts at 90.
        const int w = QFontMetrics(buttonFont()).horizontalAdvance(label) + 20;
        const int x = rect.center().x() - w / 2;
        ErpIcons::paint(p, QRectF(x, rect.center().y() - 8, 16, 16), icon, ink);
        text = QRect(x + 20, rect.top(), w - 20, rect.height());
    }
    p.setFont(buttonFont());
    p.setPen(ink);
    p.drawText(text, (icon.isEmpty() ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter), label);
    p.restore();
}

} // namespace cloud_paint
