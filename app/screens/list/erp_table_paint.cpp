#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/erp_table_parts.h"

#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHash>
#include <QPainter>

ErpTableColors ErpTableColors::fromTheme()
{
    const ErpThemeData &t = ErpTheme::current();
    ErpTableColors c;
    c.headerBackground = t.surfaceContainerLow.isValid() ? t.surfaceContainerLow : t.surface;
    c.text = t.text;
    c.muted = t.semantic.textMuted;
    c.faint = t.semantic.textFaint;
    c.headerText = c.faint;
    c.border = t.semantic.borderColor;
    c.hover = t.semantic.panelColor;
    return c;
}

namespace erp_table_detail {

// Fonts of the type scale, made once per size, weight and face.
QFont cellFont(qreal size, int weight, bool mono)
{
    static QHash<quint64, QFont> cache;
    const quint64 key = (quint64(qRound(size * 10)) << 32) | (quint64(weight) << 1) | (mono ? 1 : 0);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QFont f = mono ? ErpText::mono(size).withWeight(weight).font()
                         : ErpText::bodySmall().withSize(size).withWeight(weight).font();
    cache.insert(key, f);
    return f;
}

} // namespace erp_table_detail

double erpTimeColumnWidth(qreal size)
{
    const QFontMetrics fm(erp_table_detail::cellFont(size, 400, true));
    return fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 2 * ErpDataTableView::kCellInset + 4;
}

namespace erp_table_detail {
// A right-to-left second line stays one run inside the left-to-right row.
QString isolated(const QString &text)
{
    return QChar(0x2068) + text + QChar(0x2069);
}

int alignedX(const QRect &box, int width, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return box.right() + 1 - width;
    if (alignment & Qt::AlignHCenter)
        return box.left() + (box.width() - width) / 2;
    return box.left();
}

// Draws text (elided to at most maxWidth) with its left edge at x, centred on the line at y.
void drawLine(QPainter &p, int x, int centreY, int maxWidth, const QString &text, const QFont &font,
              const QColor &color)
{
    const QFontMetrics fm(font);
    const QString shown = fm.horizontalAdvance(text) > maxWidth ? fm.elidedText(text, Qt::ElideRight, maxWidth) : text;
    p.setFont(font);
    p.setPen(color);
    const int h = fm.height();
    p.drawText(QRect(x, centreY - h / 2, qMax(0, maxWidth), h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               shown);
}

// The width a cell's content takes when drawn whole (without the cell's insets), as the delegate draws it.
int naturalWidth(const ErpCell &cell)
{
    switch (cell.kind) {
    case ErpCell::Kind::Empty: return 0;
    case ErpCell::Kind::Text:
    case ErpCell::Kind::TwoLine: {
        QFont font = cellFont(cell.size, cell.weight, cell.monospace);
        int w = QFontMetrics(font).horizontalAdvance(cell.text);
        if (cell.kind == ErpCell::Kind::TwoLine && !cell.second.isEmpty())
            w = qMax(w, QFontMetrics(cellFont(cell.secondSize, cell.secondWeight, false))
                            .horizontalAdvance(isolated(cell.second)));
        w += cell.indent + (cell.icon.isEmpty() ? 0 : cell.iconSize + 6);
        if (!cell.mark.isEmpty())
            w += 6 + QFontMetrics(cellFont(11, 500, false)).horizontalAdvance(cell.mark);
        if (!cell.trailingIcon.isEmpty())
            w += 4 + cell.trailingIconSize;
        return w;
    }
    case ErpCell::Kind::Money:
        return QFontMetrics(cellFont(cell.size * 0.78, 500, false)).horizontalAdvance(QStringLiteral("¥")) +
               QFontMetrics(cellFont(cell.size, cell.weight, false)).horizontalAdvance(cell.text.mid(1));
    case ErpCell::Kind::Badge: return ErpStatusBadge::badgeSize(cell.text, cell.dense).width();
    case ErpCell::Kind::Actions: {
        int w = 0;
        for (const ErpCellAction &a : cell.actions)
            w += ErpDataTableView::actionWidth(a);
        return w;
    }
    case ErpCell::Kind::Custom:
        // Wrapped text (two lines at most, elided, whole in its tool tip) as one line; else painted by the page:
        // unknown, never narrowed.
        return cell.wraps ? QFontMetrics(cellFont(cell.size, cell.weight, false)).horizontalAdvance(cell.text) : -1;
    }
    return -1;
}

// Whether a cell is plain text that may be shown elided (the whole text then in its tool tip).
bool elidable(const ErpCell &cell)
{
    switch (cell.kind) {
    case ErpCell::Kind::Empty: return true;
    case ErpCell::Kind::Text:
    case ErpCell::Kind::TwoLine: return !cell.monospace;
    case ErpCell::Kind::Custom: return cell.wraps;
    default: return false;
    }
}

} // namespace erp_table_detail
