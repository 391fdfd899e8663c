/*
 * Formats amounts of money and paints them as a small currency symbol followed by the digits.
 * Sign, colour and text are taken from the rounded digits rather than the raw value, so they agree
 * with each other. The setters store a value and ask for a repaint, and for a new layout where the
 * width or height can change. Measuring and painting build the same two fonts separately and have
 * to be changed together.
 */
#include "erp_money.h"

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {
// Expects digits without a sign, as both callers format the absolute value; an empty text counts
// as zero.
bool isZeroText(const QString &digits)
{
    for (const QChar c : digits)
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return false;
    return true;
}
} // namespace

int ErpMoney::signOf(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0)
        return 0;
    if (isZeroText(QString::number(std::fabs(value), 'f', qBound(0, decimals, 20))))
        return 0;
    return value < 0 ? -1 : 1;
}

QString ErpMoney::formatNumber(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("—");
    decimals = qBound(0, decimals, 20);
    // Qt's fixed-point conversion is correctly rounded, exact binary ties away from zero (0.125 -> 0.13).
    const QString fixed = QString::number(std::fabs(value), 'f', decimals);
    // The sign is the shown value's: -0.001 shows as 0.00, never as a negative zero.
    const bool negative = value < 0 && !isZeroText(fixed);
    // QString::number writes "." in every locale; with 0 decimals there is no dot and the fraction
    // stays empty.
    const qsizetype dot = fixed.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? fixed : fixed.left(dot);
    const QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);

    QString out;
    out.reserve(fixed.size() + fixed.size() / 3 + 2);
    if (negative)
        out += QLatin1Char('-');
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const qsizetype remaining = whole.size() - i;
        // A comma goes in where the digits left are a multiple of three: in "1234567" before index
        // 1 (6 left) and index 4 (3 left), giving "1,234,567". The test i > 0 prevents a leading
        // comma in "123".
        if (i > 0 && remaining % 3 == 0)
            out += QLatin1Char(',');
        out += whole.at(i);
    }
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
}

ErpMoney::ErpMoney(double amount, qreal size, int weight, QWidget *parent)
    : QWidget(parent)
    , m_amount(amount)
    , m_size(size)
    , m_weight(weight)
{
    // With a fixed policy a layout gives the widget exactly its sizeHint, so changes that affect
    // the size must go through changed().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ErpMoney::changed()
{
    updateGeometry();
    update();
}

void ErpMoney::setAmount(double amount)
{
    m_amount = amount;
    changed();
}

void ErpMoney::setSize(qreal size)
{
    m_size = size;
    changed();
}

void ErpMoney::setWeight(int weight)
{
    m_weight = weight;
    changed();
}

void ErpMoney::setColorize(bool on)
{
    m_colorize = on;
    // Colour does not affect the size, so a repaint is enough.
    update();
}

void ErpMoney::setShowSign(bool on)
{
    m_showSign = on;
    changed();
}

void ErpMoney::setColor(std::optional<QColor> color)
{
    m_color = std::move(color);
    update();
}

QString ErpMoney::amountText() const
{
    // Adds only the plus; the minus comes from formatNumber. Both calls must use the same number
    // of decimals, or a "+" could stand before "0.00".
    const QString sign = (m_showSign && signOf(m_amount, 2) > 0) ? QStringLiteral("+") : QString();
    return sign + formatNumber(m_amount, 2);
}

QString ErpMoney::text() const
{
    return QStringLiteral("¥") + amountText();
}

QColor ErpMoney::textColor() const
{
    if (m_color)
        return *m_color;
    if (m_colorize) {
        // By the shown value: an amount that rounds to 0.00 is zero.
        const int sign = signOf(m_amount, 2);
        if (sign > 0)
            return ErpTheme::good();
        if (sign < 0)
            return ErpTheme::bad();
        return ErpTheme::semantic().textMuted; // zero, or not a number
    }
    return ErpTheme::current().text;
}

QColor ErpMoney::symbolColor() const
{
    return erpWithOpacity(textColor(), 0.72);
}

QSize ErpMoney::sizeHint() const
{
    const QFont symbolFont = ErpText::money(std::nullopt, m_size * 0.78, 500).font();
    const QFont digitFont = ErpText::money(std::nullopt, m_size, m_weight).font();
    const QFontMetricsF sm(symbolFont), dm(digitFont);
    const qreal w = sm.horizontalAdvance(QStringLiteral("¥")) + dm.horizontalAdvance(amountText());
    // The second term sets a least line height: size 15 gives 20.25, rounded up to 21.
    const qreal h = qMax(dm.height(), m_size * 1.35);
    return QSize(int(std::ceil(w)) + 1, int(std::ceil(h)));
}

void ErpMoney::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont symbolFont = ErpText::money(std::nullopt, m_size * 0.78, 500).font();
    const QFont digitFont = ErpText::money(std::nullopt, m_size, m_weight).font();
    const QFontMetricsF sm(symbolFont), dm(digitFont);
    // Both runs share one baseline, centred vertically in the widget.
    const qreal baseline = (height() - dm.height()) / 2 + dm.ascent();
    p.setFont(symbolFont);
    p.setPen(symbolColor());
    p.drawText(QPointF(0, baseline), QStringLiteral("¥"));
    p.setFont(digitFont);
    p.setPen(textColor());
    p.drawText(QPointF(sm.horizontalAdvance(QStringLiteral("¥")), baseline), amountText());
}
