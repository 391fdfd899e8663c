/*
 * Implements a painted chip button and a group in which at most one chip is chosen. The chip keeps
 * optional colours and looks up the theme's for the unset ones when it paints. In a group, a click
 * first runs the chip's nextCheckState and then the group's clicked(), which updates the checked
 * states, remembers the chosen chip and emits chosen(). setValue changes the choice without
 * emitting it.
 */
#include "erp_chip.h"

#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>

#include <QPainter>
#include <algorithm>

namespace {
constexpr int padH = 6 + 8; // chip padding + label padding
constexpr int markSize = 16;
constexpr int markGap = 4;
} // namespace

ErpChip::ErpChip(const QString &text, Mode mode, QWidget *parent)
    : QAbstractButton(parent)
    , m_mode(mode)
{
    setText(text);
    // Action chips only report clicks; chips of another mode also hold a checked state.
    setCheckable(mode != Mode::action);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ErpChip::setDense(bool dense)
{
    m_dense = dense;
    // The height is 24 when dense and 32 otherwise, so the layout has to ask for the size again.
    updateGeometry();
    update();
}

void ErpChip::setColors(std::optional<QColor> bg, std::optional<QColor> fg, std::optional<QColor> border)
{
    // An empty value stands for the theme's colour, which is looked up at painting time.
    m_bg = bg;
    m_fg = fg;
    m_border = border;
    update();
}

void ErpChip::setSelectedColors(std::optional<QColor> bg, std::optional<QColor> fg)
{
    m_selBg = bg;
    m_selFg = fg;
    update();
}

void ErpChip::setLabelSize(qreal pixels)
{
    m_labelSize = pixels;
    updateGeometry();
    update();
}

void ErpChip::setLabelWeight(int weight)
{
    m_labelWeight = weight;
    updateGeometry();
    update();
}

QFont ErpChip::labelFont() const
{
    return labelFont(isChecked());
}

// A weight of 500 becomes 600 when checked, while 700 stays 700. The state is a parameter so that
// sizeHint can measure one the chip is not in.
QFont ErpChip::labelFont(bool checked) const
{
    // The chosen chip's label is semi-bold on its fill.
    const int weight = checked ? std::max(m_labelWeight, 600) : m_labelWeight;
    return ErpText::caption().withSize(m_labelSize).withWeight(weight).font();
}

QColor ErpChip::backgroundColor() const
{
    const ErpThemeData &t = ErpTheme::current();
    if (isChecked())
        return m_selBg.value_or(t.primary);
    return m_bg.value_or(t.chipBg);
}

QColor ErpChip::foregroundColor() const
{
    const ErpThemeData &t = ErpTheme::current();
    // Tested before the checked state, so a disabled chip has faint text even when chosen; its
    // fill does not change.
    if (!isEnabled())
        return t.semantic.textFaint;
    if (isChecked())
        return m_selFg.value_or(t.onPrimary);
    return m_fg.value_or(t.text);
}

void ErpChip::checkStateSet()
{
    updateGeometry(); // the check mark changes the width
    update();
}

void ErpChip::nextCheckState()
{
    // Keeping the state does not stop the click: clicked() is still emitted, which is how a group
    // learns that its chosen chip was pressed again.
    if (isChecked() && !m_allowUncheck)
        return;
    QAbstractButton::nextCheckState();
    updateGeometry();
}

QSize ErpChip::sizeHint() const
{
    // As wide chosen as not (measured in the bolder label), so a row does not move when the choice does.
    const QFontMetrics fm(labelFont(isCheckable()));
    // A label 40 pixels wide gives 28 + 40 = 68, or 88 with the check mark and its gap.
    int w = 2 * padH + fm.horizontalAdvance(text());
    if (showsCheckmark())
        w += markSize + markGap;
    return QSize(w, m_dense ? 24 : 32);
}

void ErpChip::paintEvent(QPaintEvent *)
{
    const ErpThemeData &t = ErpTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor bg = backgroundColor();
    // A checked chip uses its fill as the border, so a colour given for the border shows only
    // while it is unchecked.
    const QColor border = isChecked() ? bg : m_border.value_or(t.line);
    p.setPen(QPen(border, 1));
    p.setBrush(bg);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, 6, 6);
    if (isEnabled() && (underMouse() || isDown())) {
        p.setPen(Qt::NoPen);
        p.setBrush(erpWithOpacity(foregroundColor(), isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(r, 6, 6);
    }
    if (hasFocus()) {
        // Over the chosen chip's fill a white line keeps the ring apart from it.
        erpPaintFocusRing(p, QRectF(rect()), 6, isChecked());
    }
    const QColor fg = foregroundColor();
    int x = padH;
    if (showsCheckmark()) {
        p.drawPixmap(x, (height() - markSize) / 2,
                     ErpIcons::pixmap(ErpIconName::check, fg, markSize, devicePixelRatioF()));
        x += markSize + markGap;
    }
    p.setFont(labelFont());
    p.setPen(fg);
    // The rectangle has one pixel to spare: in a chip 68 wide without a mark it is 68 - 14 - 14 +
    // 1 = 41 for a 40-pixel label.
    p.drawText(QRect(x, 0, width() - x - padH + 1, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               text());
}

ErpChipGroup::ErpChipGroup(QWidget *parent, int spacing)
    : QWidget(parent)
    , m_flow(new ErpFlowLayout(this, spacing, spacing))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

ErpChip *ErpChipGroup::addChip(const QString &label, const QVariant &value)
{
    auto *chip = new ErpChip(label, ErpChip::Mode::choice, this);
    chip->setValue(value);
    chip->m_allowUncheck = false; // the group decides
    // The number is taken before the chip joins the list, so the first is erpChip_0.
    chip->setObjectName(QStringLiteral("erpChip_%1").arg(m_chips.size()));
    m_chips << chip;
    m_flow->addWidget(chip);
    // clicked() comes from clicks and not from setChecked, so the group's own changes do not lead
    // back into its handler.
    connect(chip, &QAbstractButton::clicked, this, [this, chip] { clicked(chip); });
    return chip;
}

void ErpChipGroup::clicked(ErpChip *chip)
{
    if (chip == m_chosen) {
        // The chosen chip again: it stays chosen unless the group may be left without a choice.
        if (!m_allowDeselect)
            return;
        chip->setChecked(false);
        m_chosen = nullptr;
        Q_EMIT chosen(QVariant());
        return;
    }
    // The pressed chip has already checked itself; this mainly clears the one chosen before.
    for (ErpChip *c : m_chips)
        c->setChecked(c == chip);
    // Stored before the signal goes out, so a slot that calls value() gets the new choice.
    m_chosen = chip;
    Q_EMIT chosen(chip->value());
}

void ErpChipGroup::setValue(const QVariant &value)
{
    m_chosen = nullptr;
    for (ErpChip *c : m_chips) {
        // When several chips share the value, only the first is checked, which is why m_chosen is
        // reset beforehand. An invalid value, or one no chip has, leaves nothing chosen.
        const bool on = value.isValid() && !m_chosen && c->value() == value;
        c->setChecked(on);
        if (on)
            m_chosen = c;
    }
}

QVariant ErpChipGroup::value() const
{
    return m_chosen ? m_chosen->value() : QVariant();
}

void ErpChipGroup::setAllowDeselect(bool on)
{
    m_allowDeselect = on;
}

void ErpChipGroup::setDense(bool dense)
{
    // Reaches the chips present now; one added later keeps its own setting until this is called
    // again.
    for (ErpChip *c : m_chips)
        c->setDense(dense);
}

void ErpChipGroup::setSpacing(int spacing)
{
    m_flow->setHorizontalSpacing(spacing);
    m_flow->setVerticalSpacing(spacing);
}

void ErpChipGroup::setWraps(bool wraps)
{
    // Fixed to its size hint, the flow is one row holding every chip.
    m_flow->setSizeConstraint(wraps ? QLayout::SetDefaultConstraint : QLayout::SetFixedSize);
}

bool ErpChipGroup::wraps() const
{
    // The layout's constraint is where setWraps keeps its setting, so it is read back from there.
    return m_flow->sizeConstraint() != QLayout::SetFixedSize;
}
