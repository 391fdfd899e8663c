/*
 * Lays tags out as a wrapping grid and paints them directly, without a child widget for each. The
 * column count worked out from a width is the base of the geometry: the height reported to
 * layouts, the painted tiles and the tool tip areas all derive from it and therefore agree. New
 * tags come in through setTags, which asks for a new layout and a repaint.
 */
#include "product_tag_tiles.h"

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const int kInset = 12;
const int kDot = 8;
} // namespace

ProductTagTiles::ProductTagTiles(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
}

void ProductTagTiles::setTags(const QList<ProductTag> &tags)
{
    m_tags = tags;
    // A different number of tags can change the number of lines, so the parent layout has to ask
    // for the height again.
    updateGeometry();
    update();
}

int ProductTagTiles::columnsFor(int width) const
{
    // The last tile in a line needs no gap after it, hence the extra kGap: 616 pixels give 624 /
    // 208 = 3 columns, 615 give 2. The minimum of 1 also keeps the divisions by this value valid.
    return qMax(1, (width + kGap) / (kTileWidth + kGap));
}

int ProductTagTiles::heightForWidth(int width) const
{
    // With no lines, the formula below would give minus one gap.
    if (m_tags.isEmpty())
        return 0;
    const int cols = columnsFor(width);
    // Rounds up: 7 tags in 3 columns make (7 + 2) / 3 = 3 lines, which are 3 * 40 + 2 * 8 = 136
    // pixels high.
    const int rows = int((m_tags.size() + cols - 1) / cols);
    return rows * kTileHeight + (rows - 1) * kGap;
}

QSize ProductTagTiles::sizeHint() const
{
    const int w = 4 * kTileWidth + 3 * kGap;
    return QSize(w, heightForWidth(w));
}

QRect ProductTagTiles::tileRect(int i) const
{
    const int cols = columnsFor(width());
    // Fills line by line: with 3 columns, tile 4 is second in the second line, at (208, 48).
    return QRect((i % cols) * (kTileWidth + kGap), (i / cols) * (kTileHeight + kGap), kTileWidth, kTileHeight);
}

QColor ProductTagTiles::dotColor(const ProductTag &tag)
{
    return productTagColor(tag.color).value_or(ErpTheme::semantic().infoColor);
}

QRect ProductTagTiles::nameRect(const QRect &tile, int i) const
{
    const QFontMetrics count(ErpText::mono(11).font());
    const int countW = count.horizontalAdvance(QString::number(m_tags.at(i).productsCount));
    const int left = tile.left() + kInset + kDot + 8;
    // The name gets what lies between the dot and the count, with 8 pixels free on both sides, so
    // a longer count leaves less room for it.
    return QRect(left, tile.top(), tile.right() - kInset - countW - 8 - left, tile.height());
}

QString ProductTagTiles::shownName(int i) const
{
    // Must be the font paintEvent draws the name with, or the ellipsis would be placed for the
    // wrong width.
    const QFontMetrics fm(ErpText::bodySmall().withWeight(500).font());
    return fm.elidedText(m_tags.at(i).name, Qt::ElideRight, nameRect(tileRect(i), i).width());
}

bool ProductTagTiles::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(e);
        for (int i = 0; i < m_tags.size(); ++i) {
            if (tileRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_tags.at(i).name, this, tileRect(i));
                return true;
            }
        }
        // Over a gap or empty space an open tip is taken away.
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

void ProductTagTiles::paintEvent(QPaintEvent *event)
{
    const ErpThemeData &t = ErpTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = ErpText::bodySmall().withWeight(500).font();
    const QFont countFont = ErpText::mono(11).font();
    for (int i = 0; i < m_tags.size(); ++i) {
        const QRect tile = tileRect(i);
        if (!tile.intersects(event->rect()))
            continue;
        p.setPen(QPen(t.semantic.borderColor, 1));
        p.setBrush(t.semantic.panelColor);
        // Moving in by half a pixel keeps the one-pixel outline inside the tile and on whole
        // pixels.
        p.drawRoundedRect(QRectF(tile).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::smallRadius,
                          ErpMetrics::smallRadius);
        p.setPen(Qt::NoPen);
        p.setBrush(dotColor(m_tags.at(i)));
        // On the text's visual middle: CJK glyphs sit a little below the line box's centre.
        p.drawEllipse(QRectF(tile.left() + kInset, tile.center().y() - kDot / 2.0 + 2, kDot, kDot));
        p.setFont(nameFont);
        p.setPen(t.text);
        p.drawText(nameRect(tile, i), Qt::AlignLeft | Qt::AlignVCenter, shownName(i));
        p.setFont(countFont);
        p.setPen(t.semantic.textFaint);
        p.drawText(tile.adjusted(0, 0, -kInset, 0), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(m_tags.at(i).productsCount));
    }
}
