#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

// The colour of a market status code, compared exactly (case-sensitive), the same in both themes: amber for
// waiting, green for done or moving, grey for ended, the brand teal for any other code (the empty one included).
QColor cloudStatusColor(const QString &status);

// The small status label of the market pages: the label in semi-bold 12 in its colour, on the colour at 12 %,
// corners of radius 4, 8 px left and right and 2 above and below. A widget, and the same drawing for painted cards.
class CloudStatusTag : public QWidget
{
    Q_OBJECT
public:
    CloudStatusTag(const QString &label, const QColor &color, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QColor color() const { return m_color; }
    void setTag(const QString &label, const QColor &color);

    QSize sizeHint() const override { return sizeOf(m_label); }
    QSize minimumSizeHint() const override { return sizeHint(); }

    static QSize sizeOf(const QString &label);
    // Draws the tag with its top-left corner at topLeft; answers the rect it took.
    static QRect paint(QPainter &p, const QPoint &topLeft, const QString &label, const QColor &color);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_label;
    QColor m_color;
};
