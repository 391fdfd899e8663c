/*
 * Paints and drives the two-level menu of group tiles and item tiles. setState() and tapGroup()
 * first change the stored state, then run rebuildRail() and rebuildColumn(), which bring the tiles
 * in line with m_groups, m_activeKey, m_expanded and m_openGroupKey. A rebuild updates its tiles
 * in place while their data is equal; otherwise it makes them again and carries the focus over by
 * object name. Choosing an item just emits selected(): the mark moves once the owner calls
 * setState() with the new key.
 */
#include "erp_side_nav.h"

#include "erp_layout_util.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEasingCurve>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// Both rail widths include the 1 px border line on the right. ErpBrandHeader::sizeHint() repeats
// them as plain numbers, so change them together.
constexpr int railExpanded = 228;
constexpr int railCollapsed = 64;
constexpr int columnWidth = 208;

QColor onSurface()
{
    return ErpTheme::current().text;
}

// The scroll area takes ownership of content and fits it to the viewport's width, so long labels
// are elided by the tiles instead of scrolling sideways.
QScrollArea *plainScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from tile to tile; the list itself is no stop (it follows the focus).
    scroll->setFocusPolicy(Qt::NoFocus);
    // This has to come after setWidget(), which turns the content's background filling on. With
    // both off, the colour of the BorderedPanel behind shows through.
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    return scroll;
}

// A background with a right border line, painted.
class BorderedPanel : public QWidget
{
public:
    explicit BorderedPanel(bool lowSurface)
        : m_low(lowSurface)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const auto &t = ErpTheme::current();
        p.fillRect(rect(), m_low ? t.surfaceContainerLow : t.surface);
        // The line takes the last pixel column, which the layouts of the rail and the column leave
        // free with their right margin of 1.
        p.fillRect(QRect(width() - 1, 0, 1, height()), ErpTheme::semantic().borderColor);
    }

private:
    bool m_low;
};
} // namespace

namespace erp_detail {

// A painted tile that repaints when the pointer enters or leaves it (its hover tint), with the kit's focus
// ring over it while it holds the keyboard focus.
class NavTile : public QAbstractButton
{
public:
    // The radius shapes the focus ring alone. Subclasses pass the corner radius they also use for
    // their own fill: 8 for groups, 6 for items.
    NavTile(qreal radius, QWidget *parent)
        : QAbstractButton(parent)
        , m_radius(radius)
    {
    }

protected:
    // Runs before the focus ring is drawn, so a tile's fill cannot cover the ring. The painter
    // arrives with antialiasing on.
    virtual void paintTile(QPainter &p) = 0;
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintTile(p);
        if (erpShowsFocusRing(this))
            erpPaintFocusRing(p, QRectF(rect()), m_radius);
    }
    void enterEvent(QEnterEvent *e) override
    {
        update();
        QAbstractButton::enterEvent(e);
    }
    void leaveEvent(QEvent *e) override
    {
        update();
        QAbstractButton::leaveEvent(e);
    }

private:
    qreal m_radius;
};

class NavGroupTile : public NavTile
{
public:
    NavGroupTile(const ErpNavGroup &group, bool open, bool expanded, QWidget *parent)
        : NavTile(8, parent)
        , m_group(group)
        , m_open(open)
        , m_expanded(expanded)
    {
        // The name carries the key because rebuildRail() finds the focused tile again by name
        // after replacing the tiles.
        setObjectName(QStringLiteral("nav_group_") + group.key);
        // paintTile() draws the label from m_group; the button's text gives accessibility tools a
        // name for the tile.
        setText(group.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
        // The tooltip stands in for the label, which is not painted while the rail is collapsed.
        setToolTip(expanded ? QString() : group.label);
    }
    bool isOpen() const { return m_open; }
    const ErpNavGroup &group() const { return m_group; }
    // Lets rebuildRail() keep a tile whose group is unchanged. The early return spares tiles that
    // a tap does not affect from repainting.
    void setState(bool open, bool expanded)
    {
        if (open == m_open && expanded == m_expanded)
            return;
        m_open = open;
        m_expanded = expanded;
        setToolTip(expanded ? QString() : m_group.label);
        update();
    }

protected:
    void paintTile(QPainter &p) override
    {
        const QColor brand = ErpTheme::brand();
        const QColor c = m_open ? brand : erpWithOpacity(onSurface(), 0.78);
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()), 8, 8);
        // The open tint comes first, so hovering over an open tile changes nothing.
        if (m_open)
            p.fillPath(bg, erpWithOpacity(brand, 0.08));
        else if (underMouse())
            p.fillPath(bg, erpWithOpacity(onSurface(), 0.04));
        // Collapsed, the icon stands alone in the middle. A 64 px rail leaves the tile 64 - 1 - 16
        // = 47 px, so the 18 px icon starts at 14.5.
        if (!m_expanded) {
            ErpIcons::paint(p, QRectF((width() - 18) / 2.0, (height() - 18) / 2.0, 18, 18), m_group.icon, c);
            return;
        }
        qreal x = 8;
        ErpIcons::paint(p, QRectF(x, (height() - 18) / 2.0, 18, 18), m_group.icon, c);
        x += 18 + 8;
        const qreal chevron = m_group.hasChildren() ? 16 : 0;
        QFont f = ErpText::label().font();
        f.setWeight(m_open ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(c);
        // The text gets what the icon, gaps and chevron leave. In the 228 px rail a tile is 211 px
        // wide and x is 34, so the label has 153 px with a chevron and 169 px without one.
        const QRectF textRect(x, 0, width() - x - 8 - chevron, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_group.label, Qt::ElideRight, int(textRect.width())));
        if (chevron > 0)
            ErpIcons::paint(p, QRectF(width() - 8 - chevron, (height() - chevron) / 2.0, chevron, chevron),
                            m_open ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                            ErpTheme::semantic().textFaint);
    }

private:
    ErpNavGroup m_group;
    bool m_open;
    bool m_expanded;
};

class NavItemTile : public NavTile
{
public:
    NavItemTile(const ErpNavItem &item, bool selected, QWidget *parent)
        : NavTile(6, parent)
        , m_item(item)
        , m_selected(selected)
    {
        setObjectName(QStringLiteral("nav_item_") + item.key);
        setText(item.label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(36);
    }
    bool isSelected() const { return m_selected; }
    const ErpNavItem &item() const { return m_item; }
    // Moves the mark without making the tile again, so a focused tile keeps the keyboard focus
    // when the active key changes.
    void setSelected(bool selected)
    {
        if (selected == m_selected)
            return;
        m_selected = selected;
        update();
    }

protected:
    void paintTile(QPainter &p) override
    {
        const QColor brand = ErpTheme::brand();
        const QColor c = m_selected ? brand : erpWithOpacity(onSurface(), 0.80);
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()), 6, 6);
        if (m_selected)
            p.fillPath(bg, erpWithOpacity(brand, 0.10));
        else if (underMouse())
            p.fillPath(bg, erpWithOpacity(onSurface(), 0.04));
        qreal x = 8;
        if (m_selected) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(x, (height() - 16) / 2.0, 2.5, 16), 2, 2);
            p.fillPath(bar, brand);
        }
        // The bar's 2.5 px are added whether or not it was painted; otherwise icon and label would
        // jump sideways on selection.
        x += 2.5 + 8;
        ErpIcons::paint(p, QRectF(x, (height() - 15) / 2.0, 15, 15), m_item.icon, c);
        x += 15 + 8;
        QFont f = ErpText::bodySmall().withSize(13.5).font();
        f.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(f);
        p.setPen(c);
        // In the full 208 px column a tile is 191 px wide and x is 41.5 here, which leaves 141.5
        // px for the label before it is elided.
        const QRectF textRect(x, 0, width() - x - 8, height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(f).elidedText(m_item.label, Qt::ElideRight, int(textRect.width())));
    }

private:
    ErpNavItem m_item;
    bool m_selected;
};

} // namespace erp_detail

// ---- ErpBrandHeader ----

ErpBrandHeader::ErpBrandHeader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("brand_header"));
    setFixedHeight(64);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ErpBrandHeader::setTitle(const QString &title)
{
    m_title = title;
    update();
}

void ErpBrandHeader::setSubtitle(const QString &subtitle)
{
    m_subtitle = subtitle;
    update();
}

// ErpSideNav does not pass its own expanded state on to the header, so whoever collapses the rail
// has to call this as well.
void ErpBrandHeader::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    setFixedHeight(collapsed ? 52 : 64);
    update();
}

QSize ErpBrandHeader::sizeHint() const
{
    return QSize(m_collapsed ? 64 : 228, m_collapsed ? 52 : 64);
}

// Leaves the caller's pen, font and render hints as they were, so it can be used in the middle of
// another widget's painting.
void ErpBrandHeader::paintMark(QPainter &p, const QPointF &origin, qreal size)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath mark;
    // The corner radius of 6 and the 16 px letter belong to a 28 px mark and scale with it: a size
    // of 42 gives a radius of 9 and a 24 px letter.
    mark.addRoundedRect(QRectF(origin, QSizeF(size, size)), 6 * size / 28, 6 * size / 28);
    p.fillPath(mark, ErpTheme::brand());
    QFont f = ErpText::label().font();
    f.setPixelSize(qRound(16 * size / 28));
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(origin, QSizeF(size, size)), Qt::AlignCenter, brandLetter());
    p.restore();
}

void ErpBrandHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, height() - 1, width(), 1), ErpTheme::semantic().borderColor);
    // Collapsed, the mark is centred: in a 64 px rail the header is 63 px wide, so it starts at
    // 17.5. Expanded, it keeps a fixed 12 px inset.
    const qreal markX = m_collapsed ? (width() - 28) / 2.0 : 12;
    paintMark(p, QPointF(markX, (height() - 28) / 2.0));
    if (m_collapsed)
        return;
    const qreal x = 12 + 28 + 8;
    const int w = int(width() - x - 12);
    const QFont tf = ErpText::titleSmall().withSize(14).font();
    const QFont sf = ErpText::micro().font();
    const QFontMetrics tfm(tf), sfm(sf);
    // Title and subtitle are centred as one block, so the pair stays in the middle whatever the
    // heights of the two fonts.
    const int total = tfm.height() + sfm.height();
    const int top = (height() - total) / 2;
    p.setFont(tf);
    p.setPen(onSurface());
    p.drawText(QRect(int(x), top, w, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tfm.elidedText(m_title, Qt::ElideRight, w));
    p.setFont(sf);
    p.setPen(ErpTheme::semantic().textFaint);
    p.drawText(QRect(int(x), top + tfm.height(), w, sfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               sfm.elidedText(m_subtitle, Qt::ElideRight, w));
}

// ---- ErpSideNav ----

ErpSideNav::ErpSideNav(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("side_nav"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_rail = new BorderedPanel(false);
    m_rail->setObjectName(QStringLiteral("side_nav_rail"));
    m_railLayout = new QVBoxLayout(m_rail);
    m_railLayout->setContentsMargins(0, 0, 1, 0);
    m_railLayout->setSpacing(0);
    m_sectionTitle = new QLabel(QStringLiteral("业务模块"));
    {
        QFont f = ErpText::micro().font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        m_sectionTitle->setFont(f);
        QPalette pal = m_sectionTitle->palette();
        pal.setColor(QPalette::WindowText, ErpTheme::semantic().textFaint);
        m_sectionTitle->setPalette(pal);
        m_sectionTitle->setContentsMargins(12, 12, 12, 4);
    }
    m_groupList = new QWidget;
    m_groupListLayout = new QVBoxLayout(m_groupList);
    m_groupListLayout->setContentsMargins(8, 4, 8, 4);
    m_groupListLayout->setSpacing(2);
    m_railLayout->addWidget(m_sectionTitle);
    // The stretch of 1 gives the list all spare height, which keeps a header at the top of the
    // rail and a footer at its bottom.
    m_railLayout->addWidget(plainScroll(m_groupList), 1);
    row->addWidget(m_rail);

    m_column = new BorderedPanel(true);
    m_column->setObjectName(QStringLiteral("side_nav_column"));
    auto *col = new QVBoxLayout(m_column);
    col->setContentsMargins(0, 0, 1, 0);
    col->setSpacing(0);
    m_columnTitle = new QLabel;
    m_columnTitle->setObjectName(QStringLiteral("side_nav_column_title"));
    m_columnTitle->setFont(ErpText::titleSmall().font());
    m_columnTitle->setContentsMargins(12, 16, 12, 8);
    m_itemList = new QWidget;
    m_itemListLayout = new QVBoxLayout(m_itemList);
    m_itemListLayout->setContentsMargins(8, 4, 8, 4);
    m_itemListLayout->setSpacing(1);
    col->addWidget(m_columnTitle);
    col->addWidget(plainScroll(m_itemList), 1);
    m_column->setFixedWidth(columnWidth);
    row->addWidget(m_column);

    m_columnAnimation = new QVariantAnimation(this);
    m_columnAnimation->setDuration(200);
    // m_column is the context object, so Qt drops the connection when the column is destroyed and
    // a late animation step cannot reach it.
    connect(m_columnAnimation, &QVariantAnimation::valueChanged, m_column,
            [this](const QVariant &v) { m_column->setFixedWidth(v.toInt()); });
    m_columnAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Rail and column both have fixed widths; the stretch takes whatever is left over and keeps
    // them packed to the left.
    row->addStretch(0);
}

// The layout makes the header a child of the rail, which then owns it. The previous header is
// deleted once control returns to the event loop, and nullptr just removes it.
void ErpSideNav::setHeader(QWidget *header)
{
    if (m_header)
        m_header->deleteLater();
    m_header = header;
    if (header)
        m_railLayout->insertWidget(0, header);
}

// Ownership works as in setHeader(). The footer is appended, so it lands below the group list.
void ErpSideNav::setFooter(QWidget *footer)
{
    if (m_footer)
        m_footer->deleteLater();
    m_footer = footer;
    if (footer)
        m_railLayout->addWidget(footer);
}

// The first group holding the key wins. With groups A (a1) and B (b1), "b1" gives B, while an
// unknown "x" falls back to A; std::nullopt comes back only for an empty list.
std::optional<QString> ErpSideNav::inferGroup(const QList<ErpNavGroup> &groups, const QString &activeKey)
{
    for (const ErpNavGroup &g : groups)
        for (const ErpNavItem &i : g.items)
            if (i.key == activeKey)
                return g.key;
    if (groups.isEmpty())
        return std::nullopt;
    return groups.first().key;
}

// The pointer leads into m_groups and must not be kept across setState(), which replaces that
// list. It is null when no group is open, and also when the open key is missing from a new list.
const ErpNavGroup *ErpSideNav::activeGroup() const
{
    if (!m_openGroupKey)
        return nullptr;
    for (const ErpNavGroup &g : m_groups)
        if (g.key == *m_openGroupKey)
            return &g;
    return nullptr;
}

// Tells the state the column is heading for, not its present width: it is already false while the
// column still slides shut.
bool ErpSideNav::secondColumnShown() const
{
    return m_expanded && activeGroup() != nullptr;
}

void ErpSideNav::setState(const QList<ErpNavGroup> &groups, const QString &activeKey, bool expanded)
{
    // Compared before m_activeKey is overwritten. m_built makes the first call count as a change
    // whatever the key. Later calls with the same key leave the group the user opened or closed as
    // it is.
    const bool keyChanged = !m_built || activeKey != m_activeKey;
    m_groups = groups;
    m_activeKey = activeKey;
    m_expanded = expanded;
    if (keyChanged)
        m_openGroupKey = inferGroup(groups, activeKey);
    m_built = true;
    rebuildRail();
    rebuildColumn();
}

void ErpSideNav::tapGroup(const QString &groupKey)
{
    const ErpNavGroup *group = nullptr;
    for (const ErpNavGroup &g : m_groups)
        if (g.key == groupKey)
            group = &g;
    if (!group)
        return;
    // A copy, because a slot on selected() may call setState() at once; that replaces m_groups
    // while the emitted key is still being read.
    const ErpNavGroup tapped = *group;
    // A second tap on the open group closes it, which also slides the second column away.
    if (m_openGroupKey == groupKey)
        m_openGroupKey.reset();
    else
        m_openGroupKey = groupKey;
    rebuildRail();
    rebuildColumn();
    // A group with a single item chooses that item with the same tap, even when the tap closes the
    // group. This comes last so that a slot calling setState() finds the rebuilds finished.
    if (tapped.items.size() == 1)
        emit selected(tapped.items.first().key);
}

void ErpSideNav::rebuildRail()
{
    m_rail->setFixedWidth(m_expanded ? railExpanded : railCollapsed);
    m_sectionTitle->setVisible(m_expanded);
    // The same groups: the tiles take the new state in place (no tile is made again, the focus stays).
    bool same = m_groupTiles.size() == m_groups.size();
    // The tiles are held by QPointer, so one destroyed elsewhere reads as null here and forces a
    // full rebuild.
    for (qsizetype i = 0; same && i < m_groups.size(); ++i)
        same = m_groupTiles.at(i) && m_groupTiles.at(i)->group() == m_groups.at(i);
    if (same) {
        // An empty m_openGroupKey equals no key, so every tile is then drawn closed.
        for (qsizetype i = 0; i < m_groups.size(); ++i)
            m_groupTiles.at(i)->setState(m_openGroupKey == m_groups.at(i).key, m_expanded);
        return;
    }
    // Must be read before the clear, since the focused tile is removed along with the others.
    const QString focused = erpFocusedChildName(m_groupList);
    erpClearLayout(m_groupListLayout);
    m_groupTiles.clear();
    m_groupListLayout->setContentsMargins(8, 4, 8, 4);
    for (const ErpNavGroup &g : m_groups) {
        auto *tile = new erp_detail::NavGroupTile(g, m_openGroupKey == g.key, m_expanded, m_groupList);
        const QString key = g.key;
        // The lambda holds its own copy of the key and so does not depend on m_groups, which a
        // later setState() replaces.
        connect(tile, &QAbstractButton::clicked, this, [this, key] { tapGroup(key); });
        m_groupListLayout->addWidget(tile);
        m_groupTiles << tile;
    }
    m_groupListLayout->addStretch(1);
    erpShowAdded(m_groupListLayout);
    erpRefocusChild(m_groupList, focused);
}

void ErpSideNav::rebuildColumn()
{
    const ErpNavGroup *group = activeGroup();
    const bool show = m_expanded && group;
    // With nothing to show this is false, so the items are cleared at once while the emptied
    // column is still sliding shut.
    bool same = show && m_itemTiles.size() == group->items.size();
    for (qsizetype i = 0; same && i < group->items.size(); ++i)
        same = m_itemTiles.at(i) && m_itemTiles.at(i)->item() == group->items.at(i);
    if (same) {
        // Same items, so just the mark moves; this is the usual path after the user picks another
        // item of the open group.
        for (erp_detail::NavItemTile *tile : std::as_const(m_itemTiles))
            tile->setSelected(tile->item().key == m_activeKey);
    } else {
        const QString focused = erpFocusedChildName(m_itemList);
        erpClearLayout(m_itemListLayout);
        m_itemTiles.clear();
        if (show) {
            m_columnTitle->setText(group->label);
            for (const ErpNavItem &i : group->items) {
                auto *tile = new erp_detail::NavItemTile(i, i.key == m_activeKey, m_itemList);
                const QString key = i.key;
                connect(tile, &QAbstractButton::clicked, this, [this, key] { emit selected(key); });
                m_itemListLayout->addWidget(tile);
                m_itemTiles << tile;
            }
            m_itemListLayout->addStretch(1);
            erpShowAdded(m_itemListLayout);
            erpRefocusChild(m_itemList, focused);
        }
    }
    // The column holds a fixed width at every step: with only a maximum, the row would give it no more
    // than its contents ask for.
    const int target = show ? columnWidth : 0;
    // setFixedWidth() sets the minimum too, so this is the width reached so far, even in
    // mid-slide. A tap at 120 px closes from 120 to 0 instead of jumping back to 208.
    const int from = m_column->minimumWidth();
    m_columnAnimation->stop();
    // A nav that is not on screen takes the target width directly, so it appears already settled.
    if (from != target && isVisible()) {
        m_columnAnimation->setStartValue(from);
        m_columnAnimation->setEndValue(target);
        m_columnAnimation->start();
    } else {
        m_column->setFixedWidth(target);
    }
    // A closed column is one of width 0, not a hidden widget; that lets it slide open again.
    m_column->setVisible(true);
}
