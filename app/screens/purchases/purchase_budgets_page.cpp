/*
 * Runs the purchase budget page: a card for the current month above a filtered, paged table, with
 * dialogs for setting and deleting budgets. The controller holds the state, and user actions go to
 * it rather than straight to the widgets. Its changed signal leads to rebuild(), which copies the
 * filters and the month's status back into the combo boxes and the card, while the table's rows
 * and the list body are tied to the controller by their own bindings. Loading starts from the
 * event loop once the page is built.
 */
#include "purchase_budgets_page.h"

#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/purchases/budget_editor_dialog.h"
#include "app/state/purchases/purchase_budget_list_controller.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// A rounded bar of a share (0 to 1) in a level's colour on the border colour.
class PurchaseBudgetBar : public QWidget
{
public:
    explicit PurchaseBudgetBar(int height, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // The height is fixed by the caller and the width follows the layout, so the share is
        // always drawn against the current width.
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void set(double share, const QColor &color)
    {
        // A share above 1 fills the bar completely; 1.3 is stored as 1, so overspending shows by
        // the colour and not by the length.
        m_share = std::clamp(share, 0.0, 1.0);
        m_color = color;
        update();
    }
    double share() const { return m_share; }
    QColor color() const { return m_color; }

    // Static so that table cells can paint the same bar without a widget in each row. The painter
    // is borrowed, so its state is saved and restored around the drawing.
    static void paint(QPainter &p, const QRectF &r, double share, const QColor &color)
    {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const qreal radius = r.height() / 2;
        p.setBrush(ErpTheme::semantic().borderColor);
        p.drawRoundedRect(r, radius, radius);
        if (share > 0) {
            p.setBrush(color);
            // The filled part is at least as wide as it is high, or its rounded ends would
            // collapse. On a bar of 400 by 8, a share of 0.01 would be 4 pixels and is drawn as 8.
            // A share of zero draws no fill at all.
            p.drawRoundedRect(QRectF(r.left(), r.top(), std::max(r.height(), r.width() * share), r.height()), radius,
                              radius);
        }
        p.restore();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        paint(p, QRectF(rect()), m_share, m_color);
    }

private:
    double m_share = 0;
    QColor m_color;
};

namespace {
// Hands the label back so that it can be named within the expression that creates it.
QLabel *named(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    return label;
}

const QColor kAccent = QColor::fromRgba(0xFF0E7C6B); // the "本月" tag
} // namespace

QColor PurchaseBudgetsPage::levelColor(BudgetLevel level)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (level) {
    case BudgetLevel::healthy: return c.successColor;
    case BudgetLevel::warning: return c.warningColor;
    case BudgetLevel::overspent: return c.dangerColor;
    // An unset level leaves the switch and takes the faint colour below. With no default case, a
    // compiler can warn when a new level is not handled.
    case BudgetLevel::unset: break;
    }
    return c.textFaint;
}

QString PurchaseBudgetsPage::balanceText(const PurchaseBudget &b)
{
    // Spending 1200 of 1000 gives the prefix and 200, spending 300 gives 700. Whether a budget
    // counts as exceeded is left to budget_level::exceeds.
    if (budget_level::exceeds(b.usedAmount, b.budgetAmount))
        return QStringLiteral("超 ") + ErpMoney::formatNumber(b.usedAmount - b.budgetAmount);
    // A small excess that exceeds() does not count would make the difference negative; it is shown
    // as 0 instead.
    return ErpMoney::formatNumber(std::max(0.0, b.budgetAmount - b.usedAmount));
}

QString PurchaseBudgetsPage::progressText(const PurchaseBudget &b)
{
    // Without a ratio there is nothing to divide by, so the text tells whether money has been
    // spent despite the missing budget.
    if (!b.usageRatio())
        return b.usedAmount > 0 ? QStringLiteral("未设预算（已花）") : QStringLiteral("未设预算");
    // Computed from the amounts themselves and not capped: 300 of 1200 reads 25%, 1500 of 1200
    // reads 125%.
    return ErpMoney::formatNumber(b.usedAmount / b.budgetAmount * 100, 0) + QLatin1Char('%');
}

PurchaseBudgetsPage::PurchaseBudgetsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("采购预算"), QStringLiteral("采购管理"), parent)
    , m_controller(new PurchaseBudgetListController(api, this))
{
    setObjectName(QStringLiteral("purchaseBudgetsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("采购预算")});

    // The scaffold gets the controller and the page's own parts: a callback that fills the toolbar
    // with filters, and the texts for an empty list with and without filters. The button of the
    // unfiltered empty state opens the same editor as the one in the page header.
    m_parts =
        new ListPageScaffold(this, m_controller,
                             {.area = QStringLiteral("budget"),
                              .filters = [this](ErpFlowLayout *flow, QWidget *toolbar) { addFilters(flow, toolbar); },
                              .clearFiltersOwnHeight = true,
                              .empty = {QStringLiteral("savings"), QStringLiteral("还没有设置采购预算"),
                                        QStringLiteral("按月设定采购额度，超支前就能收到提醒"),
                                        QStringLiteral("设置预算"), [this] { openEditor(std::nullopt); }},
                              .emptyFiltered = {QStringLiteral("savings"), QStringLiteral("没有符合条件的预算"),
                                                QStringLiteral("换个年份或月份看看"), QStringLiteral("清空筛选")}});
    auto *create = erpButton(QStringLiteral("设置预算"), QStringLiteral("savings"), ErpButtonKind::filled,
                             QStringLiteral("budgetCreate"), this);
    connect(create, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    setActions({m_parts->refreshButton(), create});
    setToolbar(m_parts->toolbar());

    // The current month's card stands where other lists have their figures.
    m_parts->figureRow()->addWidget(buildCurrentCard());
    m_table = new ErpDataTable<PurchaseBudget>(columns());
    m_table->setObjectName(QStringLiteral("budgetTable"));
    // A loaded empty list whose reload fails says so in place rather than claim there are no budgets.
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(),
                                  {.area = QStringLiteral("budget"),
                                   .skeletonRows = 10,
                                   .skeletonRowHeight = 48,
                                   .errorRule = ErpPagedErrorRule::noRows});
    setBody(m_parts->column(m_body));
    setBodyScrollsWhenShort(true);

    bindTableRows(m_table, m_controller);
    // rebuild() covers the toolbar, the filter boxes and the card. The table rows and the body's
    // states come in through the two binding calls around this line.
    connect(m_controller, &PaginatedListBase::changed, this, &PurchaseBudgetsPage::rebuild);
    bindPagedList(m_body, m_controller);

    // Has to come after the filters, the card and the table exist, because it writes into them. It
    // gives the page a consistent look before any data has arrived.
    rebuild();
    // The first request waits for the event loop, so construction finishes first. With the page as
    // context object, the call is dropped if the page is deleted before then.
    QTimer::singleShot(0, this, [this] { m_controller->loadWithStatus(); });
}

PurchaseBudgetsPage::~PurchaseBudgetsPage()
{
    // Called in the destructor's body, while the page's members and the controller still exist.
    m_controller->dispose();
}

void PurchaseBudgetsPage::addFilters(ErpFlowLayout *flow, QWidget *toolbar)
{
    m_year = new QComboBox(toolbar);
    m_year->setObjectName(QStringLiteral("budgetYear"));
    m_year->setFixedSize(140, ErpMetrics::toolbarControlHeight);
    // This entry carries no data, and that is how the handler below recognises it: itemData
    // returns an invalid QVariant, which becomes nullopt, meaning no filter on the year.
    m_year->addItem(QStringLiteral("全部年份"));
    for (int y : budgetYearChoices())
        m_year->addItem(QString::number(y) + QStringLiteral(" 年"), y);
    // activated reports a user's choice and not a change made in code, so rebuild() can set the
    // box without starting another request.
    connect(m_year, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_year->itemData(i);
        m_controller->setYear(v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt);
    });
    flow->addWidget(m_year);

    m_month = new QComboBox(toolbar);
    m_month->setObjectName(QStringLiteral("budgetMonth"));
    m_month->setFixedSize(130, ErpMetrics::toolbarControlHeight);
    // Works as the year box does: the entry without data lifts the filter, the others pass a month
    // from 1 to 12.
    m_month->addItem(QStringLiteral("全部月份"));
    for (int m = 1; m <= 12; ++m)
        m_month->addItem(QString::number(m) + QStringLiteral(" 月"), m);
    connect(m_month, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_month->itemData(i);
        m_controller->setMonth(v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt);
    });
    flow->addWidget(m_month);

    auto *thisYear = erpButton(QStringLiteral("只看今年"), QString(), ErpButtonKind::outlined,
                               QStringLiteral("budgetThisYear"), toolbar);
    thisYear->setFixedHeight(32);
    // The year box is not touched here; rebuild() later copies the controller's year into it.
    connect(thisYear, &QPushButton::clicked, this, [this] { m_controller->onlyThisYear(); });
    flow->addWidget(thisYear);
}

// Builds three faces in one stack: reading, no budget, and the status with its figures. They are
// created once and kept, and rebuildCurrentCard() picks the one to show and fills in the values.
ErpCard *PurchaseBudgetsPage::buildCurrentCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    m_card = new ErpCard;
    m_card->setObjectName(QStringLiteral("budgetCurrentCard"));
    m_cardFaces = new QStackedWidget;
    m_card->setBody(m_cardFaces);

    m_readingFace = new QWidget;
    m_readingFace->setObjectName(QStringLiteral("budgetCurrentReading"));
    auto *reading = new QHBoxLayout(m_readingFace);
    reading->setContentsMargins(0, 0, 0, 0);
    reading->setSpacing(10);
    reading->addWidget(new ErpBusyRing(16, 2, ErpTheme::current().primary));
    reading->addWidget(erpLabel(QStringLiteral("正在读取本月预算…"), ErpText::bodySmall(), c.textFaint));
    reading->addStretch(1);
    // The first widget added to a QStackedWidget becomes the current one, so the card starts out
    // on the reading face.
    m_cardFaces->addWidget(m_readingFace);

    m_noneFace = new QWidget;
    m_noneFace->setObjectName(QStringLiteral("budgetCurrentNone"));
    auto *none = new QHBoxLayout(m_noneFace);
    none->setContentsMargins(0, 0, 0, 0);
    none->setSpacing(12);
    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("savings"), c.textFaint, 28, 2.0));
    none->addWidget(icon, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(
        erpLabel(QStringLiteral("本月还没有设置采购预算"), ErpText::titleSmall(), ErpTheme::current().text));
    auto *why = erpLabel(QStringLiteral("设了预算才能在超支前收到提醒，也能看清每月花得是否合理"), ErpText::bodySmall(),
                         c.textFaint);
    why->setWordWrap(true);
    lines->addWidget(why);
    none->addLayout(lines, 1);
    auto *setNow = erpButton(QStringLiteral("现在设置"), QString(), ErpButtonKind::outlined,
                             QStringLiteral("budgetSetNow"), m_noneFace);
    // Opens the editor without an existing budget, which makes it start on today's month, the very
    // month this face is about.
    connect(setNow, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    none->addWidget(setNow, 0, Qt::AlignVCenter);
    m_cardFaces->addWidget(m_noneFace);

    m_statusFace = new QWidget;
    m_statusFace->setObjectName(QStringLiteral("budgetCurrentStatus"));
    auto *col = new QVBoxLayout(m_statusFace);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(erpLabel(QStringLiteral("本月采购预算"), ErpText::titleSmall(), ErpTheme::current().text));
    // Created without a text; the label and the colour depend on the level and are set in
    // rebuildCurrentCard(), as are the empty labels below.
    m_levelBadge = new ErpStatusBadge(QString(), ErpStatusKind::custom);
    m_levelBadge->setObjectName(QStringLiteral("budgetCurrentLevel"));
    m_levelBadge->setDense(true);
    top->addWidget(m_levelBadge, 0, Qt::AlignVCenter);
    top->addStretch(1);
    m_figures = named(erpLabel(QString(), ErpText::mono(13), c.textMuted), QStringLiteral("budgetCurrentFigures"));
    top->addWidget(m_figures);
    col->addLayout(top);
    m_bar = new PurchaseBudgetBar(8);
    m_bar->setObjectName(QStringLiteral("budgetCurrentBar"));
    col->addWidget(m_bar);
    auto *bottom = new QHBoxLayout;
    m_rate = named(erpLabel(QString(), ErpText::bodySmall(), c.textMuted), QStringLiteral("budgetCurrentRate"));
    bottom->addWidget(m_rate);
    bottom->addStretch(1);
    m_remaining =
        named(erpLabel(QString(), ErpText::mono(13).withWeight(600), c.textMuted), QStringLiteral("budgetCurrentLeft"));
    bottom->addWidget(m_remaining);
    col->addLayout(bottom);
    m_cardFaces->addWidget(m_statusFace);
    return m_card;
}

// Describes each column by a title, a width and a function that makes a cell from a budget. The
// functions run later, when rows are shown, so they must not hold references to locals of this
// method.
QList<ErpColumn<PurchaseBudget>> PurchaseBudgetsPage::columns()
{
    // The lambdas below capture c by value, which copies the whole set of colours and not just the
    // reference. Table colours are therefore those in force when the columns were built.
    const ErpSemanticColors &c = ErpTheme::semantic();
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<ErpColumn<PurchaseBudget>> cols;
    // Wide enough for "2026 年 12 月" in the mono face and its "本月" tag.
    cols.append({QStringLiteral("所属月份"), 168, [](const PurchaseBudget &b) {
                     const QString period = b.periodLabel();
                     // Other months need a single text, so a plain mono cell will do; just the
                     // current month is painted by hand to fit the tag in.
                     if (!b.isCurrentMonth()) {
                         ErpCell plain = ErpCell::mono(period, {}, 13);
                         plain.weight = 600;
                         return plain;
                     }
                     // The painter runs after this function has returned, so it captures its own
                     // copy of the period and not the budget reference.
                     ErpCell cell = ErpCell::custom(
                         [period](QPainter &p, const QRect &box) {
                             const QFont font = ErpText::mono(13).withWeight(600).font();
                             const QFont tagFont = ErpText::micro().withWeight(600).font();
                             // Measured with the same font that draws the period, since the tag's
                             // position depends on where that text ends.
                             const int w = QFontMetrics(font).horizontalAdvance(period);
                             p.setFont(font);
                             p.setPen(ErpTheme::current().text);
                             p.drawText(QRect(box.left(), box.top(), w + 2, box.height()), Qt::AlignVCenter, period);
                             // The extra 10 pixels leave 5 on either side of the tag's text.
                             const int tagW = QFontMetrics(tagFont).horizontalAdvance(QStringLiteral("本月")) + 10;
                             // QRect::center() rounds down for an even height, which the + 1 makes
                             // up for. In a box of 48 pixels from 0 the centre is 23, so the tag
                             // runs from 23 + 1 - 9 = 15 to 33, with 15 pixels free above and
                             // below.
                             const QRectF tag(box.left() + w + 6, box.center().y() + 1 - 9, tagW, 18);
                             p.setPen(Qt::NoPen);
                             p.setBrush(erpWithOpacity(kAccent, 0.12));
                             p.drawRoundedRect(tag, 5, 5);
                             p.setFont(tagFont);
                             p.setPen(kAccent);
                             p.drawText(tag, Qt::AlignCenter, QStringLiteral("本月"));
                         },
                         period + QStringLiteral(" 本月"));
                     return cell;
                 }});
    cols.append({QStringLiteral("预算金额"), 130,
                 [](const PurchaseBudget &b) { return ErpCell::mono(ErpMoney::formatNumber(b.budgetAmount), {}, 13); },
                 right});
    cols.append({QStringLiteral("已使用"), 130,
                 [c](const PurchaseBudget &b) {
                     return ErpCell::mono(ErpMoney::formatNumber(b.usedAmount),
                                          b.isOverspent() ? c.dangerColor : QColor(), 13);
                 },
                 right});
    cols.append({QStringLiteral("执行进度"), 190,
                 [c](const PurchaseBudget &b) {
                     const QString text = progressText(b);
                     const std::optional<double> ratio = b.usageRatio();
                     // Without a ratio there is no bar to draw, and the cell falls back to the
                     // wording from progressText.
                     if (!ratio)
                         return ErpCell::plain(text, c.textFaint, 12);
                     const QColor color = levelColor(b.level());
                     // Text, share and colour are captured as values, because the budget reference
                     // may no longer be valid when the cell is painted.
                     return ErpCell::custom(
                         [text, share = *ratio, color](QPainter &p, const QRect &box) {
                             const int figure = 46;
                             const QRectF bar(box.left(), box.center().y() + 1 - 3,
                                              std::max(0, box.width() - figure - 8), 6);
                             PurchaseBudgetBar::paint(p, bar, share, color);
                             p.setFont(ErpText::mono(12).withWeight(600).font());
                             p.setPen(color);
                             // right() + 1 is the real edge of the box, so the figure ends flush
                             // with it.
                             p.drawText(QRect(box.right() + 1 - figure, box.top(), figure, box.height()),
                                        Qt::AlignRight | Qt::AlignVCenter, text);
                         },
                         text);
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true});
    cols.append({QStringLiteral("余额"), 130,
                 [c](const PurchaseBudget &b) {
                     // The colour follows isOverspent(), while the wording with the prefix follows
                     // the check in balanceText.
                     ErpCell cell = ErpCell::mono(balanceText(b), b.isOverspent() ? c.dangerColor : c.textMuted, 13);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("设置人"), 110, [c](const PurchaseBudget &b) {
                     return ErpCell::plain(b.creatorName.isEmpty() ? QStringLiteral("—") : b.creatorName, c.textMuted);
                 }});
    cols.append({QStringLiteral("操作"), 110,
                 [this, c](const PurchaseBudget &b) {
                     // Each handler keeps its own copy of the budget, so a click still acts on the
                     // right record after the list behind the row has been reloaded.
                     return ErpCell::buttons(
                         {{QStringLiteral("edit"), QStringLiteral("修改预算"), QStringLiteral("edit"), c.textMuted,
                           [this, b] { openEditor(b); }},
                          {QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete_outline"),
                           c.dangerColor, [this, b] { confirmRemove(b); }}});
                 },
                 Qt::AlignCenter});
    // Applies to whichever column was appended last, so it has to stay directly behind the one
    // with the buttons.
    cols.last().kind = ErpColumnKind::actions;
    return cols;
}

// Names the visible face by comparing widgets; anything that is neither the status nor the
// no-budget face counts as reading.
QString PurchaseBudgetsPage::currentCardFace() const
{
    QWidget *face = m_cardFaces->currentWidget();
    return face == m_statusFace ? QStringLiteral("status")
           : face == m_noneFace ? QStringLiteral("none")
                                : QStringLiteral("reading");
}

void PurchaseBudgetsPage::rebuildCurrentCard()
{
    const std::optional<BudgetStatus> status = m_controller->currentStatus();
    // Loading is tested first, so a status left from before is not shown while a new one is on its
    // way. The test for a missing status also makes the accesses below valid.
    if (m_controller->statusLoading() || !status) {
        m_cardFaces->setCurrentWidget(m_readingFace);
        return;
    }
    // Having an answer and having a budget are different things: the answer may say that none is
    // set for this month.
    if (!status->hasBudget) {
        m_cardFaces->setCurrentWidget(m_noneFace);
        return;
    }
    const ErpSemanticColors &c = ErpTheme::semantic();
    const BudgetLevel level = status->level();
    const QColor color = levelColor(level);
    m_levelBadge->setLabel(budget_level::label(level));
    m_levelBadge->setColor(color);
    m_figures->setText(
        QStringLiteral("已用 %1 / 预算 %2")
            .arg(ErpMoney::formatNumber(status->usedAmount), ErpMoney::formatNumber(status->budgetAmount)));
    // usageRate is a percentage and the bar wants a fraction: 85 becomes 0.85. At 130 the bar
    // stops at full width, while the text below still says 130 with one decimal.
    m_bar->set(status->usageRate / 100.0, color);
    m_rate->setText(QStringLiteral("使用率 %1%").arg(ErpMoney::formatNumber(status->usageRate, 1)));
    // Starts from the label's own palette, so that nothing but the text colour changes.
    QPalette pal = m_remaining->palette();
    // Past the budget, the line shows the overrun in the danger colour in place of what is left.
    // Otherwise it shows the remainder, in the warning colour at the warning level and in the
    // success colour at other levels.
    if (level == BudgetLevel::overspent) {
        m_remaining->setText(QStringLiteral("已超支 ") + ErpMoney::formatNumber(status->overrun()));
        pal.setColor(QPalette::WindowText, c.dangerColor);
    } else {
        m_remaining->setText(QStringLiteral("剩余可用 ") + ErpMoney::formatNumber(status->remaining));
        pal.setColor(QPalette::WindowText, level == BudgetLevel::warning ? c.warningColor : c.successColor);
    }
    m_remaining->setPalette(pal);
    // The face comes to the front after its labels, bar and colours have been filled.
    m_cardFaces->setCurrentWidget(m_statusFace);
}

void PurchaseBudgetsPage::rebuild()
{
    const PurchaseBudgetListController &c = *m_controller;
    m_parts->rebuild();
    {
        // Changing the index or adding an entry can emit the box's change signals. They are held
        // back until the end of this block, since the values come from the controller and must not
        // look like new input.
        const QSignalBlocker blockYear(m_year);
        const QSignalBlocker blockMonth(m_month);
        // Index 0 is the entry for all years. It serves when no year is set and, for a moment,
        // when the year is not in the list.
        m_year->setCurrentIndex(c.year() ? std::max(0, m_year->findData(*c.year())) : 0);
        // A year outside the offered six gets an entry of its own, so the box shows the filter
        // really in force. The next rebuild finds that entry and adds no second one.
        if (c.year() && m_year->findData(*c.year()) < 0) {
            m_year->addItem(QString::number(*c.year()) + QStringLiteral(" 年"), *c.year());
            m_year->setCurrentIndex(m_year->count() - 1);
        }
        m_month->setCurrentIndex(c.month() ? std::max(0, m_month->findData(*c.month())) : 0);
    }
    rebuildCurrentCard();
}

// Without a budget the editor sets a new one, with a budget it changes that one and keeps its
// month fixed.
void PurchaseBudgetsPage::openEditor(std::optional<PurchaseBudget> existing)
{
    // The page is the context of the connection, so the callback is not run once the page is gone.
    // It merely shows the message; new figures reach the table and the card through the
    // controller.
    QCoro::connect(BudgetEditorDialog::ask(this, m_controller, std::move(existing)), this, [this](bool saved) {
        if (saved)
            ErpToast::snack(this, QStringLiteral("预算已保存"));
    });
}

// Takes the budget by value because the coroutine is suspended while the dialog is open, and a
// reference into the list might not survive that.
QCoro::Task<void> PurchaseBudgetsPage::confirmRemove(PurchaseBudget budget)
{
    // The page can be destroyed during either wait. The guarded pointer turns null then, which is
    // why it is tested after each co_await.
    QPointer<PurchaseBudgetsPage> self(this);
    auto *dialog =
        new ErpConfirmDialog(QStringLiteral("删除这条预算？"),
                             QStringLiteral("删除「%1」的预算设置。\n\n"
                                            "已经发生的采购记录和已用金额不会受影响，只是不再有预算上限约束。")
                                 .arg(budget.periodLabel()),
                             QStringLiteral("删除"), this);
    dialog->setObjectName(QStringLiteral("budgetRemoveDialog"));
    erpSetButtonFill(dialog->confirmButton(), ErpTheme::current().error);
    const bool yes = co_await erpAskAccepted(dialog);
    // self comes first: m_controller belongs to the page and may not be touched once the page is
    // gone. A declined dialog ends here as well, with nothing sent.
    if (!self || !yes)
        co_return;
    const WriteAnswer answer = co_await m_controller->remove(budget.id);
    // The answer's message is optional, so a toast appears just when there is one to show.
    if (self && answer.message)
        ErpToast::snack(this, *answer.message);
}
