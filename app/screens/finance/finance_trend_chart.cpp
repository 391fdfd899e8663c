/*
 * Paints paired daily bars and slides them to new heights when the data changes. setPoints()
 * records the share of the plot height that each bar shows at that moment, swaps in the new days
 * and starts an animation whose ticks advance m_progress and ask for a repaint. paintEvent()
 * caches no layout: it works out axis, slots and bars again from m_points, m_from, m_progress and
 * the widget's size. Mouse events go through barAt() into m_pointed, from which the tooltip is
 * painted. Drawing and hit testing divide plotRect() into the same slots, so they have to change
 * together.
 */
#include "finance_trend_chart.h"

#include "finance_colors.h"

#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTopInset = 10;
constexpr double kRightInset = 8;
constexpr double kCornerRadius = 2;

double valueOf(const FinanceTrendPoint &p, bool income)
{
    return income ? p.income : p.expense;
}
} // namespace

FinanceTrendChart::FinanceTrendChart(QWidget *parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
    , m_empty(erpLabel(kEmptyText, ErpText::bodySmall(), ErpTheme::semantic().textFaint, this))
{
    setObjectName(QStringLiteral("financeTrendChart"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would show
    // no tooltip.
    setMouseTracking(true);
    setMinimumHeight(120);
    m_animation->setDuration(kAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    // Running from 0 to 1 lets the animated value serve directly as m_progress, the fraction of
    // the way from m_from to the new shares.
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_empty->setObjectName(QStringLiteral("financeTrendEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_progress = v.toDouble();
        update();
    });
}

// Old and new bars are matched by index, not by date, and a day beyond the old count grows from 0.
// The start shares must be collected before anything is replaced, because shownShare() reads the
// old m_points, m_from and m_progress.
void FinanceTrendChart::setPoints(QList<FinanceTrendPoint> points)
{
    // The bars move from where they are drawn now, also when a change comes in the middle of a move.
    QList<QPair<double, double>> from;
    for (int i = 0; i < points.size(); ++i)
        from.append(
            {i < m_points.size() ? shownShare({i, true}) : 0.0, i < m_points.size() ? shownShare({i, false}) : 0.0});
    m_from = std::move(from);
    m_points = std::move(points);
    // The pointed index belonged to the old days, so the tooltip goes until the mouse moves or
    // presses again.
    m_pointed.reset();
    m_empty->setVisible(m_points.isEmpty());
    // start() does nothing on an animation that is already running, so a move in progress is
    // stopped first.
    m_animation->stop();
    if (isVisible()) {
        m_progress = 0;
        m_animation->start();
    } else {
        m_progress = 1; // a hidden chart does not move
    }
    update();
}

double FinanceTrendChart::barWidthFor(int count)
{
    if (count <= 7)
        return 14;
    if (count <= 30)
        return 6;
    return 3.2;
}

int FinanceTrendChart::labelStepFor(int count)
{
    if (count <= 7)
        return 1;
    if (count <= 30)
        return 5;
    return 15;
}

// The result is above 0 for every input, which is what lets other methods divide by it. NaN and
// infinite amounts are passed over, negative ones never beat the starting 0, and an empty list
// gives 1. A largest amount of 1000 gives 1150, so the tallest bar fills about 87 % of the plot.
double FinanceTrendChart::axisTopFor(const QList<FinanceTrendPoint> &points)
{
    double m = 0;
    for (const FinanceTrendPoint &p : points) {
        if (std::isfinite(p.income))
            m = std::max(m, p.income);
        if (std::isfinite(p.expense))
            m = std::max(m, p.expense);
    }
    if (m <= 0)
        return 1;
    // Close to the largest double the product overflows to infinity; the plain maximum is the top
    // then.
    const double top = m * 1.15;
    return std::isfinite(top) ? top : m;
}

QList<double> FinanceTrendChart::gridValues() const
{
    const double step = gridInterval();
    return {step, 2 * step, 3 * step, 4 * step};
}

QList<double> FinanceTrendChart::leftLabelValues(double axisTop)
{
    QList<double> values;
    const double step = axisTop / 4;
    // A top of 1150 has a step of 287.5 and is labelled at 287.5, 575, 862.5 and 1150, each
    // printed without decimals.
    if (step >= 1) {
        for (int k = 1; k <= 4; ++k)
            values.append(k * step);
        return values;
    }
    // A top of 3.45 has a step of 0.8625, where neighbouring lines could print the same whole
    // number, so 1, 2 and 3 are labelled instead. A top below 1 gets no labels.
    for (int v = 1; v <= int(std::floor(axisTop)); ++v)
        values.append(v);
    return values;
}

QString FinanceTrendChart::leftLabel(double value)
{
    return ErpMoney::formatNumber(value, 0);
}

QString FinanceTrendChart::bottomLabel(const QList<FinanceTrendPoint> &points, double value)
{
    const int n = int(points.size());
    // The finite check has to come before the conversion to int below, which is undefined for NaN
    // and infinity.
    if (!std::isfinite(value) || value < 0 || value >= n)
        return QString();
    const int i = int(std::trunc(value));
    if (i % labelStepFor(n) != 0 && i != n - 1)
        return QString();
    return shortDate(points[i].date);
}

QList<int> FinanceTrendChart::labelledIndices() const
{
    QList<int> out;
    const int n = int(m_points.size());
    // 30 days label the indices 0, 5, 10, 15, 20, 25 and the last, 29. With 31 days the step is 15
    // and the last index, 30, is also a multiple of it; the single condition adds it once.
    for (int i = 0; i < n; ++i)
        if (i % labelStepFor(n) == 0 || i == n - 1)
            out.append(i);
    return out;
}

QString FinanceTrendChart::shortDate(const QString &date)
{
    return date.size() >= 10 ? date.mid(5, 5) : date;
}

QString FinanceTrendChart::tooltipText(const FinanceTrendPoint &point, bool income)
{
    return point.date + QLatin1Char('\n') + (income ? QStringLiteral("收入") : QStringLiteral("支出")) +
           QStringLiteral(" ¥") + ErpMoney::formatNumber(valueOf(point, income), 2);
}

QRectF FinanceTrendChart::plotRect() const
{
    // A widget smaller than its insets gets a plot of zero size instead of a negative one.
    return QRectF(kLeftAxis, kTopInset, std::max(0.0, width() - kLeftAxis - kRightInset),
                  std::max(0.0, height() - kTopInset - kBottomAxis));
}

// The index must lie within m_points, as it is not checked here. A negative, NaN or infinite
// amount counts as 0 and so has no height.
double FinanceTrendChart::shareOf(Bar bar) const
{
    const double value = valueOf(m_points[bar.index], bar.income);
    const double top = axisTop();
    return std::isfinite(value) ? std::clamp(value / top, 0.0, 1.0) : 0.0;
}

QRectF FinanceTrendChart::barRectAt(Bar bar, double share) const
{
    const int n = int(m_points.size());
    if (bar.index < 0 || bar.index >= n)
        return {};
    // In a widget 480 wide with 7 days the plot is 420 wide and a slot 60. The first day's centre
    // is at 82, its income bar starts at 67.25 and its expense bar at 82.75, each 14 wide.
    const QRectF plot = plotRect();
    const double slot = plot.width() / n;
    const double centre = plot.left() + (bar.index + 0.5) * slot;
    const double w = barWidthFor(n);
    const double x = bar.income ? centre - kBarGap / 2 - w : centre + kBarGap / 2;
    const double h = plot.height() * share;
    return QRectF(x, plot.bottom() - h, w, h);
}

QRectF FinanceTrendChart::barRect(Bar bar) const
{
    if (bar.index < 0 || bar.index >= m_points.size())
        return {};
    return barRectAt(bar, shareOf(bar));
}

double FinanceTrendChart::shownShare(Bar bar) const
{
    // The share of the plot's height: where the bar was, moved toward where it goes.
    const double target = shareOf(bar);
    // Once the move is over, or when no start share is known, the bar stands at its target.
    // Otherwise it is interpolated: from 0.2 to 0.6 at half progress gives 0.4.
    if (m_progress >= 1 || bar.index >= m_from.size())
        return target;
    const double from = bar.income ? m_from[bar.index].first : m_from[bar.index].second;
    return from + (target - from) * m_progress;
}

bool FinanceTrendChart::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

std::optional<FinanceTrendChart::Bar> FinanceTrendChart::barAt(const QPointF &pos) const
{
    const int n = int(m_points.size());
    const QRectF plot = plotRect();
    // The width check also keeps the slot below from being 0 and dividing by it.
    if (n == 0 || plot.width() <= 0 || !plot.contains(pos))
        return std::nullopt;
    const double slot = plot.width() / n;
    // QRectF::contains() accepts the right edge, where the quotient is n, so the index is held to
    // the last day. The height plays no part: pointing above a short bar still finds it.
    const int index = std::clamp(int((pos.x() - plot.left()) / slot), 0, n - 1);
    const double centre = plot.left() + (index + 0.5) * slot;
    return Bar{index, pos.x() < centre};
}

QString FinanceTrendChart::shownTooltip() const
{
    if (!m_pointed || m_pointed->index >= m_points.size())
        return QString();
    return tooltipText(m_points[m_pointed->index], m_pointed->income);
}

void FinanceTrendChart::point(const QPointF &pos)
{
    const std::optional<Bar> bar = barAt(pos);
    // Moves within the same half of a slot change nothing and cause no repaint.
    if (bar != m_pointed) {
        m_pointed = bar;
        update();
    }
}

void FinanceTrendChart::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The label is in no layout, so its size has to follow the widget by hand.
    m_empty->setGeometry(rect());
}

void FinanceTrendChart::mouseMoveEvent(QMouseEvent *e)
{
    point(e->position());
    QWidget::mouseMoveEvent(e);
}

void FinanceTrendChart::mousePressEvent(QMouseEvent *e)
{
    point(e->position());
    QWidget::mousePressEvent(e);
}

void FinanceTrendChart::leaveEvent(QEvent *e)
{
    m_pointed.reset();
    update();
    QWidget::leaveEvent(e);
}

void FinanceTrendChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    const QFont small = ErpText::micro().withWeight(400).font();

    if (m_points.isEmpty())
        return;

    const QRectF plot = plotRect();
    const double top = axisTop();
    const auto yOf = [&](double v) { return plot.bottom() - plot.height() * v / top; };

    p.setPen(QPen(c.borderColor, 0.6));
    p.drawLine(QPointF(plot.left(), plot.bottom()), QPointF(plot.right(), plot.bottom()));
    for (double v : gridValues())
        p.drawLine(QPointF(plot.left(), yOf(v)), QPointF(plot.right(), yOf(v)));

    p.setFont(small);
    p.setPen(c.textFaint);
    const QFontMetricsF fm(small);
    for (double v : leftLabelValues(top)) {
        // The box is centred on the grid line and ends 6 before the plot, so right-aligned amounts
        // keep clear of it.
        const QRectF box(0, yOf(v) - fm.height() / 2, kLeftAxis - 6, fm.height());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, leftLabel(v));
    }
    const double slot = plot.width() / m_points.size();
    for (int i : labelledIndices()) {
        const double centre = plot.left() + (i + 0.5) * slot;
        const QString text = shortDate(m_points[i].date);
        const double w = fm.horizontalAdvance(text) + 4;
        p.drawText(QRectF(centre - w / 2, plot.bottom() + 4, w, kBottomAxis - 4), Qt::AlignHCenter | Qt::AlignTop,
                   text);
    }

    p.setPen(Qt::NoPen);
    for (int i = 0; i < m_points.size(); ++i)
        for (const bool income : {true, false}) {
            const QRectF r = barRectAt({i, income}, shownShare({i, income}));
            if (r.height() <= 0)
                continue;
            // A radius larger than half the width or the whole height would fold the outline over
            // itself. A bar 3.2 wide is limited to 1.6, and one only 1 high to 1.
            const double radius = std::min({kCornerRadius, r.width() / 2, r.height()});
            QPainterPath path;
            path.moveTo(r.bottomLeft());
            path.lineTo(r.left(), r.top() + radius);
            path.quadTo(r.topLeft(), QPointF(r.left() + radius, r.top()));
            path.lineTo(r.right() - radius, r.top());
            path.quadTo(r.topRight(), QPointF(r.right(), r.top() + radius));
            path.lineTo(r.bottomRight());
            path.closeSubpath();
            p.fillPath(path, finance_colors::tone(income ? finance_colors::kIncome : finance_colors::kExpense));
        }

    if (!m_pointed || m_pointed->index >= m_points.size())
        return;
    const QStringList lines = shownTooltip().split(QLatin1Char('\n'));
    const QFont tipFont = ErpText::caption().withWeight(600).font();
    const QFontMetricsF tm(tipFont);
    double textWidth = 0;
    for (const QString &l : lines)
        textWidth = std::max(textWidth, tm.horizontalAdvance(l));
    const QSizeF size(textWidth + 20, tm.height() * lines.size() + 12);
    // The tooltip is placed by the settled bar, not the moving one, so it stays still during an
    // animation.
    const QRectF bar = barRect(*m_pointed);
    double x = bar.center().x() - size.width() / 2;
    double y = bar.top() - size.height() - 6;
    // std::clamp needs its upper bound at or above the lower one, hence the inner max for a
    // tooltip larger than the widget; it then starts at 0 and runs over the far edge. A tall bar
    // near the top gets its tooltip pushed down over itself.
    x = std::clamp(x, 0.0, std::max(0.0, width() - size.width()));
    y = std::clamp(y, 0.0, std::max(0.0, height() - size.height()));
    const QRectF tip(QPointF(x, y), size);
    QPainterPath box;
    box.addRoundedRect(tip, 6, 6);
    p.fillPath(box, c.panelColor);
    p.setPen(QPen(c.borderColor, 1));
    p.drawPath(box);
    p.setFont(tipFont);
    p.setPen(finance_colors::tone(m_pointed->income ? finance_colors::kIncome : finance_colors::kExpense));
    p.drawText(tip, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
}
