/*
 * Shows the finance overview from what the controller holds: data, a loading flag and an error.
 * The constructor builds the toolbar and a stack of four faces once; after that the controller's
 * changed signal runs rebuild(), which picks the face and, when there is data, hands it to
 * fillFigures() and on to fillToday() and fillTopDebts(). Fixed cards only get new texts and
 * colours, while the rows of today's methods and of the top debts are made anew each time. User
 * actions go back to the controller, to the shell as a page key, or open the ledger dialog.
 */
#include "finance_overview_page.h"

#include "app/models/finance_overview.h"
#include "app/screens/list/list_card_row.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/shared/erp_nav_events.h"
#include "app/state/finance/finance_overview_controller.h"
#include "app/utils/initial_text.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"
#include "finance_colors.h"
#include "finance_trend_chart.h"
#include "ledger_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using namespace finance_colors;

// The amounts in the cards and rows go through this one call and so share the formatter's default
// form. marginSuffix() calls the formatter itself because it wants one decimal.
QString money(double v)
{
    return ErpMoney::formatNumber(v);
}

QLabel *heading(const QString &text, QWidget *parent)
{
    return erpLabel(text, ErpText::titleSmall(), ErpTheme::current().text, parent);
}

// Returns the label it was given, so that a label can be made, named and added to a layout in one
// expression.
QLabel *named(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    return label;
}

// A legend entry: a dot and its word.
QWidget *legend(const QString &text, const QColor &color, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // A radius of 4 on a box of 8 by 8 makes the dot round; the two sizes belong together.
    auto *dot = new ErpTintBox(color, 4, w);
    dot->setFixedSize(8, 8);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(erpLabel(text, ErpText::caption(), ErpTheme::semantic().textMuted, w));
    return w;
}

// A card headed by its title, its parts 10 apart.
ErpCard *headedCard(const QString &name, const QString &title, QWidget *parent)
{
    auto *card = new ErpCard(parent);
    card->setObjectName(name);
    // The heading is the first item of the body, so whatever a caller adds afterwards lands below
    // it.
    card->bodyLayout()->setSpacing(10);
    card->bodyLayout()->addWidget(heading(title, card));
    return card;
}

// The column of rows a card refills on every change.
QVBoxLayout *rowsIn(ErpCard *card, const QString &name)
{
    // The rows get a widget and a layout of their own, so that clearing the returned layout leaves
    // the card's heading and its other parts alone. The fill methods reach that widget again
    // through the layout's parentWidget().
    auto *rows = new QWidget(card);
    rows->setObjectName(name);
    auto *col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    card->bodyLayout()->addWidget(rows);
    return col;
}

// A label and a figure on one line, the figure at the right.
QHBoxLayout *figureLine(const QString &label, QLabel *value, QWidget *parent)
{
    // The layout is created without a parent, so the caller has to add it to the card's body,
    // which then owns it. The stretch between the two labels takes the spare width and keeps the
    // figure at the right.
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(erpLabel(label, ErpText::bodySmall(), ErpTheme::semantic().textMuted, parent));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}
} // namespace

namespace finance_overview_parts {

// A card of figures under an icon and a title; while a refresh runs a placeholder takes the figures' place.
class FigureCard : public ErpCard
{
public:
    // Builds the head line and a stack of two pages: the figures first, the placeholder second.
    // The figures page starts empty; a derived card fills it through figures() and figureColumn()
    // in its own constructor.
    FigureCard(const QString &icon, const QColor &color, const QString &title, bool chevron, qreal placeholderRow,
               QWidget *parent)
        : ErpCard(parent)
    {
        QVBoxLayout *col = bodyLayout();
        col->setSpacing(8);
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(erpIconLabel(icon, color, 20, this));
        head->addWidget(erpLabel(title, ErpText::label(), ErpTheme::semantic().textMuted, this));
        head->addStretch(1);
        if (chevron)
            head->addWidget(erpIconLabel(QStringLiteral("chevron_right"), ErpTheme::semantic().textFaint, 18, this));
        col->addLayout(head);
        m_stack = new QStackedWidget(this);
        auto *figures = new QWidget(m_stack);
        m_figures = new QVBoxLayout(figures);
        m_figures->setContentsMargins(0, 0, 0, 0);
        m_figures->setSpacing(6);
        m_stack->addWidget(figures);
        skeleton = new ErpSkeleton(2, placeholderRow, m_stack);
        // The placeholder takes the figures' place, not a height of its own.
        skeleton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        m_stack->addWidget(skeleton);
        col->addWidget(m_stack, 1);
    }

    // The indexes follow the order in which the constructor adds the pages: 0 is the figures, 1
    // the placeholder. The figures page keeps its labels while it is covered, so texts may be set
    // before or during loading.
    void setLoading(bool loading) { m_stack->setCurrentIndex(loading ? 1 : 0); }
    bool placeholderShown() const { return m_stack->currentIndex() == 1; }

    // Public so that a derived card can give its placeholder an object name; the stack is its
    // parent and deletes it.
    ErpSkeleton *skeleton;

protected:
    // The parent for labels that belong to the figures page. A label made with the card itself as
    // parent would not be covered when the placeholder is shown, unless a layout moved it.
    QWidget *figures() const { return m_figures->parentWidget(); }
    QVBoxLayout *figureColumn() const { return m_figures; }

private:
    QStackedWidget *m_stack;
    QVBoxLayout *m_figures;
};

// The cash balance with the period's income and expense.
class CashCard : public FigureCard
{
public:
    explicit CashCard(QWidget *parent)
        : FigureCard(QStringLiteral("account_balance_wallet"), tone(kTeal), QStringLiteral("现金余额"), false, 28,
                     parent)
    {
        setObjectName(QStringLiteral("financeCashCard"));
        skeleton->setObjectName(QStringLiteral("financeCashSkeleton"));
        balance = named(erpLabel(QString(), ErpText::headline().withWeight(700), ErpTheme::current().text, figures()),
                        QStringLiteral("financeCashBalance"));
        figureColumn()->addWidget(balance);
        period = named(erpLabel(QString(), ErpText::bodySmall(), ErpTheme::semantic().textMuted, figures()),
                       QStringLiteral("financeCashPeriod"));
        period->setWordWrap(true);
        figureColumn()->addWidget(period);
        figureColumn()->addStretch(1);
    }

    // Sets the texts even while loading, so the figures are in place when the placeholder goes.
    // The name hides QWidget::show() for callers that hold a CashCard, so the plain call needs the
    // base class there.
    void show(const FinanceOverview &o, bool loading)
    {
        balance->setText(money(o.balance));
        period->setText(QStringLiteral("期间收入 ") + money(o.periodIncome) + QStringLiteral(" · 支出 ") +
                        money(o.periodExpense));
        setLoading(loading);
    }

    QLabel *balance;
    QLabel *period;
};

// The open receivables or payables: tapping anywhere on the card (also while a refresh runs) switches the shell
// to the list of those debts.
class DebtCard : public FigureCard
{
public:
    DebtCard(const QString &area, const QString &title, const QString &icon, const QColor &color, QWidget *parent)
        : FigureCard(icon, color, title, true, 26, parent)
    {
        setObjectName(area + QStringLiteral("Card"));
        setCursor(Qt::PointingHandCursor);
        // Strong focus lets the card be reached by Tab as well as by a click, which is what brings
        // key presses to keyPressEvent().
        setFocusPolicy(Qt::StrongFocus);
        open = named(erpLabel(QString(), ErpText::titleLarge().withWeight(700), ErpTheme::current().text, figures()),
                     area + QStringLiteral("Open"));
        figureColumn()->addWidget(open);
        auto *counts = new QHBoxLayout;
        counts->setSpacing(4);
        count = named(erpLabel(QString(), ErpText::caption(), ErpTheme::semantic().textMuted, figures()),
                      area + QStringLiteral("Count"));
        counts->addWidget(count);
        overdue = named(erpLabel(QString(), ErpText::caption().withWeight(600), tone(kExpense), figures()),
                        area + QStringLiteral("Overdue"));
        counts->addWidget(overdue);
        counts->addStretch(1);
        figureColumn()->addLayout(counts);
        figureColumn()->addStretch(1);
        // Mouse events pass through the labels, icons and the placeholder to the card, so a tap on
        // any of them reaches mouseReleaseEvent(). This has to come after the last child is made,
        // because findChildren() only sees those that exist by then; a widget added later would
        // need the attribute too.
        for (QWidget *w : findChildren<QWidget *>())
            w->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Fills the amount and the counts. With 3 open and 1 overdue the line reads "3 笔未结" and "· 1
    // 笔逾期"; with 0 overdue the second label, dot included, is hidden and only the first remains.
    void show(double amount, qint64 openCount, qint64 overdueCount, bool loading)
    {
        open->setText(money(amount));
        count->setText(QString::number(openCount) + QStringLiteral(" 笔未结"));
        overdue->setText(QStringLiteral("· ") + QString::number(overdueCount) + QStringLiteral(" 笔逾期"));
        erpSetShown(overdue, overdueCount > 0);
        setLoading(loading);
    }

    // May be empty: both event handlers test it first, and the card then does nothing on a tap or
    // key.
    std::function<void()> onTap;
    QLabel *open;
    QLabel *count;
    QLabel *overdue;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Acts on release, not on press, and only inside the card, so dragging off before letting
        // go cancels the tap. The base handler still runs after onTap(), so the callback must not
        // delete the card directly.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
            onTap();
        FigureCard::mouseReleaseEvent(e);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Return is the main key and Enter the one on the number pad; with Space they act as a
        // tap. A handled key ends here, other keys go on to the base class.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap) {
            onTap();
            return;
        }
        FigureCard::keyPressEvent(e);
    }
};

} // namespace finance_overview_parts

using finance_overview_parts::CashCard;
using finance_overview_parts::DebtCard;

// The order matters: the controller comes first because buildToolbar() reads its days, and m_faces
// exists before buildFigures(), which uses it as a parent. The changed signal is connected only
// when the toolbar and all four faces are built, since rebuild() touches widgets in each of them.
FinanceOverviewPage::FinanceOverviewPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("财务概览"), QStringLiteral("财务管理"), parent)
    , m_controller(new FinanceOverviewController(api, this))
{
    setObjectName(QStringLiteral("financeOverviewPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务管理"), QStringLiteral("财务概览")});

    m_ledgerButton = erpButton(QStringLiteral("今日台账"), QStringLiteral("receipt_long"), ErpButtonKind::outlined,
                               this, ErpTheme::current().text, 16);
    m_ledgerButton->setObjectName(QStringLiteral("financeLedgerButton"));
    // The time is read at the click, not when the page is built, so a page left open past midnight
    // opens the ledger of the new day.
    connect(m_ledgerButton, &QPushButton::clicked, this, [this] { openLedger(QDateTime::currentDateTime()); });
    m_refresh = erpButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::filled, this, {}, 16);
    m_refresh->setObjectName(QStringLiteral("financeRefresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->refresh(); });
    setActions({m_ledgerButton, m_refresh});
    setToolbar(buildToolbar());

    m_faces = new QStackedWidget(this);
    m_faces->setObjectName(QStringLiteral("financeOverviewBody"));

    // The placeholders scroll like the figures they stand for, so a short window is not held taller.
    QScrollArea *loadingScroll = erpVerticalScroller(m_faces);
    loadingScroll->setObjectName(QStringLiteral("financeOverviewLoading"));
    auto *placeholders = new QWidget(loadingScroll);
    auto *loading = new QVBoxLayout(placeholders);
    loading->setContentsMargins(0, 12, 0, 0);
    loading->setSpacing(12);
    loading->addWidget(new ErpSkeleton(2, 86, placeholders));
    loading->addWidget(new ErpSkeleton(6, 60, placeholders));
    loading->addStretch(1);
    loadingScroll->setWidget(placeholders);
    m_loadingFace = loadingScroll;
    m_faces->addWidget(m_loadingFace);

    m_errorFace = new QWidget(m_faces);
    m_errorFace->setObjectName(QStringLiteral("financeOverviewError"));
    auto *errorCol = new QVBoxLayout(m_errorFace);
    errorCol->addStretch(1);
    m_errorCard = new ErpErrorCard(QString(), m_errorFace);
    m_errorCard->setObjectName(QStringLiteral("financeOverviewErrorCard"));
    m_errorCard->setMaximumWidth(400);
    m_errorCard->setMinimumHeight(200);
    connect(m_errorCard, &ErpErrorCard::retry, this, [this] { m_controller->refresh(); });
    errorCol->addWidget(m_errorCard, 0, Qt::AlignHCenter);
    // With one part of stretch above and two below, the error card sits higher than the middle of
    // the face.
    errorCol->addStretch(2);
    m_faces->addWidget(m_errorFace);

    m_emptyFace = new ErpEmptyState(QStringLiteral("暂时没有财务数据"), QStringLiteral("请检查网络后重试"),
                                    ErpIcons::icon(ErpIconName::cloudOff, ErpTheme::semantic().textFaint), m_faces);
    m_emptyFace->setObjectName(QStringLiteral("financeOverviewEmpty"));
    m_emptyFace->setAction(QStringLiteral("重试"), [this] { m_controller->refresh(); });
    m_faces->addWidget(m_emptyFace);

    m_figuresFace = buildFigures();
    m_faces->addWidget(m_figuresFace);
    setBody(m_faces);

    connect(m_controller, &FinanceOverviewController::changed, this, &FinanceOverviewPage::rebuild);
    // Brings the page in line with the controller's present state before the first request, so it
    // does not depend on a signal to pick its first face.
    rebuild();
    // The first refresh waits until control returns to the event loop, when the constructor has
    // finished. With the page as context object, the call is dropped if the page is destroyed
    // before then.
    QTimer::singleShot(0, this, [this] { m_controller->refresh(); });
}

// Disposes the controller while the page's widgets still exist; child objects are deleted only
// later, by the base class destructor.
FinanceOverviewPage::~FinanceOverviewPage()
{
    m_controller->dispose();
}

QWidget *FinanceOverviewPage::buildToolbar()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("financePeriodBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(erpLabel(QStringLiteral("统计周期"), ErpText::label(), c.textMuted, bar));
    m_period = new ErpSegmentedButton(bar);
    m_period->setObjectName(QStringLiteral("financePeriod"));
    // Each segment carries its number of days as its value, and that number is what
    // selectionChanged hands to setDays(). A new period needs only another entry here, as far as
    // this toolbar goes.
    for (const int days : {7, 30, 90})
        m_period->addSegment(QStringLiteral("近 %1 天").arg(days), days);
    m_period->setShowCheckmark(false);
    m_period->setSegmentHeight(ErpMetrics::toolbarControlHeight);
    m_period->setLabelSize(12.5);
    // Selected before the signal is connected, so setting the first value does not reach setDays()
    // as if the user had chosen it.
    m_period->setSelectedValue(m_controller->days());
    connect(m_period, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &v) { m_controller->setDays(v.toInt()); });
    row->addWidget(m_period);
    m_range = named(erpLabel(QString(), ErpText::mono(12), c.textMuted, bar), QStringLiteral("financePeriodRange"));
    row->addWidget(m_range);
    row->addStretch(1);
    // The inline error is for a refresh that failed while older figures are still on show; without
    // figures the error face is used instead. rebuild() decides which, and sets the text.
    m_periodError = new QWidget(bar);
    m_periodError->setObjectName(QStringLiteral("financePeriodError"));
    auto *err = new QHBoxLayout(m_periodError);
    err->setContentsMargins(0, 0, 0, 0);
    err->setSpacing(6);
    err->addWidget(erpIconLabel(QStringLiteral("error_outline"), tone(kAmber), 16, m_periodError));
    m_periodErrorText = named(erpLabel(QString(), ErpText::bodySmall(), tone(kAmber), m_periodError),
                              QStringLiteral("financePeriodErrorText"));
    err->addWidget(m_periodErrorText);
    row->addWidget(m_periodError);
    return bar;
}

// Builds the figures face once, with empty labels, and keeps pointers to the parts that change.
// fillFigures() writes the values later, so a new figure needs a label here and a line there. Rows
// from top to bottom: cash and results, debts and month, trend, today and top debts.
QWidget *FinanceOverviewPage::buildFigures()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    QScrollArea *scroll = erpVerticalScroller(m_faces);
    scroll->setObjectName(QStringLiteral("financeOverviewFigures"));
    auto *content = new QWidget(scroll);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 12);
    col->setSpacing(12);

    m_cash = new CashCard(content);
    m_netReceivable =
        list_parts::statCard(QStringLiteral("净应收"), QStringLiteral("swap_vert"), tone(kIncome),
                             QStringLiteral("financeNetReceivable"), content, QStringLiteral("应收 \u2212 应付"));
    m_periodNet = list_parts::statCard(QStringLiteral("期间净利"), QStringLiteral("trending_up"), tone(kIncome),
                                       QStringLiteral("financePeriodNet"), content);
    col->addWidget(new ListCardRow({m_cash, m_netReceivable, m_periodNet}, {2, 1, 1}, Qt::AlignTop,
                                   QStringLiteral("financeRowFigures"), content));

    m_receivables = new DebtCard(QStringLiteral("financeReceivables"), QStringLiteral("应收账款"),
                                 QStringLiteral("call_received"), tone(kAmber), content);
    // The key is the one the shell knows the target page by; goDebts() passes it on unchanged.
    m_receivables->onTap = [this] { goDebts(QStringLiteral("finance.receivables")); };
    m_payables = new DebtCard(QStringLiteral("financePayables"), QStringLiteral("应付账款"),
                              QStringLiteral("call_made"), tone(kBlue), content);
    m_payables->onTap = [this] { goDebts(QStringLiteral("finance.payables")); };
    ErpCard *month = headedCard(QStringLiteral("financeMonthCard"), QStringLiteral("本月业务"), content);
    m_monthSales =
        named(erpLabel(QString(), ErpText::mono(14).withWeight(600), tone(kIncome), month), "financeMonthSales");
    month->bodyLayout()->addLayout(figureLine(QStringLiteral("销售额"), m_monthSales, month));
    m_monthPurchases =
        named(erpLabel(QString(), ErpText::mono(14).withWeight(600), tone(kBlue), month), "financeMonthPurchases");
    month->bodyLayout()->addLayout(figureLine(QStringLiteral("采购额"), m_monthPurchases, month));
    month->bodyLayout()->addStretch(1);
    col->addWidget(
        new ListCardRow({m_receivables, m_payables, month}, {1, 1, 1}, {}, QStringLiteral("financeRowDebts"), content));

    auto *trend = new ErpCard(content);
    trend->setObjectName(QStringLiteral("financeTrendCard"));
    trend->bodyLayout()->setSpacing(10);
    auto *trendHead = new QHBoxLayout;
    trendHead->setSpacing(8);
    trendHead->addWidget(heading(QStringLiteral("收支趋势"), trend));
    m_trendDays = named(erpLabel(QString(), ErpText::caption(), c.textFaint, trend), "financeTrendDays");
    trendHead->addWidget(m_trendDays);
    trendHead->addStretch(1);
    trendHead->addWidget(legend(QStringLiteral("收入"), tone(kIncome), trend));
    trendHead->addWidget(legend(QStringLiteral("支出"), tone(kExpense), trend));
    trend->bodyLayout()->addLayout(trendHead);
    m_chart = new FinanceTrendChart(trend);
    m_chart->setFixedHeight(200);
    trend->bodyLayout()->addWidget(m_chart);
    col->addWidget(trend);

    ErpCard *today = headedCard(QStringLiteral("financeTodayCard"), QStringLiteral("今日收支"), content);
    auto *figures = new QHBoxLayout;
    figures->setSpacing(16);
    // One pass for income and one for expense, giving two boxes of equal width. The conditional on
    // the left of the assignment picks the member itself, so the first pass sets m_todayIncome and
    // the second m_todayExpense.
    for (const bool income : {true, false}) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(
            erpLabel(income ? QStringLiteral("收入") : QStringLiteral("支出"), ErpText::caption(), c.textMuted, today));
        QLabel *value =
            named(erpLabel(QString(), ErpText::titleMedium().withWeight(700), tone(income ? kIncome : kExpense), today),
                  income ? "financeTodayIncome" : "financeTodayExpense");
        (income ? m_todayIncome : m_todayExpense) = value;
        box->addWidget(value);
        figures->addLayout(box, 1);
    }
    today->bodyLayout()->addLayout(figures);
    m_todayDivider = erpDivider(Qt::Horizontal, today);
    today->bodyLayout()->addWidget(m_todayDivider);
    m_todayRows = rowsIn(today, QStringLiteral("financeTodayMethods"));
    today->bodyLayout()->addStretch(1);

    ErpCard *debts = headedCard(QStringLiteral("financeTopDebtsCard"), QStringLiteral("欠款排行"), content);
    // This label sits in the card's body beside the rows, not among them, so clearing the rows
    // does not delete it; fillTopDebts() only shows or hides it.
    m_topDebtsEmpty = named(erpLabel(QStringLiteral("暂无未结清的欠款"), ErpText::bodySmall(), c.textFaint, debts),
                            "financeTopDebtsEmpty");
    debts->bodyLayout()->addWidget(m_topDebtsEmpty);
    m_topDebtRows = rowsIn(debts, QStringLiteral("financeTopDebts"));
    debts->bodyLayout()->addStretch(1);
    col->addWidget(new ListCardRow({today, debts}, {1, 1}, Qt::AlignTop, QStringLiteral("financeRowToday"), content));
    col->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

// Derived from the stack's current widget, so there is no second record of the face to keep in
// step. Whatever is not one of the first three counts as the figures.
FinanceOverviewPage::Face FinanceOverviewPage::face() const
{
    const QWidget *current = m_faces->currentWidget();
    if (current == m_loadingFace)
        return Face::loading;
    if (current == m_errorFace)
        return Face::error;
    if (current == m_emptyFace)
        return Face::empty;
    return Face::figures;
}

// The table is built on the first call and shared afterwards. Codes match exactly, case included:
// "wechat" gives "微信", while a code that is not listed, say "voucher", comes back as "voucher", so
// a new method still shows something.
QString FinanceOverviewPage::methodLabel(const QString &code)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("cash"), QStringLiteral("现金")},
        {QStringLiteral("wechat"), QStringLiteral("微信")},
        {QStringLiteral("alipay"), QStringLiteral("支付宝")},
        {QStringLiteral("bank"), QStringLiteral("银行转账")},
        {QStringLiteral("card"), QStringLiteral("刷卡")},
        {QStringLiteral("other"), QStringLiteral("其他")},
        {QString(), QStringLiteral("未分类")},
    };
    return labels.value(code, code);
}

// A net of 500 on an income of 2000 gives 500 / 2000 * 100, a margin of 25 percent; a net of -250
// on 1000 gives -25. The test for income above 0 also keeps the division from a zero divisor: with
// no income over 30 days the suffix is "近 30 天".
QString FinanceOverviewPage::marginSuffix(const FinanceOverview &o)
{
    if (o.periodIncome > 0)
        return QStringLiteral("毛利率 ") + ErpMoney::formatNumber(o.periodNet / o.periodIncome * 100, 1) +
               QLatin1Char('%');
    return QStringLiteral("近 ") + QString::number(o.periodDays) + QStringLiteral(" 天");
}

QString FinanceOverviewPage::initialOf(const QString &name)
{
    return initialText(name);
}

// Reads the controller's whole state anew on each call, so it can run at any time and any number
// of times. Both toolbar buttons are disabled while a request runs, which keeps the user from
// starting another refresh there.
void FinanceOverviewPage::rebuild()
{
    const std::optional<FinanceOverview> &data = m_controller->data();
    const bool loading = m_controller->loading();
    const std::optional<QString> &error = m_controller->error();
    m_ledgerButton->setEnabled(!loading);
    m_refresh->setEnabled(!loading);
    // The controller is the authority on the period; the segments are set from it, not the other
    // way round.
    m_period->setSelectedValue(m_controller->days());
    erpSetShown(m_range, data && !data->periodFrom.isEmpty());
    if (data)
        m_range->setText(data->periodFrom + QStringLiteral(" ~ ") + data->periodTo);
    // Shown only when there are both an error and figures to keep. The text is set in either case
    // and is empty without an error.
    erpSetShown(m_periodError, error && data);
    m_periodErrorText->setText(error.value_or(QString()));

    // The order of the tests decides the face. Loading comes before the error, so a retry shows
    // the placeholders even if the last error is still set. Once there is data the first three
    // branches are out, and a refresh or a failure leaves the figures face in place.
    if (loading && !data) {
        m_faces->setCurrentWidget(m_loadingFace);
    } else if (error && !data) {
        m_errorCard->setMessage(*error);
        m_faces->setCurrentWidget(m_errorFace);
    } else if (!data) {
        m_faces->setCurrentWidget(m_emptyFace);
    } else {
        fillFigures(*data, loading);
        m_faces->setCurrentWidget(m_figuresFace);
    }
}

// Writes one set of data into the figures face. The loading flag reaches only the cash, the two
// result cards and the two debt cards; the month, trend, today and top debt cards go on showing
// the values passed in.
void FinanceOverviewPage::fillFigures(const FinanceOverview &o, bool loading)
{
    m_cash->show(o, loading);

    // Open receivables of 5000 against payables of 6200 give -1200, in the expense colour. A
    // result of exactly 0 counts as income, here and for the period's net.
    const double net = o.receivableOpen - o.payableOpen;
    const QColor netAccent = tone(net >= 0 ? kIncome : kExpense);
    m_netReceivable->setValue(money(net));
    m_netReceivable->setAccent(netAccent);
    // The icon is made again along with the accent, because its colour is fixed when it is drawn;
    // otherwise it would keep the colour of the previous sign.
    m_netReceivable->setIcon(ErpIcons::icon(QStringLiteral("swap_vert"), netAccent, 18));
    m_netReceivable->setLoading(loading);
    const QColor periodAccent = tone(o.periodNet >= 0 ? kIncome : kExpense);
    m_periodNet->setValue(money(o.periodNet));
    m_periodNet->setSuffix(marginSuffix(o));
    m_periodNet->setAccent(periodAccent);
    m_periodNet->setIcon(ErpIcons::icon(QStringLiteral("trending_up"), periodAccent, 18));
    m_periodNet->setLoading(loading);

    m_receivables->show(o.receivableOpen, o.receivableCount, o.receivableOverdue, loading);
    m_payables->show(o.payableOpen, o.payableCount, o.payableOverdue, loading);
    m_monthSales->setText(money(o.monthSales));
    m_monthPurchases->setText(money(o.monthPurchases));

    // The length comes from the data, not from the controller's selected days, so the caption
    // describes the points that are drawn. marginSuffix() does the same.
    m_trendDays->setText(QStringLiteral("近 ") + QString::number(o.periodDays) + QStringLiteral(" 天"));
    m_chart->setPoints(o.trend);
    fillToday(o);
    fillTopDebts(o);
}

// Writes today's two totals and makes one row per payment method, in the order of the data: an
// icon and amount in the colour of income or expense, with the method's label between them.
void FinanceOverviewPage::fillToday(const FinanceOverview &o)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    m_todayIncome->setText(money(o.todayIncome()));
    m_todayExpense->setText(money(o.todayExpense()));
    // Without any method there is nothing below the totals to separate, so the divider goes too.
    erpSetShown(m_todayDivider, !o.todayMethods.isEmpty());
    erpClearLayout(m_todayRows);
    QWidget *host = m_todayRows->parentWidget();
    for (const FinanceMethodRow &r : o.todayMethods) {
        const QColor color = tone(r.isIncome() ? kIncome : kExpense);
        auto *row = new QWidget(host);
        row->setObjectName(QStringLiteral("financeTodayMethod"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(
            erpIconLabel(r.isIncome() ? QStringLiteral("south_west") : QStringLiteral("north_east"), color, 16, row));
        line->addWidget(named(erpLabel(methodLabel(r.method), ErpText::bodySmall(), c.textMuted, row),
                              QStringLiteral("financeTodayMethodLabel")),
                        1);
        line->addWidget(named(erpLabel(money(r.amount), ErpText::mono(13).withWeight(600), color, row),
                              QStringLiteral("financeTodayMethodAmount")));
        m_todayRows->addWidget(row);
    }
    // The new rows are children of a widget that may already be on screen, and Qt does not show
    // such children at the moment they are made. Called once, after the last row is in.
    erpShowAdded(m_todayRows);
}

void FinanceOverviewPage::fillTopDebts(const FinanceOverview &o)
{
    const QColor amber = tone(kAmber);
    erpSetShown(m_topDebtsEmpty, o.topDebts.isEmpty());
    erpClearLayout(m_topDebtRows);
    QWidget *host = m_topDebtRows->parentWidget();
    // Takes the first entries as they come, without sorting, so the order of the ranking is that
    // of the data. With kTopDebtsShown at 6, a list of 9 gives 6 rows and a list of 2 gives both,
    // as mid() stops at the end.
    for (const FinanceTopDebt &d : o.topDebts.mid(0, kTopDebtsShown)) {
        auto *row = new QWidget(host);
        row->setObjectName(QStringLiteral("financeTopDebt"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *tile = new ErpTintBox(erpWithOpacity(amber, 0.12), ErpMetrics::smallRadius, row);
        tile->setFixedSize(28, 28);
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        QLabel *initial = named(erpLabel(initialOf(d.name), ErpText::label().withWeight(700), amber, tile),
                                QStringLiteral("financeTopDebtInitial"));
        initial->setAlignment(Qt::AlignCenter);
        tileLayout->addWidget(initial);
        line->addWidget(tile);
        auto *name = new ErpElidedLabel(d.name.isEmpty() ? QStringLiteral("未知客户") : d.name, row);
        name->setObjectName(QStringLiteral("financeTopDebtName"));
        name->setTextStyle(ErpText::bodySmall());
        line->addWidget(name, 1);
        line->addWidget(named(erpLabel(money(d.openAmount), ErpText::mono(13).withWeight(600), amber, row),
                              QStringLiteral("financeTopDebtAmount")));
        m_topDebtRows->addWidget(row);
    }
    erpShowAdded(m_topDebtRows);
}

void FinanceOverviewPage::goDebts(const QString &key)
{
    ErpNavEvents::select(this, key);
}

// A coroutine that ends when the dialog has been answered; the button's handler starts it and does
// not wait for it. The time is taken by value so that it lives in the coroutine after the caller
// has returned. The dialog works on this page's controller, which therefore has to outlive it.
QCoro::Task<void> FinanceOverviewPage::openLedger(QDateTime at)
{
    co_await erpAsk(new LedgerDialog(*m_controller, at, this));
}
