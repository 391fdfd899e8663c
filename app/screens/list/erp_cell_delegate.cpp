/*
 * Paints the cells of an ErpDataTableView according to the kind of each ErpCell: text in one or
 * two lines, money, a badge, action buttons, or a painting function carried by the cell. paint()
 * fetches the cell from the view's model, sets the clip and the row's opacity, and hands over to
 * the method for that kind. Colours and the hovered button are read from the view, which refreshes
 * m_paintColors at the start of its paint pass and updates m_hover from its mouse handlers. Column
 * widths are settled by the view beforehand, so the methods here fit their content into the rect
 * they get.
 */
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/erp_table_parts.h"

#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QStyledItemDelegate>

using namespace erp_table_detail;

class ErpCellDelegate : public QStyledItemDelegate
{
public:
    // The view is also the QObject parent, so the delegate is deleted with it and m_view stays
    // valid for the delegate's life.
    explicit ErpCellDelegate(ErpDataTableView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return {100, ErpDataTableView::kRowHeight};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ErpTableModelBase *model = m_view->tableModel();
        if (!model)
            return;
        const Qt::Alignment alignment = model->columnSpecs().value(index.column()).alignment;
        const ErpCell cell = model->cellAt(index.row(), index.column());
        const QRect content = option.rect.adjusted(ErpDataTableView::kCellInset, 0, -ErpDataTableView::kCellInset, 0);
        if (content.width() <= 0)
            return;
        const ErpTableColors &colors = m_view->m_paintColors;
        painter->save();
        // The clip is the whole cell, insets included, so a custom painter may use the inset but
        // cannot draw into a neighbouring cell. The restore at the end undoes clip, opacity, font
        // and pen for the next cell.
        painter->setClipRect(option.rect);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setOpacity(model->rowOpacityAt(index.row()));
        switch (cell.kind) {
        case ErpCell::Kind::Empty: break;
        case ErpCell::Kind::Text:
        case ErpCell::Kind::TwoLine: paintText(*painter, content, alignment, cell, colors); break;
        case ErpCell::Kind::Money: paintMoney(*painter, content, alignment, cell, colors); break;
        case ErpCell::Kind::Badge: paintBadge(*painter, content, alignment, cell); break;
        case ErpCell::Kind::Actions: paintActions(*painter, content, alignment, cell, index); break;
        case ErpCell::Kind::Custom:
            if (cell.paint)
                cell.paint(*painter, content);
            break;
        }
        painter->restore();
    }

private:
    void paintText(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell,
                   const ErpTableColors &colors) const
    {
        QFont font = cellFont(cell.size, cell.weight, cell.monospace);
        font.setStrikeOut(cell.strikeOut);
        const QFontMetrics fm(font);
        const int iconW = cell.icon.isEmpty() ? 0 : cell.iconSize + 6;
        QFont markFont;
        int markW = 0;
        if (!cell.mark.isEmpty()) {
            markFont = cellFont(11, 500, false);
            markW = 6 + QFontMetrics(markFont).horizontalAdvance(cell.mark);
        }
        if (!cell.trailingIcon.isEmpty())
            markW += 4 + cell.trailingIconSize;
        // A TwoLine cell whose second text is empty is drawn as a single line, centred in the row.
        const bool two = cell.kind == ErpCell::Kind::TwoLine && !cell.second.isEmpty();
        QFont secondFont;
        const int firstW = fm.horizontalAdvance(cell.text);
        int textW = firstW;
        if (two) {
            secondFont = cellFont(cell.secondSize, cell.secondWeight, false);
            textW = qMax(textW, QFontMetrics(secondFont).horizontalAdvance(isolated(cell.second)));
        }
        // Only the text gives way when space is short; indent, icons and mark keep their full
        // width. With a box of 200, an icon part of 20 and a mark part of 30, room is 150, so a
        // text of 180 is shown 150 wide.
        const int room = box.width() - cell.indent - iconW - markW;
        const int shownW = qMin(textW, qMax(0, room));
        const int total = cell.indent + iconW + shownW + markW;
        // The whole group, from indent to mark, is aligned as one block, and the indent is then
        // skipped to reach the first thing drawn.
        int x = alignedX(box, total, alignment) + cell.indent;
        // QRect::center() rounds down for an even height: a box from 0 with height 40 gives 19,
        // and adding 1 gives the true middle, 20.
        const int cy = box.center().y() + 1;
        if (iconW) {
            const QRectF iconRect(x, cy - cell.iconSize / 2.0, cell.iconSize, cell.iconSize);
            ErpIcons::paint(p, iconRect, cell.icon, cell.iconColor.isValid() ? cell.iconColor : colors.faint);
            x += iconW;
        }
        const QColor color = cell.color.isValid() ? cell.color : colors.text;
        int firstCentre = cy;
        if (two) {
            const int h1 = fm.height();
            const int h2 = QFontMetrics(secondFont).height();
            // The two line heights are centred as one block. With cy 20, h1 16 and h2 14, top is
            // 5, the first line is centred at 13 and the second at 28.
            const int top = cy - (h1 + h2) / 2;
            firstCentre = top + h1 / 2;
            drawLine(p, x, top + h1 / 2, shownW, cell.text, font, color);
            drawLine(p, x, top + h1 + h2 / 2, shownW, isolated(cell.second), secondFont,
                     cell.secondColor.isValid() ? cell.secondColor : colors.faint);
        } else {
            // Right-aligned figures end at the right edge even when elided.
            drawLine(p, x, cy, shownW, cell.text, font, color);
        }
        if (!cell.trailingIcon.isEmpty()) {
            // Right after the first line, not after the wider second one.
            const int at = x + qMin(firstW, shownW) + 4;
            const QRectF iconRect(at, firstCentre - cell.trailingIconSize / 2.0, cell.trailingIconSize,
                                  cell.trailingIconSize);
            ErpIcons::paint(p, iconRect, cell.trailingIcon,
                            cell.trailingIconColor.isValid() ? cell.trailingIconColor : colors.faint);
        }
        if (!cell.mark.isEmpty())
            drawLine(p, x + shownW + 6, cy, QFontMetrics(markFont).horizontalAdvance(cell.mark), cell.mark, markFont,
                     cell.markColor.isValid() ? cell.markColor : colors.faint);
    }

    void paintMoney(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell,
                    const ErpTableColors &colors) const
    {
        QColor color = cell.color;
        // An explicit colour wins over the sign. Without one, colorize picks good above zero, bad
        // below zero and muted for exactly zero.
        if (!color.isValid()) {
            if (cell.colorize)
                color = cell.amount > 0 ? ErpTheme::good() : cell.amount < 0 ? ErpTheme::bad() : colors.muted;
            else
                color = colors.text;
        }
        const QString symbol = QStringLiteral("¥");
        // The first character of the text is dropped because the symbol is drawn separately in a
        // smaller font. The text must therefore carry exactly one character before its digits.
        const QString digits = cell.text.mid(1);
        const QFont symbolFont = cellFont(cell.size * 0.78, 500, false);
        const QFont digitFont = cellFont(cell.size, cell.weight, false);
        const int sw = QFontMetrics(symbolFont).horizontalAdvance(symbol);
        const int dw = QFontMetrics(digitFont).horizontalAdvance(digits);
        // An amount wider than the box starts at the left edge, so the symbol and the leading
        // digits stay visible and the end is elided.
        const int x = qMax(box.left(), alignedX(box, sw + dw, alignment));
        const int cy = box.center().y() + 1;
        // One baseline for both parts.
        const QFontMetrics dm(digitFont);
        // Centres the digits' ascent and descent on cy: with ascent 12, descent 4 and cy 20 the
        // baseline is 24, and the figures span 12 to 28.
        const int baseline = cy + (dm.ascent() - dm.descent()) / 2;
        p.setFont(symbolFont);
        p.setPen(erpWithOpacity(color, 0.72));
        p.drawText(QPoint(x, baseline), symbol);
        p.setFont(digitFont);
        p.setPen(color);
        // QRect::right() is the last pixel inside the box, so 1 is added to get the edge where the
        // room ends.
        const int room = box.right() + 1 - (x + sw);
        p.drawText(QPoint(x + sw, baseline), dw > room ? dm.elidedText(digits, Qt::ElideRight, room) : digits);
    }

    void paintBadge(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell) const
    {
        const QSize size = ErpStatusBadge::badgeSize(cell.text, cell.dense);
        const int w = qMin(box.width(), size.width());
        const QRect rect(alignedX(box, w, alignment), box.center().y() + 1 - size.height() / 2, w, size.height());
        ErpStatusBadge::paintBadge(&p, rect, cell.text, cell.color, cell.dense);
    }

    void paintActions(QPainter &p, const QRect &box, Qt::Alignment alignment, const ErpCell &cell,
                      const QModelIndex &index) const
    {
        // The view's hit test uses the same actionRects with the same inset and alignment, so a
        // button reacts exactly where it is painted. A change to the geometry belongs in
        // actionRects, not here.
        const QList<QRect> rects = ErpDataTableView::actionRects(box, cell.actions, alignment);
        for (qsizetype i = 0; i < rects.size(); ++i) {
            const bool hovered = m_view->m_hover.row == index.row() && m_view->m_hover.column == index.column() &&
                                 m_view->m_hover.action == i;
            ErpDataTableView::paintAction(p, rects[i], cell.actions[i], hovered, i == cell.filledAction,
                                          m_view->m_paintColors.muted);
        }
    }

    ErpDataTableView *m_view;
};

// The class is known only in this source file; other code gets it through this function as a plain
// QStyledItemDelegate. The view owns the result as its parent, which matters because
// setItemDelegate takes no ownership.
QStyledItemDelegate *erp_table_detail::newCellDelegate(ErpDataTableView *view)
{
    return new ErpCellDelegate(view);
}
