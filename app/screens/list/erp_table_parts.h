#pragma once

// What the table's cells, their painting delegate, its header and its view share inside the list home; not for
// pages.

#include "app/screens/list/erp_data_table.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QHeaderView;
class QPainter;
class QStyledItemDelegate;
class QTableView;

namespace erp_table_detail {
// Fonts of the type scale, made once per size, weight and face.
QFont cellFont(qreal size, int weight, bool mono);
// A right-to-left second line stays one run inside the left-to-right row.
QString isolated(const QString &text);
int alignedX(const QRect &box, int width, Qt::Alignment alignment);
// Draws text (elided to at most maxWidth) with its left edge at x, centred on the line at y.
void drawLine(QPainter &p, int x, int centreY, int maxWidth, const QString &text, const QFont &font,
              const QColor &color);
// The width a cell's content takes when drawn whole (without the cell's insets), as the delegate draws it.
int naturalWidth(const ErpCell &cell);
// Whether a cell is plain text that may be shown elided (the whole text then in its tool tip).
bool elidable(const ErpCell &cell);

QStyledItemDelegate *newCellDelegate(ErpDataTableView *view);
QHeaderView *newTableHeader(QTableView *table);
} // namespace erp_table_detail
