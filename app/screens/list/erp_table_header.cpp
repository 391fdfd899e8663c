/*
 * Paints the table's column titles, keeping one pinned column at the right edge while the others
 * scroll beneath a clip. Colours and the pinned column come from the table view, titles and
 * alignments from the model. paintEvent() draws the scrolling titles first, then the pinned one,
 * then the divider, all in viewport coordinates.
 */
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/erp_table_parts.h"

#include <QHeaderView>
#include <QPainter>

using namespace erp_table_detail;

class ErpTableHeader : public QHeaderView
{
public:
    ErpTableHeader(QTableView *table)
        : QHeaderView(Qt::Horizontal, table)
        , m_table(qobject_cast<ErpDataTableView *>(table))
    {
        setSectionsClickable(false);
        setSectionsMovable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        // Without this the style's own minimum would widen columns meant to be narrower.
        setMinimumSectionSize(0);
        setFixedHeight(ErpDataTableView::kHeaderHeight + 1); // the divider below
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ErpTableColors colors = m_table ? m_table->colors() : ErpTableColors::fromTheme();
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), colors.headerBackground);
        const QFont font = cellFont(11, 600, false);
        p.setFont(font);
        p.setPen(colors.headerText);
        const int pinned = m_table ? m_table->pinnedColumn() : -1;
        // The pinned column ends at the viewport's right edge whatever the scroll position: a
        // width of 900 and a section of 120 give 780. With no pinned column the clip covers the
        // full width.
        const int pinnedX = pinned >= 0 ? viewport()->width() - sectionSize(pinned) : viewport()->width();
        const auto label = [&](int i, int x, int w) {
            const QRect box(x + ErpDataTableView::kCellInset, 0, w - 2 * ErpDataTableView::kCellInset,
                            ErpDataTableView::kHeaderHeight);
            const Qt::Alignment a =
                model() ? model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>()
                        : Qt::Alignment(Qt::AlignLeft);
            const QString text =
                model() ? model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
            // Just the horizontal part of the model's alignment is used; titles are centred
            // vertically in any case. qMax() covers a section narrower than its two insets, where
            // the box width is negative.
            p.drawText(box, (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetrics(font).elidedText(text, Qt::ElideRight, qMax(0, box.width())));
        };
        p.save();
        // The scrolling labels end where the pinned column begins.
        p.setClipRect(QRect(0, 0, pinnedX, height()));
        for (int i = 0; i < count(); ++i) {
            const int x = sectionViewportPosition(i);
            const int w = sectionSize(i);
            // The pinned column is left for later, and sections scrolled wholly out of view are
            // skipped.
            if (i == pinned || x + w < 0 || x > viewport()->width())
                continue;
            label(i, x, w);
        }
        // Lifts the clip, which would otherwise hide the pinned title, as it starts just where the
        // clip ends.
        p.restore();
        if (pinned >= 0) {
            p.fillRect(QRectF(pinnedX, 0, 0.6, ErpDataTableView::kHeaderHeight), colors.border);
            label(pinned, pinnedX, sectionSize(pinned));
        }
        p.fillRect(QRect(0, ErpDataTableView::kHeaderHeight, viewport()->width(), 1), colors.border);
    }

private:
    // Null when the table is not an ErpDataTableView; painting then uses the theme's colours and
    // pins nothing.
    ErpDataTableView *m_table;
};

QHeaderView *erp_table_detail::newTableHeader(QTableView *table)
{
    return new ErpTableHeader(table);
}
