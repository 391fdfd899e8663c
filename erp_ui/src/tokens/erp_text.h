#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

// One step of the type scale: family list, size in logical pixels, weight (100..900), line height as a
// multiple of the size, letter spacing in pixels, and an optional colour (none: the theme's or the caller's).
struct ErpTextStyle {
    QStringList families;
    qreal size = 15;
    int weight = 400;
    qreal lineHeight = 1.55;
    qreal letterSpacing = 0;
    std::optional<QColor> color;

    QFont font() const;
    // Height of one line: size × line height, rounded up.
    int lineHeightPx() const;

    ErpTextStyle withSize(qreal s) const;
    ErpTextStyle withWeight(int w) const;
    ErpTextStyle withColor(const QColor &c) const;
};

// The type scale. Every call builds a fresh style; screens adjust only colour, weight or size of a step.
//
// Faces (only installed ones are named): "Noto Sans CJK SC" for Chinese and Latin, "Noto Sans Arabic" for the
// Uyghur names. Qt 6.4 cannot switch on tabular figures; the digits of Noto Sans CJK SC and of
// DejaVu Sans Mono (the face of mono) are of equal width already, so money and mono line up in columns.
class ErpText
{
public:
    static ErpTextStyle displayLarge();  // 48, 700
    static ErpTextStyle displayMedium(); // 36, 700
    static ErpTextStyle headline();      // 28, 600
    static ErpTextStyle titleLarge();    // 22, 600
    static ErpTextStyle titleMedium();   // 18, 600
    static ErpTextStyle titleSmall();    // 15, 600
    static ErpTextStyle body();          // 15, 400
    static ErpTextStyle bodySmall();     // 13, 400
    static ErpTextStyle button();        // 15, 500
    static ErpTextStyle label();         // 14, 500
    static ErpTextStyle caption();       // 12, 400
    static ErpTextStyle micro();         // 11, 500

    // Codes, barcodes, quantities and figures in tables.
    static ErpTextStyle mono(qreal size);
    // Amounts: the sans family, 15 and 600 unless given.
    static ErpTextStyle money(std::optional<QColor> color = std::nullopt, qreal size = 15, int weight = 600);

    static QStringList sansFamilies();
    static QStringList monoFamilies();

private:
    static ErpTextStyle base(int weight, qreal lineHeight, qreal size, qreal letterSpacing = 0);
};

// A value for a cell or a detail line: the text, or "—" when there is none (empty, or not sent).
QString erpOrDash(const QString &text);
QString erpOrDash(const std::optional<QString> &text);
