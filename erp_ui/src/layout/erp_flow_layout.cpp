/*
 * Places items left to right and wraps them into rows, as words in a paragraph. doLayout() does
 * the work for both measuring and placing: heightForWidth() and rowCount() run it without moving
 * anything, setGeometry() runs it to place the items, so both break rows by the same rules. Empty
 * items, such as those of hidden widgets, take neither room nor spacing.
 */
#include "erp_flow_layout.h"

#include <QWidget>

ErpFlowLayout::ErpFlowLayout(QWidget *parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items and deletes them here; the widgets they stand for belong to their
// parent.
ErpFlowLayout::~ErpFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ErpFlowLayout::setHorizontalSpacing(int s)
{
    m_hSpace = s;
    invalidate();
}

void ErpFlowLayout::setVerticalSpacing(int s)
{
    m_vSpace = s;
    invalidate();
}

void ErpFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

QLayoutItem *ErpFlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

int ErpFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), false);
}

int ErpFlowLayout::rowCount(int width) const
{
    int rows = 0;
    doLayout(QRect(0, 0, width, 0), false, &rows);
    return rows;
}

void ErpFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

// The size with everything in a single row: items 40 and 60 wide with spacing 8 give 108, plus the
// margins.
QSize ErpFlowLayout::sizeHint() const
{
    int w = 0, h = 0, n = 0;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize s = item->sizeHint();
        w += s.width() + (n++ ? m_hSpace : 0);
        h = qMax(h, s.height());
    }
    const QMargins m = contentsMargins();
    return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

// Wide enough for the widest single item at its preferred size, since each item can have a row to
// itself.
QSize ErpFlowLayout::minimumSize() const
{
    QSize size;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize().expandedTo(item->sizeHint().boundedTo(item->maximumSize())));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int ErpFlowLayout::doLayout(const QRect &rect, bool apply, int *rowsOut) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const Qt::Alignment h = alignment() & Qt::AlignHorizontal_Mask;
    const Qt::Alignment v = alignment() & Qt::AlignVertical_Mask;

    struct Row {
        QList<QPair<QLayoutItem *, QSize>> items;
        int width = 0;
        int height = 0;
    };
    QList<Row> rows;
    Row current;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // The minimum is applied last, so it wins over a smaller maximum. The width is then cut to
        // the area, so an item too wide for it fills a row instead of running past the edge.
        QSize s = item->sizeHint().boundedTo(item->maximumSize()).expandedTo(item->minimumSize());
        s.setWidth(qMin(s.width(), qMax(area.width(), 0)));
        // With an area 200 wide and spacing 8, items of 90, 90 and 50 need 90, then 188, then 246,
        // so the third starts a new row. The first item of a row is taken without this test, which
        // keeps empty rows out.
        const int needed = current.items.isEmpty() ? s.width() : current.width + m_hSpace + s.width();
        if (!current.items.isEmpty() && needed > area.width()) {
            rows.append(current);
            current = Row();
        }
        current.width = current.items.isEmpty() ? s.width() : current.width + m_hSpace + s.width();
        current.height = qMax(current.height, s.height());
        current.items.append({item, s});
    }
    if (!current.items.isEmpty())
        rows.append(current);

    int y = area.top();
    for (int r = 0; r < rows.size(); ++r) {
        const Row &row = rows.at(r);
        if (apply) {
            int x = area.left();
            // QRect::right() is the last pixel inside the area, hence the + 1.
            if (h & Qt::AlignRight)
                x = area.right() + 1 - row.width;
            else if (h & Qt::AlignHCenter)
                x = area.left() + (area.width() - row.width) / 2;
            for (const auto &[item, s] : row.items) {
                int top = y;
                if (v & Qt::AlignVCenter)
                    top += (row.height - s.height()) / 2;
                else if (v & Qt::AlignBottom)
                    top += row.height - s.height();
                item->setGeometry(QRect(QPoint(x, top), s));
                x += s.width() + m_hSpace;
            }
        }
        // Spacing goes between rows only, not after the last.
        y += row.height + (r + 1 < rows.size() ? m_vSpace : 0);
    }
    if (rowsOut)
        *rowsOut = int(rows.size());
    // y began below the top margin, so the difference already holds it and only the bottom margin
    // is added.
    return y - rect.top() + m.bottom();
}
