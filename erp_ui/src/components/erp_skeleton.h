#pragma once

#include <QWidget>

class QVariantAnimation;

// A pulsing placeholder table shown while a list loads for the first time: a header row and `rows` rows of
// `rowHeight`, each with four bars (3 : 2 : 2 : 1, 20 apart) in the border colour at opacity 0.35 + 0.35 t,
// t running 0 → 1 → 0 over 1200 ms each way. The pulse runs only while the skeleton is shown.
class ErpSkeleton : public QWidget
{
    Q_OBJECT
public:
    explicit ErpSkeleton(int rows = 6, qreal rowHeight = 44, QWidget *parent = nullptr);

    void setRows(int rows);
    int rows() const { return m_rows; }
    void setRowHeight(qreal h);
    qreal rowHeight() const { return m_rowHeight; }

    bool isPulsing() const;
    qreal barOpacity() const; // 0.35 .. 0.70

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

    static constexpr int pulseMs = 1200;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    int m_rows;
    qreal m_rowHeight;
    QVariantAnimation *m_pulse;
};
