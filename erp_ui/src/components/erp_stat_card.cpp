/*
 * Paints a figure card from its fields and derives its height from how the text falls at a given
 * width. valueFontAt() picks the type size, suffixWrapsAt() uses that font to decide whether the
 * suffix needs its own line, and contentHeightAt() adds that line to the stack; the versions
 * without a width use the card's current one. Painting walks the same stack from top to bottom, so
 * its steps and the height sum must stay equal. Setters that can alter the size go through
 * changed(), the others only repaint. Mouse and keyboard both end in tapped().
 */
#include "erp_stat_card.h"

#include "erp_ui/components/erp_money.h"

#include "erp_elided_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int inset = 16 + 1; // padding inside the 1-pixel border
constexpr int tile = 28;

ErpTextStyle valueStyle()
{
    return ErpText::displayMedium().withSize(28);
}
ErpTextStyle deltaStyle()
{
    return ErpText::micro().withWeight(600);
}
} // namespace

ErpStatCard::ErpStatCard(const QString &label, const QString &value, const QIcon &icon, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_value(value)
    , m_icon(icon)
{
    // The height is fixed to the hint, so a layout makes room for a wrapped suffix or a change row
    // only after updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void ErpStatCard::changed()
{
    updateGeometry();
    update();
}

void ErpStatCard::setLabel(const QString &label)
{
    m_label = label;
    changed();
}

void ErpStatCard::setValue(const QString &value)
{
    m_value = value;
    changed();
}

void ErpStatCard::setSuffix(const QString &suffix)
{
    m_suffix = suffix;
    changed();
}

void ErpStatCard::setIcon(const QIcon &icon)
{
    m_icon = icon;
    update();
}

void ErpStatCard::setDelta(std::optional<double> delta, const QString &deltaLabel)
{
    m_delta = delta;
    m_deltaLabel = deltaLabel;
    changed();
}

void ErpStatCard::setAccent(std::optional<QColor> accent)
{
    m_accent = std::move(accent);
    update();
}

QColor ErpStatCard::accent() const
{
    return m_accent.value_or(ErpTheme::brand());
}

void ErpStatCard::setLoading(bool loading)
{
    m_loading = loading;
    changed();
}

void ErpStatCard::setTappable(bool on)
{
    m_tappable = on;
    setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The key handler needs focus to receive Return or Space, so the focus policy follows the
    // tappable state.
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

bool ErpStatCard::deltaRising() const
{
    // By the shown change: -0.04 % reads 0.0 and rises with a zero; not a number falls.
    return m_delta && std::isfinite(*m_delta) && ErpMoney::signOf(*m_delta, 1) >= 0;
}

QString ErpStatCard::deltaText() const
{
    if (!m_delta)
        return {};
    if (!std::isfinite(*m_delta))
        return QStringLiteral("—");
    // Only the plus is added here; a falling figure brings its own minus from the formatter. A
    // change of 1.5 gives "+1.5%".
    return (deltaRising() ? QStringLiteral("+") : QString()) + ErpMoney::formatNumber(*m_delta, 1) +
           QStringLiteral("%");
}

QColor ErpStatCard::deltaColor() const
{
    return deltaRising() ? ErpTheme::good() : ErpTheme::bad();
}

int ErpStatCard::contentHeight() const
{
    // Remembered, so that a card laid out at one width and shown at another asks for its height again.
    const_cast<ErpStatCard *>(this)->setProperty("erpSuffixWrapped", suffixWraps());
    return contentHeightAt(width());
}

int ErpStatCard::contentHeightAt(int width) const
{
    // While loading without a change row this comes to 28 + 12 + 30 = 70, and heightForWidth()
    // adds the two insets for 104. The gaps of 12, 2 and 8 and the row minimum of 14 are repeated
    // in paintEvent(); changing one side alone would clip or misplace the lower rows.
    int h = tile + 12;
    h += m_loading ? 30 : valueStyle().lineHeightPx();
    if (suffixWrapsAt(width))
        h += 2 + ErpText::caption().lineHeightPx();
    if (m_delta)
        h += 8 + qMax(14, deltaStyle().lineHeightPx());
    return h;
}

int ErpStatCard::heightForWidth(int width) const
{
    return contentHeightAt(width) + 2 * inset;
}

QSize ErpStatCard::sizeHint() const
{
    const QFontMetrics lm(ErpText::bodySmall().font()), vm(valueStyle().font());
    const int labelW = tile + 8 + lm.horizontalAdvance(m_label);
    // Measured at the full type size, so at the preferred width the figure need not shrink; 96 is
    // the width of the loading bar. The height returned with it is still the one for the present
    // width.
    int valueW = m_loading ? 96 : vm.horizontalAdvance(m_value);
    if (!m_suffix.isEmpty() && !m_loading)
        valueW += QFontMetrics(ErpText::caption().font()).horizontalAdvance(QLatin1Char(' ') + m_suffix);
    return QSize(qMax(160, qMax(labelW, valueW) + 2 * inset), contentHeight() + 2 * inset);
}

QSize ErpStatCard::minimumSizeHint() const
{
    // The width is 28 + 34 + 40 = 102 whatever the text, since the value can shrink and the suffix
    // can wrap.
    return QSize(tile + 2 * inset + 40, contentHeight() + 2 * inset);
}

QFont ErpStatCard::valueFont() const
{
    return valueFontAt(width());
}

QFont ErpStatCard::valueFontAt(int width) const
{
    // Negative on a card narrower than 34. An empty value then misses the early return, and
    // qMax(1, full) below keeps it from dividing by zero.
    const int w = width - 2 * inset;
    // Smaller type before any cut: the largest whole size that holds the figure, down to a floor where the card
    // could hold nothing legible anyway.
    const ErpTextStyle style = valueStyle();
    constexpr qreal floor = 14;
    const int full = QFontMetrics(style.font()).horizontalAdvance(m_value);
    if (full <= w)
        return style.font();
    const auto fits = [&](qreal size) {
        return QFontMetrics(style.withSize(size).font()).horizontalAdvance(m_value) <= w;
    };
    // A figure's width grows about as its size: the search starts at the size that would just hold it and steps
    // from there, so a narrow card loads one or two sizes of the face rather than every size down to the one.
    qreal size = std::clamp(std::floor(style.size * qMax(0, w) / qMax(1, full)), floor, style.size - 1);
    // With 28-pixel type, a figure 160 wide and 100 to hold it, 28 × 100 / 160 = 17.5 starts the
    // search at 17. Growing stops at 27, as 28 has already failed; shrinking stops at 14 even if
    // the figure still does not fit, and shownValueLine() then elides it.
    while (size + 1 < style.size && fits(size + 1))
        size += 1;
    while (size > floor && !fits(size))
        size -= 1;
    return style.withSize(size).font();
}

bool ErpStatCard::suffixWraps() const
{
    return suffixWrapsAt(width());
}

bool ErpStatCard::suffixWrapsAt(int width) const
{
    // A figure never loaded ("—") stands alone: "— 单" or "— 共 0 单" would read as a figure.
    if (m_suffix.isEmpty() || m_value == QStringLiteral("—") || m_loading)
        return false;
    const int w = width - 2 * inset;
    // Measured in the font the value is drawn in, after any shrinking. With 120 to fill, a value
    // of 90 and a space plus suffix of 35 need 125, so the suffix wraps.
    const int valueW = QFontMetrics(valueFontAt(width)).horizontalAdvance(m_value);
    const QFontMetrics sm(ErpText::caption().font());
    return valueW + sm.horizontalAdvance(QLatin1Char(' ') + m_suffix) > w;
}

std::pair<QString, QString> ErpStatCard::shownValueLine() const
{
    const int w = width() - 2 * inset;
    const QFontMetrics vm(valueFont());
    const QString value = vm.horizontalAdvance(m_value) <= w ? m_value : vm.elidedText(m_value, Qt::ElideRight, w);
    if (m_suffix.isEmpty() || m_value == QStringLiteral("—"))
        return {value, QString()};
    const QFontMetrics sm(ErpText::caption().font());
    // The suffix keeps its leading space only beside the value: paintEvent() draws it straight
    // after the figure and relies on that space as the gap.
    if (!suffixWraps())
        return {value, QLatin1Char(' ') + m_suffix};
    return {value, sm.horizontalAdvance(m_suffix) <= w ? m_suffix : sm.elidedText(m_suffix, Qt::ElideRight, w)};
}



void ErpStatCard::paintEvent(QPaintEvent *)
{
    // The suffix moved to or from a line of its own at this width: the card asks for its new height.
    const bool wraps = suffixWraps();
    // The property is what contentHeight() last stored; before a size hint has been asked for it
    // reads as false.
    if (wraps != property("erpSuffixWrapped").toBool())
        updateGeometry();
    const ErpThemeData &t = ErpTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.semantic.borderColor, 1));
    QColor bg = t.surfaceContainerLowest;
    p.setBrush(bg);
    // Moved in by half a pixel so that the 1-pixel pen covers whole pixels; the tint below lies
    // one pixel in, with radius 11, to stay inside the border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (m_tappable && (m_hover || m_pressed || hasFocus())) {
        p.setPen(Qt::NoPen);
        p.setBrush(erpWithOpacity(t.text, m_pressed ? 0.08 : 0.04));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
    }

    const int x0 = inset;
    const int w = width() - 2 * inset;
    int y = inset;
    // Icon tile and label.
    const QColor a = accent();
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(a, 0.10));
    p.drawRoundedRect(QRectF(x0, y, tile, tile), 6, 6);
    erpPaintIcon(&p, m_icon, QRect(x0 + 6, y + 6, 16, 16), a);
    ErpElidedLabel::paintLine(&p, QRect(x0 + tile + 8, y, w - tile - 8, tile), m_label, ErpText::bodySmall().font(),
                              t.semantic.textMuted);
    y += tile + 12;

    // Value, or the placeholder bar while loading.
    if (m_loading) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.semantic.borderColor);
        p.drawRoundedRect(QRectF(x0, y, 96, 30), 6, 6);
        y += 30;
    } else {
        const int lh = valueStyle().lineHeightPx();
        const QFont vf = valueFont();
        const QFontMetrics vm(vf);
        const auto [value, suffix] = shownValueLine();
        const int valueW = qMin(vm.horizontalAdvance(value), w);
        ErpElidedLabel::paintLine(&p, QRect(x0, y, valueW + 1, lh), value, vf, t.text);
        if (!suffix.isEmpty() && !suffixWraps()) {
            // The suffix shares the value's baseline.
            const int baseline = y + (lh - vm.height()) / 2 + vm.ascent();
            // With a line of 36, a font height of 32 and an ascent of 25 the baseline is y + 2 +
            // 25. Drawing text at a point takes the baseline, so the smaller font lines up with
            // the figure.
            p.setFont(ErpText::caption().font());
            p.setPen(t.semantic.textFaint);
            p.drawText(QPoint(x0 + valueW, baseline), suffix);
        }
        y += lh;
        if (!suffix.isEmpty() && suffixWraps()) {
            const int ch = ErpText::caption().lineHeightPx();
            ErpElidedLabel::paintLine(&p, QRect(x0, y + 2, w, ch), suffix, ErpText::caption().font(),
                                      t.semantic.textFaint);
            y += 2 + ch;
        }
    }

    // Change row.
    if (m_delta) {
        y += 8;
        const int rowH = qMax(14, deltaStyle().lineHeightPx());
        const QColor c = deltaColor();
        const QPixmap icon = ErpIcons::pixmap(deltaRising() ? ErpIconName::trendingUp : ErpIconName::trendingDown, c,
                                              14, devicePixelRatioF());
        p.drawPixmap(x0, y + (rowH - 14) / 2, icon);
        const QFont df = deltaStyle().font();
        const QString dt = deltaText();
        const int dx = x0 + 14 + 3;
        const int dw = QFontMetrics(df).horizontalAdvance(dt);
        // 17 is the 14-pixel icon and its gap of 3. The change is given room first; its label gets
        // what is left and is dropped when nothing is.
        ErpElidedLabel::paintLine(&p, QRect(dx, y, qMin(dw + 1, w - 17), rowH), dt, df, c);
        if (!m_deltaLabel.isEmpty() && dx + dw < x0 + w)
            ErpElidedLabel::paintLine(&p, QRect(dx + dw, y, x0 + w - dx - dw, rowH),
                                      QStringLiteral("  ") + m_deltaLabel, ErpText::micro().font(),
                                      t.semantic.textFaint);
    }
}

void ErpStatCard::mousePressEvent(QMouseEvent *e)
{
    if (m_tappable && e->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QWidget::mousePressEvent(e);
}

void ErpStatCard::mouseReleaseEvent(QMouseEvent *e)
{
    // The press ends on a release of whichever button, wherever it lands; a tap still needs the
    // left button to go up inside the card, so dragging off cancels it.
    const bool was = m_pressed;
    m_pressed = false;
    update();
    if (m_tappable && was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT tapped();
    QWidget::mouseReleaseEvent(e);
}

void ErpStatCard::keyPressEvent(QKeyEvent *e)
{
    if (m_tappable && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        Q_EMIT tapped();
        return;
    }
    QWidget::keyPressEvent(e);
}

void ErpStatCard::enterEvent(QEnterEvent *e)
{
    m_hover = true;
    update();
    QWidget::enterEvent(e);
}

void ErpStatCard::leaveEvent(QEvent *e)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(e);
}
