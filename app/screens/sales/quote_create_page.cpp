/*
 * Runs the form for a new quotation, empty or prefilled from an earlier one. The draft controller
 * owns the data: edits are passed to it, and its changed signal leads to onDraftChanged(), which
 * writes the draft back into rows, totals, buttons and summary. This write-back can arrive while
 * the user is typing, so fields are compared before they are set, and edits are taken from
 * textEdited, which setText does not emit; otherwise the two directions would feed each other.
 * Rows correspond to draft lines by position alone. Picking a date and saving are coroutines that
 * may outlast the page, so they test a QPointer after each wait.
 */
#include "quote_create_page.h"

#include "app/screens/shared/order_number_field.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/layout/erp_side_panel.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
// The summary column beside the details from this body width; narrower, under them.
constexpr int kSummaryWidth = 300;
constexpr int kSummaryBesideFrom = 960;
// The display text of a suggestion may carry the phone on a second line, so the bare name and the
// id are stored under roles of their own.
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;

// The widths of the line columns after the name, which takes what is left.
constexpr int kUnitWidth = 80;
constexpr int kQuantityWidth = 90;
constexpr int kPriceWidth = 110;
constexpr int kSubtotalWidth = 110;
constexpr int kRemoveWidth = 36;

// A width of 0 leaves the label free to stretch, as the name column's caption does.
QLabel *headerLabel(const QString &text, int width, Qt::Alignment align)
{
    QLabel *l = erpLabel(text, ErpText::micro(), ErpTheme::semantic().textFaint);
    if (width > 0)
        l->setFixedWidth(width);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

QLineEdit *lineField(const QString &hint)
{
    auto *edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    return edit;
}

// A number field of a line: digits and "." only, right-aligned, committed as typed.
OrderNumberField *numberField(OrderNumberField::Kind kind, int width)
{
    auto *field = new OrderNumberField(kind);
    field->setLive(true);
    field->setFixedWidth(width);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = ErpText::mono(12.5).font();
    field->setFont(font);
    return field;
}

// Shows a number the line holds, unless the field's text already reads as it (the user's "1." stays).
void showNumber(OrderNumberField *field, double value, const std::optional<QString> &unreadable)
{
    // Text that is not a number is shown exactly as the line keeps it, so a half-typed entry is
    // not replaced by a figure. It is set only when different, because setText would move the
    // cursor to the end.
    if (unreadable) {
        if (field->text() != *unreadable)
            field->setText(*unreadable);
        return;
    }
    // The comparison is by value, not by characters: "2.50" stays for a line holding 2.5 but gives
    // way when the line holds 3. Text that cannot be parsed is replaced by the line's value.
    const std::optional<double> shown = parseDecimalText(field->text().trimmed());
    if (shown && *shown == value)
        return;
    field->setModified(false);
    field->setValue(value);
}

QHBoxLayout *summaryRow(const QString &label, QLabel *value)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(erpLabel(label, ErpText::bodySmall(), ErpTheme::semantic().textMuted));
    row->addStretch(1);
    row->addWidget(value);
    return row;
}
} // namespace

QuoteLineRow::QuoteLineRow(QWidget *parent)
    : QWidget(parent)
    , m_name(lineField(QStringLiteral("输入商品名称（可用档案外商品）")))
    , m_unit(lineField(QStringLiteral("个")))
    , m_quantity(numberField(OrderNumberField::Kind::quantity, kQuantityWidth))
    , m_price(numberField(OrderNumberField::Kind::amount, kPriceWidth))
    , m_subtotal(erpLabel(QString(), ErpText::mono(12.5).withWeight(600), ErpTheme::current().text))
    , m_remove(erpIconButton(QStringLiteral("remove_circle_outline"), QStringLiteral("删除此行")))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // This spacing and the fixed widths below are shared with the caption row in buildDetails();
    // changing one side alone shifts captions away from their fields.
    row->setSpacing(8);
    m_name->setObjectName(QStringLiteral("quoteLineName"));
    m_unit->setObjectName(QStringLiteral("quoteLineUnit"));
    m_unit->setFixedWidth(kUnitWidth);
    m_quantity->setObjectName(QStringLiteral("quoteLineQuantity"));
    m_price->setObjectName(QStringLiteral("quoteLinePrice"));
    m_subtotal->setObjectName(QStringLiteral("quoteLineSubtotal"));
    m_subtotal->setFixedWidth(kSubtotalWidth);
    m_subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_remove->setObjectName(QStringLiteral("quoteLineRemove"));
    m_remove->setFixedWidth(kRemoveWidth);
    m_remove->setIcon(ErpIcons::icon(QStringLiteral("remove_circle_outline"), ErpTheme::semantic().textFaint, 18));
    row->addWidget(m_name, 1);
    row->addWidget(m_unit);
    row->addWidget(m_quantity);
    row->addWidget(m_price);
    row->addWidget(m_subtotal);
    row->addWidget(m_remove);

    // textEdited comes from the user only. With textChanged, the setText calls in setLine() would
    // be sent back to the draft as edits.
    connect(m_name, &QLineEdit::textEdited, this, &QuoteLineRow::nameEdited);
    connect(m_unit, &QLineEdit::textEdited, this, &QuoteLineRow::unitEdited);
    // The field's text once its filter has taken out what it refuses, not the keys as typed.
    connect(m_quantity, &QLineEdit::textEdited, this, [this] { Q_EMIT quantityEdited(m_quantity->text()); });
    connect(m_price, &QLineEdit::textEdited, this, [this] { Q_EMIT priceEdited(m_price->text()); });
    connect(m_remove, &QToolButton::clicked, this, &QuoteLineRow::removeRequested);
}

// Runs for each row on each draft change, including the row being typed in. Name and unit are
// therefore left alone when equal, since setText puts the cursor at the end and drops the undo
// history. The subtotal is not editable and can be set every time.
void QuoteLineRow::setLine(const QuoteDraftLine &line)
{
    if (m_name->text() != line.productName)
        m_name->setText(line.productName);
    if (m_unit->text() != line.unitName)
        m_unit->setText(line.unitName);
    showNumber(m_quantity, line.quantity, line.unreadableQuantity);
    showNumber(m_price, line.unitPrice, line.unreadablePrice);
    m_subtotal->setText(ErpMoney::formatNumber(line.subtotal(), 2));
}

QuoteCreatePage::QuoteCreatePage(ErpApiClient &api, std::optional<SalesQuote> quoteTemplate, QWidget *parent)
    : QWidget(parent)
    , m_draft(new QuoteDraftController(api, this))
{
    setObjectName(QStringLiteral("quoteCreatePage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_frame = new ErpPage(quoteTemplate ? QStringLiteral("按此报价再报一次") : QStringLiteral("新建报价"),
                          QStringLiteral("销售报价"), this);
    m_frame->setBreadcrumbs(
        {QStringLiteral("首页"), QStringLiteral("销售管理"), QStringLiteral("销售报价"), QStringLiteral("新建")});

    // Turns without end, as the loop count is -1, so it runs only while a save does:
    // onDraftChanged() starts and stops it.
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    m_cancel = erpButton(QStringLiteral("取消"), QString(), ErpButtonKind::text);
    m_cancel->setObjectName(QStringLiteral("quoteCreateCancel"));
    // Leaving is refused while a save runs, because its outcome would have no page to report to.
    // The route gets false here and true from save(), which tells the opener whether a quotation
    // was saved.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_draft->submitting())
            ErpPageRoute::pop(this, false);
    });
    m_save = erpButton(QStringLiteral("保存报价"), QStringLiteral("save"), ErpButtonKind::filled);
    m_save->setObjectName(QStringLiteral("quoteCreateSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // The busy icon is built on this animation, and each step repaints the button so that the ring
    // is seen turning.
    connect(m_spin, &QVariantAnimation::valueChanged, m_save, qOverload<>(&QWidget::update));
    m_frame->setActions({m_cancel, m_save});

    auto *body = new QWidget;
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 12, 0, 12);
    stack->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    stack->addLayout(row);
    // The details take the stretch. At a body width of 960, the summary's 300 and the gap of 12
    // leave them 648.
    row->addWidget(buildDetails(), 1, Qt::AlignTop);
    // Narrower than both columns need, the summary goes under the details, whole.
    new ErpSidePanel(body, kSummaryBesideFrom, buildSummary(), kSummaryWidth, row, stack);
    QScrollArea *scroll = erpVerticalScroller();
    scroll->setObjectName(QStringLiteral("quoteCreateScroll"));
    scroll->setWidget(body);
    // Has to come after setWidget, because QScrollArea turns the background filling of its widget
    // on there.
    body->setAutoFillBackground(false);
    m_frame->setBody(scroll);
    column->addWidget(m_frame);

    if (quoteTemplate) {
        // Done before the connection below, so the prefilled draft is shown by the single direct
        // call to onDraftChanged().
        m_draft->prefillFrom(*quoteTemplate);
        // onDraftChanged() does not write to the customer field, as the user may be typing in it,
        // so the template's name is put in here.
        m_customer->setText(quoteTemplate->customerName);
    }
    connect(m_draft, &QuoteDraftController::changed, this, &QuoteCreatePage::onDraftChanged);
    // The first run is made by hand: the rows, the totals and the state of the save button have no
    // other source, and the draft need not have signalled anything yet.
    onDraftChanged();
    // The options are loaded from the event loop, after the page has been built; the call is
    // dropped if the page is deleted before.
    QTimer::singleShot(0, this, [this] { m_draft->loadOptions(); });
}

// The animation is a child of the page; stopping it first keeps a late step from reaching the save
// button while the children are being deleted.
QuoteCreatePage::~QuoteCreatePage()
{
    m_spin->stop();
}

QDate QuoteCreatePage::firstValidDay()
{
    return QDate::currentDate();
}

// The last day the picker offers: 3 * 365 = 1095 days from today. Together with firstValidDay() it
// bounds the choice, and initialValidDay() must lie between them, as 30 does between 0 and 1095.
QDate QuoteCreatePage::lastValidDay()
{
    return QDateTime::currentDateTime().addDays(1095).date();
}

// The picker opens on this day also when the draft already holds a date.
QDate QuoteCreatePage::initialValidDay()
{
    return QDateTime::currentDateTime().addDays(30).date();
}

QWidget *QuoteCreatePage::buildDetails()
{
    auto *card = new ErpCard;
    card->setObjectName(QStringLiteral("quoteDetails"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *fields = new QWidget(content);
    auto *flow = new ErpFlowLayout(fields, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);

    m_customer = new QLineEdit;
    m_customer->setObjectName(QStringLiteral("quoteCustomer"));
    auto *customer = new ErpField(QStringLiteral("客户（可手填）"), m_customer);
    customer->setFixedWidth(260);
    m_suggestions = new QStandardItemModel(this);
    m_completer = new QCompleter(m_suggestions, this);
    // The draft has already matched the entries against the text, so the completer shows them all;
    // filtering again here could hide an entry the draft found by something other than its name.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCompletionRole(kNameRole);
    // The completer is attached with setWidget instead of QLineEdit::setCompleter, so the field
    // does not drive it: this page decides when the popup opens and what a chosen entry does.
    m_completer->setWidget(m_customer);
    m_completer->popup()->setObjectName(QStringLiteral("quoteCustomerSuggestions"));
    m_completer->popup()->setMaximumSize(260, 260);
    connect(m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
            &QuoteCreatePage::chooseSuggestion);
    connect(m_customer, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing names a customer by hand: an id picked before no longer holds.
        m_draft->setCustomer(text);
        // The list is brought up to date before the popup opens, so it never opens on matches for
        // the previous text. If the draft's signal has already refilled it, this call finds no
        // difference and returns.
        fillSuggestions();
        m_completer->complete();
    });
    m_customer->installEventFilter(this);
    flow->addWidget(customer);

    m_validity = new QLineEdit;
    m_validity->setObjectName(QStringLiteral("quoteValidUntil"));
    // The date cannot be typed: the field only shows the draft's value, and a press on it opens
    // the picker through the event filter.
    m_validity->setReadOnly(true);
    m_validity->setPlaceholderText(QStringLiteral("不限"));
    QAction *calendar =
        m_validity->addAction(ErpIcons::icon(QStringLiteral("calendar_today"), ErpTheme::semantic().textFaint, 18),
                              QLineEdit::TrailingPosition);
    // The icon is a button of its own inside the field and takes its own presses, which the filter
    // on the field does not see, so it needs this connection.
    connect(calendar, &QAction::triggered, this, [this] { pickValidUntil(); });
    m_validity->installEventFilter(this);
    auto *validity = new ErpField(QStringLiteral("有效期至"), m_validity);
    validity->setFixedWidth(200);
    flow->addWidget(validity);

    m_note = new QLineEdit;
    m_note->setObjectName(QStringLiteral("quoteNote"));
    connect(m_note, &QLineEdit::textEdited, this, [this](const QString &text) { m_draft->setNote(text); });
    auto *note = new ErpField(QStringLiteral("备注（付款条件、交期等）"), m_note);
    note->setFixedWidth(340);
    flow->addWidget(note);
    col->addWidget(fields);

    col->addSpacing(12);
    col->addWidget(erpDivider(Qt::Horizontal, content));
    col->addSpacing(12);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(headerLabel(QStringLiteral("商品名称 *"), 0, Qt::AlignLeft), 1);
    header->addWidget(headerLabel(QStringLiteral("单位"), kUnitWidth, Qt::AlignLeft));
    header->addWidget(headerLabel(QStringLiteral("数量 *"), kQuantityWidth, Qt::AlignRight));
    header->addWidget(headerLabel(QStringLiteral("单价 *"), kPriceWidth, Qt::AlignRight));
    header->addWidget(headerLabel(QStringLiteral("小计"), kSubtotalWidth, Qt::AlignRight));
    // Keeps room for the remove button, which has no caption.
    header->addSpacing(kRemoveWidth);
    col->addLayout(header);
    col->addSpacing(8);

    // Starts empty; syncRows() alone adds and removes the line rows.
    m_rowsColumn = new QVBoxLayout;
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(8);
    col->addLayout(m_rowsColumn);

    m_problem = erpLabel(QString(), ErpText::caption(), ErpTheme::current().error, content);
    m_problem->setObjectName(QStringLiteral("quoteLinesProblem"));
    m_problem->setVisible(false);
    col->addSpacing(8);
    col->addWidget(m_problem);

    col->addSpacing(12);
    QPushButton *add = erpButton(QStringLiteral("添加一行"), QStringLiteral("add"), ErpButtonKind::outlined, content);
    add->setObjectName(QStringLiteral("quoteAddLine"));
    // Only the draft is changed. The widget for the new line appears when the draft signals and
    // syncRows() finds one row too few.
    connect(add, &QPushButton::clicked, this, [this] { m_draft->addLine(); });
    col->addWidget(add, 0, Qt::AlignLeft);

    card->setBody(content);
    return card;
}

// The value labels are created empty and kept in members; onDraftChanged() fills them, so this has
// to run before its first call.
QWidget *QuoteCreatePage::buildSummary()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("quoteSummary"));
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *totals = new ErpCard;
    auto *t = new QWidget;
    auto *tc = new QVBoxLayout(t);
    tc->setContentsMargins(0, 0, 0, 0);
    tc->setSpacing(8);
    tc->addWidget(erpLabel(QStringLiteral("合计"), ErpText::bodySmall(), c.textFaint));
    m_total = erpLabel(QString(), ErpText::mono(26).withWeight(700), ErpTheme::current().text);
    m_total->setObjectName(QStringLiteral("quoteTotal"));
    tc->addWidget(m_total);
    tc->addWidget(erpDivider(Qt::Horizontal, t));
    auto value = [&c](const QString &name) {
        QLabel *l = erpLabel(QString(), ErpText::mono(12.5), c.textMuted);
        l->setObjectName(name);
        return l;
    };
    m_lineCount = value(QStringLiteral("quoteSummaryLines"));
    m_summaryCustomer = value(QStringLiteral("quoteSummaryCustomer"));
    m_summaryValidity = value(QStringLiteral("quoteSummaryValidity"));
    tc->addLayout(summaryRow(QStringLiteral("明细行数"), m_lineCount));
    tc->addLayout(summaryRow(QStringLiteral("客户"), m_summaryCustomer));
    tc->addLayout(summaryRow(QStringLiteral("有效期"), m_summaryValidity));
    totals->setBody(t);
    col->addWidget(totals);

    auto *info = new ErpCard;
    auto *i = new QWidget;
    auto *ir = new QHBoxLayout(i);
    ir->setContentsMargins(0, 0, 0, 0);
    ir->setSpacing(8);
    auto *icon = new QLabel(i);
    icon->setPixmap(ErpIcons::pixmap(QStringLiteral("info_outline"), c.infoColor, 18, devicePixelRatioF()));
    ir->addWidget(icon, 0, Qt::AlignTop);
    QLabel *text = erpLabel(QStringLiteral("报价单不计入销售额。客户确认后，需在 Web 端「销售报价」中转为销售单，"
                                           "才会生成出库与应收。"),
                            ErpText::micro(), c.textMuted, i);
    text->setWordWrap(true);
    ir->addWidget(text, 1);
    info->setBody(i);
    col->addWidget(info);
    return column;
}

bool QuoteCreatePage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_validity && event->type() == QEvent::MouseButtonPress) {
        // The press is consumed, so the read-only field starts no selection under the dialog. A
        // second press while the picker is open ends at the m_picking test.
        pickValidUntil();
        return true;
    }
    if (watched == m_customer && event->type() == QEvent::FocusIn && !m_draft->submitting()) {
        fillSuggestions();
        // The popup waits until the field has handled the focus event, which is passed on below.
        // By then the focus may have moved on, so it is tested again, and an empty list opens
        // nothing.
        QTimer::singleShot(0, m_completer, [this] {
            if (m_customer->hasFocus() && m_suggestions->rowCount() > 0)
                m_completer->complete();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void QuoteCreatePage::onDraftChanged()
{
    const QuoteDraftController &d = *m_draft;
    // Rows come first, and each step here may run at any time and repeatedly: everything is
    // derived from the draft, nothing from the previous state of the widgets.
    syncRows();
    fillSuggestions();

    const bool busy = d.submitting();
    m_cancel->setEnabled(!busy);
    m_save->setEnabled(d.canSubmit());
    m_save->setText(busy ? QStringLiteral("保存中…") : QStringLiteral("保存报价"));
    if (busy) {
        m_save->setIcon(ErpBusyRing::spinnerIcon(14, 2, Qt::white, m_spin));
        // Starting an animation that is already running has no effect, so further draft changes
        // during a save do not make the ring jump back.
        m_spin->start();
    } else {
        m_spin->stop();
        m_save->setIcon(ErpIcons::icon(QStringLiteral("save"), Qt::white, 18));
    }
    // Set from busy on each run, so the run that follows the end of a save also lifts the block.
    ErpPageRoute::setLeaveBlocked(this, busy);

    const std::optional<QString> problem = d.numberProblem();
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());

    m_total->setText(ErpMoney::formatNumber(d.total(), 2));
    m_lineCount->setText(QString::number(d.lines().size()) + QStringLiteral(" 行"));
    // Trimming serves the test only: a name of nothing but spaces counts as a walk-in customer,
    // while other names are shown as typed.
    m_summaryCustomer->setText(d.customerName().trimmed().isEmpty() ? QStringLiteral("散客") : d.customerName());
    m_summaryValidity->setText(d.validUntil().isEmpty() ? QStringLiteral("不限") : d.validUntil());
    if (m_validity->text() != d.validUntil())
        m_validity->setText(d.validUntil());
}

// Matches the number of row widgets to the number of lines, then writes each line into the row at
// its place. Rows are added and dropped at the end only, so the index a row captured stays true.
// With three lines, removing the middle one drops the third row, and the second row then shows
// what was the third line.
void QuoteCreatePage::syncRows()
{
    const QList<QuoteDraftLine> lines = m_draft->lines();
    while (m_rows.size() < lines.size()) {
        auto *row = new QuoteLineRow;
        // Taken before the row is appended, so it is the place the row is about to get.
        const int index = int(m_rows.size());
        row->setObjectName(QStringLiteral("quoteLine%1").arg(index));
        // Each row edits the line at its own place; rows below a removed one take over the next lines.
        connect(row, &QuoteLineRow::nameEdited, this, [this, index](const QString &t) {
            // The arguments are name, quantity, unit and price; std::nullopt stands for those this
            // edit does not concern.
            m_draft->updateLine(index, t, std::nullopt, std::nullopt, std::nullopt);
        });
        connect(row, &QuoteLineRow::unitEdited, this, [this, index](const QString &t) {
            m_draft->updateLine(index, std::nullopt, std::nullopt, t, std::nullopt);
        });
        connect(row, &QuoteLineRow::quantityEdited, this, [this, index](const QString &t) {
            // An empty or half-typed number must not become a wrong figure, so text that does not
            // parse is handed to the draft as text. It goes over untrimmed, because showNumber()
            // compares it with the field character by character and would otherwise rewrite the
            // field under the cursor.
            if (const std::optional<double> v = parseDecimalText(t.trimmed()))
                m_draft->updateLine(index, std::nullopt, *v, std::nullopt, std::nullopt);
            else
                m_draft->markUnreadable(index, QuoteDraftController::NumberField::quantity, t);
        });
        connect(row, &QuoteLineRow::priceEdited, this, [this, index](const QString &t) {
            if (const std::optional<double> v = parseDecimalText(t.trimmed()))
                m_draft->updateLine(index, std::nullopt, std::nullopt, std::nullopt, *v);
            else
                m_draft->markUnreadable(index, QuoteDraftController::NumberField::unitPrice, t);
        });
        connect(row, &QuoteLineRow::removeRequested, this, [this, index] { m_draft->removeLine(index); });
        m_rowsColumn->addWidget(row);
        m_rows.append(row);
    }
    while (m_rows.size() > lines.size()) {
        QuoteLineRow *row = m_rows.takeLast();
        m_rowsColumn->removeWidget(row);
        // The removal may have been started by this very row's button, whose click is still being
        // handled, so the row cannot be deleted on the spot. It is hidden because it would
        // otherwise stay visible until the event loop deletes it.
        row->deleteLater();
        row->hide();
    }
    // Both lists have the same length from here on, so each line has its row.
    for (qsizetype i = 0; i < lines.size(); ++i)
        m_rows[i]->setLine(lines[i]);
}

void QuoteCreatePage::fillSuggestions()
{
    const QList<QuoteCustomerOption> found = m_draft->suggestions(m_customer->text());
    // Rebuilt only when they change: the popup's closing gives the focus back, and an entry being chosen must
    // still be there.
    if (found == m_shownSuggestions)
        return;
    // Remembered for the comparison above. The model must be refilled whenever this list changes,
    // or a later call would take an outdated popup for a current one.
    m_shownSuggestions = found;
    m_suggestions->clear();
    for (const QuoteCustomerOption &o : found) {
        auto *item = new QStandardItem(o.phone.isEmpty() ? o.name : o.name + QLatin1Char('\n') + o.phone);
        item->setData(o.name, kNameRole);
        item->setData(o.id, kIdRole);
        item->setEditable(false);
        m_suggestions->appendRow(item);
    }
}

// Name and id are copied out first, since telling the draft can lead to fillSuggestions(), which
// clears the model behind the index. The field is set before the draft because fillSuggestions()
// matches against the field's text. As setText emits no textEdited, the typing handler does not
// run and the id is kept.
void QuoteCreatePage::chooseSuggestion(const QModelIndex &index)
{
    const QString name = index.data(kNameRole).toString();
    const qint64 id = index.data(kIdRole).toLongLong();
    m_customer->setText(name);
    m_draft->setCustomer(name, id);
}

QCoro::Task<void> QuoteCreatePage::pickValidUntil()
{
    // The field and its icon both lead here, and m_picking keeps them from opening a second
    // picker. During a save the date is fixed.
    if (m_picking || m_draft->submitting())
        co_return;
    QPointer<QuoteCreatePage> self(this);
    auto *picker = new ErpDatePickerDialog(this, initialValidDay(), firstValidDay(), lastValidDay(),
                                           QStringLiteral("报价有效期至"));
    picker->setObjectName(QStringLiteral("quoteValidUntilPicker"));
    // The picker is a child of the page and can be deleted during the wait independently of this
    // coroutine, so it is watched separately.
    QPointer<ErpDatePickerDialog> guard(picker);
    m_picking = true;
    co_await erpAwaitDialog(picker);
    if (!self)
        co_return;
    // Cleared before the picker is tested: returning first would leave the flag set, and the field
    // would never open a picker again.
    m_picking = false;
    if (!guard)
        co_return;
    const std::optional<QDate> day = picker->selectedDate();
    picker->deleteLater();
    // Without a chosen day the draft keeps its date. With one, only the draft is told, and
    // onDraftChanged() puts the text into the field and the summary.
    if (day)
        m_draft->setValidUntil(day->toString(QStringLiteral("yyyy-MM-dd")));
}

QCoro::Task<void> QuoteCreatePage::save()
{
    // Tested here as well as through the button's enabled state, so the rule holds however this is
    // called.
    if (m_draft->submitting() || !m_draft->canSubmit())
        co_return;
    QPointer<QuoteCreatePage> self(this);
    if (m_saveUncertain) {
        // The last save may have reached the server: a second one could make the quotation twice.
        auto *ask = new ErpConfirmDialog(
            QStringLiteral("上次保存结果未知"),
            QStringLiteral(
                "上次保存时没有收到服务器的答复，报价单可能已经保存。请先到报价单列表核对；确定要再保存一次吗？"),
            QStringLiteral("再保存一次"), this);
        ask->setObjectName(QStringLiteral("quoteSaveAgain"));
        const bool again = co_await erpAskAccepted(ask);
        // The question leaves time for other events, so the page and the running state are tested
        // again before anything is sent.
        if (!self || !again || m_draft->submitting())
            co_return;
    }
    const QuoteSaveOutcome outcome = co_await m_draft->submit();
    if (!self)
        co_return;
    const QColor red = ErpTheme::current().error;
    switch (outcome.kind) {
    case QuoteSaveOutcome::Kind::saved:
        // The message is shown before the page is popped, while the page can still serve as its
        // parent; nothing touches the page after the pop.
        ErpToast::snack(this, outcome.quote
                                  ? QStringLiteral("报价单 ") + outcome.quote->quoteNo + QStringLiteral(" 已保存")
                                  : QStringLiteral("报价单已保存"));
        ErpPageRoute::pop(this, true);
        break;
    case QuoteSaveOutcome::Kind::unknown:
        // Nothing here clears this again: from now on each further save from this page asks first,
        // even if a later one is refused.
        m_saveUncertain = true;
        ErpToast::snack(this, outcome.message, {.color = red});
        break;
    // In these cases the page stays open with its input for another attempt, and m_saveUncertain
    // is left as it was. A message from the draft is preferred to the general text.
    case QuoteSaveOutcome::Kind::refused:
    case QuoteSaveOutcome::Kind::notSent:
        ErpToast::snack(this, outcome.message.isEmpty() ? QStringLiteral("保存失败") : outcome.message, {.color = red});
        break;
    }
}
