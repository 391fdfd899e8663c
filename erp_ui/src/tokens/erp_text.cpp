/*
 * Turns the named steps of the type scale into style values, and those values into Qt fonts and
 * line heights. The sans steps are filled by base(), while mono() fills a style of its own because
 * its faces differ. A style is plain data, and its with... methods return changed copies, so a
 * step can be adapted in a chain while the source stays as it was. The dash helpers stand apart
 * and only choose the text to show.
 */
#include "erp_text.h"

#include <cmath>

namespace {
// Logical pixels to points at Qt's logical 96 dpi; points keep fractional sizes such as 12.5.
constexpr qreal pointsPerPixel = 72.0 / 96.0;
} // namespace

QFont ErpTextStyle::font() const
{
    // Colour and line height have no place in a QFont, so a caller takes those from the style
    // itself. A size of 15 px becomes 15 × 0.75 = 11.25 pt.
    QFont f;
    f.setFamilies(families);
    f.setPointSizeF(size * pointsPerPixel);
    f.setWeight(QFont::Weight(weight));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

int ErpTextStyle::lineHeightPx() const
{
    // The tiny subtraction stops binary rounding error from pushing a whole product up by a pixel:
    // 15 × 1.4 stays 21, while 15 × 1.55 = 23.25 still becomes 24.
    return int(std::ceil(size * lineHeight - 1e-9));
}

ErpTextStyle ErpTextStyle::withSize(qreal s) const
{
    ErpTextStyle out = *this;
    out.size = s;
    return out;
}

ErpTextStyle ErpTextStyle::withWeight(int w) const
{
    ErpTextStyle out = *this;
    out.weight = w;
    return out;
}

ErpTextStyle ErpTextStyle::withColor(const QColor &c) const
{
    ErpTextStyle out = *this;
    out.color = c;
    return out;
}

QStringList ErpText::sansFamilies()
{
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Arabic")};
}

QStringList ErpText::monoFamilies()
{
    // The second family supplies the Chinese glyphs that the first one lacks.
    return {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans CJK SC")};
}

// Leaves the colour unset. The parameters are all plain numbers, so swapping weight, line height
// and size in a call still compiles.
ErpTextStyle ErpText::base(int weight, qreal lineHeight, qreal size, qreal letterSpacing)
{
    ErpTextStyle s;
    s.families = sansFamilies();
    s.size = size;
    s.weight = weight;
    s.lineHeight = lineHeight;
    s.letterSpacing = letterSpacing;
    return s;
}

ErpTextStyle ErpText::displayLarge()
{
    return base(700, 1.15, 48, -0.8);
}
ErpTextStyle ErpText::displayMedium()
{
    return base(700, 1.2, 36, -0.6);
}
ErpTextStyle ErpText::headline()
{
    return base(600, 1.3, 28, -0.3);
}
ErpTextStyle ErpText::titleLarge()
{
    return base(600, 1.35, 22);
}
ErpTextStyle ErpText::titleMedium()
{
    return base(600, 1.4, 18);
}
ErpTextStyle ErpText::titleSmall()
{
    return base(600, 1.4, 15);
}
ErpTextStyle ErpText::body()
{
    return base(400, 1.55, 15);
}
ErpTextStyle ErpText::bodySmall()
{
    return base(400, 1.55, 13);
}
ErpTextStyle ErpText::button()
{
    return base(500, 1.2, 15);
}
ErpTextStyle ErpText::label()
{
    return base(500, 1.2, 14);
}
ErpTextStyle ErpText::caption()
{
    return base(400, 1.5, 12);
}
ErpTextStyle ErpText::micro()
{
    return base(500, 1.4, 11);
}

ErpTextStyle ErpText::mono(qreal size)
{
    ErpTextStyle s;
    s.families = monoFamilies();
    s.size = size;
    s.weight = 500;
    s.lineHeight = 1.4;
    s.letterSpacing = 0.4;
    return s;
}

ErpTextStyle ErpText::money(std::optional<QColor> color, qreal size, int weight)
{
    ErpTextStyle s = base(weight, 1.35, size);
    s.color = color;
    return s;
}

QString erpOrDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("—") : text;
}

QString erpOrDash(const std::optional<QString> &text)
{
    // Text that is present but empty goes through the other overload and ends as a dash too; text
    // of blanks only is shown as it is.
    return text ? erpOrDash(*text) : QStringLiteral("—");
}
