/*
 * Presents three stock reports held by a StockReportController (ABC classes, turnover, dead stock)
 * as tabs with figures, filters and a table. The base tab stacks four faces and picks one by
 * whether the report exists, has failed or has rows; within the content, a second stack swaps the
 * table for a no-match message when filters leave nothing. Each tab builds its scaffold and table,
 * passes the content to setContent(), connects to the controller's changed signal and then calls
 * rebuild(). Filters and searches go to the controller, and their result returns through changed
 * and rebuild().
 */
#include "stock_report_tabs.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr QRgb kAmber = 0xFFB45309;
constexpr QRgb kRed = 0xFFC62828;

QString abcAdvice(AbcClass cls)
{
    switch (cls) {
    case AbcClass::a: return QStringLiteral("占用八成资金，重点管理、盘点优先");
    case AbcClass::b: return QStringLiteral("资金占用居中，常规管理即可");
    case AbcClass::c: return QStringLiteral("品类多、金额小，简化管理");
    case AbcClass::unknown: break;
    }
    return QString();
}

// badge matters for the normal level alone: the figure in the turnover column keeps the plain text
// colour there, while the badge takes the info colour. A value outside the four levels gets the
// faint colour.
QColor turnoverColor(TurnoverLevel level, bool badge)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (level) {
    case TurnoverLevel::fast: return c.successColor;
    case TurnoverLevel::normal: return badge ? c.infoColor : ErpTheme::current().text;
    case TurnoverLevel::slow: return c.warningColor;
    case TurnoverLevel::stagnant: return c.dangerColor;
    }
    return c.textFaint;
}

// Minor has no colour of its own and shares the faint fallback with values outside the enum.
QColor deadColor(DeadStockLevel level)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (level) {
    case DeadStockLevel::severe: return c.dangerColor;
    case DeadStockLevel::moderate: return c.warningColor;
    case DeadStockLevel::minor: break;
    }
    return c.textFaint;
}

// The name, and under it the category and the 规格 joined by " · " when either is set.
ErpCell productCell(const QString &name, const QString &category, const QString &spec)
{
    QStringList second;
    if (!category.isEmpty())
        second << category;
    if (!spec.isEmpty())
        second << spec;
    // The separator appears only between two parts: a category without a spec stands alone on the
    // second line. With neither, a one-line cell avoids an empty second line.
    ErpCell cell = second.isEmpty()
                       ? ErpCell::plain(name)
                       : ErpCell::twoLine(name, second.join(QStringLiteral(" · ")), {}, ErpTheme::semantic().textFaint);
    cell.weight = 500;
    return cell;
}

ErpCell amountCell(double v, qreal size, QColor color = {}, int weight = 400)
{
    ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(v), color, size);
    cell.weight = weight;
    return cell;
}

// A text followed by a faint hint on one line (the level's label badge and its hint).
ErpCell badgeWithHint(const QString &label, const QColor &color, const QString &hint)
{
    // The painter runs later than the column function that creates the cell, so the label, colour
    // and hint are captured by value.
    return ErpCell::custom(
        [label, color, hint](QPainter &p, const QRect &box) {
            const QSize size = ErpStatusBadge::badgeSize(label, true);
            // A badge wider than the cell is cut to it, which leaves no width for the hint.
            const int w = qMin(box.width(), size.width());
            // QRect::center() rounds down for even heights, and the 1 makes up for it: in a box 44
            // high starting at 0, the centre is 21, so a badge 20 high starts at 21 - 10 + 1 = 12
            // and has 12 px above and below.
            ErpStatusBadge::paintBadge(
                &p, QRect(box.left(), box.center().y() - size.height() / 2 + 1, w, size.height()), label, color, true);
            if (hint.isEmpty())
                return;
            QFont f = ErpText::caption().font();
            f.setPixelSize(10);
            const QFontMetrics fm(f);
            // What is left beside the badge after a gap of 6: a box of 160 with a badge of 50
            // leaves 104. The lower bound of 0 keeps the width from going negative in a narrow
            // column.
            const QRect rest(box.left() + w + 6, box.top(), qMax(0, box.width() - w - 6), box.height());
            p.setFont(f);
            p.setPen(ErpTheme::semantic().textFaint);
            p.drawText(rest, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(hint, Qt::ElideRight, rest.width()));
        },
        hint.isEmpty() ? label : label + QLatin1Char(' ') + hint);
}

// A row of figure or filter parts, left to right.
QHBoxLayout *row(QWidget *host, int spacing = 8)
{
    auto *r = new QHBoxLayout(host);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    return r;
}

QLabel *faint(const QString &text, QWidget *parent)
{
    return erpLabel(text, ErpText::caption(), ErpTheme::semantic().textFaint, parent);
}

// The table or, when it has no rows, the compact empty state, in one card filling the rest.
QStackedWidget *listCard(QWidget *table, ErpEmptyState *empty, QWidget *parent)
{
    auto *stack = new QStackedWidget(parent);
    // A short window scrolls the page rather than squeezing the list below a few rows.
    stack->setMinimumHeight(240);
    auto *tableCard = new ErpCard(stack);
    tableCard->setPadding(0);
    tableCard->setBody(table);
    auto *emptyCard = new ErpCard(stack);
    empty->setCompact(true);
    emptyCard->setBody(empty);
    // The order of these two calls fixes the indexes that showList() uses, 0 for the table and 1
    // for the empty state.
    stack->addWidget(tableCard);
    stack->addWidget(emptyCard);
    return stack;
}

void showList(QStackedWidget *list, bool hasRows)
{
    list->setCurrentIndex(hasRows ? 0 : 1);
}
} // namespace

// The group cards, the share bar, the legend and the table's badges all take their colour from
// here, so a class looks the same across the tab.
QColor abcClassColor(AbcClass cls)
{
    switch (cls) {
    case AbcClass::a: return QColor::fromRgba(kRed);
    case AbcClass::b: return QColor::fromRgba(kAmber);
    case AbcClass::c: return QColor::fromRgba(0xFF0369A1);
    case AbcClass::unknown: break;
    }
    return ErpTheme::semantic().textFaint;
}

QList<std::pair<AbcClass, int>> abcShareSegments(const AbcReport &report)
{
    QList<std::pair<AbcClass, int>> out;
    for (AbcClass cls : abcClasses()) {
        const std::optional<AbcGroup> g = report.group(cls);
        // Shares are percentages and become whole tenths, so 79.96 gives 800. A share of 0.02
        // would round to 0 and vanish, so the lower bound keeps it at 1; a class without a group
        // or with no share is left out. The parts need not add up to 1000, since the bar divides
        // by their sum.
        if (g && g->share > 0)
            out.append({cls, qBound(1, int(std::lround(g->share * 10)), 1000)});
    }
    return out;
}

// ---- the faces ----

StockReportTab::StockReportTab(StockReportController &c, StockReportController::Report report, const QString &area,
                               int skeletonRows, QWidget *parent)
    : QWidget(parent)
    , m_c(c)
    , m_report(report)
    , m_stack(new QStackedWidget(this))
{
    setObjectName(area + QStringLiteral("Tab"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_stack);

    auto *skeletonCard = new ErpCard(m_stack);
    skeletonCard->setPadding(0);
    skeletonCard->setBody(new ErpSkeleton(skeletonRows, 44));
    skeletonCard->setObjectName(area + QStringLiteral("Skeleton"));
    // The card is kept rather than the skeleton inside it, because setCurrentWidget() needs a
    // widget that is itself a page of the stack. The same goes for m_emptyCard.
    m_skeleton = skeletonCard;

    m_error = new ErpErrorCard(QString(), m_stack);
    m_error->setObjectName(area + QStringLiteral("Error"));
    m_error->retryButton()->setObjectName(area + QStringLiteral("Retry"));
    // A retry loads this tab's report alone; the outcome comes back through the controller's
    // changed signal.
    connect(m_error, &ErpErrorCard::retry, this, [this] {
        switch (m_report) {
        case StockReportController::Report::abc: m_c.loadAbc(); break;
        case StockReportController::Report::turnover: m_c.loadTurnover(); break;
        case StockReportController::Report::dead: m_c.loadDead(); break;
        }
    });

    auto *emptyCard = new ErpCard(m_stack);
    m_empty = new ErpEmptyState;
    m_empty->setObjectName(area + QStringLiteral("Empty"));
    emptyCard->setBody(m_empty);
    m_emptyCard = emptyCard;

    // The first page added to a QStackedWidget becomes the current one, so the skeleton is what
    // shows until showFace() has chosen.
    m_stack->addWidget(m_skeleton);
    m_stack->addWidget(m_error);
    m_stack->addWidget(m_emptyCard);
}

// Has to be called before the derived tab's first rebuild(): the controller may already hold a
// report, and showFace() would then switch to m_content at once.
void StockReportTab::setContent(QWidget *content)
{
    m_content = content;
    m_stack->addWidget(content);
}

// A report outranks an error: when a reload fails while an earlier report is still held, the tab
// goes on showing that report. hasRows refers to the whole report and not to its filtered rows, so
// a filter without matches stays on the content face, where its controls can be reached.
void StockReportTab::showFace(bool hasReport, bool hasRows)
{
    const std::optional<QString> error = m_c.error(m_report);
    if (!hasReport && !error)
        m_face = Face::skeleton;
    else if (!hasReport)
        m_face = Face::error;
    else
        m_face = hasRows ? Face::content : Face::empty;
    switch (m_face) {
    case Face::skeleton: m_stack->setCurrentWidget(m_skeleton); break;
    case Face::error:
        // The dereference is valid because the error face is chosen only when there is no report
        // and the error has a value.
        m_error->setMessage(*error);
        m_stack->setCurrentWidget(m_error);
        break;
    case Face::content: m_stack->setCurrentWidget(m_content); break;
    case Face::empty: m_stack->setCurrentWidget(m_emptyCard); break;
    }
}

// ---- ABC ----

AbcGroupCard::AbcGroupCard(AbcClass cls, QWidget *parent)
    : QWidget(parent)
    , m_cls(cls)
{
    setObjectName(QStringLiteral("stockAbcGroup") + abcClassCode(cls));
    setCursor(Qt::PointingHandCursor);
    // The fixed vertical policy holds the card at the height of its sizeHint(), while the width
    // may follow the row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

namespace {
// Shared by the wrapping, the size hint and the painting. If they used different insets, lines
// would be broken for another width than the one they are drawn in.
constexpr int abcInset = 14;

QFont abcLabelFont()
{
    QFont label = ErpText::label().font();
    label.setPixelSize(14);
    return label;
}
} // namespace

// One decimal is kept, so a share of 79.96 reads "占 80.0% · " followed by the advice for the
// class. Without a group the share reads 0.0.
QString AbcGroupCard::caption() const
{
    return QStringLiteral("占 ") + QString::number(m_group ? m_group->share : 0, 'f', 1) + QStringLiteral("% · ") +
           abcAdvice(m_cls);
}

// Breaks the caption at the card's current width into at most two lines. It is computed at each
// paint, so it follows a resize without any stored state.
QStringList AbcGroupCard::captionLines() const
{
    // A card narrower than its two insets, 28 px together, would give a width of 0 or less; 1
    // keeps the layout working with a positive one.
    const int w = qMax(1, width() - 2 * abcInset);
    const QFont small = ErpText::caption().font();
    const QString text = caption();
    QTextLayout layout(text, small);
    // QTextLayout allows createLine() only between beginLayout() and endLayout(); the break in the
    // loop still leads to the latter.
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before textLength() is read, since it decides how much text the
        // line takes.
        line.setLineWidth(w);
        // The text from the start of the second line to the end of the caption is elided as a
        // whole, so a caption long enough for three lines ends its second in an ellipsis instead
        // of losing words without a sign.
        if (lines.size() == 1) { // the second line takes the rest, cut if it must be
            lines.append(QFontMetrics(small).elidedText(text.mid(line.textStart()), Qt::ElideRight, w));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

// Only a repaint is needed, because the size hint does not depend on the group. With no group, the
// card paints zeros.
void AbcGroupCard::setGroup(std::optional<AbcGroup> group, bool selected)
{
    m_group = std::move(group);
    m_selected = selected;
    update();
}

// The sum follows paintEvent() from top to bottom, with its gaps of 6 and 4, so a changed gap or
// font there has to be changed here too or the caption may run past the inset.
QSize AbcGroupCard::sizeHint() const
{
    // Room for a caption of two lines, so that the cards of a row keep one height whatever their width.
    const int h = abcInset + QFontMetrics(abcLabelFont()).height() + 6 +
                  QFontMetrics(ErpText::headline().font()).height() + 4 +
                  2 * QFontMetrics(ErpText::caption().font()).height() + abcInset;
    return QSize(200, qMax(112, h));
}

void AbcGroupCard::paintEvent(QPaintEvent *)
{
    const ErpThemeData &t = ErpTheme::current();
    const QColor color = abcClassColor(m_cls);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen 1 px wide is centred on its path. Moving the path in by half a pixel puts the border
    // on whole pixels; on the widget's edge itself, half of it would be clipped and the rest
    // blurred.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_selected ? erpWithOpacity(color, 0.6) : t.semantic.borderColor, 1));
    p.setBrush(m_selected ? erpWithOpacity(color, 0.10) : t.surfaceContainerLowest);
    p.drawRoundedRect(r, 12, 12);

    const int inset = abcInset;
    const int w = width() - 2 * inset;
    const QFont label = abcLabelFont();
    const QFontMetrics lm(label);
    int y = inset;
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawRoundedRect(QRectF(inset, y + (lm.height() - 8) / 2.0, 8, 8), 2, 2);
    p.setFont(label);
    p.setPen(color);
    p.drawText(QRect(inset + 14, y, w - 14, lm.height()), Qt::AlignLeft | Qt::AlignVCenter, abcClassLabel(m_cls));
    const QFont small = ErpText::caption().font();
    p.setFont(small);
    p.setPen(t.semantic.textFaint);
    const qint64 count = m_group ? m_group->count : 0;
    // The count uses the same line as the class name, aligned to the other side. Neither is
    // elided, so a very narrow card may let them meet.
    p.drawText(QRect(inset, y, w, lm.height()), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(count) + QStringLiteral(" 个"));
    y += lm.height() + 6;

    const QFont big = ErpText::headline().font();
    const QFontMetrics bm(big);
    p.setFont(big);
    p.setPen(t.text);
    const QString value = ErpMoney::formatNumber(m_group ? m_group->value : 0);
    p.drawText(QRect(inset, y, w, bm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               bm.elidedText(value, Qt::ElideRight, w));
    y += bm.height() + 4;

    const QFontMetrics sm(small);
    p.setFont(small);
    p.setPen(t.semantic.textFaint);
    // captionLines() returns at most two lines, the number for which sizeHint() has reserved room.
    for (const QString &line : captionLines()) {
        p.drawText(QRect(inset, y, w, sm.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += sm.height();
    }
}

void AbcGroupCard::mouseReleaseEvent(QMouseEvent *e)
{
    // The tap counts on release and only inside the card, so the user can call it off by dragging
    // out before letting go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        Q_EMIT tapped();
}

AbcShareBar::AbcShareBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stockAbcShareBar"));
    setFixedHeight(14);
}

void AbcShareBar::setSegments(QList<std::pair<AbcClass, int>> segments)
{
    m_segments = std::move(segments);
    update();
}

void AbcShareBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    // The radius of 7 is half the fixed height of 14, which makes the ends half circles. Clipping
    // rounds the outer segments too, although each is filled as a plain rectangle.
    clip.addRoundedRect(QRectF(rect()), 7, 7);
    p.setClipPath(clip);
    p.fillRect(rect(), ErpTheme::semantic().borderColor);
    int sum = 0;
    for (const auto &s : m_segments)
        sum += s.second;
    // Without segments the bar stays an empty track in the border colour, and the division by sum
    // below is never reached with 0.
    if (sum <= 0)
        return;
    qreal x = 0;
    for (const auto &s : m_segments) {
        // Dividing by the sum makes the segments fill the bar whatever they add up to: 800, 150
        // and 50 on a width of 500 take 400, 75 and 25. Positions stay fractional, so rounding
        // leaves no gaps between neighbours.
        const qreal w = width() * qreal(s.second) / sum;
        p.fillRect(QRectF(x, 0, w, height()), abcClassColor(s.first));
        x += w;
    }
}

AbcReportTab::AbcReportTab(StockReportController &c, QWidget *parent)
    : StockReportTab(c, StockReportController::Report::abc, QStringLiteral("stockAbc"), 10, parent)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // Used by the scaffold's callbacks to read the controller. They may be called while no report
    // is loaded, which is why each figure tests the optional before it dereferences it.
    const StockReportController *rc = &m_c;
    m_parts = new ListPageScaffold(
        this,
        {.area = QStringLiteral("stockAbc"),
         .searchHint = QStringLiteral("搜商品 / 规格 / 条码"),
         .searchWidth = 220,
         .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
         .hasFilter = [rc] { return rc->hasAbcFilter(); },
         .clearFilters = [this] { m_c.clearAbcFilters(); },
         .figures = {{.label = QStringLiteral("库存总价值"),
                      .icon = QStringLiteral("account_balance_wallet"),
                      .name = QStringLiteral("stockAbcTotal"),
                      .value = [rc] { return rc->abc() ? ErpMoney::formatNumber(rc->abc()->grandTotal) : QString(); },
                      .suffixOf =
                          [rc] {
                              return rc->abc() ? QString::number(rc->abc()->totalCount) + QStringLiteral(" 个商品")
                                               : QString();
                          }}},
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         .empty = {.icon = QStringLiteral("pie_chart"),
                   .title = QStringLiteral("还没有可供分析的库存"),
                   .message = QStringLiteral("ABC 分析按库存价值排序，需要先有成本价不为 0 的库存")},
         .emptyFiltered = {.icon = QStringLiteral("filter_alt_off"),
                           .title = QStringLiteral("没有符合条件的商品"),
                           .message = QStringLiteral("换个分组或关键词试试")},
         .refreshByPage = true,
         .loading = [rc] { return rc->loading(StockReportController::Report::abc); },
         .loaded = [rc] { return rc->abc().has_value(); },
         .figureRowName = QStringLiteral("stockAbcFigures"),
         .countText =
             [rc] {
                 // Filtered rows against all rows of the report, so a class filter that keeps 12
                 // of 340 items reads "显示 12 / 340 条".
                 return QStringLiteral("显示 ") + QString::number(rc->filteredAbcItems().size()) +
                        QStringLiteral(" / ") + QString::number(rc->abc() ? rc->abc()->items.size() : 0) +
                        QStringLiteral(" 条");
             },
         .countFaint = true});
    // Registered with false for a report without rows; the no-match state of the list further down
    // is registered with true, for filters that leave nothing.
    m_parts->showEmptyIn(emptyState(), false);
    m_search = m_parts->searchEdit();
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { m_c.searchAbc(t); });

    QWidget *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    ListFigureRow *figures = m_parts->figureRow();
    // The cards are created in the order of abcClasses(), as are the legend texts below. rebuild()
    // pairs both lists with the classes by index, so the loops have to keep that order.
    for (AbcClass cls : abcClasses()) {
        auto *card = new AbcGroupCard(cls);
        figures->addWidget(card);
        connect(card, &AbcGroupCard::tapped, this, [this, cls] {
            // A tap on the class already filtered by clears the filter, and any other tap switches
            // to that class: with A set, tapping A gives no filter and tapping B gives B. The
            // card's selected look follows later, through rebuild().
            m_c.setClassFilter(m_c.classFilter() == cls ? std::nullopt : std::optional<AbcClass>(cls));
        });
        m_groups.append(card);
    }

    auto *shareCard = new ErpCard(content);
    shareCard->setObjectName(QStringLiteral("stockAbcShare"));
    auto *shareBody = new QWidget(shareCard);
    auto *shareCol = new QVBoxLayout(shareBody);
    shareCol->setContentsMargins(0, 0, 0, 0);
    shareCol->setSpacing(10);
    auto *head = new QWidget(shareBody);
    QHBoxLayout *headRow = row(head);
    headRow->addWidget(erpLabel(QStringLiteral("资金占比"), ErpText::titleSmall(), ErpTheme::current().text, head));
    headRow->addStretch(1);
    headRow->addWidget(faint(QStringLiteral("帕累托：A 类约 80% / B 类约 15% / C 类约 5%"), head));
    shareCol->addWidget(head);
    m_bar = new AbcShareBar(shareBody);
    shareCol->addWidget(m_bar);
    auto *legend = new QWidget(shareBody);
    QHBoxLayout *legendRow = row(legend, 16);
    for (AbcClass cls : abcClasses()) {
        auto *square = new QWidget(legend);
        square->setFixedSize(8, 8);
        // A plain child widget does not fill its background by itself, so without this the palette
        // colour set below would not show.
        square->setAutoFillBackground(true);
        QPalette pal = square->palette();
        pal.setColor(QPalette::Window, abcClassColor(cls));
        square->setPalette(pal);
        legendRow->addWidget(square);
        // Created empty; rebuild() writes the label and share once a report is there.
        QLabel *text = erpLabel(QString(), ErpText::caption(), sem.textMuted, legend);
        text->setObjectName(QStringLiteral("stockAbcLegend") + abcClassCode(cls));
        legendRow->addWidget(text);
        m_legend.append(text);
    }
    legendRow->addStretch(1);
    shareCol->addWidget(legend);
    shareCard->setBody(shareBody);
    col->addWidget(shareCard);

    col->addWidget(m_parts->toolbar());

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<AbcItem>> cols;
    cols.append(
        {QStringLiteral("#"), 56,
         [](const AbcItem &i) { return ErpCell::mono(QString::number(i.rank), ErpTheme::semantic().textFaint, 10.5); },
         Qt::AlignCenter});
    cols.append({QStringLiteral("商品"), 240,
                 [](const AbcItem &i) { return productCell(i.name, i.categoryName, i.spec); }, left, true});
    cols.append({QStringLiteral("分组"), 76,
                 [](const AbcItem &i) {
                     const QString code = abcClassCode(i.cls);
                     // A class without a code would give an empty badge, so its label is shown
                     // instead.
                     return ErpCell::badge(code.isEmpty() ? abcClassLabel(i.cls) : code, abcClassColor(i.cls));
                 },
                 Qt::AlignCenter});
    cols.append({QStringLiteral("库存数量"), 100,
                 [](const AbcItem &i) {
                     return ErpCell::mono(list_parts::groupedQuantity(i.totalQty), ErpTheme::semantic().textMuted, 11);
                 },
                 right});
    cols.append({QStringLiteral("库存金额"), 120,
                 [](const AbcItem &i) { return amountCell(i.totalValue, 11.5, {}, 600); }, right});
    cols.append({QStringLiteral("资金占比"), 130,
                 [this](const AbcItem &i) {
                     // Share, colour and text are worked out here and copied into the painter,
                     // which therefore does not touch the report; the controller may have replaced
                     // it by the time the cell is painted.
                     const double share = m_c.abc() ? m_c.abc()->shareOf(i) : 0;
                     const QColor color = abcClassColor(i.cls);
                     const QString text = QString::number(share, 'f', 1) + QLatin1Char('%');
                     return ErpCell::custom(
                         [share, color, text](QPainter &p, const QRect &box) {
                             const int textW = 38;
                             // The bar gets what remains beside 38 px of text and a gap of 6: a
                             // box 130 wide leaves a track of 86, of which a share of 12.5 fills
                             // 10.75.
                             const QRectF track(box.left(), box.center().y() - 2, qMax(0, box.width() - textW - 6), 5);
                             p.setRenderHint(QPainter::Antialiasing);
                             p.setPen(Qt::NoPen);
                             p.setBrush(ErpTheme::semantic().borderColor);
                             p.drawRoundedRect(track, 2.5, 2.5);
                             p.setBrush(color);
                             // The bound keeps the fill inside the track even if a share falls
                             // below 0 or above 100; the text beside it still shows the number as
                             // it is.
                             p.drawRoundedRect(
                                 QRectF(track.left(), track.top(), track.width() * qBound(0.0, share / 100, 1.0), 5),
                                 2.5, 2.5);
                             p.setFont(ErpText::mono(10).font());
                             p.setPen(ErpTheme::semantic().textFaint);
                             p.drawText(QRect(box.right() - textW, box.top(), textW, box.height()),
                                        Qt::AlignRight | Qt::AlignVCenter, text);
                         },
                         text);
                 },
                 left});
    m_table = new ErpDataTable<AbcItem>(cols);
    m_table->setObjectName(QStringLiteral("stockAbcTable"));
    auto *listEmpty = new ErpEmptyState;
    listEmpty->setObjectName(QStringLiteral("stockAbcNoMatch"));
    m_parts->showEmptyIn(listEmpty, true);
    m_list = listCard(m_table, listEmpty, this);
    setContent(m_parts->columnAround(m_list, nullptr, content));

    // Connected first and then run once by hand, because a report loaded before this tab existed
    // will not announce itself again.
    connect(&m_c, &StockReportController::changed, this, &AbcReportTab::rebuild);
    rebuild();
}

void AbcReportTab::rebuild()
{
    const std::optional<AbcReport> &r = m_c.abc();
    // The face depends on all items of the report; whether the filtered list is empty is settled
    // at the end by showList().
    showFace(r.has_value(), r && !r->items.isEmpty());
    // Under the skeleton or error face there is nothing to fill in, and the lines below
    // dereference the report.
    if (!r)
        return;
    for (int i = 0; i < m_groups.size(); ++i) {
        // Relies on m_groups and m_legend having one entry for each class, in the order of
        // abcClasses(). A class absent from the report gives no group and reads as 0.0%.
        const AbcClass cls = abcClasses()[i];
        m_groups[i]->setGroup(r->group(cls), m_c.classFilter() == cls);
        const std::optional<AbcGroup> g = r->group(cls);
        m_legend[i]->setText(abcClassLabel(cls) + QLatin1Char(' ') + QString::number(g ? g->share : 0, 'f', 1) +
                             QLatin1Char('%'));
    }
    m_bar->setSegments(abcShareSegments(*r));
    // While the user types, field and keyword already agree and the field is left alone, because
    // setText() would move the cursor to the end. They differ when the keyword was changed
    // elsewhere; the field then follows, and its textChanged passes the same keyword back to the
    // controller.
    if (m_search->text() != m_c.abcKeyword())
        m_search->setText(m_c.abcKeyword());
    m_parts->rebuild();
    // Read once and used for both the table and the choice of face, so the two cannot disagree.
    const QList<AbcItem> items = m_c.filteredAbcItems();
    m_table->setRows(items);
    showList(m_list, !items.isEmpty());
}

// ---- turnover ----

TurnoverReportTab::TurnoverReportTab(StockReportController &c, QWidget *parent)
    : StockReportTab(c, StockReportController::Report::turnover, QStringLiteral("stockTurnover"), 8, parent)
{
    const StockReportController *rc = &m_c;
    // Empty both when no report is loaded and when daysPerTurn() has no answer for the total
    // turnover. The card then shows a dash with "无销售" and keeps its default accent.
    const auto days = [rc] { return rc->turnover() ? daysPerTurn(rc->turnover()->totalTurnover) : std::nullopt; };
    m_parts = new ListPageScaffold(
        this,
        {.area = QStringLiteral("stockTurnover"),
         .filters =
             [this](ErpFlowLayout *flow, QWidget *toolbar) {
                 // Created inside the scaffold's filter callback, yet rebuild() uses it without a
                 // check, so the callback must have run before the constructor calls rebuild().
                 m_onlySlow = new ErpChip(QStringLiteral("只看偏慢/未动销"), ErpChip::Mode::filter, toolbar);
                 m_onlySlow->setObjectName(QStringLiteral("stockTurnoverOnlySlow"));
                 connect(m_onlySlow, &ErpChip::toggled, this, [this](bool on) { m_c.setOnlySlow(on); });
                 flow->addWidget(m_onlySlow);
                 flow->addWidget(faint(QStringLiteral("周转率 = 近一年销售成本累计 ÷ 当前库存价值"), toolbar));
             },
         .figures =
             {{.label = QStringLiteral("整体年周转"),
               .icon = QStringLiteral("autorenew"),
               .name = QStringLiteral("stockTurnoverTotal"),
               .value =
                   [rc] { return rc->turnover() ? QString::number(rc->turnover()->totalTurnover, 'f', 2) : QString(); },
               .suffix = QStringLiteral("次 / 年")},
              {.label = QStringLiteral("平均周转天数"),
               .icon = QStringLiteral("schedule"),
               .name = QStringLiteral("stockTurnoverDays"),
               .value = [days] { return days() ? QString::number(*days(), 'f', 0) : QStringLiteral("—"); },
               .accentOf =
                   [days] {
                       // The limit itself is not marked: 90 days keep the default accent, and
                       // anything above turns amber.
                       return days() && *days() > 90 ? std::optional<QColor>(QColor::fromRgba(kAmber)) : std::nullopt;
                   },
               .suffixOf = [days] { return days() ? QStringLiteral("天 / 次") : QStringLiteral("无销售"); }},
              {.label = QStringLiteral("近一年成本累计"),
               .icon = QStringLiteral("trending_up"),
               .name = QStringLiteral("stockTurnoverCogs"),
               .value = [rc] { return rc->turnover() ? ErpMoney::formatNumber(rc->turnover()->totalCogs) : QString(); },
               .suffix = QStringLiteral("销售明细成本之和")},
              {.label = QStringLiteral("当前库存金额"),
               .icon = QStringLiteral("inventory_2"),
               .name = QStringLiteral("stockTurnoverInventory"),
               .value =
                   [rc] {
                       return rc->turnover() ? ErpMoney::formatNumber(rc->turnover()->totalAvgInventory) : QString();
                   }}},
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         .empty = {.icon = QStringLiteral("autorenew"),
                   .title = QStringLiteral("还没有周转数据"),
                   .message = QStringLiteral("需要近一年内有过销售，且当前有库存的分类")},
         .emptyFiltered = {.icon = QStringLiteral("check_circle"), .title = QStringLiteral("所有分类周转都正常")},
         .refreshByPage = true,
         .noClearFilters = true,
         .loading = [rc] { return rc->loading(StockReportController::Report::turnover); },
         .loaded = [rc] { return rc->turnover().has_value(); },
         .figureRowName = QStringLiteral("stockTurnoverFigures"),
         .countText =
             [rc] {
                 // Counts the same list that rebuild() puts into the table, so the number follows
                 // the chip for slow categories.
                 return QStringLiteral("共 ") + QString::number(rc->turnoverRows().size()) + QStringLiteral(" 个分类");
             },
         .countFaint = true,
         .toolbarSpacing = 12});
    m_parts->showEmptyIn(emptyState(), false);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<TurnoverRow>> cols;
    cols.append({QStringLiteral("分类"), 200, [](const TurnoverRow &r) { return ErpCell::plain(r.name, {}, 13, 500); },
                 left, true});
    cols.append({QStringLiteral("年周转次数"), 130,
                 [](const TurnoverRow &r) { return amountCell(r.turnover, 12, turnoverColor(r.level(), false), 600); },
                 right});
    cols.append({QStringLiteral("周转天数"), 120,
                 [](const TurnoverRow &r) {
                     // A category for which no number of days can be given shows a dash rather
                     // than 0, which would read as an extremely fast turnover.
                     const std::optional<double> d = daysPerTurn(r.turnover);
                     return ErpCell::mono(d ? QString::number(*d, 'f', 0) + QStringLiteral(" 天") : QStringLiteral("—"),
                                          ErpTheme::semantic().textMuted, 11);
                 },
                 right});
    cols.append({QStringLiteral("销售成本"), 130,
                 [](const TurnoverRow &r) { return amountCell(r.cogs, 11, ErpTheme::semantic().textMuted); }, right});
    cols.append(
        {QStringLiteral("库存金额"), 130, [](const TurnoverRow &r) { return amountCell(r.avgInventory, 11); }, right});
    cols.append({QStringLiteral("健康度"), 160,
                 [](const TurnoverRow &r) {
                     // Text, colour and hint come from the same level, and the badge flag gives a
                     // normal level the info colour instead of the plain text colour used in the
                     // turnover column.
                     return badgeWithHint(turnoverLevelLabel(r.level()), turnoverColor(r.level(), true),
                                          turnoverLevelHint(r.level()));
                 },
                 left});
    m_table = new ErpDataTable<TurnoverRow>(cols);
    m_table->setObjectName(QStringLiteral("stockTurnoverTable"));
    // Rows with a turnover of 0 or less get a very light danger tint; nullopt leaves a row without
    // a colour of its own.
    m_table->setRowColor([](const TurnoverRow &r) -> std::optional<QColor> {
        if (r.turnover > 0)
            return std::nullopt;
        return erpWithOpacity(ErpTheme::semantic().dangerColor, 0.04);
    });
    auto *listEmpty = new ErpEmptyState;
    listEmpty->setObjectName(QStringLiteral("stockTurnoverNoMatch"));
    m_parts->showEmptyIn(listEmpty, true);
    m_list = listCard(m_table, listEmpty, this);
    setContent(m_parts->columnAround(m_list, nullptr, m_parts->toolbar()));

    connect(&m_c, &StockReportController::changed, this, &TurnoverReportTab::rebuild);
    rebuild();
}

void TurnoverReportTab::rebuild()
{
    const std::optional<TurnoverReport> &r = m_c.turnover();
    // Tests the unfiltered rows, so a report in which no category is slow shows the list's
    // no-match state and keeps the chip within reach.
    showFace(r.has_value(), r && !r->rows.isEmpty());
    if (!r)
        return;
    m_parts->rebuild();
    {
        // Without the blocker, setChecked() could emit toggled and send the value straight back to
        // setOnlySlow() in the middle of a rebuild. The braces end the blocking as soon as the
        // chip is set.
        const QSignalBlocker block(m_onlySlow);
        m_onlySlow->setChecked(m_c.onlySlow());
    }
    const QList<TurnoverRow> rows = m_c.turnoverRows();
    m_table->setRows(rows);
    showList(m_list, !rows.isEmpty());
}

// ---- dead stock ----

DeadStockReportTab::DeadStockReportTab(StockReportController &c, QWidget *parent)
    : StockReportTab(c, StockReportController::Report::dead, QStringLiteral("stockDead"), 10, parent)
{
    const StockReportController *rc = &m_c;
    m_parts = new ListPageScaffold(
        this,
        {.area = QStringLiteral("stockDead"),
         .searchHint = QStringLiteral("搜商品 / 规格 / 分类"),
         .searchWidth = 220,
         .searchOptions = {.clearable = false, .font = ErpText::bodySmall().font()},
         .figures =
             {{.label = QStringLiteral("滞销商品"),
               .icon = QStringLiteral("hourglass_empty"),
               .accent = QColor::fromRgba(kAmber),
               .name = QStringLiteral("stockDeadCount"),
               .value = [rc] { return rc->dead() ? QString::number(rc->dead()->totalCount) : QString(); },
               .suffix = QStringLiteral("90 天无销售")},
              {.label = QStringLiteral("压货金额"),
               .icon = QStringLiteral("money_off"),
               .accent = QColor::fromRgba(kRed),
               .name = QStringLiteral("stockDeadTied"),
               .value = [rc] { return rc->dead() ? ErpMoney::formatNumber(rc->dead()->totalTiedValue()) : QString(); },
               .suffix = QStringLiteral("这部分钱动不了")},
              {.label = QStringLiteral("需重点处理"),
               .icon = QStringLiteral("priority_high"),
               .name = QStringLiteral("stockDeadSevere"),
               .value = [rc] { return rc->dead() ? QString::number(rc->dead()->severeCount()) : QString(); },
               .suffix = QStringLiteral("占用超 1 万元"),
               .accentOf =
                   [rc] {
                       // A single severe item is enough to turn the card red; at 0, or without a
                       // report, it keeps the default accent.
                       return rc->dead() && rc->dead()->severeCount() >= 1
                                  ? std::optional<QColor>(QColor::fromRgba(kRed))
                                  : std::nullopt;
                   }}},
         .figurePlaceholders = ListFigurePlaceholders::everyRead,
         .empty = {.icon = QStringLiteral("thumb_up"),
                   .title = QStringLiteral("没有滞销商品"),
                   .message = QStringLiteral("所有有库存的商品在近 90 天内都卖动过")},
         .emptyFiltered = {.icon = QStringLiteral("search_off"), .title = QStringLiteral("没有匹配的滞销商品")},
         .refreshByPage = true,
         .noClearFilters = true,
         .loading = [rc] { return rc->loading(StockReportController::Report::dead); },
         .loaded = [rc] { return rc->dead().has_value(); },
         .figureRowName = QStringLiteral("stockDeadFigures"),
         .countText = [] { return QStringLiteral("按占用金额从高到低排列"); },
         .countFaint = true,
         .countName = QStringLiteral("stockDeadOrder")});
    m_parts->showEmptyIn(emptyState(), false);
    m_search = m_parts->searchEdit();
    // The keyword travels from the field to the controller; rebuild() in this tab does not write
    // it back as the ABC tab does.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &t) { m_c.searchDead(t); });

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<DeadStockRow>> cols;
    cols.append({QStringLiteral("商品"), 240,
                 [](const DeadStockRow &r) { return productCell(r.name, r.categoryName, r.spec); }, left, true});
    cols.append({QStringLiteral("库存数量"), 100,
                 [](const DeadStockRow &r) {
                     return ErpCell::mono(list_parts::groupedQuantity(r.totalQty), ErpTheme::semantic().textMuted, 11);
                 },
                 right});
    cols.append({QStringLiteral("成本价"), 100,
                 [](const DeadStockRow &r) { return amountCell(r.costPrice, 11, ErpTheme::semantic().textMuted); },
                 right});
    cols.append({QStringLiteral("占用金额"), 130,
                 [](const DeadStockRow &r) {
                     // Only a severe row has its amount in the danger colour; the others pass an
                     // invalid QColor, that is, no colour of their own.
                     return amountCell(
                         r.totalValue, 11.5,
                         r.level() == DeadStockLevel::severe ? ErpTheme::semantic().dangerColor : QColor(), 600);
                 },
                 right});
    cols.append(
        {QStringLiteral("严重度"), 90,
         [](const DeadStockRow &r) { return ErpCell::badge(deadStockLevelLabel(r.level()), deadColor(r.level())); },
         Qt::AlignCenter});
    cols.append({QStringLiteral("处理建议"), 200,
                 [](const DeadStockRow &r) {
                     return ErpCell::plain(deadStockLevelAdvice(r.level()), ErpTheme::semantic().textFaint, 12);
                 },
                 left});
    m_table = new ErpDataTable<DeadStockRow>(cols);
    m_table->setObjectName(QStringLiteral("stockDeadTable"));
    // Marks the same rows whose amount is drawn in the danger colour, so the two level tests
    // should be changed together.
    m_table->setRowColor([](const DeadStockRow &r) -> std::optional<QColor> {
        if (r.level() != DeadStockLevel::severe)
            return std::nullopt;
        return erpWithOpacity(ErpTheme::semantic().dangerColor, 0.04);
    });
    auto *listEmpty = new ErpEmptyState;
    listEmpty->setObjectName(QStringLiteral("stockDeadNoMatch"));
    m_parts->showEmptyIn(listEmpty, true);
    m_list = listCard(m_table, listEmpty, this);
    setContent(m_parts->columnAround(m_list, nullptr, m_parts->toolbar()));

    connect(&m_c, &StockReportController::changed, this, &DeadStockReportTab::rebuild);
    rebuild();
}

void DeadStockReportTab::rebuild()
{
    const std::optional<DeadStockReport> &r = m_c.dead();
    // As the rows tested here are the unfiltered ones, a keyword without matches leaves the search
    // field visible instead of showing the face for no dead stock at all.
    showFace(r.has_value(), r && !r->rows.isEmpty());
    if (!r)
        return;
    m_parts->rebuild();
    // The tab does no sorting: the rows are shown in the order in which they are returned here,
    // and the toolbar's text about descending amounts depends on that order.
    const QList<DeadStockRow> rows = m_c.filteredDeadItems();
    m_table->setRows(rows);
    showList(m_list, !rows.isEmpty());
}
