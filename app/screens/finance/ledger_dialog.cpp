/*
 * Shows one day's opening balance, income, expense, closing balance and movements in a dialog,
 * with a way to reload or pick another day. The day, the ledger, the error and the loading flag
 * live in a DayClosingController, and the dialog keeps no copy of them. User actions call load()
 * or showDay() on the controller; its changed signal leads to rebuild(), which reads the whole
 * state again and chooses between skeleton, error card and ledger. fillLedger() then writes the
 * figures, while the movement list reads its rows straight from the controller whenever it paints.
 */
#include "ledger_dialog.h"

#include "app/models/biz_extra.h"
#include "app/screens/list/card_list_view.h"
#include "app/state/finance/day_closing_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_skeleton.h"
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
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using day_closing::DailyLedger;
using day_closing::LedgerItem;

namespace {
using namespace finance_colors;

// The real minus sign, U+2212, not the ASCII hyphen. The balance strip and the expense amounts
// share it.
const QString kMinus = QStringLiteral("\u2212");

// The movements: as tall as eight of them where the window has room, at least two rows tall where it has not.
class ItemList : public CardListView
{
public:
    using CardListView::CardListView;
    // Both hints depend on the card count, so the layout has to be told when the count changes. No
    // cards still ask for 2 rows, 5 ask for 5 and 20 ask for 8; the minimum shrinks to no rows
    // when there are no cards.
    QSize sizeHint() const override { return QSize(480, rowsHeight(std::clamp(cardCount(), 2, 8))); }
    QSize minimumSizeHint() const override { return QSize(240, rowsHeight(std::min(cardCount(), 2))); }

private:
    // Uses the same row height that the list's source reports; if the two differed, the hints
    // would no longer fit whole rows.
    static int rowsHeight(int rows) { return rows * (LedgerDialog::kRowHeight + CardListView::kGap) + 4; }
};

// At most 88 % of the opening window's height.
int heightCap(const QWidget *parent)
{
    const QWidget *w = parent ? parent->window() : nullptr;
    // A window 900 high allows 792. One 300 high would allow 264, so the floor of 320 applies,
    // even though that is taller than the window. Without a parent the cap is 760.
    return w ? std::max(320, int(w->height() * 0.88)) : 760;
}
} // namespace

// The moment is turned into local time before its date is taken, because the day can differ: 23:30
// UTC is already the next day at UTC+8.
LedgerDialog::LedgerDialog(FinanceOverviewController &controller, const QDateTime &at, QWidget *parent)
    : ErpDialogFrame(720, heightCap(parent), 24, parent)
    , m_days(new DayClosingController(controller, at.toLocalTime().date(), this))
{
    setObjectName(QStringLiteral("ledgerDialog"));
    QVBoxLayout *root = rootLayout();
    root->addWidget(buildHeader());
    root->addWidget(erpDivider(Qt::Horizontal, this));
    m_progress = erpProgressLine(this);
    m_progress->setObjectName(QStringLiteral("ledgerProgress"));
    root->addWidget(m_progress);

    m_failure = new ErpBanner(this);
    m_failure->setObjectName(QStringLiteral("ledgerFailure"));
    m_failure->setInsets(QMargins(12, 8, 12, 8));
    auto *failureRow = new QVBoxLayout;
    failureRow->setContentsMargins(20, 12, 20, 0);
    failureRow->addWidget(m_failure);
    root->addLayout(failureRow);

    // The pages are told apart by pointer, never by index, so the order in which they are added is
    // free. m_faces has to exist before buildLedgerFace(), which uses it as parent.
    m_faces = new QStackedWidget(this);
    m_faces->setObjectName(QStringLiteral("ledgerBody"));
    m_skeletonFace = new QWidget(m_faces);
    auto *skeleton = new QVBoxLayout(m_skeletonFace);
    skeleton->setContentsMargins(20, 16, 20, 16);
    skeleton->addWidget(new ErpSkeleton(6, 40, m_skeletonFace));
    skeleton->addStretch(1);
    m_faces->addWidget(m_skeletonFace);
    m_errorFace = new ErpErrorCard(QString(), m_faces);
    m_errorFace->setObjectName(QStringLiteral("ledgerError"));
    m_errorFace->setMinimumHeight(220);
    // The returned task is dropped on purpose: the outcome reaches the dialog through the
    // controller's changed signal.
    connect(m_errorFace, &ErpErrorCard::retry, this, [this] { load(); });
    m_faces->addWidget(m_errorFace);
    m_ledgerFace = buildLedgerFace();
    m_faces->addWidget(m_ledgerFace);
    root->addWidget(m_faces, 1);

    // The first rebuild fills in the date and picks a face before any data is there. The signal is
    // connected before load(), so that a change announced while loading starts is not missed.
    rebuild();
    connect(m_days, &DayClosingController::changed, this, &LedgerDialog::rebuild);
    // A closed dialog takes no answer: what it showed when it closed stays.
    connect(this, &QDialog::finished, m_days, &DayClosingController::dispose);
    load();
}

QWidget *LedgerDialog::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 12, 14);
    row->setSpacing(10);
    auto *tile = new ErpTintBox(tone(kTeal), 8, header);
    tile->setFixedSize(32, 32);
    auto *tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(tile);
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("receipt_long"), Qt::white, 18, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    tileRow->addWidget(icon);
    row->addWidget(tile);
    row->addWidget(erpLabel(QStringLiteral("日结台账"), ErpText::titleMedium(), ErpTheme::current().text, header));
    // Created without text; rebuild() writes the controller's day into it.
    m_dateButton = erpButton(QString(), QStringLiteral("calendar_today"), ErpButtonKind::outlined, header,
                             ErpTheme::current().text, 16);
    m_dateButton->setObjectName(QStringLiteral("ledgerDate"));
    m_dateButton->setFont(ErpText::mono(13).font());
    // pickDate() is a QCoro coroutine: it starts at once and runs on after its task object is
    // gone, so nothing has to hold the result.
    connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
    row->addWidget(m_dateButton);
    row->addStretch(1);
    m_refresh = erpIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), header);
    m_refresh->setObjectName(QStringLiteral("ledgerRefresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    row->addWidget(m_refresh);
    auto *close = erpIconButton(QStringLiteral("close"), QStringLiteral("关闭"), header);
    close->setObjectName(QStringLiteral("ledgerClose"));
    connect(close, &QToolButton::clicked, this, &LedgerDialog::reject);
    row->addWidget(close);
    return header;
}

// Returns a caption above an empty amount label, and hands that label out through the last
// parameter so that fillLedger() can set it later. The cell has no parent until the caller puts it
// into a layout, which takes it over.
QWidget *LedgerDialog::balanceCell(const QString &caption, const QColor &color, bool emphasised,
                                   ErpElidedLabel **amount)
{
    auto *cell = new QWidget;
    auto *col = new QVBoxLayout(cell);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(erpLabel(caption, ErpText::caption(), ErpTheme::semantic().textFaint, cell));
    auto *label = new ErpElidedLabel(QString(), cell);
    label->setTextStyle(ErpText::mono(emphasised ? 17 : 14).withWeight(emphasised ? 700 : 600));
    label->setColor(color);
    col->addWidget(label);
    *amount = label;
    return cell;
}

QWidget *LedgerDialog::buildLedgerFace()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *face = new QWidget(m_faces);
    auto *col = new QVBoxLayout(face);
    col->setContentsMargins(20, 16, 20, 12);
    col->setSpacing(12);

    auto *strip = new ErpTintBox(c.panelColor, ErpMetrics::smallRadius * 2, face);
    strip->setObjectName(QStringLiteral("ledgerBalanceStrip"));
    strip->setBorder(c.borderColor);
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    // Operators are aligned to the bottom so that they stand beside the amounts, not the captions.
    // The strip then reads as a sum: opening + income − expense = closing.
    const auto op = [&](const QString &symbol) {
        QLabel *l = erpLabel(symbol, ErpText::titleMedium().withWeight(400), c.textFaint, strip);
        l->setObjectName(QStringLiteral("ledgerOperator"));
        row->addWidget(l, 0, Qt::AlignBottom);
    };
    row->addWidget(balanceCell(QStringLiteral("期初余额"), c.textMuted, false, &m_opening), 1);
    op(QStringLiteral("+"));
    row->addWidget(balanceCell(QStringLiteral("收入"), tone(kIncome), false, &m_income), 1);
    op(kMinus);
    row->addWidget(balanceCell(QStringLiteral("支出"), tone(kExpense), false, &m_expense), 1);
    op(QStringLiteral("="));
    row->addWidget(balanceCell(QStringLiteral("期末余额"), ErpTheme::current().text, true, &m_closing), 1);
    m_opening->setObjectName(QStringLiteral("ledgerOpening"));
    m_income->setObjectName(QStringLiteral("ledgerIncome"));
    m_expense->setObjectName(QStringLiteral("ledgerExpense"));
    m_closing->setObjectName(QStringLiteral("ledgerClosing"));
    col->addWidget(strip);

    m_chips = new QWidget(face);
    m_chips->setObjectName(QStringLiteral("ledgerChips"));
    m_chipFlow = new ErpFlowLayout(m_chips, 4, 4);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_chips);
    col->addWidget(erpDivider(Qt::Horizontal, face));

    m_items = new ItemList(face);
    m_items->setObjectName(QStringLiteral("ledgerItems"));
    CardListView::Source source;
    // The callbacks ask the controller each time instead of holding a ledger, so the list follows
    // a replaced ledger without a new source. Before one has arrived the count is 0.
    source.count = [this] { return m_days->ledger() ? int(m_days->ledger()->items.size()) : 0; };
    source.height = [](int, int) { return kRowHeight; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int) { paintItem(p, rect, row); };
    // Rows offer no buttons; the list is for reading only.
    source.buttons = [](int, const QRect &) { return QList<CardButton>{}; };
    m_items->setSource(source);
    col->addWidget(m_items, 1);

    m_noItems = new QWidget(face);
    m_noItems->setObjectName(QStringLiteral("ledgerNoItems"));
    auto *none = new QVBoxLayout(m_noItems);
    none->setContentsMargins(0, 24, 0, 24);
    none->setSpacing(8);
    auto *inbox = new QLabel(m_noItems);
    inbox->setPixmap(ErpIcons::pixmap(ErpIconName::inbox, c.textFaint, 36, devicePixelRatioF()));
    none->addWidget(inbox, 0, Qt::AlignHCenter);
    none->addWidget(erpLabel(QStringLiteral("当天没有收支记录"), ErpText::bodySmall(), c.textFaint, m_noItems), 0,
                    Qt::AlignHCenter);
    // This notice and the list have the same stretch, and fillLedger() shows exactly one of them,
    // so either takes the free height.
    col->addWidget(m_noItems, 1);

    auto *foot = new QHBoxLayout;
    m_count = erpLabel(QString(), ErpText::caption(), c.textFaint, face);
    m_count->setObjectName(QStringLiteral("ledgerCount"));
    foot->addWidget(m_count);
    foot->addStretch(1);
    m_net = erpLabel(QString(), ErpText::mono(14).withWeight(700), tone(kIncome), face);
    m_net->setObjectName(QStringLiteral("ledgerNet"));
    foot->addWidget(m_net);
    col->addLayout(foot);
    return face;
}

// Derived from the page on show, so there is no second state to keep in step. Whatever is neither
// the error card nor the ledger counts as loading.
LedgerDialog::Face LedgerDialog::face() const
{
    if (m_faces->currentWidget() == m_errorFace)
        return Face::error;
    if (m_faces->currentWidget() == m_ledgerFace)
        return Face::ledger;
    return Face::loading;
}

QDate LedgerDialog::day() const
{
    return m_days->day();
}

const std::optional<DailyLedger> &LedgerDialog::ledger() const
{
    return m_days->ledger();
}

bool LedgerDialog::loading() const
{
    return m_days->loading();
}

const std::optional<QString> &LedgerDialog::error() const
{
    return m_days->error();
}

// The task carries no result. Callers who await it read ledger() or error() afterwards.
QCoro::Task<void> LedgerDialog::load()
{
    return m_days->load();
}

QCoro::Task<void> LedgerDialog::showDay(QDate day)
{
    return m_days->showDay(day);
}

QCoro::Task<void> LedgerDialog::pickDate()
{
    // The dialog can be destroyed while the picker is open. The coroutine outlives it, so a
    // guarded pointer is taken before the wait.
    QPointer<LedgerDialog> self(this);
    const QString name = QStringLiteral("ledgerDatePicker");
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const std::optional<QDate> picked = co_await erpPickDate(this, m_days->day(), kFirstDay, tomorrow, {}, name);
    // The pointer is tested first because isClosed() needs a living dialog. A dialog that was
    // closed meanwhile, or a picker left without a date, loads nothing.
    if (!self || isClosed() || !picked)
        co_return;
    co_await showDay(*picked);
}

QString LedgerDialog::amountText(const LedgerItem &item)
{
    // The sign comes from the item's kind, not from the number: an expense with amount 12.5 reads
    // −12.50.
    return (item.isIncome() ? QStringLiteral("+") : kMinus) + ErpMoney::formatNumber(item.amount);
}

QString LedgerDialog::categoryText(const LedgerItem &item)
{
    return item.category.isEmpty() ? QStringLiteral("未分类") : item.category;
}

QString LedgerDialog::descriptionText(const LedgerItem &item)
{
    const QString d = item.description();
    return d.isEmpty() ? QStringLiteral("—") : d;
}

QString LedgerDialog::netText(double net)
{
    // By the shown value: -0.001 is 0.00, a zero net like any other ("+0.00").
    return QStringLiteral("净额 ") + (ErpMoney::signOf(net) >= 0 ? QStringLiteral("+") : QString()) +
           ErpMoney::formatNumber(net);
}

QString LedgerDialog::chipText(const QString &key, double amount)
{
    return DailyLedger::labelOf(key) + QStringLiteral("  ") + ErpMoney::formatNumber(amount);
}

// Brings every widget in line with the controller's present state. It runs for each change,
// including a mere switch of the loading flag, so it must give the same result however often it is
// called.
void LedgerDialog::rebuild()
{
    const std::optional<DailyLedger> &ledger = m_days->ledger();
    const std::optional<QString> &error = m_days->error();
    m_dateButton->setText(DateTimeRangeValue::fmt(m_days->day()));
    // No second reload can be started from the button while one is under way.
    m_refresh->setEnabled(!m_days->loading());
    m_progress->setVisible(m_days->loading());
    // A failed reload keeps the day's figures and says so above them.
    if (error && ledger)
        m_failure->showMessage(*error);
    else
        m_failure->clear();
    // A ledger takes precedence over an error: with both, the figures stay and the banner speaks.
    // An error alone fills the error card, and with neither the skeleton shows.
    if (ledger) {
        fillLedger(*ledger);
        m_faces->setCurrentWidget(m_ledgerFace);
    } else if (error) {
        m_errorFace->setMessage(*error);
        m_faces->setCurrentWidget(m_errorFace);
    } else {
        m_faces->setCurrentWidget(m_skeletonFace);
    }
    // The constructor also comes through here, before the dialog is on screen; fitting waits until
    // it is visible.
    if (isVisible())
        fitToContent();
}

void LedgerDialog::fillLedger(const DailyLedger &l)
{
    m_opening->setText(ErpMoney::formatNumber(l.openingBalance));
    m_income->setText(ErpMoney::formatNumber(l.income));
    m_expense->setText(ErpMoney::formatNumber(l.expense));
    m_closing->setText(ErpMoney::formatNumber(l.closingBalance));

    // The chips are built anew on each call, so the old ones have to go first or they would pile
    // up with every change.
    erpClearLayout(m_chipFlow);
    const QList<QPair<QString, double>> sums = l.visibleBreakdown();
    for (const auto &[key, amount] : sums) {
        // Only an amount above 0 takes the income tone; 0 and negative sums take the expense tone.
        const QColor color = tone(amount > 0 ? kIncome : kExpense);
        auto *chip = new ErpChip(chipText(key, amount), ErpChip::Mode::action, m_chips);
        chip->setObjectName(QStringLiteral("ledgerChip"));
        chip->setDense(true);
        chip->setFocusPolicy(Qt::NoFocus);
        // Together with the focus policy this makes an action chip display only: it takes neither
        // keyboard focus nor clicks.
        chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        chip->setColors(erpWithOpacity(color, 0.10), color, erpWithOpacity(color, 0.28));
        m_chipFlow->addWidget(chip);
    }
    erpShowAdded(m_chipFlow);
    m_chips->setVisible(!sums.isEmpty());

    const bool any = !l.items.isEmpty();
    // The list's source already reads the new ledger at this point, so the reset works with the
    // new rows.
    m_items->resetCards();
    m_items->setVisible(any);
    // The size hints follow the card count, and the layout would otherwise go on using the old
    // ones.
    m_items->updateGeometry();
    m_noItems->setVisible(!any);
    // Shows the ledger's own count field, not the length of the item list.
    m_count->setText(QStringLiteral("共 ") + QString::number(l.count) + QStringLiteral(" 笔"));
    m_net->setText(netText(l.net));
    // Judged by signOf() as in netText(), so colour and sign agree: a net of -0.001 reads +0.00 in
    // the income tone.
    erpSetLabelColor(m_net, tone(ErpMoney::signOf(l.net) >= 0 ? kIncome : kExpense));
}

// Lays a row out from both ends: time and icon tile from the left, amount and badge from the
// right, and the two text lines get what remains between them. With a row from 0 to 639, an amount
// 80 wide and a badge 40 wide, the text runs from 113 to 493.
void LedgerDialog::paintItem(QPainter &p, const QRect &rect, int row) const
{
    const std::optional<DailyLedger> &ledger = m_days->ledger();
    // The row number comes from the list while the ledger is read afresh, so the two are checked
    // against each other before indexing.
    if (!ledger || row < 0 || row >= ledger->items.size())
        return;
    const LedgerItem &item = ledger->items[row];
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    const QColor color = tone(item.isIncome() ? kIncome : kExpense);
    const QRect r = rect.adjusted(4, 0, -4, 0);

    const QRect time(r.left(), r.top(), 64, r.height());
    ErpElidedLabel::paintLine(&p, time, item.at, ErpText::mono(11).font(), c.textFaint);

    const QRectF tile(time.right() + 6, r.center().y() - 14, 28, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(color, 0.12));
    p.drawRoundedRect(tile, 6, 6);
    ErpIcons::paint(p, tile.adjusted(5, 5, -5, -5),
                    item.isIncome() ? QStringLiteral("south_west") : QStringLiteral("north_east"), color);

    const QString amount = amountText(item);
    const QFont amountFont = ErpText::mono(14).withWeight(600).font();
    // Measured with the font it is painted in, plus 4 to spare, so the amount gets its full width
    // and the texts give way instead.
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
    const QRect amountRect(r.right() - amountWidth, r.top(), amountWidth, r.height());
    ErpElidedLabel::paintLine(&p, amountRect, amount, amountFont, color, Qt::AlignRight | Qt::AlignVCenter);

    int textRight = amountRect.left() - 12;
    // Only entries not made automatically carry the badge. It moves the right limit of the text,
    // so automatic entries have more room for theirs.
    if (!item.isAuto) {
        const QSize badge = ErpStatusBadge::badgeSize(QStringLiteral("手工"), true);
        const QRect badgeRect(textRight - badge.width(), r.center().y() - badge.height() / 2, badge.width(),
                              badge.height());
        ErpStatusBadge::paintBadge(&p, badgeRect, QStringLiteral("手工"), tone(kAmber), true);
        textRight = badgeRect.left() - 10;
    }
    const int textLeft = int(tile.right()) + 12;
    // In a narrow row the right limit can fall left of the text's start; the width is then 0, not
    // negative.
    const QRect first(textLeft, r.top() + 7, std::max(0, textRight - textLeft), 20);
    const QRect second(textLeft, r.top() + 27, std::max(0, textRight - textLeft), 18);
    ErpElidedLabel::paintLine(&p, first, categoryText(item), ErpText::bodySmall().font(), theme.text);
    ErpElidedLabel::paintLine(&p, second, descriptionText(item), ErpText::caption().font(), c.textFaint);

    // The line lies below the row's own rectangle, half a gap down, and spans its full width
    // without the inset of 4. The last row has none, as nothing follows it.
    if (row + 1 < ledger->items.size()) {
        p.setPen(QPen(c.borderColor, 1));
        p.drawLine(QPointF(rect.left(), rect.bottom() + CardListView::kGap / 2.0 + 0.5),
                   QPointF(rect.right(), rect.bottom() + CardListView::kGap / 2.0 + 0.5));
    }
}
