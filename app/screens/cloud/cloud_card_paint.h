#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class QPainter;
class RemoteImageCache;

// The drawing the market's painted cards share: the card, its picture, wrapped names and small buttons.
namespace cloud_paint {

inline constexpr int kInset = 12;
inline constexpr int kBoxPad = 8; // inside a card's shaded box

QFont nameFont();  // 14, 600
QFont smallFont(); // 12
QFont priceFont(); // 15, 700, figures of equal width
QFont buttonFont();

// The bordered card (a danger border for a blocked line).
void card(QPainter &p, const QRect &rect, const QColor &border);
// The text broken into at most maxLines lines of width, the last cut with an ellipsis.
QStringList lines(const QString &text, const QFont &font, int width, int maxLines);
// Draws lines from top; answers the height taken.
int drawLines(QPainter &p, const QStringList &lines, const QFont &font, const QColor &color, int left, int top,
              int width);
// One line cut with an ellipsis, vertically centred in rect.
void drawLine(QPainter &p, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
              Qt::Alignment align = Qt::AlignLeft);

// A shaded square with the picture at url (none or empty: the placeholder icon; unreadable: a broken picture).
void picture(QPainter &p, const QRect &rect, RemoteImageCache *images, const QString &url, const QString &placeholder,
             const QString &brokenIcon);

// A product card's head: the picture (a square of side thumb) at the left, and the name, two lines at most, to the
// right of it; text columns start at textLeft and are textWidth wide.
struct ProductHead {
    QRect thumb;
    QStringList nameLines;
    QRect name;
    int textLeft = 0;
    int textWidth = 0;
};
ProductHead productHead(const QRect &rect, int thumb, const QString &name);
// A product's price line: the price in red money type, " / " and the unit (none when empty) in small muted type,
// and "起订 " with the minimum order quantity at the right.
void priceLine(QPainter &p, const QRect &rect, double price, const QString &unit, double minQty);

// A shaded box of body-small lines under a small bold caption (the reply under a review or an inquiry): its height
// for lineCount lines (broken kBoxPad short of the box's sides), and its painting.
int labelledBoxHeight(int lineCount);
void labelledBox(QPainter &p, const QRect &rect, const QColor &fill, const QString &caption, const QColor &captionColor,
                 const QStringList &lines);

enum class ButtonKind { tonal, filled, text, outlined };
// A card's row of small buttons, right-aligned at right, in the order of labels, gap apart; *left is where the room
// before the row ends: a gap short of its first button, or right when there are none.
QList<QRect> buttonRow(const QStringList &labels, int right, int top, int height, int gap, int *left);
// A card's last line at y inside card: its steps at the right (28 high, gap apart), the room from x (the card's date)
// to 8 short of where the room before them ends (bareEnd short of the card's inner edge when there are none), and the
// line's bottom.
struct CardFoot {
    QList<QRect> buttons;
    QRect left;
    int bottom = 0;
};
CardFoot cardFoot(const QRect &card, const QStringList &labels, int x, int y, int gap, int bareEnd = 8);
// A small button's width for its label (and an icon before it).
int buttonWidth(const QString &label, bool withIcon);
void button(QPainter &p, const QRect &rect, const QString &label, ButtonKind kind, bool enabled, bool hovered,
            const QString &icon = QString(), const QColor &color = QColor());

} // namespace cloud_paint
