#pragma once

#include "app/models/finance_overview.h"

#include <QList>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

// The overview's daily income and expense bars, painted: one group per day in order, income (green) then
// expense (red) 1.5 apart with rounded tops; bars 14 wide up to 7 days, 6 up to 30, 3.2 beyond. The y axis
// runs from 0 to 1.15 × the largest bar (to 1 when every bar is 0) with a grid line every quarter; its labels
// are whole amounts, none at 0. Day labels every 1, 5 or 15 days and on the last one. Pointing at a bar shows its
// date and amount. No points: a line saying so instead of a chart. A change of the points moves the bars in
// 220 ms.
class FinanceTrendChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kLeftAxis = 52;
    static constexpr int kBottomAxis = 22;
    static constexpr int kAnimationMs = 220;
    static constexpr double kBarGap = 1.5;
    static inline const QString kEmptyText = QStringLiteral("所选周期内没有收支记录");

    explicit FinanceTrendChart(QWidget *parent = nullptr);

    void setPoints(QList<FinanceTrendPoint> points);
    const QList<FinanceTrendPoint> &points() const { return m_points; }

    static double barWidthFor(int count);
    static int labelStepFor(int count);
    // The top of the y axis for these points.
    static double axisTopFor(const QList<FinanceTrendPoint> &points);
    double axisTop() const { return axisTopFor(m_points); }
    double gridInterval() const { return axisTop() / 4; }
    // The values the grid lines stand at, from the lowest above 0 to the top.
    QList<double> gridValues() const;
    // The values the y axis labels: the grid lines, or the whole numbers up to the top when the lines are less
    // than 1 apart (labels show no decimals).
    static QList<double> leftLabelValues(double axisTop);
    static QString leftLabel(double value);
    // The label under an axis value: the day at its whole part when that day is labelled, else nothing.
    static QString bottomLabel(const QList<FinanceTrendPoint> &points, double value);
    // The labelled days' indices.
    QList<int> labelledIndices() const;
    // Month and day of a "yyyy-MM-dd" text (characters 5 to 9); a shorter text whole.
    static QString shortDate(const QString &date);
    // "2024-11-05\n收入 ¥1,280.00".
    static QString tooltipText(const FinanceTrendPoint &point, bool income);

    struct Bar {
        int index = -1;
        bool income = true;
        bool operator==(const Bar &) const = default;
    };
    QRectF plotRect() const;
    // Where a bar stands once the bars have settled.
    QRectF barRect(Bar bar) const;
    // The bar a point in the chart is on: the day's slot, its income half or its expense half.
    std::optional<Bar> barAt(const QPointF &pos) const;
    // The bar whose tooltip shows.
    std::optional<Bar> pointedBar() const { return m_pointed; }
    QString shownTooltip() const;
    bool isAnimating() const;
    // The line shown in place of the chart when there are no points.
    QLabel *emptyLabel() const { return m_empty; }

    QSize sizeHint() const override { return QSize(480, 200); }
    QSize minimumSizeHint() const override { return QSize(160, 120); }

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    QRectF barRectAt(Bar bar, double share) const;
    void point(const QPointF &pos);
    double shareOf(Bar bar) const;
    double shownShare(Bar bar) const;

    QList<FinanceTrendPoint> m_points;
    // The shares of the plot's height the bars move from (income, expense).
    QList<QPair<double, double>> m_from;
    double m_progress = 1;
    QVariantAnimation *m_animation;
    QLabel *m_empty;
    std::optional<Bar> m_pointed;
};
