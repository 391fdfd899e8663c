#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// An amount of money: a small "¥" (0.78 of the size, 500, 72 % opacity) followed by the amount through
// formatNumber with 2 decimals. Colour: the fixed colour when given; else, with colorize, green above 0,
// red below 0 and the muted text colour at 0 (or a value that is not a number); else the normal text colour.
// With showSign a "+" precedes amounts above 0. Signs are those of the shown value (0.001 shows as 0.00).
// The size is fixed: the user's text scale does not apply.
class ErpMoney : public QWidget
{
    Q_OBJECT
public:
    explicit ErpMoney(double amount = 0, qreal size = 15, int weight = 600, QWidget *parent = nullptr);

    // The one number formatter of the system: the absolute value with exactly `decimals` decimals (0..20,
    // exact ties away from zero), "," between groups of three digits, "-" in front of a value whose shown
    // digits are not all zero (-0.001 gives "0.00", never "-0.00"). A value that is not a finite number gives "—".
    static QString formatNumber(double value, int decimals = 2);
    // The sign of the value as formatNumber shows it with `decimals` decimals: 0 for what rounds to zero
    // (and for what is not a number), else -1 or 1. Colours and "+" signs follow it.
    static int signOf(double value, int decimals = 2);

    void setAmount(double amount);
    double amount() const { return m_amount; }
    void setSize(qreal size);
    void setWeight(int weight);
    void setColorize(bool on);
    void setShowSign(bool on);
    void setColor(std::optional<QColor> color);

    // What is drawn, for callers that need the text ("¥-56.70") and for tests.
    QString text() const;
    QString amountText() const; // without "¥"
    QColor textColor() const;
    QColor symbolColor() const; // textColor at 72 %

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void changed();

    double m_amount = 0;
    qreal m_size = 15;
    int m_weight = 600;
    bool m_colorize = false;
    bool m_showSign = false;
    std::optional<QColor> m_color;
};
