/*
 * Shows one stock count with its lines and runs the steps that its state allows. The row handed in
 * fills the header at once, while load() fetches the lines and, where the answer carries it, a
 * newer state. A step goes from its button through confirmAndRun(), which asks, to run(), which
 * sends it and then calls load() again before new buttons appear. m_stateStale withholds the
 * buttons in between, m_changed makes a later close count as accepted, and m_loadSeq sorts out
 * overlapping reads. redraw() shows the loading, error and line states, whereas rebuildHeader()
 * and rebuildActions() follow the row.
 */
#include "stock_check_detail_dialog.h"

#include "app/screens/list/erp_data_table.h"
#include "app/state/stock/stock_check_controller.h"
#include "app/utils/time_text.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Used for the frame's limit and again in sizeHint(), which have to agree.
constexpr int kMaxWidth = 860;

// Describes the table's columns: each has a function that makes the cell from an item, so the
// table needs no knowledge of stock counts.
QList<ErpColumn<StockCheckItem>> lineColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Shared by the book and counted columns so that both look alike. They capture it by value
    // because the column functions outlive this call.
    auto quantity = [](double q) { return ErpCell::mono(quantityText(q), ErpTheme::semantic().textMuted); };
    QList<ErpColumn<StockCheckItem>> cols;
    cols.append({QStringLiteral("商品"), 160,
                 [](const StockCheckItem &i) {
                     ErpCell cell = ErpCell::twoLine(erpOrDash(i.productName), i.sku);
                     cell.weight = 400;
                     return cell;
                 },
                 Qt::AlignLeft | Qt::AlignVCenter, true, 4});
    cols.append({QStringLiteral("账面数"), 80, [quantity](const StockCheckItem &i) { return quantity(i.bookQuantity); },
                 right, true, 2});
    cols.append({QStringLiteral("实盘数"), 80,
                 [quantity](const StockCheckItem &i) { return quantity(i.countedQuantity); }, right, true, 2});
    cols.append({QStringLiteral("差异"), 80,
                 [](const StockCheckItem &i) {
                     // hasDiff() decides first, so a line without a difference shows a faint dash
                     // instead of a zero and the real differences stand out.
                     if (!i.hasDiff())
                         return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint);
                     const double d = i.difference();
                     // Only a gain needs its sign added: 3 gets a plus in front, while -2 already
                     // carries its minus as a number.
                     const QString text = (d > 0 ? QStringLiteral("+") : QString()) + quantityText(d);
                     ErpCell cell = ErpCell::mono(text, d > 0 ? ErpTheme::good() : ErpTheme::bad(), 13);
                     cell.weight = 700;
                     return cell;
                 },
                 right, true, 2});
    return cols;
}

// The summary chip: a faint label over a bold monospaced value in the chip's colour.
QWidget *chip(const QString &label, const QString &name, QLabel **value, QWidget *parent)
{
    // Hands the value label back through the out parameter, so that redraw() can change the number
    // later. Until then it reads 0.
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *box = new ErpTintBox(c.panelColor, ErpMetrics::smallRadius + 2, parent);
    box->setObjectName(name);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(12, 8, 12, 8);
    col->setSpacing(2);
    col->addWidget(erpLabel(label, ErpText::micro(), c.textFaint, box));
    *value = erpLabel(QStringLiteral("0"), ErpText::mono(16).withWeight(700), c.textMuted, box);
    (*value)->setObjectName(name + QStringLiteral("Value"));
    col->addWidget(*value);
    return box;
}

// WindowText is the palette role a label draws its text with. The palette is copied, changed and
// set back, which leaves the label's other colours as they were.
void setColor(QLabel *label, const QColor &color)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}
} // namespace

// The single place for a step's wording. The values are, in order, the button text, icon, button
// kind, object name, confirmation question and success message; most are plain strings, so two
// swapped ones would still compile.
StockCheckDetailDialog::ActionText StockCheckDetailDialog::textOf(StockCheckAction action)
{
    // There is no default branch, so a compiler can warn when a new action has no case here.
    switch (action) {
    case StockCheckAction::cancel:
        return {QStringLiteral("取消盘点"),
                QStringLiteral("cancel"),
                ErpButtonKind::text,
                QStringLiteral("stockCheckDetailCancel"),
                QStringLiteral("取消后不会调整库存，已冻结的仓库会被解冻。确定取消吗？"),
                QStringLiteral("盘点已取消")};
    case StockCheckAction::submit:
        return {QStringLiteral("提交盘点"),
                QStringLiteral("send"),
                ErpButtonKind::filled,
                QStringLiteral("stockCheckDetailSubmit"),
                QStringLiteral("提交后将按实盘数量调整库存，确定继续吗？"),
                QStringLiteral("盘点已提交")};
    case StockCheckAction::reject:
        return {QStringLiteral("驳回差异"),
                QStringLiteral("undo"),
                ErpButtonKind::outlined,
                QStringLiteral("stockCheckDetailReject"),
                QStringLiteral("驳回后盘点单退回进行中，需要重新盘点。确定驳回吗？"),
                QStringLiteral("差异已驳回")};
    case StockCheckAction::approveDiff:
        return {QStringLiteral("批准差异"),
                QStringLiteral("check"),
                ErpButtonKind::filled,
                QStringLiteral("stockCheckDetailApproveDiff"),
                QStringLiteral("批准后按盘点结果调整库存，此操作会改变账面数量。确定继续吗？"),
                QStringLiteral("差异已批准")};
    // Approval leaves the switch and takes the return below, which also gives the function a value
    // on each path.
    case StockCheckAction::approve: break;
    }
    return {QStringLiteral("审核通过"),
            QStringLiteral("verified"),
            ErpButtonKind::filled,
            QStringLiteral("stockCheckDetailApprove"),
            QStringLiteral("审核通过后按盘点结果调整库存。确定继续吗？"),
            QStringLiteral("盘点已审核通过")};
}

// The height limit is 88% of the parent window, at least 1: a window 1000 high gives 880, and
// without a parent it is 720. The expression stands twice because the base class is initialised
// before m_maxHeight exists; both must change together.
StockCheckDetailDialog::StockCheckDetailDialog(StockCheckRow row, StockCheckController *controller, QWidget *parent)
    : ErpDialogFrame(kMaxWidth, parent ? std::max(1, int(parent->window()->height() * 0.88)) : 720, 24, parent)
    , m_row(std::move(row))
    , m_controller(controller)
    , m_maxHeight(parent ? std::max(1, int(parent->window()->height() * 0.88)) : 720)
{
    setObjectName(QStringLiteral("stockCheckDetailDialog"));
    setClosesOnClickOutside(true);
    buildUi();
    connect(this, &ErpDialogFrame::busyChanged, this, &StockCheckDetailDialog::redraw);
    // load() returns before drawing anything when there is no controller, so the first state is
    // drawn here.
    redraw();
    load();
}

StockCheckDetailDialog::~StockCheckDetailDialog() = default;

QSize StockCheckDetailDialog::sizeHint() const
{
    // As large as it may be: the lines take the height.
    return QSize(kMaxWidth, m_maxHeight);
}

// Lays out header, progress line, content and footer from top to bottom. The two rebuild calls
// stay last because they write to the badge, the frozen mark, the notes and the action row made
// above them.
void StockCheckDetailDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *tile = new QLabel;
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    // Drawn at the screen's pixel ratio so that the icon stays sharp on scaled displays.
    tile->setPixmap(ErpIcons::pixmap(QStringLiteral("fact_check"), ErpTheme::brand(), 20, devicePixelRatioF()));
    // The 12% tint needs the alpha part in the colour's name. The default form of name() drops it
    // and would give a solid brand-coloured tile.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(erpWithOpacity(ErpTheme::brand(), 0.12).name(QColor::HexArgb))
                            .arg(ErpMetrics::smallRadius + 2));
    addHeader(tile, QString());
    closeButton()->setObjectName(QStringLiteral("stockCheckDetailClose"));
    m_badge = new ErpStatusBadge(QString(), ErpStatusKind::custom);
    m_badge->setObjectName(QStringLiteral("stockCheckDetailBadge"));
    m_badge->setDense(true);
    setHeaderTrailing(m_badge);

    // Lies outside the content stack, so it can also run above lines that are already shown.
    m_progress = erpProgressLine(this);
    m_progress->setObjectName(QStringLiteral("stockCheckDetailProgress"));
    rootLayout()->addWidget(m_progress);
    rootLayout()->addWidget(buildContent(), 1);

    rootLayout()->addWidget(erpDivider(Qt::Horizontal, this));
    auto *foot = new QWidget(this);
    m_actionRow = new QHBoxLayout(foot);
    m_actionRow->setContentsMargins(20, 12, 20, 12);
    m_actionRow->setSpacing(8);
    m_ended = erpLabel(QStringLiteral("该盘点单已结束，无可执行操作"), ErpText::caption(), c.textFaint, foot);
    m_ended->setObjectName(QStringLiteral("stockCheckDetailEnded"));
    m_actionRow->addWidget(m_ended);
    // The stretch separates the note on the left from the step buttons, which rebuildActions()
    // appends after it and which therefore sit on the right.
    m_actionRow->addStretch(1);
    rootLayout()->addWidget(foot);
    rebuildHeader();
    rebuildActions();
}

// Builds the three faces of the content: error, skeleton and lines. redraw() picks one by pointer,
// so their order in the stack does not matter.
QWidget *StockCheckDetailDialog::buildContent()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stockCheckDetailContent"));

    m_errorFace = new QWidget;
    m_errorFace->setObjectName(QStringLiteral("stockCheckDetailError"));
    {
        auto *v = new QVBoxLayout(m_errorFace);
        v->addStretch(1);
        auto *icon = new QLabel(m_errorFace);
        icon->setPixmap(ErpIcons::pixmap(ErpIconName::cloudOff, c.textFaint, 40, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        m_errorText = erpLabel(QString(), ErpText::body(), c.textMuted, m_errorFace);
        m_errorText->setObjectName(QStringLiteral("stockCheckDetailErrorText"));
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setWordWrap(true);
        v->addWidget(m_errorText);
        m_retry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::outlined, m_errorFace);
        m_retry->setObjectName(QStringLiteral("stockCheckDetailRetry"));
        // Another full load. redraw() keeps the button off while one is running.
        connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
        v->addWidget(m_retry, 0, Qt::AlignHCenter);
        v->addStretch(1);
    }
    m_stack->addWidget(m_errorFace);

    m_skeletonFace = new QWidget;
    {
        auto *v = new QVBoxLayout(m_skeletonFace);
        v->setContentsMargins(20, 16, 20, 16);
        auto *skeleton = new ErpSkeleton(8, 40, m_skeletonFace);
        skeleton->setObjectName(QStringLiteral("stockCheckDetailSkeleton"));
        v->addWidget(skeleton);
        v->addStretch(1);
    }
    m_stack->addWidget(m_skeletonFace);

    m_linesFace = new QWidget;
    auto *col = new QVBoxLayout(m_linesFace);
    col->setContentsMargins(20, 16, 20, 0);
    col->setSpacing(10);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    // The index of each chip is fixed: 0 lines, 1 with a difference, 2 surpluses, 3 shortages.
    // redraw() writes the numbers by the same indices.
    chips->addWidget(chip(QStringLiteral("商品数"), QStringLiteral("stockCheckChipCount"), &m_chipValues[0], this));
    chips->addWidget(chip(QStringLiteral("有差异"), QStringLiteral("stockCheckChipDiff"), &m_chipValues[1], this));
    chips->addWidget(chip(QStringLiteral("盘盈"), QStringLiteral("stockCheckChipSurplus"), &m_chipValues[2], this));
    chips->addWidget(chip(QStringLiteral("盘亏"), QStringLiteral("stockCheckChipShortage"), &m_chipValues[3], this));
    chips->addStretch(1);
    // Built whether or not the warehouse is frozen, because a reload can change that;
    // rebuildHeader() shows or hides it.
    m_frozen = new QWidget(this);
    m_frozen->setObjectName(QStringLiteral("stockCheckDetailFrozen"));
    {
        auto *row = new QHBoxLayout(m_frozen);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        auto *lock = new QLabel(m_frozen);
        lock->setPixmap(ErpIcons::pixmap(QStringLiteral("lock"), ErpTheme::bad(), 16, devicePixelRatioF()));
        row->addWidget(lock);
        row->addWidget(
            erpLabel(QStringLiteral("仓库冻结中"), ErpText::bodySmall().withWeight(500), ErpTheme::bad(), m_frozen));
    }
    chips->addWidget(m_frozen);
    col->addLayout(chips);
    m_notes = erpLabel(QString(), ErpText::caption(), c.textFaint, m_linesFace);
    m_notes->setObjectName(QStringLiteral("stockCheckDetailNotes"));
    m_notes->setWordWrap(true);
    col->addWidget(m_notes);
    col->addWidget(erpDivider(Qt::Horizontal, m_linesFace));

    // An inner stack for the table alone, so that the chips and notes above stay visible for a
    // count without lines.
    m_linesStack = new QStackedWidget(m_linesFace);
    m_table = new ErpDataTable<StockCheckItem>(lineColumns());
    m_table->setObjectName(QStringLiteral("stockCheckDetailLines"));
    // A very light tint in the colour of the difference column, so gains and losses can be told
    // apart along the whole row. No value means that the row keeps its normal background.
    m_table->setRowColor([](const StockCheckItem &i) -> std::optional<QColor> {
        if (!i.hasDiff())
            return std::nullopt;
        return erpWithOpacity(i.difference() > 0 ? ErpTheme::good() : ErpTheme::bad(), 0.04);
    });
    m_linesStack->addWidget(m_table);
    m_noLines = erpLabel(QStringLiteral("该盘点单没有明细记录"), ErpText::body(), c.textMuted, m_linesStack);
    m_noLines->setObjectName(QStringLiteral("stockCheckDetailNoLines"));
    m_noLines->setAlignment(Qt::AlignCenter);
    m_linesStack->addWidget(m_noLines);
    col->addWidget(m_linesStack, 1);
    m_stack->addWidget(m_linesFace);
    return m_stack;
}

// Writes all that comes from m_row, including the notes and the frozen mark down in the content,
// so it has to run again each time the row is replaced.
void StockCheckDetailDialog::rebuildHeader()
{
    // A count without a number is named by its id: id 42 gives "盘点单 #42".
    titleLabel()->setText(m_row.checkNo.isEmpty() ? QStringLiteral("盘点单 #%1").arg(m_row.id) : m_row.checkNo);
    QString line = erpOrDash(m_row.warehouseName);
    // Operator and time bring their own separator and are left out when empty, so no dangling dot
    // remains.
    if (!m_row.operatorName.isEmpty())
        line += QStringLiteral(" · ") + m_row.operatorName;
    if (!m_row.createdAt.isEmpty())
        line += QStringLiteral(" · ") + localTimeText(m_row.createdAt);
    setHeaderSubtitle(line);
    m_badge->setLabel(m_row.statusText());
    // Completed is the one status with the success colour; every other status gets the pending
    // colour and is told apart by the label's text.
    m_badge->setColor(m_row.status == StockCheckStatus::completed ? ErpTheme::semantic().successColor
                                                                  : ErpTheme::pending());
    m_frozen->setVisible(m_row.frozen);
    m_notes->setText(QStringLiteral("备注：") + m_row.notes);
    m_notes->setVisible(!m_row.notes.isEmpty());
}

// The one source for the steps on offer. An empty list means either that the state is not known at
// the moment or that none is possible; rebuildActions() tells the two apart by m_stateStale.
QList<StockCheckAction> StockCheckDetailDialog::offeredActions() const
{
    if (m_stateStale)
        return {};
    return stockCheckActions(m_row.status, m_row.approval);
}

// Replaces the whole set of buttons, since another state can allow quite different steps. New
// buttons start enabled, so a caller that may be busy has to follow with redraw().
void StockCheckDetailDialog::rebuildActions()
{
    for (QPushButton *b : std::as_const(m_buttons)) {
        m_actionRow->removeWidget(b);
        // Deleted later and not at once, so that a button whose click is still being handled does
        // not vanish under its own signal.
        b->deleteLater();
    }
    m_buttons.clear();
    const QList<StockCheckAction> actions = offeredActions();
    for (StockCheckAction action : actions) {
        const ActionText t = textOf(action);
        QPushButton *b = erpButton(t.button, t.icon, t.kind, this);
        b->setObjectName(t.name);
        // The action is captured by value, as the loop variable is gone by the time of the click.
        connect(b, &QPushButton::clicked, this, [this, action] { confirmAndRun(action); });
        m_actionRow->addWidget(b);
        m_buttons.append(b);
    }
    // While the state after a step is read, neither the steps nor the "ended" note stand.
    m_ended->setVisible(actions.isEmpty() && !m_stateStale);
}

// Picks the face in order of precedence: error, skeleton, lines. The first two apply only while
// there are no lines, so a failed or running reload does not take away what the user is reading.
void StockCheckDetailDialog::redraw()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    m_progress->setVisible(isBusy() || m_loading);
    // Buttons wait for a running step only; a plain reload leaves them usable.
    for (QPushButton *b : std::as_const(m_buttons))
        b->setEnabled(!isBusy());
    m_retry->setEnabled(!isBusy() && !m_loading);

    if (m_error && m_lines.isEmpty()) {
        m_errorText->setText(*m_error);
        m_stack->setCurrentWidget(m_errorFace);
        return;
    }
    if (m_loading && m_lines.isEmpty() && !m_error) {
        m_stack->setCurrentWidget(m_skeletonFace);
        return;
    }
    // Also reached when a load ends well without lines: the chips then show zeros over the empty
    // note.
    m_stack->setCurrentWidget(m_linesFace);
    const StockCheckSummary s = StockCheckSummary::of(m_lines);
    m_chipValues[0]->setText(QString::number(m_lines.size()));
    m_chipValues[1]->setText(QString::number(s.withDiff));
    // Differences and shortages take a signal colour from 1 upwards and stay muted at 0; surpluses
    // keep theirs at any number.
    setColor(m_chipValues[1], s.withDiff >= 1 ? ErpTheme::pending() : c.textMuted);
    m_chipValues[2]->setText(QString::number(s.surpluses));
    setColor(m_chipValues[2], ErpTheme::good());
    m_chipValues[3]->setText(QString::number(s.shortages));
    setColor(m_chipValues[3], s.shortages >= 1 ? ErpTheme::bad() : c.textMuted);
    // The cast gives both branches one type, since a label and the table are different classes.
    m_linesStack->setCurrentWidget(m_lines.isEmpty() ? static_cast<QWidget *>(m_noLines) : m_table);
}

// Escape ends up here too, as QDialog sends it to reject(), so the busy check covers the keyboard
// as well.
void StockCheckDetailDialog::reject()
{
    if (isBusy())
        return; // a step must not be left behind
    // Any way out after a step tells the page, so that its list shows the count's new state.
    done(m_changed ? QDialog::Accepted : QDialog::Rejected);
}

// Answers true only when a newer state was taken into m_row. Without a controller, after closing,
// when overtaken by another request, on failure, or when the answer carries no state, it answers
// false, and run() relies on that.
QCoro::Task<bool> StockCheckDetailDialog::load()
{
    QPointer<StockCheckDetailDialog> self(this);
    if (!m_controller)
        co_return false;
    // Numbered: the answer to the newest request wins, so an earlier answer never brings back an old state.
    const quint64 seq = ++m_loadSeq;
    m_loading = true;
    // Cleared before drawing, so a retry from the error face goes to the skeleton.
    m_error.reset();
    redraw();
    const qint64 id = m_row.id;
    const ApiResult result = co_await m_controller->fetchDetail(id);
    // If request 2 starts while 1 is open, m_loadSeq is 2 and answer 1 is dropped; m_loading stays
    // set, because request 2 is still running. The guarded pointer comes first, as the other tests
    // read members.
    if (!self || isClosed() || seq != m_loadSeq)
        co_return false;
    m_loading = false;
    bool stateRead = false;
    if (result.ok()) {
        m_lines = StockCheckItem::parseItems(result.value());
        m_table->setRows(m_lines);
        m_error.reset();
        // Lines and state are taken separately: an answer without a usable state still updates the
        // table, but the old row stays.
        if (const std::optional<StockCheckRow> fresh = m_row.withStateOf(result.value())) {
            m_row = *fresh;
            stateRead = true;
            rebuildHeader();
        }
    } else {
        // m_lines is left as it was, so the error face appears only if nothing had been loaded
        // before.
        m_error = result.userMessage();
    }
    redraw();
    co_return stateRead;
}

// Asks before each step, with the step's own question and the button's text as the title.
QCoro::Task<void> StockCheckDetailDialog::confirmAndRun(StockCheckAction action)
{
    QPointer<StockCheckDetailDialog> self(this);
    if (isBusy())
        co_return;
    const ActionText t = textOf(action);
    auto *question = new ErpConfirmDialog(t.button, t.question, QStringLiteral("确定"), this);
    question->setObjectName(QStringLiteral("stockCheckConfirm"));
    question->cancelButton()->setObjectName(QStringLiteral("stockCheckConfirmNo"));
    question->confirmButton()->setObjectName(QStringLiteral("stockCheckConfirmYes"));
    const bool yes = co_await erpAskAccepted(question);
    // The question can stay open for a long time, so the dialog itself may be gone by the time of
    // the answer.
    if (!self || isClosed() || !yes)
        co_return;
    co_await run(action);
}

// Sends one step and sorts the result three ways: done, refused, or lost on the way. Busy lasts
// from here until the new state is read, and reject() keeps the dialog open for that time.
QCoro::Task<void> StockCheckDetailDialog::run(StockCheckAction action)
{
    QPointer<StockCheckDetailDialog> self(this);
    if (isBusy() || !m_controller)
        co_return;
    setBusy(true);
    // Id and message are fetched before the wait, so they belong to the step that was sent.
    const qint64 id = m_row.id;
    const QString success = textOf(action).success;
    const ApiResult result = co_await m_controller->run(action, id);
    if (!self || isClosed())
        co_return;
    const bool lost = !result.ok() && result.error &&
                      (result.error->kind == ApiErrorKind::network || result.error->kind == ApiErrorKind::timeout);
    // Any other error is taken as a step that did not happen: the old buttons stay valid and
    // m_changed is not touched.
    if (!result.ok() && !lost) {
        setBusy(false);
        ErpToast::error(this, result.userMessage());
        co_return;
    }
    // A lost answer may hide a step the server took: the count is read again before anything is offered, and
    // the list is read again too.
    m_changed = true;
    if (lost)
        ErpToast::error(this, QStringLiteral("网络中断，无法确认操作是否已生效，已重新读取盘点单"));
    else
        ErpToast::success(this, success);
    // The steps of the old state go at once; the count's new state decides what is offered next. The dialog
    // stays busy until it is read.
    m_stateStale = true;
    rebuildActions();
    const bool stateRead = co_await load();
    if (!self || isClosed())
        co_return;
    // The old buttons are already gone here, so ending the busy state cannot let one of them be
    // clicked.
    setBusy(false);
    // Without a known state no step can be offered, so the dialog closes as accepted instead of
    // standing there without buttons.
    if (!stateRead) {
        accept(); // the list shows the new state
        co_return;
    }
    // Has to be cleared before rebuildActions(), because offeredActions() returns nothing while it
    // is set.
    m_stateStale = false;
    rebuildActions();
    redraw();
}

// The row is moved into the dialog, which keeps its own copy and updates it from the server
// without touching the caller's.
QCoro::Task<bool> StockCheckDetailDialog::ask(QWidget *parent, StockCheckRow row, StockCheckController *controller)
{
    return erpAskAccepted(new StockCheckDetailDialog(std::move(row), controller, parent));
}
