/*
 * Builds the dashboard's widgets once and refills them whenever the controller or the session
 * reports a change. Data flows one way: load() starts the controller's reads, its changed signal
 * calls render(), and render() copies the figures into the cards, the month row and the trend
 * area. StatCardRow rearranges the cards when its width crosses a limit in columnsFor().
 * SalesTrendChart draws the trend and places its TrendTip from the pointer position. The stacked
 * widgets switch between figures, waiting text and messages, and some are switched by page index,
 * so the order in which pages are added matters.
 */
#include "dashboard_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/state/dashboard/dashboard_controller.h"
#include "erp_ui/components/erp_text_label.h"

#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace erp_detail {

// The four statistic cards, 4 / 2 / 1 to a row by the width they get, 12 apart.
class StatCardRow : public QWidget
{
public:
    // Adding the cards to the grid makes them children of this row, so the list holds plain
    // pointers and deletes nothing. The row starts with one column, and the first resize picks the
    // real count.
    explicit StatCardRow(QList<QWidget *> cards)
        : m_cards(std::move(cards))
    {
        m_grid = new QGridLayout(this);
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setSpacing(12);
        relayout(1);
    }
    int columns() const { return m_columns; }

protected:
    // Only a change of column count rebuilds the grid. Resizing from 900 to 1000 px keeps two
    // columns and leaves the arrangement alone, while reaching 1200 px moves to four.
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        const int c = DashboardPage::columnsFor(e->size().width());
        if (c != m_columns)
            relayout(c);
    }

private:
    // Empties the grid and places the cards again row by row. With two columns the card at index 3
    // lands in row 1, column 1. The count must be at least 1, as it divides the index.
    // removeWidget only takes a card out of the layout; the card itself lives on.
    void relayout(int columns)
    {
        m_columns = columns;
        for (QWidget *w : m_cards)
            m_grid->removeWidget(w);
        // A grid layout remembers the stretch of columns it no longer fills. Going from four
        // columns to one without clearing columns 1 to 3 would leave them claiming a share of the
        // width. The bound of 4 matches the largest count columnsFor() returns.
        for (int i = 0; i < 4; ++i)
            m_grid->setColumnStretch(i, i < columns ? 1 : 0);
        for (int i = 0; i < m_cards.size(); ++i)
            m_grid->addWidget(m_cards[i], i / columns, i % columns, Qt::AlignTop);
    }

    // The order of this list is the order on screen, left to right and then down.
    QList<QWidget *> m_cards;
    QGridLayout *m_grid = nullptr;
    int m_columns = 0;
};

// The value of the day the pointer is on, drawn above its point: white semi-bold text, centred on the dark
// tooltip fill. A widget of the chart's own rather than a tooltip, so it goes the moment the pointer leaves
// the line (tooltips linger).
class TrendTip : public QLabel
{
public:
    // The tip lies over the chart, so it lets mouse events through: otherwise a pointer passing
    // over it would stop moving the chart's own hit test. It stays hidden until showAt() is
    // called.
    explicit TrendTip(QWidget *parent)
        : QLabel(parent)
    {
        setObjectName(QStringLiteral("dashboard_trend_tip"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont f = ErpText::caption().font();
        f.setWeight(QFont::DemiBold);
        setFont(f);
        hide();
    }
    // Shows the text centred above the point (below it when there is no room above), kept inside the parent.
    void showAt(const QString &text, const QPointF &point)
    {
        // The size comes from the text in the label's own font, plus 10 px at each side and 5 px
        // above and below. For a 24 px high tip and a point at y = 15, the place above would be 15
        // - 24 - 10 = -19, so it goes to y = 25 instead.
        setText(text);
        const QFontMetrics fm(font());
        const QSize size(fm.horizontalAdvance(text) + 20, fm.height() + 10);
        int x = qRound(point.x()) - size.width() / 2;
        int y = qRound(point.y()) - size.height() - 10;
        if (y < 0)
            y = qRound(point.y()) + 10;
        // std::clamp needs an upper bound no lower than the lower one. The inner max keeps that
        // true when the tip is wider than its parent, and the tip then starts at the left edge.
        x = std::clamp(x, 0, std::max(0, parentWidget()->width() - size.width()));
        setGeometry(QRect(QPoint(x, y), size));
        show();
        raise();
        // The text may change while the geometry stays the same, so a repaint is asked for
        // explicitly.
        update();
    }

protected:
    // Replaces the label's own painting entirely. QLabel serves here only to hold the text and the
    // font, so label settings such as alignment or a palette colour have no effect on what is
    // drawn.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath bg;
        bg.addRoundedRect(QRectF(rect()), 6, 6);
        p.fillPath(bg, ErpTheme::current().tooltipBg);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The seven-day line: brand-coloured, a fading area under it, horizontal grid lines only.
class SalesTrendChart : public QChartView
{
public:
    SalesTrendChart()
    {
        setObjectName(QStringLiteral("dashboard_trend_chart"));
        setRenderHint(QPainter::Antialiasing);
        setFrameShape(QFrame::NoFrame);
        chart()->legend()->hide();
        // The backgrounds of the chart, the plot area and the viewport are each turned off, since
        // any one left opaque would cover the card behind the line.
        chart()->setBackgroundVisible(false);
        chart()->setPlotAreaBackgroundVisible(false);
        viewport()->setAutoFillBackground(false);
        setAttribute(Qt::WA_TranslucentBackground);
        setStyleSheet(QStringLiteral("background: transparent"));
        chart()->setMargins(QMargins(0, 4, 8, 0));
        setBackgroundBrush(Qt::transparent);
        // Without tracking, move events arrive only while a button is held, and hovering would
        // never show the tip.
        viewport()->setMouseTracking(true);
        // The tip is a child of the viewport because pointAt() returns viewport coordinates, which
        // showAt() then uses unchanged.
        m_tip = new TrendTip(viewport());
    }

    // Rebuilds the series and both axes from scratch. The values are taken as consecutive days,
    // oldest first and ending today; the index is the x coordinate. The tip is hidden first
    // because the point it belongs to is about to go.
    void setValues(const QList<double> &values)
    {
        m_values = values;
        m_tip->hide();
        QChart *c = chart();
        // Removing the series deletes them, which also clears the guarded m_line until the new
        // line is in place. removeAxis, by contrast, hands the axis back to the caller, so each
        // one is deleted here.
        c->removeAllSeries();
        for (QAbstractAxis *a : c->axes())
            c->removeAxis(a), delete a;
        const int n = int(values.size());
        double maxV = 0;
        for (double v : values)
            maxV = std::max(maxV, v);
        // The vertical axis has four equal steps up to the largest value: a maximum of 1000 gives
        // steps of 250. When no value is above zero the step becomes 1, so the axis runs from 0 to
        // 4 rather than having an empty range.
        const double step = maxV / 4 == 0 ? 1 : maxV / 4;

        auto *upper = new QLineSeries;
        for (int i = 0; i < n; ++i)
            upper->append(i, values[i]);
        // A flat series at zero forms the lower edge of the filled area.
        auto *lower = new QLineSeries;
        for (int i = 0; i < n; ++i)
            lower->append(i, 0);
        auto *area = new QAreaSeries(upper, lower);
        QLinearGradient fade(QPointF(0, 0), QPointF(0, 1));
        // In this mode the gradient's coordinates are fractions of the filled shape, so the fade
        // runs from its top to its bottom whatever its size in pixels.
        fade.setCoordinateMode(QGradient::ObjectBoundingMode);
        fade.setColorAt(0, erpWithOpacity(ErpTheme::brand(), 0.18));
        fade.setColorAt(1, erpWithOpacity(ErpTheme::brand(), 0.01));
        area->setBrush(fade);
        area->setPen(Qt::NoPen);
        c->addSeries(area);
        auto *line = new QLineSeries;
        line->setPen(QPen(ErpTheme::brand(), 2.5));
        for (int i = 0; i < n; ++i)
            line->append(i, values[i]);
        // Added after the area so that the line is drawn over the fill. pointAt() also uses this
        // series to turn values into positions.
        c->addSeries(line);
        m_line = line;

        const QFont labelFont = ErpText::micro().font();
        const QColor faint = ErpTheme::semantic().textFaint;
        auto *x = new QCategoryAxis;
        x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        const QDate today = QDate::currentDate();
        for (int i = 0; i < n; ++i) {
            // The last index is today. With seven values, index 0 is six days ago and index 6 is
            // zero days ago.
            const QDate d = today.addDays(-(n - 1 - i));
            x->append(QStringLiteral("%1/%2").arg(d.month()).arg(d.day()), i);
        }
        // A single value would give a range from 0 to 0; the minimum of 1 keeps the axis a real
        // width.
        x->setRange(0, std::max(1, n - 1));
        x->setGridLineVisible(false);
        x->setLineVisible(false);
        x->setLabelsFont(labelFont);
        x->setLabelsColor(faint);
        auto *y = new QCategoryAxis;
        y->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        const double top = step * 4;
        for (int k = 0; k <= 4; ++k)
            y->append(ErpMoney::formatNumber(step * k, 0), step * k);
        y->setRange(0, top);
        y->setLineVisible(false);
        y->setGridLinePen(QPen(ErpTheme::semantic().borderColor, 1));
        y->setLabelsFont(labelFont);
        y->setLabelsColor(faint);
        c->addAxis(x, Qt::AlignBottom);
        c->addAxis(y, Qt::AlignLeft);
        // The series and the axes must already belong to the chart before they can be attached.
        // The area and the line share both axes, otherwise each would be scaled on its own and
        // they would not coincide.
        for (QAbstractSeries *s : c->series()) {
            s->attachAxis(x);
            s->attachAxis(y);
        }
    }
    QList<double> values() const { return m_values; }

protected:
    // The base class handles the move first, then the tip follows the day found, or hides when the
    // pointer is not close to the line.
    void mouseMoveEvent(QMouseEvent *e) override
    {
        QChartView::mouseMoveEvent(e);
        const int i = pointNear(e->position());
        if (i < 0)
            m_tip->hide();
        else
            m_tip->showAt(QStringLiteral("¥") + ErpMoney::formatNumber(m_values[i]), pointAt(i));
    }
    // A fast pointer can leave the view without a last move event away from the line, so leaving
    // hides the tip as well.
    void leaveEvent(QEvent *e) override
    {
        m_tip->hide();
        QChartView::leaveEvent(e);
    }

private:
    // The day whose value the pointer shows: the one nearest across, and only while the pointer is on or
    // next to the line (within a few pixels); -1 elsewhere over the chart.
    int pointNear(const QPointF &pos) const
    {
        // Distance in viewport pixels, measured to the line and not just to its points.
        static constexpr qreal reach = 6;
        if (!m_line || m_values.isEmpty())
            return -1;
        QList<QPointF> pts;
        for (int i = 0; i < m_values.size(); ++i)
            pts.append(pointAt(i));
        // Starting from the distance to the first point covers a single value, where there is no
        // segment to measure.
        qreal best = QLineF(pos, pts.first()).length();
        for (int i = 1; i < pts.size(); ++i)
            best = std::min(best, distanceToSegment(pos, pts[i - 1], pts[i]));
        if (best > reach)
            return -1;
        // Closeness to the line and choice of day are separate steps. On a steep segment the
        // pointer can touch the line far from both ends, and the day is then picked by horizontal
        // distance alone. Exactly halfway between two days, the earlier one wins.
        int nearest = 0;
        for (int i = 1; i < pts.size(); ++i)
            if (std::abs(pts[i].x() - pos.x()) < std::abs(pts[nearest].x() - pos.x()))
                nearest = i;
        return nearest;
    }
    // Goes from value to chart position to viewport pixel. It is computed afresh on each call, so
    // it stays right after a resize. The index must be within m_values and m_line must be set,
    // which pointNear() checks first.
    QPointF pointAt(int i) const
    {
        return QPointF(mapFromScene(chart()->mapToPosition(QPointF(i, m_values[i]), m_line)));
    }
    static qreal distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
    {
        const QPointF ab = b - a;
        const qreal len2 = QPointF::dotProduct(ab, ab);
        // t is how far along the segment the closest point lies, limited to the two ends. For a =
        // (0, 0), b = (10, 0) and p = (13, 4), t is 1.3 cut to 1, and the distance to b is 5.
        // Coinciding ends give a length of zero, so t is set to 0 instead of dividing.
        const qreal t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
        return QLineF(p, a + t * ab).length();
    }
    QList<double> m_values;
    // Guarded because the chart owns the series: it turns null when the series is deleted, and
    // pointNear() then reports no day.
    QPointer<QLineSeries> m_line;
    TrendTip *m_tip = nullptr;
};

} // namespace erp_detail

namespace {
// Puts a caption over a figure and its unit. The value label is made by the caller, which keeps
// the pointer to fill it later; here it is styled and becomes part of the returned widget.
QWidget *monthlyMetric(const QString &label, QLabel *value, const QColor &color)
{
    auto *w = new QWidget;
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(8, 4, 8, 4);
    v->setSpacing(6);
    QLabel *l = erpLabel(label, ErpText::caption(), ErpTheme::semantic().textMuted);
    l->setAlignment(Qt::AlignHCenter);
    v->addWidget(l);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    // Equal stretches at both ends keep the number and its unit together in the centre, and the
    // baseline alignment sets the small unit on the same line as the large number.
    row->addStretch(1);
    value->setFont(ErpText::money(color, 22, 700).font());
    QPalette pal = value->palette();
    pal.setColor(QPalette::WindowText, color);
    value->setPalette(pal);
    row->addWidget(value, 0, Qt::AlignBaseline);
    row->addWidget(erpLabel(QStringLiteral("元"), ErpText::micro(), ErpTheme::semantic().textFaint), 0,
                   Qt::AlignBaseline);
    row->addStretch(1);
    v->addLayout(row);
    return w;
}

} // namespace

// Builds everything once; later updates only go through render(). The controller is a child of the
// page and is created before the body runs, so load() can use it at once.
DashboardPage::DashboardPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
    , m_figures(new DashboardController(api, this))
{
    setObjectName(QStringLiteral("dashboard_page"));
    // The figures are asked for before the page is built, so that the answers are on their way meanwhile: this is
    // the page a sign-in opens on. Whatever the controller holds when the build ends is rendered there.
    load();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_refresh = new QPushButton(ErpIcons::icon(QStringLiteral("refresh"), ErpTheme::current().text, 18),
                                QStringLiteral("刷新"));
    m_refresh->setObjectName(QStringLiteral("dashboard_refresh"));
    erpSetButtonKind(m_refresh, ErpButtonKind::outlined);
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });

    m_page = new ErpPage(QStringLiteral("经营概览"));
    m_page->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("经营概览")});
    m_page->setActions({m_refresh});
    outer->addWidget(m_page);

    // The scrolling figures are page 0, which render() selects by index; the error state is
    // selected by pointer. Keep the scroll area first when adding pages.
    m_body = new QStackedWidget;
    m_errorState = new ErpEmptyState(QStringLiteral("数据加载失败"), QString(),
                                     ErpIcons::icon(QStringLiteral("cloud_off"), ErpTheme::semantic().textFaint));
    m_errorState->setObjectName(QStringLiteral("dashboard_error"));
    m_errorState->setAction(QStringLiteral("重试"), [this] { load(); });

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("dashboard_scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 16, 0, 24);
    lv->setSpacing(16);

    const QIcon iSales = ErpIcons::icon(QStringLiteral("payments"), QColor::fromRgba(0xFF0E7C6B), 16);
    m_salesCard = new ErpStatCard(QStringLiteral("今日营业额"), QString(), iSales);
    m_salesCard->setObjectName(QStringLiteral("dashboard_card_sales"));
    m_salesCard->setSuffix(QStringLiteral("元"));
    m_salesCard->setAccent(QColor::fromRgba(0xFF0E7C6B));
    m_ordersCard = new ErpStatCard(QStringLiteral("今日订单数"), QString(),
                                   ErpIcons::icon(QStringLiteral("receipt_long"), QColor::fromRgba(0xFF2563EB), 16));
    m_ordersCard->setObjectName(QStringLiteral("dashboard_card_orders"));
    m_ordersCard->setSuffix(QStringLiteral("单"));
    m_ordersCard->setAccent(QColor::fromRgba(0xFF2563EB));
    m_receivableCard =
        new ErpStatCard(QStringLiteral("应收账款"), QString(),
                        ErpIcons::icon(QStringLiteral("account_balance_wallet"), QColor::fromRgba(0xFFB45309), 16));
    m_receivableCard->setObjectName(QStringLiteral("dashboard_card_receivable"));
    m_receivableCard->setSuffix(QStringLiteral("元"));
    m_receivableCard->setAccent(QColor::fromRgba(0xFFB45309));
    m_lowStockCard = new ErpStatCard(QStringLiteral("库存预警"), QString(),
                                     ErpIcons::icon(QStringLiteral("warning"), QColor::fromRgba(0xFFB45309), 16));
    m_lowStockCard->setObjectName(QStringLiteral("dashboard_card_low_stock"));
    m_lowStockCard->setSuffix(QStringLiteral("个"));
    m_lowStockCard->setAccent(QColor::fromRgba(0xFFB45309));
    m_cards = new erp_detail::StatCardRow({m_salesCard, m_ordersCard, m_receivableCard, m_lowStockCard});
    m_cards->setObjectName(QStringLiteral("dashboard_cards"));
    lv->addWidget(m_cards);

    auto *trendCard = new ErpCard(QStringLiteral("近 7 日销售趋势"), QStringLiteral("按自然日汇总销售金额"));
    trendCard->setObjectName(QStringLiteral("dashboard_trend_card"));
    m_trendArea = new QStackedWidget;
    // The fixed height keeps the card from changing size as the waiting text, the chart and the
    // message take turns.
    m_trendArea->setFixedHeight(220);
    auto *ring = erpLabel(QStringLiteral("加载中…"), ErpText::caption(), ErpTheme::semantic().textFaint);
    ring->setAlignment(Qt::AlignCenter);
    m_chart = new erp_detail::SalesTrendChart;
    auto *message = new QWidget;
    auto *mv = new QVBoxLayout(message);
    mv->addStretch(1);
    m_trendMessage = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::semantic().textMuted);
    m_trendMessage->setObjectName(QStringLiteral("dashboard_trend_message"));
    m_trendMessage->setAlignment(Qt::AlignCenter);
    m_trendRetry = new QPushButton(QStringLiteral("重试"));
    m_trendRetry->setObjectName(QStringLiteral("dashboard_trend_retry"));
    // Reloads all the figures, not just the trend, through the same path as the refresh button.
    connect(m_trendRetry, &QPushButton::clicked, this, [this] { load(); });
    mv->addWidget(m_trendMessage);
    mv->addWidget(m_trendRetry, 0, Qt::AlignHCenter);
    mv->addStretch(1);
    // render() selects these by index: 0 is the waiting text, 1 the chart, 2 the message with its
    // retry button.
    m_trendArea->addWidget(ring);
    m_trendArea->addWidget(m_chart);
    m_trendArea->addWidget(message);
    trendCard->setBody(m_trendArea);
    lv->addWidget(trendCard);

    auto *monthCard = new ErpCard(QStringLiteral("本月概况"));
    monthCard->setObjectName(QStringLiteral("dashboard_month_card"));
    auto *monthRow = new QWidget;
    auto *mh = new QHBoxLayout(monthRow);
    mh->setContentsMargins(0, 0, 0, 0);
    mh->setSpacing(0);
    const QList<std::pair<QString, QColor>> metrics{{QStringLiteral("本月销售额"), QColor::fromRgba(0xFF0E7C6B)},
                                                    {QStringLiteral("平均客单价"), QColor::fromRgba(0xFF2563EB)},
                                                    {QStringLiteral("待收款"), QColor::fromRgba(0xFFB45309)}};
    for (int i = 0; i < metrics.size(); ++i) {
        auto *value = new QLabel;
        value->setObjectName(QStringLiteral("dashboard_month_%1").arg(i));
        // render() fills these labels by position: 0 month sales, 1 average ticket, 2 receivable.
        // Changing the order of the metrics means changing render() too.
        m_monthValues << value;
        if (i > 0)
            mh->addWidget(erpDivider(Qt::Vertical));
        mh->addWidget(monthlyMetric(metrics[i].first, value, metrics[i].second), 1);
    }
    monthCard->setBody(monthRow);
    lv->addWidget(monthCard);
    lv->addStretch(1);
    scroll->setWidget(list);

    m_body->addWidget(scroll);
    m_body->addWidget(m_errorState);
    m_page->setBody(m_body);

    // A session change calls render() without a new read: it updates the store name in the
    // subtitle and shows the controller's current figures again.
    connect(&session, &ErpSession::changed, this, &DashboardPage::render);
    connect(m_figures, &DashboardController::changed, this, &DashboardPage::render);
    // Never silent: the figures of before stay, and the failure is said.
    connect(m_figures, &DashboardController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    // Signals sent by the controller before the connections above were made had no listener here,
    // so this call picks up whatever state it has reached.
    render();
}

DashboardPage::~DashboardPage()
{
    // Called while the page is still whole; the controller itself is deleted afterwards, as a
    // child, by the base class.
    m_figures->dispose();
}

bool DashboardPage::isLoading() const
{
    return m_figures->loading();
}

std::optional<QString> DashboardPage::error() const
{
    return m_figures->error();
}

double DashboardPage::todaySales() const
{
    return m_figures->todaySales();
}

std::optional<qint64> DashboardPage::todayOrders() const
{
    return m_figures->todayOrders();
}

QList<double> DashboardPage::trend() const
{
    return m_figures->trend();
}

// The task comes straight from the controller. The buttons and the constructor drop it and rely on
// the changed signal, while a caller that needs the end of the read can await it.
QCoro::Task<void> DashboardPage::load()
{
    return m_figures->load();
}

// Lower limits are inclusive: 1200 gives 4, 1199 and 800 give 2, 799 gives 1.
int DashboardPage::columnsFor(int width)
{
    if (width >= 1200)
        return 4;
    if (width >= 800)
        return 2;
    return 1;
}

QString DashboardPage::figureText(double value)
{
    // The finite check is needed for NaN, since every comparison with it is false and it would
    // pass the limit test.
    if (!std::isfinite(value) || std::fabs(value) >= DashboardController::shownLimit)
        return QStringLiteral("—");
    return ErpMoney::formatNumber(value);
}

// Today's sales divided by today's orders, although it stands in the month card. An unknown order
// count or sales beyond the limit give a dash; sales of 150 over 4 orders pass 37.5 to
// figureText().
QString DashboardPage::averageTicketText() const
{
    const std::optional<qint64> orders = m_figures->todayOrders();
    const double sales = m_figures->todaySales();
    if (!orders || std::fabs(sales) >= DashboardController::shownLimit)
        return QStringLiteral("—");
    // Zero orders is a known count, so it gives a zero average rather than a dash, and it must be
    // caught before the division.
    if (*orders == 0)
        return QStringLiteral("0.00");
    return figureText(sales / double(*orders));
}

// Brings every widget in line with the controller and the session. It may run at any time and as
// often as signals arrive, as it starts no read and keeps no state of its own.
void DashboardPage::render()
{
    const DashboardController &f = *m_figures;
    const auto &store = m_session.currentStore();
    m_page->setSubtitle(store ? store->name : QStringLiteral("全部门店"));
    const bool loading = f.loading();
    m_refresh->setEnabled(!loading);

    // An error replaces the whole body and ends here, leaving the cards with their earlier
    // contents. The refresh button has already been updated above, so it stays usable beside the
    // error's own retry.
    if (const std::optional<QString> error = f.error()) {
        m_errorState->setMessage(*error);
        m_body->setCurrentWidget(m_errorState);
        return;
    }
    m_body->setCurrentIndex(0);
    for (ErpStatCard *c : {m_salesCard, m_ordersCard, m_receivableCard, m_lowStockCard})
        c->setLoading(loading);
    // Figures never read (the first load still runs) are a dash, and no "+0.0% 较昨日" stands under them.
    const bool read = f.figuresRead();
    m_salesCard->setValue(list_parts::figure(read, figureText(f.todaySales())));
    // A NaN trend also fails this comparison, so an unread, oversized or undefined change all
    // reach the card as NaN.
    m_salesCard->setDelta(read && std::fabs(f.todayTrend()) < DashboardController::shownLimit ? f.todayTrend()
                                                                                              : qQNaN(),
                          QStringLiteral("较昨日"));
    m_ordersCard->setValue(read && f.todayOrders() ? QString::number(*f.todayOrders()) : QStringLiteral("—"));
    m_receivableCard->setValue(list_parts::figure(read, figureText(f.receivable())));
    // A count that never arrived is not a zero.
    m_lowStockCard->setValue(f.lowStock() ? QString::number(*f.lowStock()) : QStringLiteral("—"));

    m_monthValues[0]->setText(list_parts::figure(read, figureText(f.monthSales())));
    m_monthValues[1]->setText(list_parts::figure(read, averageTicketText()));
    m_monthValues[2]->setText(list_parts::figure(read, figureText(f.receivable())));

    const QList<double> trend = f.trend();
    // The order of these cases matters: waiting hides an older trend, and existing values win over
    // a trend error. The error with its retry shows only if no trend was loaded; an empty trend
    // otherwise reads as no data.
    if (loading) {
        m_trendArea->setCurrentIndex(0);
    } else if (!trend.isEmpty()) {
        // Setting the values rebuilds the chart and hides the tip, so a render with an unchanged
        // trend, such as after a session change, leaves the chart as it is.
        if (m_chart->values() != trend)
            m_chart->setValues(trend);
        m_trendArea->setCurrentIndex(1);
    } else if (f.trendError() && !f.trendLoaded()) {
        m_trendMessage->setText(*f.trendError());
        m_trendRetry->show();
        m_trendArea->setCurrentIndex(2);
    } else {
        m_trendMessage->setText(QStringLiteral("暂无数据"));
        m_trendRetry->hide();
        m_trendArea->setCurrentIndex(2);
    }
}
