/*
 * Shows one day of money movements: opening and closing balance, income, expense, their breakdown
 * and a table of the entries. The controller holds the date, the loaded day, the error and the
 * loading flag. Buttons only ask it to load or to change the date; its changed signal runs
 * rebuild(), which sets the widgets from that state. rebuild() picks one of four stacked faces
 * (loading, error, ledger, nothing) and has fill() write the day into the ledger face. The first
 * load is queued at the end of the constructor.
 */
#include "daily_ledger_page.h"

#include "app/models/biz_extra.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_card_row.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/finance/daily_ledger_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"
#include "finance_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using day_book::DailyLedger;
using day_book::LedgerBreakdown;
using day_book::LedgerEntry;

namespace {
using namespace finance_colors;

// Sets how far back the date picker reaches: on any day of 2025 it starts at 1 January 2020.
constexpr int kYearsBack = 5;

// The colours are copied into the lambdas, which outlive this function, so the cells keep the
// colours the theme had when the columns were made.
QList<ErpColumn<LedgerEntry>> columns()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QColor faint = c.textFaint;
    const QColor muted = c.textMuted;
    const QColor success = c.successColor;
    const QColor danger = c.dangerColor;
    return {
        {QStringLiteral("时间"), 70,
         [faint](const LedgerEntry &e) { return ErpCell::mono(erpOrDash(e.at), faint, 11); }},
        {QStringLiteral("类型"), 90,
         [success, danger](const LedgerEntry &e) {
             return e.isIncome() ? ErpCell::badge(QStringLiteral("收入"), success)
                                 : ErpCell::badge(QStringLiteral("支出"), danger);
         },
         Qt::AlignCenter},
        {QStringLiteral("分类"), 130, [](const LedgerEntry &e) { return ErpCell::plain(erpOrDash(e.category)); }},
        {QStringLiteral("往来单位"), 160,
         [muted](const LedgerEntry &e) { return ErpCell::plain(erpOrDash(e.party), muted); }},
        {QStringLiteral("单号 / 备注"), 260,
         [faint](const LedgerEntry &e) { return ErpCell::mono(DailyLedgerPage::noteText(e), faint, 11); },
         Qt::AlignLeft | Qt::AlignVCenter, true},
        {QStringLiteral("金额"), 130,
         [success, danger](const LedgerEntry &e) {
             return ErpCell::mono(DailyLedgerPage::amountText(e), e.isIncome() ? success : danger, 13);
         },
         Qt::AlignRight | Qt::AlignVCenter},
    };
}
} // namespace

DailyLedgerPage::DailyLedgerPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("日记账"), QStringLiteral("按天核对资金进出"), parent)
    , m_controller(new DailyLedgerController(api, this))
{
    setObjectName(QStringLiteral("dailyLedgerPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务"), QStringLiteral("日记账")});
    m_refresh = list_parts::refreshButton(QStringLiteral("dailyLedgerRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->load(); });
    setActions({m_refresh});

    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 4, 0, 0);
    col->setSpacing(12);
    col->addWidget(buildDateBar());
    // The banner stands above the stack and not inside a face, so a failed reload can be reported
    // while the old figures stay in view.
    m_failure = new ErpBanner(content);
    m_failure->setObjectName(QStringLiteral("dailyLedgerFailure"));
    col->addWidget(m_failure);

    m_faces = new QStackedWidget(content);
    m_faces->setObjectName(QStringLiteral("dailyLedgerBody"));
    auto *loadingCard = new ErpCard(m_faces);
    loadingCard->setObjectName(QStringLiteral("dailyLedgerLoading"));
    loadingCard->bodyLayout()->addWidget(new ErpSkeleton(8, 40, loadingCard));
    loadingCard->bodyLayout()->addStretch(1);
    // Kept as a member because rebuild() switches to it and face() recognises it by its pointer.
    m_loadingFace = loadingCard;
    m_faces->addWidget(m_loadingFace);
    m_errorFace = new ErpErrorCard(QString(), m_faces);
    m_errorFace->setObjectName(QStringLiteral("dailyLedgerError"));
    connect(m_errorFace, &ErpErrorCard::retry, this, [this] { m_controller->load(); });
    m_faces->addWidget(m_errorFace);
    // Needs m_faces, which is the parent of the face it builds.
    m_ledgerFace = buildLedgerFace();
    m_faces->addWidget(m_ledgerFace);
    m_nothingFace = new QWidget(m_faces);
    m_faces->addWidget(m_nothingFace);
    col->addWidget(m_faces, 1);
    setBody(content);
    setBodyScrollsWhenShort(true);

    connect(m_controller, &DailyLedgerController::changed, this, &DailyLedgerPage::rebuild);
    // Runs once by hand so that the widgets match the controller before its first signal. It
    // touches nearly every member widget, so it has to follow all of the building above.
    rebuild();
    // The load starts on the next turn of the event loop, after the constructor has returned. With
    // this as the context object the call is dropped if the page is deleted first.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

// The controller is a child of the page and is deleted later, by the base class destructor; it is
// told here, while the page's own members still exist.
DailyLedgerPage::~DailyLedgerPage()
{
    m_controller->dispose();
}

QWidget *DailyLedgerPage::buildDateBar()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("dailyLedgerDateBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_prev = erpIconButton(QStringLiteral("chevron_left"), QStringLiteral("前一天"), bar);
    m_prev->setObjectName(QStringLiteral("dailyLedgerPrev"));
    connect(m_prev, &QToolButton::clicked, this, [this] { m_controller->shiftDay(-1); });
    row->addWidget(m_prev);
    // Made without text; rebuild() writes the controller's date into it.
    m_dateBox = erpButton(QString(), QStringLiteral("calendar_today"), ErpButtonKind::outlined, bar, c.textMuted, 16);
    m_dateBox->setObjectName(QStringLiteral("dailyLedgerDate"));
    m_dateBox->setFont(ErpText::mono(14).font());
    m_dateBox->setMinimumHeight(ErpMetrics::toolbarControlHeight);
    connect(m_dateBox, &QPushButton::clicked, this, [this] { pickDate(); });
    row->addWidget(m_dateBox);
    m_next = erpIconButton(QStringLiteral("chevron_right"), QStringLiteral("后一天"), bar);
    m_next->setObjectName(QStringLiteral("dailyLedgerNext"));
    connect(m_next, &QToolButton::clicked, this, [this] { m_controller->shiftDay(1); });
    row->addWidget(m_next);
    // The badge and the "回到今天" button below take turns: rebuild() shows the badge when the day is
    // today and the button on other days.
    m_todayBadge = new ErpStatusBadge(QStringLiteral("今天"), ErpStatusKind::custom, bar);
    m_todayBadge->setObjectName(QStringLiteral("dailyLedgerTodayBadge"));
    m_todayBadge->setColor(c.infoColor);
    row->addWidget(m_todayBadge);
    m_today = erpButton(QStringLiteral("回到今天"), QString(), ErpButtonKind::text, bar);
    m_today->setObjectName(QStringLiteral("dailyLedgerToday"));
    // Today is worked out at the click, so a page left open past midnight goes to the new day.
    connect(m_today, &QPushButton::clicked, this,
            [this] { m_controller->setDate(DailyLedgerController::todayText()); });
    row->addWidget(m_today);
    row->addStretch(1);
    m_count = erpLabel(QString(), ErpText::bodySmall(), c.textFaint, bar);
    m_count->setObjectName(QStringLiteral("dailyLedgerCount"));
    row->addWidget(m_count);
    return bar;
}

// Builds the widgets once, without figures; fill() sets those for each loaded day. Must be called
// after m_faces exists.
QWidget *DailyLedgerPage::buildLedgerFace()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *face = new QWidget(m_faces);
    face->setObjectName(QStringLiteral("dailyLedgerFigures"));
    auto *col = new QVBoxLayout(face);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    m_opening = list_parts::statCard(QStringLiteral("期初余额"), QStringLiteral("account_balance_wallet"), tone(kGrey),
                                     QStringLiteral("dailyLedgerOpening"), face);
    m_income = list_parts::statCard(QStringLiteral("当日收入"), QStringLiteral("south_west"), tone(kIncome),
                                    QStringLiteral("dailyLedgerIncome"), face);
    m_expense = list_parts::statCard(QStringLiteral("当日支出"), QStringLiteral("north_east"), tone(kExpense),
                                     QStringLiteral("dailyLedgerExpense"), face);
    m_closing = list_parts::statCard(QStringLiteral("期末余额"), QStringLiteral("savings"), tone(kBlue),
                                     QStringLiteral("dailyLedgerClosing"), face);
    col->addWidget(new ListCardRow({m_opening, m_income, m_expense, m_closing}, {1, 1, 1, 1}, {},
                                   QStringLiteral("dailyLedgerCards"), face, 2));

    m_breakdown = new ErpCard(face);
    m_breakdown->setObjectName(QStringLiteral("dailyLedgerBreakdown"));
    m_breakdown->setPadding(QMargins(16, 12, 16, 12));
    m_breakdown->bodyLayout()->setSpacing(8);
    m_breakdown->bodyLayout()->addWidget(
        erpLabel(QStringLiteral("分项构成"), ErpText::caption().withWeight(600), c.textFaint, m_breakdown));
    // The breakdown rows get a host of their own inside the card, so fill() can empty their layout
    // without removing the heading above them.
    auto *rows = new QWidget(m_breakdown);
    m_breakdownFlow = new ErpFlowLayout(rows, 12, 8);
    m_breakdownFlow->setContentsMargins(0, 0, 0, 0);
    m_breakdown->bodyLayout()->addWidget(rows);
    col->addWidget(m_breakdown);

    auto *detail = new ErpCard(face);
    detail->setObjectName(QStringLiteral("dailyLedgerDetail"));
    detail->setPadding(0);
    detail->setMinimumHeight(kDetailLeast);
    // Kept so that fill() can raise the card's minimum height with the number of rows;
    // kDetailLeast is the floor.
    m_detailCard = detail;
    // A second stack inside the ledger face: a day without entries still shows its balances, and
    // only this part changes to the empty state.
    m_detail = new QStackedWidget(detail);
    m_empty = new ErpEmptyState(QStringLiteral("这一天没有资金进出"),
                                QStringLiteral("销售、采购、报销入账后会自动出现在这里"),
                                ErpIcons::icon(QStringLiteral("receipt_long"), c.textFaint), m_detail);
    m_empty->setObjectName(QStringLiteral("dailyLedgerEmpty"));
    m_detail->addWidget(m_empty);
    m_table = new ErpDataTable<LedgerEntry>(columns(), m_detail);
    m_table->setObjectName(QStringLiteral("dailyLedgerTable"));
    m_detail->addWidget(m_table);
    detail->setBody(m_detail);
    col->addWidget(detail, 1);
    return face;
}

// Tells the face from the widget on show, so it reports what rebuild() last chose and keeps no
// state of its own. A widget that is none of the first three counts as nothing.
DailyLedgerPage::Face DailyLedgerPage::face() const
{
    const QWidget *current = m_faces->currentWidget();
    if (current == m_loadingFace)
        return Face::loading;
    if (current == m_errorFace)
        return Face::error;
    if (current == m_ledgerFace)
        return Face::ledger;
    return Face::nothing;
}

// Gives the day's net as a suffix for the closing balance.
QString DailyLedgerPage::closingSuffix(double net)
{
    // A net that rounds to zero is none: no "+0.00" nor "-0.00".
    const int sign = ErpMoney::signOf(net);
    if (sign == 0)
        return QString();
    // Only the plus is added here; the minus is left to formatNumber(). A net of 120 gives "+" and
    // the formatted 120, a net of -30 just the formatted -30.
    return (sign > 0 ? QStringLiteral("+") : QString()) + ErpMoney::formatNumber(net);
}

// The notes win over the reference when an entry has both; the reference is used only when the
// notes are empty.
QString DailyLedgerPage::noteText(const LedgerEntry &entry)
{
    if (!entry.notes.isEmpty())
        return entry.notes;
    return erpOrDash(entry.ref);
}

// The sign comes from the kind of entry, not from the amount: an expense of 80 reads "-" followed
// by the formatted 80.
QString DailyLedgerPage::amountText(const LedgerEntry &entry)
{
    return (entry.isIncome() ? QStringLiteral("+") : QStringLiteral("-")) + ErpMoney::formatNumber(entry.amount);
}

QCoro::Task<void> DailyLedgerPage::pickDate()
{
    QPointer<DailyLedgerPage> self(this);
    const QDate today = QDate::currentDate();
    const QDate shown = DailyLedgerController::parseDate(m_controller->date());
    // If the controller's date text does not parse, the picker opens on today.
    const QDate initial = shown.isValid() ? shown : today;
    const QString name = QStringLiteral("dailyLedgerDatePicker");
    const std::optional<QDate> picked =
        co_await erpPickDate(this, initial, QDate(today.year() - kYearsBack, 1, 1), today, {}, name);
    // The page may be deleted while the picker is open, so self is tested before m_controller is
    // used. An empty result means no date was chosen, and the day stays as it is.
    if (!self || !picked)
        co_return;
    // Nothing of the page is used after this wait, so no second check of self follows.
    co_await m_controller->setDate(DateTimeRangeValue::fmt(*picked));
}

// Sets everything from the controller's state and keeps nothing from the previous run, so it can
// be called at any time after construction.
void DailyLedgerPage::rebuild()
{
    const std::optional<DailyLedger> &data = m_controller->data();
    const std::optional<QString> &error = m_controller->error();
    const bool loading = m_controller->loading();
    // Refresh, both arrows and the way back to today are disabled during a load; the next-day
    // arrow also needs canGoForward().
    m_refresh->setEnabled(!loading);
    m_prev->setEnabled(!loading);
    m_next->setEnabled(!loading && m_controller->canGoForward());
    m_dateBox->setText(m_controller->date());
    const bool today = m_controller->isToday();
    erpSetShown(m_todayBadge, today);
    erpSetShown(m_today, !today);
    m_today->setEnabled(!loading);
    // The text is built before figure() is called, even without data, hence the fallback to 0 for
    // the count.
    m_count->setText(
        list_parts::figure(data.has_value(), QString::number(data ? data->count : 0) + QStringLiteral(" 笔进出")));
    // A failed reload of the day keeps its figures and says so over them.
    if (error && data)
        m_failure->showMessage(*error);
    else
        m_failure->clear();

    // Data decides first: once a day is held, neither a running load nor an error takes the ledger
    // face away. Without data, loading is tested before the error, so a retry shows the skeleton
    // even if the old error is still set.
    if (loading && !data) {
        m_faces->setCurrentWidget(m_loadingFace);
    } else if (error && !data) {
        m_errorFace->setMessage(*error);
        m_faces->setCurrentWidget(m_errorFace);
    } else if (data) {
        // Filled before the switch, so the face does not come up with the figures of an earlier
        // day.
        fill(*data);
        m_faces->setCurrentWidget(m_ledgerFace);
    } else {
        // Reached with no data, no error and no load running.
        m_faces->setCurrentWidget(m_nothingFace);
    }
}

void DailyLedgerPage::fill(const DailyLedger &day)
{
    m_opening->setValue(ErpMoney::formatNumber(day.openingBalance));
    m_income->setValue(ErpMoney::formatNumber(day.income));
    m_expense->setValue(ErpMoney::formatNumber(day.expense));
    m_closing->setValue(ErpMoney::formatNumber(day.closingBalance));
    m_closing->setSuffix(closingSuffix(day.net));

    const ErpSemanticColors &c = ErpTheme::semantic();
    // Zero amounts are left out here; if no row remains, the whole card is hidden further down.
    const QList<LedgerBreakdown::Row> rows = day.breakdown.nonZeroRows();
    // The rows are made anew on each call. Without this, every changed signal would add another
    // set after the old one.
    erpClearLayout(m_breakdownFlow);
    // The widget the layout is set on; as parent of the new rows it owns them.
    QWidget *host = m_breakdownFlow->parentWidget();
    for (const LedgerBreakdown::Row &r : rows) {
        // One colour for both the dot and the amount: success for income, danger for expense.
        const QColor color = r.isIncome ? c.successColor : c.dangerColor;
        auto *item = new QWidget(host);
        item->setObjectName(QStringLiteral("dailyLedgerBreakdownRow"));
        auto *line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *dot = new ErpTintBox(color, 3, item);
        dot->setFixedSize(6, 6);
        line->addWidget(dot, 0, Qt::AlignVCenter);
        QLabel *label = erpLabel(r.label, ErpText::bodySmall(), ErpTheme::current().text, item);
        label->setObjectName(QStringLiteral("dailyLedgerBreakdownLabel"));
        line->addWidget(label);
        QLabel *amount = erpLabel(ErpMoney::formatNumber(r.amount), ErpText::mono(13).withWeight(600), color, item);
        amount->setObjectName(QStringLiteral("dailyLedgerBreakdownAmount"));
        line->addWidget(amount);
        m_breakdownFlow->addWidget(item);
    }
    erpShowAdded(m_breakdownFlow);
    // Set in both directions, so the card comes back when a day with a breakdown follows one
    // without.
    erpSetShown(m_breakdown, !rows.isEmpty());

    m_table->setRows(day.entries);
    // The cast gives both branches of the conditional a common type, as the two widget classes are
    // unrelated pointers otherwise.
    m_detail->setCurrentWidget(day.entries.isEmpty() ? static_cast<QWidget *>(m_empty) : m_table);
    // A window too short for the page scrolls it as a whole: the day's table is then as tall as its rows, so that
    // it never scrolls them itself as well (one scroll per page).
    const int rowsHeight = ErpDataTableView::kHeaderHeight + 1 +
                           int(day.entries.size()) * ErpDataTableView::kRowHeight +
                           m_table->horizontalScrollBar()->sizeHint().height() + 2;
    // The floor holds for days with few or no entries; beyond it each entry adds one kRowHeight.
    // Since it is set again on each fill, a short day after a long one lets the card shrink. The
    // horizontal scroll bar's height is part of the sum so that the bar, when shown, does not
    // cover the last row.
    m_detailCard->setMinimumHeight(qMax(kDetailLeast, rowsHeight));
}
