#pragma once

#include "app/models/product_tag.h"

#include <QList>
#include <QWidget>

// The tags as tiles, painted in one widget (a business may hold hundreds): 200 px wide, wrapping with 8 px
// between tiles and lines; each a dot in the tag's colour, the name (cut with an ellipsis, whole in its tool
// tip) and the number of products.
class ProductTagTiles : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTileWidth = 200;
    static constexpr int kTileHeight = 40;
    static constexpr int kGap = 8;

    explicit ProductTagTiles(QWidget *parent = nullptr);

    void setTags(const QList<ProductTag> &tags);
    const QList<ProductTag> &tags() const { return m_tags; }
    // Where tile i stands at the current width.
    QRect tileRect(int i) const;
    // The dot's colour of a tag: its own, or the info colour.
    static QColor dotColor(const ProductTag &tag);
    // The name as a tile shows it (elided to the room it has).
    QString shownName(int i) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    int columnsFor(int width) const;
    QRect nameRect(const QRect &tile, int i) const;

    QList<ProductTag> m_tags;
};
