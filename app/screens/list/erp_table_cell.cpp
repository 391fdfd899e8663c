/*
 * Builds the values that table cells are measured and drawn from, and paints text wrapped onto two
 * lines. A static factory sets the kind and the fields which that kind needs, and the chained
 * with-methods then add extras to the same object. The model's data(), naturalWidth() and
 * elidable() later switch on the kind to read those fields back.
 */
#include "app/screens/list/erp_data_table.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QTextLayout>

ErpCell ErpCell::plain(QString text, QColor color, qreal size, int weight)
{
    ErpCell c;
    c.kind = Kind::Text;
    c.text = std::move(text);
    c.color = color;
    c.size = size;
    c.weight = weight;
    return c;
}

ErpCell ErpCell::mono(QString text, QColor color, qreal size)
{
    ErpCell c = ErpCell::plain(std::move(text), color, size);
    c.monospace = true;
    return c;
}

ErpCell ErpCell::twoLine(QString first, QString second, QColor firstColor, QColor secondColor)
{
    ErpCell c;
    c.kind = Kind::TwoLine;
    c.text = std::move(first);
    c.second = std::move(second);
    c.color = firstColor;
    c.secondColor = secondColor;
    c.weight = 500;
    return c;
}

ErpCell ErpCell::money(double amount, qreal size, int weight, bool colorize, QColor color)
{
    ErpCell c;
    c.kind = Kind::Money;
    c.amount = amount;
    // naturalWidth() measures the sign at 0.78 of the size and the rest as text.mid(1), so the
    // prefix has to stay exactly one character long.
    c.text = QStringLiteral("¥") + ErpMoney::formatNumber(amount);
    c.size = size;
    c.weight = weight;
    c.colorize = colorize;
    c.color = color;
    return c;
}

ErpCell ErpCell::badge(QString label, QColor color, bool dense)
{
    ErpCell c;
    c.kind = Kind::Badge;
    c.text = std::move(label);
    c.color = color;
    c.dense = dense;
    return c;
}

namespace {
void paintTwoLines(QPainter &p, const QRect &box, const QString &text, const QFont &font, const QColor &color)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    QStringList lines;
    int start = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line is broken here, so textLength() below has a meaning only after the width is
        // set.
        line.setLineWidth(box.width());
        start = line.textStart();
        if (lines.size() == 1) {
            // The last line takes all the remaining text rather than the part that fits, so
            // elision can show that more follows. simplified() turns line breaks in it into
            // spaces.
            lines << fm.elidedText(text.mid(start).simplified(), Qt::ElideRight, box.width());
            break;
        }
        lines << text.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    const int height = fm.height() * int(lines.size());
    // QRect::center() rounds down, hence the + 1. In a box of top 0 and height 44 with two lines
    // of 16, y = 21 + 1 - 16 = 6, which leaves 6 pixels above and below.
    int y = box.center().y() + 1 - height / 2;
    p.setFont(font);
    p.setPen(color);
    for (const QString &l : lines) {
        p.drawText(QRect(box.left(), y, box.width(), fm.height()), Qt::AlignLeft | Qt::AlignVCenter, l);
        y += fm.height();
    }
}
} // namespace

ErpCell ErpCell::wrapped(QString text, QFont font, QColor color)
{
    ErpCell c = ErpCell::custom(
        [text, font, color](QPainter &p, const QRect &box) {
            // The fallback colour is looked up at paint time, so a cell without a colour follows
            // the theme then current.
            paintTwoLines(p, box, text, font, color.isValid() ? color : ErpTheme::current().text);
        },
        text);
    c.toolTip = text;
    // Lets naturalWidth() measure this custom cell and elidable() accept it; other custom cells
    // give -1 and false.
    c.wraps = true;
    return c;
}

ErpCell ErpCell::buttons(QList<ErpCellAction> actions)
{
    ErpCell c;
    c.kind = Kind::Actions;
    c.actions = std::move(actions);
    return c;
}

ErpCell ErpCell::custom(std::function<void(QPainter &, const QRect &)> paint, QString text)
{
    ErpCell c;
    c.kind = Kind::Custom;
    c.paint = std::move(paint);
    c.text = std::move(text);
    return c;
}

// Returns the object itself for chaining. On a factory's temporary the reference ends with the
// full expression, so copy the result into a value.
ErpCell &ErpCell::withIcon(QString name, QColor color, int size)
{
    icon = std::move(name);
    iconColor = color;
    iconSize = size;
    return *this;
}

ErpCell &ErpCell::withIndent(int px)
{
    indent = px;
    return *this;
}

ErpCell &ErpCell::withMark(QString m, QColor color)
{
    mark = std::move(m);
    markColor = color;
    return *this;
}

ErpCell &ErpCell::withTrailingIcon(QString name, QColor color, int size)
{
    trailingIcon = std::move(name);
    trailingIconColor = color;
    trailingIconSize = size;
    return *this;
}

ErpCell &ErpCell::withToolTip(QString tip)
{
    toolTip = std::move(tip);
    return *this;
}
