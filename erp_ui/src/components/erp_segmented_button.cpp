/*
 * Draws a row of joined, checkable segments and reports which value the user picks. Each segment's
 * button id in the exclusive group is also its index in m_values, and that shared index links
 * clicks, values and widgets. The container holds the look settings and restyle copies them into
 * every segment, along with its place at either end, so a change to settings, segments or
 * selection has to end there. User clicks emit selectionChanged, while setSelectedValue changes
 * the selection silently.
 */
#include "erp_segmented_button.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int padH = 12;
constexpr int iconSz = 18;
constexpr int gap = 6;

ErpTextStyle segmentStyle(qreal size)
{
    return ErpText::label().withSize(size);
}
} // namespace

ErpSegment::ErpSegment(QWidget *parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

// The check mark and the icon share one slot. A label 40 wide gives 64, and 88 once it has an icon
// or a shown mark, so checking a segment without an icon widens it and the layout must be told.
QSize ErpSegment::sizeHint() const
{
    const QFontMetrics fm(segmentStyle(m_fontSize).font());
    int w = padH * 2 + fm.horizontalAdvance(text());
    const bool mark = m_checkmark && isChecked();
    if (!icon().isNull() || mark)
        w += iconSz + gap;
    return QSize(w, m_height);
}

void ErpSegment::paintEvent(QPaintEvent *)
{
    const ErpThemeData &t = ErpTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-px line on whole pixels. Except on the last segment, the
    // right edge falls outside the widget: at width 80 it lies at 80.5 and is clipped, leaving the
    // next segment's left edge as the single line at the join.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, m_last ? -0.5 : 0.5, -0.5);
    const qreal radius = r.height() / 2;
    QPainterPath path;
    // The outer ends are round, the joins between segments straight.
    const qreal lr = m_first ? radius : 0, rr = m_last ? radius : 0;
    path.moveTo(r.left() + lr, r.top());
    path.lineTo(r.right() - rr, r.top());
    // Half a turn clockwise from the top, ending at the bottom edge where the next line starts.
    // The left end mirrors it from bottom to top.
    if (rr)
        path.arcTo(QRectF(r.right() - 2 * rr, r.top(), 2 * rr, r.height()), 90, -180);
    else
        path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left() + lr, r.bottom());
    if (lr)
        path.arcTo(QRectF(r.left(), r.top(), 2 * lr, r.height()), 270, -180);
    else
        path.lineTo(r.left(), r.top());
    path.closeSubpath();

    const bool on = isChecked();
    const bool enabled = isEnabled();
    QColor fill = on ? t.secondaryContainer : Qt::transparent;
    // Hover and press tint only an unchecked segment, so the selected one keeps its fill under the
    // mouse.
    if (enabled && !on && (underMouse() || isDown()))
        fill = erpWithOpacity(t.text, isDown() ? 0.08 : 0.04);
    p.setPen(QPen(enabled ? t.semantic.borderStrong : t.line, 1));
    p.setBrush(fill);
    p.drawPath(path);

    const QColor fg = !enabled ? t.semantic.textFaint : on ? t.onSecondaryContainer : t.text;
    const QFont f = segmentStyle(m_fontSize).font();
    const QFontMetrics fm(f);
    const bool mark = m_checkmark && on;
    const bool hasIcon = mark || !icon().isNull();
    const int contentW = fm.horizontalAdvance(text()) + (hasIcon ? iconSz + gap : 0);
    int x = (width() - contentW) / 2;
    if (hasIcon) {
        const QRect ir(x, (height() - iconSz) / 2, iconSz, iconSz);
        if (mark)
            p.drawPixmap(ir, ErpIcons::pixmap(ErpIconName::check, fg, iconSz, devicePixelRatioF()));
        else
            erpPaintIcon(&p, icon(), ir, fg);
        x += iconSz + gap;
    }
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        p.setPen(QPen(t.inputFocus, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }
}

ErpSegmentedButton::ErpSegmentedButton(QWidget *parent)
    : QWidget(parent)
    , m_group(new QButtonGroup(this))
{
    m_group->setExclusive(true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicking the checked segment of an exclusive group still emits idClicked, so m_lastEmitted
    // is compared to avoid announcing an unchanged selection.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        restyle();
        if (id == m_lastEmitted)
            return; // the selected segment again
        m_lastEmitted = id;
        Q_EMIT selectionChanged(m_values.value(id));
    });
    // Covers changes made without a click, such as setChecked on a segment, which can alter its
    // width through the check mark.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int, bool) { restyle(); });
}

ErpSegment *ErpSegmentedButton::addSegment(const QString &label, const QVariant &value, const QIcon &icon)
{
    auto *s = new ErpSegment(this);
    s->setText(label);
    s->setIcon(icon);
    s->setObjectName(QStringLiteral("erpSegment_%1").arg(m_values.size()));
    // The id is taken before the value is appended, so it equals the index the value gets. The
    // button also has to join the group first, because restyle looks up one for every value.
    m_group->addButton(s, int(m_values.size()));
    m_values << value;
    layout()->addWidget(s);
    if (m_values.size() == 1) {
        // setChecked triggers idToggled but not idClicked, so this first selection is not
        // announced.
        s->setChecked(true); // one segment is always selected
        m_lastEmitted = 0;
    }
    restyle();
    return s;
}

int ErpSegmentedButton::count() const
{
    return int(m_values.size());
}

// An index without a segment gives null.
ErpSegment *ErpSegmentedButton::segment(int index) const
{
    return qobject_cast<ErpSegment *>(m_group->button(index));
}

// The first equal value wins, and a value not found leaves the selection as it was.
void ErpSegmentedButton::setSelectedValue(const QVariant &value)
{
    for (int i = 0; i < m_values.size(); ++i) {
        if (m_values.at(i) == value) {
            // Blocking the group also silences idToggled, hence the explicit restyle below.
            // m_lastEmitted is moved along so that a click on this segment is not reported as a
            // change.
            const QSignalBlocker block(m_group);
            m_group->button(i)->setChecked(true);
            m_lastEmitted = i;
            restyle();
            return;
        }
    }
}

QVariant ErpSegmentedButton::selectedValue() const
{
    // Without segments checkedId is -1, which is no valid index, so the result is an invalid
    // QVariant.
    return m_values.value(m_group->checkedId());
}

int ErpSegmentedButton::selectedIndex() const
{
    return m_group->checkedId();
}

void ErpSegmentedButton::setShowCheckmark(bool on)
{
    m_checkmark = on;
    restyle();
}

void ErpSegmentedButton::setCompact(bool compact)
{
    setSegmentHeight(compact ? 32 : 40);
}

void ErpSegmentedButton::setSegmentHeight(int height)
{
    m_height = height;
    restyle();
}

void ErpSegmentedButton::setLabelSize(qreal pixels)
{
    m_labelSize = pixels;
    restyle();
}

// Runs over all segments because adding one also changes its neighbour: the former last segment
// loses its round end. Both a new layout and a repaint are requested, as font, height and mark
// affect size as well as look.
void ErpSegmentedButton::restyle()
{
    const int n = int(m_values.size());
    for (int i = 0; i < n; ++i) {
        ErpSegment *s = segment(i);
        s->m_first = i == 0;
        s->m_last = i == n - 1;
        s->m_checkmark = m_checkmark;
        s->m_fontSize = m_labelSize;
        s->m_height = m_height;
        s->updateGeometry();
        s->update();
    }
}
