#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// A rounded, tinted box behind a few lines (an outcome, a note, an error): its fill, an optional 1-pixel
// border and its corner radius. The caller gives it a layout with the insets it wants.
class ErpTintBox : public QWidget
{
    Q_OBJECT
public:
    explicit ErpTintBox(const QColor &fill, qreal radius = 8, QWidget *parent = nullptr);

    void setFill(const QColor &fill);
    QColor fill() const { return m_fill; }
    void setBorder(std::optional<QColor> border);
    void setRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor m_fill;
    std::optional<QColor> m_border;
    qreal m_radius;
};
