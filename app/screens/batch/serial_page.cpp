/*
 * Shows serial numbers in two tabs that share one controller: a ledger table, and a panel that
 * traces a single number. The tab view calls buildLedger() and buildTrace() when a tab is first
 * needed, so the widgets of an unopened tab are still null. The ledger is redrawn by rebuild()
 * through its list binding, the trace by rebuildTrace() on the controller's changed signal.
 * rebuildTrace() turns the controller's state into one of five faces and shows the matching widget
 * of a stack. User actions only call the controller; the screen follows from its state.
 */
#include "serial_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/batch/serial_controller.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_tab_view.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Gives the host a layout that packs its children in the middle instead of spreading them over the
// height. The error and not-found faces share it so that they look alike. The layout belongs to
// the host.
QVBoxLayout *centredColumn(QWidget *host)
{
    auto *col = new QVBoxLayout(host);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(10);
    col->setAlignment(Qt::AlignCenter);
    return col;
}

// One key-value line of the trace panel: the label 90 wide, the value in the rest.
QWidget *kv(const QString &label, const QString &value, bool mono, QWidget *parent)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *line = new QWidget(parent);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 3, 0, 3);
    row->setSpacing(0);
    QLabel *key = erpLabel(label, ErpText::micro().withWeight(400), sem.textFaint, line);
    // The fixed width makes the values of all lines start at the same x, though each line has a
    // layout of its own.
    key->setFixedWidth(90);
    // Top alignment keeps the label beside the first line of a value that wraps.
    row->addWidget(key, 0, Qt::AlignTop);
    QLabel *text = erpLabel(value, mono ? ErpText::mono(11) : ErpText::bodySmall(), ErpTheme::current().text, line);
    // The label is part of the object name, so each line can be found by itself, for example
    // "serialKv:单位".
    text->setObjectName(QStringLiteral("serialKv:") + label);
    text->setWordWrap(true);
    // Lets the user select and copy a number or a phone from the panel.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    return line;
}
} // namespace

// The status text is first reduced to a kind by serialStatusKind(). A status of the kind other
// leaves the switch and takes the neutral custom colour, so an unfamiliar text still gets a badge
// colour.
QColor SerialPage::ledgerColor(const QString &status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (serialStatusKind(status)) {
    case SerialStatusKind::sold: return c.infoColor;
    case SerialStatusKind::returned: return c.warningColor;
    case SerialStatusKind::inStock: return c.successColor;
    case SerialStatusKind::other: break;
    }
    return erpStatusColor(ErpStatusKind::custom);
}

// The controller comes first because both tab builders use it, and selecting a tab may run a
// builder at once.
SerialPage::SerialPage(ErpApiClient &api, ErpSession &, int initialTab, QWidget *parent)
    : ErpPage(QStringLiteral("序列号"), QStringLiteral("台账 · 追溯 · 质保"), parent)
    , m_controller(new SerialController(api, this))
{
    setObjectName(QStringLiteral("serialPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("批次"), QStringLiteral("序列号")});

    // Each tab's widgets are made when it is first opened; the ledger is read after the first turn either way.
    m_tabs = new ErpTabView(QStringLiteral("serial"), this);
    m_tabs->addTab(QStringLiteral("序列号台账"), [this] { return buildLedger(); });
    m_tabs->addTab(QStringLiteral("追溯查询"), [this] { return buildTrace(); });
    // Must follow both addTab() calls: the number of tabs is the limit the wanted index is clamped
    // to.
    m_tabs->setCurrentIndex(ErpTabView::clamp(initialTab, m_tabs->count()));
    setBody(m_tabs);

    // This connection serves the trace only. The ledger gets its own updates through
    // bindWholeBody() once its tab is built.
    connect(m_controller, &SerialController::changed, this, &SerialPage::rebuildTrace);
    // Sets traceFace() from the controller from the start, even if the trace tab has not been
    // built.
    rebuildTrace();
    // The zero timer delays the read until the event loop runs, when the caller has finished
    // setting up the page. With the page as context, the call is dropped if the page is deleted
    // before that.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

// Not a plain getter: asking for the view can run buildLedger(), which sets m_table. Without that
// step the result would be null for a page opened on the trace tab. It can be const because the
// members are changed through the tab view's builder.
ErpDataTable<SerialRow> *SerialPage::table() const
{
    m_tabs->view(ledgerTab);
    return m_table;
}

// buildLedger() sets the body and the table together, so whichever getter is called first makes
// both.
ErpPagedListBody *SerialPage::listBody() const
{
    m_tabs->view(ledgerTab);
    return m_body;
}

bool SerialPage::eventFilter(QObject *watched, QEvent *event)
{
    // The field takes the focus when the trace is first shown on screen (a page hidden in the shell is not).
    if (watched == m_traceView && event->type() == QEvent::Show && !m_traceShown) {
        // Set once and not reset, so coming back to the tab later does not pull the focus into the
        // field again.
        m_traceShown = true;
        m_field->setFocus();
    }
    // The event is passed on in any case; the filter only watches and must not swallow the show
    // event.
    return ErpPage::eventFilter(watched, event);
}

// Runs once, from the tab view, and returns a root without a parent for the view to take. The
// scaffold is made before its refresh button is placed, the table before the body that wraps it,
// and the binding comes last.
QWidget *SerialPage::buildLedger()
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *ledger = new QWidget;
    ledger->setObjectName(QStringLiteral("serialLedger"));
    auto *col = new QVBoxLayout(ledger);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(10);

    // Kept as a member because rebuild() hides the whole line, refresh button included, while
    // there are no rows.
    m_ledgerHead = new QWidget(ledger);
    auto *head = new QHBoxLayout(m_ledgerHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    m_ledgerCount = erpLabel(QString(), ErpText::micro().withWeight(400), sem.textFaint, m_ledgerHead);
    m_ledgerCount->setObjectName(QStringLiteral("serialLedgerCount"));
    head->addWidget(m_ledgerCount);
    m_capped = erpLabel(QString(), ErpText::micro().withWeight(400), sem.warningColor, m_ledgerHead);
    m_capped->setObjectName(QStringLiteral("serialCapped"));
    head->addWidget(m_capped);
    head->addStretch(1);
    ListPageConfig config;
    config.area = QStringLiteral("serial");
    config.look = ListLook::plain;
    // An empty ledger may only not have been recorded yet: it can be read again from here.
    config.empty = {.icon = QStringLiteral("qr_code_2"),
                    .title = QStringLiteral("还没有序列号记录"),
                    .message = QStringLiteral("采购入库时录入序列号，之后就能按号追溯每一台的去向"),
                    .action = QStringLiteral("刷新"),
                    .onAction = [this] { m_controller->load(); }};
    // The config is moved into the scaffold and must not be read after this line.
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    head->addWidget(m_parts->refreshButton());
    col->addWidget(m_ledgerHead);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<ErpColumn<SerialRow>> cols;
    cols.append(
        {QStringLiteral("序列号"), 200, [](const SerialRow &r) { return ErpCell::mono(r.serialNo, {}, 10.5); }, left});
    cols.append({QStringLiteral("商品"), 240,
                 [](const SerialRow &r) { return ErpCell::plain(erpOrDash(r.productName)); }, left, true});
    cols.append(
        {QStringLiteral("仓库"), 120,
         [](const SerialRow &r) { return ErpCell::plain(erpOrDash(r.warehouseName), ErpTheme::semantic().textMuted); },
         left});
    // Text and colour both derive from the same raw status, so the badge cannot show the colour of
    // another state than the one it was given.
    cols.append({QStringLiteral("状态"), 90,
                 [](const SerialRow &r) { return ErpCell::badge(serialLedgerText(r.status), ledgerColor(r.status)); },
                 Qt::AlignCenter});
    cols.append(
        {QStringLiteral("售出时间"), 140,
         [](const SerialRow &r) { return ErpCell::mono(erpOrDash(r.soldAt), ErpTheme::semantic().textFaint, 10); },
         left});
    m_table = new ErpDataTable<SerialRow>(cols);
    m_table->setObjectName(QStringLiteral("serialTable"));

    ErpPagedListOptions options;
    options.area = QStringLiteral("serial");
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 40;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, ledger);
    // This tab lays out the body itself, where the batch page takes a ready column from the
    // scaffold. The scaffold therefore has to be told which body it works with.
    m_parts->setBody(m_body);
    m_parts->figureRow()->hide(); // no figures: the unused row stays off the page's corner
    // The stretch gives the table all the height left under the head line.
    col->addWidget(m_body, 1);
    // rebuild() uses the head, the labels, the table and the scaffold without null checks, so the
    // binding waits until all of them exist.
    bindWholeBody(
        this, m_body, m_controller, [this] { return m_table->rowCount(); }, [this] { rebuild(); });
    return ledger;
}

// Makes the input line and the five faces of the answer. A non-null m_panel tells rebuildTrace()
// that this tab is built, and that method then touches the buttons and faces unchecked; so nothing
// may call it between the creation of m_panel and the end of this setup.
QWidget *SerialPage::buildTrace()
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *trace = new QWidget;
    trace->setObjectName(QStringLiteral("serialTrace"));
    m_traceView = trace;
    // The page watches this view for its first show event, on which eventFilter() moves the focus
    // to the field.
    trace->installEventFilter(this);
    auto *col = new QVBoxLayout(trace);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    auto *line = new QWidget(trace);
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = new QLineEdit(line);
    m_field->setObjectName(QStringLiteral("serialTraceField"));
    m_field->setPlaceholderText(QStringLiteral("输入或扫描序列号"));
    m_field->setFixedWidth(320);
    m_field->setFont(ErpText::mono(12).font());
    m_field->addAction(ErpIcons::icon(QStringLiteral("qr_code_scanner"), sem.textFaint), QLineEdit::LeadingPosition);
    // A scanner types the number and Enter: it is traced at once.
    connect(m_field, &QLineEdit::returnPressed, this, &SerialPage::runTrace);
    row->addWidget(m_field);
    m_traceButton = erpButton(QStringLiteral("查询"), QString(), ErpButtonKind::filled, line);
    m_traceButton->setObjectName(QStringLiteral("serialTraceButton"));
    connect(m_traceButton, &QPushButton::clicked, this, &SerialPage::runTrace);
    row->addWidget(m_traceButton);
    m_clear = erpButton(QStringLiteral("清空"), QString(), ErpButtonKind::text, line);
    m_clear->setObjectName(QStringLiteral("serialTraceClear"));
    // The remembered number is dropped with the answer; otherwise the refresh button would trace
    // it again and bring back what the user has just cleared.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_field->clear();
        m_tracedNumber.clear();
        m_controller->clearLookup();
    });
    row->addWidget(m_clear);
    row->addStretch(1);
    // The ledger read again, and the number whose answer is shown traced again.
    m_traceRefresh = list_parts::refreshButton(QStringLiteral("serialTraceRefresh"), line);
    // Uses the remembered number, not the field. If "A1" was traced and the field now holds "A12",
    // a refresh asks for "A1" again, the number the panel is about. With nothing traced, only the
    // ledger is read.
    connect(m_traceRefresh, &QPushButton::clicked, this, [this] {
        m_controller->load();
        if (!m_tracedNumber.isEmpty())
            m_controller->trace(m_tracedNumber);
    });
    row->addWidget(m_traceRefresh);
    col->addWidget(line);

    m_panel = new QStackedWidget(trace);
    m_panel->setObjectName(QStringLiteral("serialTracePanel"));

    auto *tracing = new ErpCard(m_panel);
    tracing->setPadding(0);
    tracing->setBody(new ErpSkeleton(5, 44));
    m_tracingFace = tracing;

    auto *error = new ErpCard(m_panel);
    auto *errorBody = new QWidget(error);
    QVBoxLayout *errorCol = centredColumn(errorBody);
    errorCol->addWidget(erpIconLabel(QStringLiteral("error_outline"), sem.dangerColor, 36, errorBody));
    // Left empty here; rebuildTrace() fills it with the controller's message just before this face
    // is shown.
    m_errorText = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::current().text, errorBody);
    m_errorText->setObjectName(QStringLiteral("serialTraceError"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorCol->addWidget(m_errorText);
    error->setBody(errorBody);
    m_errorFace = error;

    auto *placeholder = new ErpCard(m_panel);
    placeholder->setBody(new ErpEmptyState(QStringLiteral("扫描或输入序列号"),
                                           QStringLiteral("可以查到商品、入库仓库、卖出时间与质保状态"),
                                           ErpIcons::icon(QStringLiteral("qr_code_scanner"), sem.textFaint, 40)));
    placeholder->setObjectName(QStringLiteral("serialTracePlaceholder"));
    m_placeholderFace = placeholder;

    auto *notFound = new ErpCard(m_panel);
    auto *notFoundBody = new QWidget(notFound);
    QVBoxLayout *nfCol = centredColumn(notFoundBody);
    nfCol->addWidget(erpIconLabel(QStringLiteral("search_off"), sem.textFaint, 36, notFoundBody));
    m_notFoundText = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::current().text, notFoundBody);
    m_notFoundText->setObjectName(QStringLiteral("serialTraceNotFound"));
    m_notFoundText->setAlignment(Qt::AlignCenter);
    nfCol->addWidget(m_notFoundText);
    m_notFoundNumber = erpLabel(QString(), ErpText::mono(11), sem.textFaint, notFoundBody);
    m_notFoundNumber->setObjectName(QStringLiteral("serialTraceNotFoundNumber"));
    m_notFoundNumber->setAlignment(Qt::AlignCenter);
    nfCol->addWidget(m_notFoundNumber);
    notFound->setBody(notFoundBody);
    m_notFoundFace = notFound;

    m_foundFace = new QScrollArea(m_panel);
    m_foundFace->setObjectName(QStringLiteral("serialTraceFound"));
    // The view inside follows the width of the area, so long values wrap instead of making the
    // panel scroll sideways.
    m_foundFace->setWidgetResizable(true);
    m_foundFace->setFrameShape(QFrame::NoFrame);

    // The cast gives all entries one type, which the braced list needs. The faces are later chosen
    // by pointer, so their order matters only for the first: a stack shows the first widget added
    // until told otherwise.
    for (QWidget *face :
         {m_tracingFace, m_errorFace, m_placeholderFace, m_notFoundFace, static_cast<QWidget *>(m_foundFace)})
        m_panel->addWidget(face);
    col->addWidget(m_panel, 1);
    // The controller may already hold an answer, an error or a running trace from before this tab
    // was opened, and earlier calls returned without drawing it.
    rebuildTrace();
    return trace;
}

// Enter and the button both end here. Spaces around the typed or scanned number are removed before
// it is remembered and sent, so a refresh repeats exactly the same request. An empty field leaves
// the remembered number empty, and the refresh then skips the trace.
void SerialPage::runTrace()
{
    m_tracedNumber = m_field->text().trimmed();
    m_controller->trace(m_tracedNumber);
}

// Copies the ledger's state into its widgets. It does not touch the trace tab, which has its own
// method.
void SerialPage::rebuild()
{
    SerialController &c = *m_controller;
    m_table->setRows(c.rows());
    // With no rows the head disappears along with its refresh button; the empty state offers its
    // own action to read again.
    m_ledgerHead->setVisible(!c.rows().isEmpty());
    // For 35 rows with 12 in stock the line reads "35 个序列号 · 12 个在库". When the read was cut off,
    // the prefix below marks both numbers as covering the loaded rows only.
    QString count = QString::number(c.rows().size()) + QStringLiteral(" 个序列号 · ") +
                    QString::number(c.inStockCount()) + QStringLiteral(" 个在库");
    // A capped ledger counts what was read, and says so.
    if (c.capped())
        count = QStringLiteral("已加载的 ") + count;
    m_ledgerCount->setText(count);
    m_capped->setText(QStringLiteral("只显示前 %1 条").arg(SerialController::kPerPage));
    m_capped->setVisible(c.capped());
    m_parts->rebuild();
}

// Builds a fresh widget tree from one answer. The values are copied into labels and no reference
// to the answer is kept, so the controller may replace it afterwards. The caller has to give the
// returned view an owner.
QWidget *SerialPage::foundView(const SerialLookup &r)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *view = new QWidget;
    auto *col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto *unit = new ErpCard(view);
    unit->setObjectName(QStringLiteral("serialUnitCard"));
    auto *unitBody = new QWidget(unit);
    auto *unitCol = new QVBoxLayout(unitBody);
    unitCol->setContentsMargins(0, 0, 0, 0);
    unitCol->setSpacing(0);
    auto *title = new QWidget(unitBody);
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, 0, 0, 6);
    titleRow->setSpacing(8);
    QLabel *name = erpLabel(r.productName.isEmpty() ? QStringLiteral("未命名商品") : r.productName, ErpText::label(),
                            ErpTheme::current().text, title);
    name->setObjectName(QStringLiteral("serialUnitName"));
    titleRow->addWidget(name);
    // An answer without a warranty label gets no badge at all, rather than an empty one.
    if (!r.warrantyLabel.isEmpty()) {
        auto *badge = new ErpStatusBadge(r.warrantyLabel, ErpStatusKind::custom, title);
        badge->setObjectName(QStringLiteral("serialWarrantyBadge"));
        badge->setColor(r.inWarranty() ? sem.successColor : sem.textFaint);
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    unitCol->addWidget(title);
    // The number and its status are shown for any found unit; the lines after them depend on the
    // data.
    unitCol->addWidget(kv(QStringLiteral("序列号"), r.serialNo, true, unitBody));
    unitCol->addWidget(kv(QStringLiteral("当前状态"), serialTraceText(r.serialStatus), false, unitBody));
    // The order here is the order on screen. The flag picks the monospaced font, used for the
    // order number and the phone. A new optional line needs just one more entry.
    const struct {
        const char *label;
        QString value;
        bool mono;
    } optional[] = {{"所在仓库", r.warehouseName, false}, {"单位", r.unit, false},
                    {"销售单号", r.orderNo, true},        {"购买客户", r.customerName, false},
                    {"联系电话", r.customerPhone, true},  {"售出时间", r.soldAt, false}};
    // Empty values are left out with their labels, so a unit not yet sold shows no blank sale
    // lines.
    for (const auto &o : optional)
        if (!o.value.isEmpty())
            unitCol->addWidget(kv(QString::fromUtf8(o.label), o.value, o.mono, unitBody));
    unit->setBody(unitBody);
    col->addWidget(unit);

    if (r.hasWarrantyCard()) {
        auto *warranty = new ErpCard(view);
        warranty->setObjectName(QStringLiteral("serialWarrantyCard"));
        auto *wBody = new QWidget(warranty);
        auto *wCol = new QVBoxLayout(wBody);
        wCol->setContentsMargins(0, 0, 0, 0);
        wCol->setSpacing(0);
        QLabel *caption = erpLabel(QStringLiteral("质保信息"), ErpText::micro().withWeight(400), sem.textFaint, wBody);
        wCol->addWidget(caption);
        wCol->addSpacing(4);
        // 12 gives "12 个月"; zero or less reads as no warranty instead of "0 个月".
        wCol->addWidget(kv(QStringLiteral("质保期"),
                           r.warrantyMonths > 0 ? QString::number(r.warrantyMonths) + QStringLiteral(" 个月")
                                                : QStringLiteral("无质保"),
                           false, wBody));
        if (!r.warrantyEnd.isEmpty())
            wCol->addWidget(kv(QStringLiteral("到期日"), r.warrantyEnd, false, wBody));
        // Both tests are needed: the days are shown only while the warranty runs, and a count of 0
        // is left out.
        if (r.inWarranty() && r.warrantyDaysLeft > 0)
            wCol->addWidget(
                kv(QStringLiteral("剩余"), QString::number(r.warrantyDaysLeft) + QStringLiteral(" 天"), false, wBody));
        warranty->setBody(wBody);
        col->addWidget(warranty);
    }
    // The scroll area stretches this view to its own height; the spare room goes below the cards
    // instead of between them.
    col->addStretch(1);
    return view;
}

// Works in two steps: it picks the face from the controller's state, then updates the widgets if
// they exist. The face is stored before the null check so that traceFace() is right even when the
// trace tab is still unbuilt.
void SerialPage::rebuildTrace()
{
    SerialController &c = *m_controller;
    // The order of the tests is the rule. A running trace hides an earlier error or answer, an
    // error hides an answer, and only when none of the three is present does the placeholder show.
    if (c.tracing())
        m_traceFace = TraceFace::tracing;
    else if (c.traceError())
        m_traceFace = TraceFace::error;
    else if (!c.lookup())
        m_traceFace = TraceFace::placeholder;
    else
        m_traceFace = c.lookup()->found ? TraceFace::found : TraceFace::notFound;
    if (!m_panel)
        return; // the trace tab has not been opened yet
    m_traceButton->setEnabled(!c.tracing());
    // The refresh starts a ledger read as well as a trace, so it waits for both to end; the query
    // button waits only for the trace.
    m_traceRefresh->setEnabled(!c.tracing() && !c.loading());
    m_traceButton->setText(c.tracing() ? QStringLiteral("查询中…") : QStringLiteral("查询"));
    // Text typed but not yet traced does not bring up the clear button; it needs an answer or an
    // error to clear.
    m_clear->setVisible(c.lookup().has_value() || c.traceError().has_value());

    switch (m_traceFace) {
    case TraceFace::tracing: m_panel->setCurrentWidget(m_tracingFace); break;
    case TraceFace::error:
        // This face is chosen only when traceError() holds a value, so it can be dereferenced. The
        // lookup in the two cases below rests on the same choice.
        m_errorText->setText(*c.traceError());
        m_panel->setCurrentWidget(m_errorFace);
        break;
    case TraceFace::placeholder: m_panel->setCurrentWidget(m_placeholderFace); break;
    case TraceFace::notFound:
        m_notFoundText->setText(c.lookup()->message.isEmpty() ? QStringLiteral("系统中查不到该序列号")
                                                              : c.lookup()->message);
        m_notFoundNumber->setText(c.lookup()->serialNo);
        m_panel->setCurrentWidget(m_notFoundFace);
        break;
    case TraceFace::found:
        // Built once per answer; a change of the ledger leaves it as it is.
        if (m_shownTrace != c.traceNumber()) {
            // setWidget() deletes the view shown before. Doing this on each change signal would
            // also lose the scroll position and any selected text, which is why the trace number
            // is compared first.
            m_foundFace->setWidget(foundView(*c.lookup()));
            m_shownTrace = c.traceNumber();
        }
        m_panel->setCurrentWidget(m_foundFace);
        break;
    }
}
