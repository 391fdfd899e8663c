/*
 * Builds a master list page and keeps it in step with its list controller. Input in the search
 * field, the filters or the refresh button goes to the controller, whose changed signal brings
 * control back to refreshView(), where buttons, cards and the empty state are set from its state.
 * Forms and row writes follow one pattern: wait for the dialog or the request, refresh the list,
 * then show a toast. m_busyRows holds the ids whose write is under way and blocks a second one.
 * The constructor only connects and schedules the load; build() must follow once the typed table
 * exists.
 */
#include "master_page_scaffold.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

ErpCell MasterRowActions::cell(bool active, std::function<void()> onEdit, std::function<void()> onToggle,
                               std::function<void()> onDelete, bool enabled, bool deletable)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    QList<ErpCellAction> actions;
    actions.append({QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("mode_edit_outline"), sem.textMuted,
                    std::move(onEdit), enabled});
    // Label and icon name what the click will do, not the present state: an active record offers
    // "停用".
    actions.append({QStringLiteral("toggle"), active ? QStringLiteral("停用") : QStringLiteral("启用"),
                    active ? QStringLiteral("pause_circle_outline") : QStringLiteral("play_circle_outline"),
                    sem.textMuted, std::move(onToggle), enabled});
    // Needs both flags, so a reserved record keeps its delete button grey even when no write runs.
    actions.append({QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete_outline"), sem.dangerColor,
                    std::move(onDelete), enabled && deletable});
    return ErpCell::buttons(std::move(actions));
}

// list must not be null. refreshView() is connected before the widgets exist, which is why it
// returns early until build() has made m_body.
MasterPageScaffoldBase::MasterPageScaffoldBase(MasterListBase *list, const Texts &texts, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_texts(texts)
{
    connect(m_list, &PaginatedListBase::changed, this, &MasterPageScaffoldBase::refreshView);
    // The first load after the first frame.
    QTimer::singleShot(0, m_list, [list] { list->load(); });
}

// m_list must still be alive here. It is, when it is a child of the page: children are deleted
// later, in the destructor of QWidget.
MasterPageScaffoldBase::~MasterPageScaffoldBase()
{
    // Late answers are dropped from here on; the controller goes with the page's children.
    m_list->dispose();
}

// To be called once, from the constructor of the typed part and not from the base constructor: the
// refreshView() at its end calls shownRowCount(), which is pure virtual here and reads the typed
// table. The table and the passed filters become part of the page's widget tree.
void MasterPageScaffoldBase::build(ErpDataTableView *table, QList<QWidget *> summaryCards,
                                   QList<QWidget *> leadingFilters, QList<QWidget *> trailingFilters)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const QString &area = m_texts.area;
    m_table = table;
    m_table->setObjectName(area + QStringLiteral("Table"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new ErpPage(m_texts.title, m_texts.subtitle, this);
    m_page->setBreadcrumbs({QStringLiteral("首页"), m_texts.subtitle, m_texts.title});
    m_page->setBodyScrollsWhenShort(true);
    outer->addWidget(m_page);

    // Actions.
    m_refresh = list_parts::refreshButton(area + QStringLiteral("Refresh"), nullptr);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_list->refresh(); });
    m_create = erpButton(m_texts.createLabel, QStringLiteral("add"), ErpButtonKind::filled, nullptr, {}, 16);
    m_create->setObjectName(area + QStringLiteral("Create"));
    connect(m_create, &QPushButton::clicked, this, &MasterPageScaffoldBase::openForm);
    m_page->setActions({m_refresh, m_create});

    // Toolbar: search, status, clear.
    auto *toolbar = new QWidget;
    auto *flow = new ErpFlowLayout(toolbar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignVCenter);
    const ErpSearchField search = erpSearchField(
        m_texts.searchHint, area, toolbar,
        {.width = m_texts.searchWidth, .height = 0, .clearColor = sem.textMuted, .font = ErpText::bodySmall().font()});
    m_search = search.edit;
    m_clearSearch = search.clear;
    // Clearing the text is enough, since textChanged below then hides the icon and passes the
    // empty keyword to the list.
    connect(m_clearSearch, &QAction::triggered, this, [this] { m_search->clear(); });
    // textChanged also fires when code sets the text, so such a change starts a search too;
    // clearFilters() has to block it.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearSearch->setVisible(!text.isEmpty());
        m_list->search(text);
    });
    // Enter takes the present text to searchNow() instead of search(), which each change of the
    // text uses.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_list->searchNow(m_search->text()); });
    flow->addWidget(m_search);
    for (QWidget *w : leadingFilters) {
        w->setParent(toolbar);
        flow->addWidget(w);
    }

    if (m_texts.showStatusFilter) {
        m_status = list_parts::statusFilter(area + QStringLiteral("StatusFilter"), toolbar);
        connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
            // Three states: an invalid variant means no status filter (nullopt), true and false
            // ask for one status. Turning an invalid variant into a bool would give false and so
            // filter by mistake.
            m_list->setStatus(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
        });
        flow->addWidget(m_status);
    }
    for (QWidget *w : trailingFilters) {
        w->setParent(toolbar);
        flow->addWidget(w);
    }

    m_clearFilters = list_parts::clearFiltersButton(area + QStringLiteral("ClearFilters"), toolbar);
    connect(m_clearFilters, &QPushButton::clicked, this, &MasterPageScaffoldBase::clearFilters);
    flow->addWidget(m_clearFilters);
    m_page->setToolbar(toolbar);

    // Body: the summary row, then the list.
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    if (m_texts.showSummary) {
        auto *row = new ListFigureRow(area + QStringLiteral("Summary"), body);
        m_summaryRow = row;
        // The default cards are made only when the page brings none. Both are made together, so
        // refreshView() tests m_totalCard alone before using either; cards of the page's own are
        // not updated there.
        if (summaryCards.isEmpty()) {
            m_totalCard =
                new ErpStatCard(QStringLiteral("记录总数"), QStringLiteral("0"),
                                ErpIcons::icon(QStringLiteral("format_list_bulleted"), ErpTheme::brand(), 18));
            m_totalCard->setObjectName(area + QStringLiteral("TotalCard"));
            m_shownCard = new ErpStatCard(QStringLiteral("本页条数"), QStringLiteral("0"),
                                          ErpIcons::icon(QStringLiteral("verified_user"), ErpTheme::good(), 18));
            m_shownCard->setObjectName(area + QStringLiteral("ShownCard"));
            m_shownCard->setAccent(ErpTheme::good());
            summaryCards = {m_totalCard, m_shownCard};
        }
        for (QWidget *card : summaryCards)
            row->addWidget(card);
        col->addWidget(m_summaryRow);
        col->addSpacing(12);
    }

    ErpPagedListOptions options;
    options.area = area;
    options.footerText = m_texts.footerText;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, body);
    col->addWidget(m_body, 1);
    m_page->setBody(body);

    // The row count is passed as a function, so it is read from the table when needed; it can
    // differ from the controller's count when the page rearranges or leaves out records.
    bindPagedList(m_body, m_list, [this] { return shownRowCount(); });
    if (m_texts.tallFrom > 0) {
        // The height below the toolbar is the page's body scroll's viewport.
        m_page->setBodyScrollsWhenShort(true);
        if (auto *scroll = m_page->findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll")))
            scroll->viewport()->installEventFilter(this);
    }
    refreshView();
}

// Installed on the viewport of the page's body scroll, and only when tallFrom is above 0. The
// resize is observed, not consumed: the base class's answer lets the viewport handle it as usual.
bool MasterPageScaffoldBase::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        placeListHeight(static_cast<QWidget *>(watched)->height());
    return QWidget::eventFilter(watched, event);
}

// Needs m_body, so build() must have run. With tallFrom 600 and shortListHeight 380, a height of
// 599 fixes the list at 380, while 600 passes nullopt and the list takes the height left.
void MasterPageScaffoldBase::placeListHeight(int available)
{
    if (m_texts.tallFrom <= 0)
        return;
    m_body->setListHeight(available < m_texts.tallFrom ? std::optional<int>(m_texts.shortListHeight) : std::nullopt);
}

// Everything is set again from the controller on each change, so the order in which changes arrive
// does not matter and no widget keeps a state of its own.
void MasterPageScaffoldBase::refreshView()
{
    if (!m_body)
        return;
    MasterListBase &c = *m_list;
    m_refresh->setEnabled(!c.loading());
    erpSetShown(m_clearFilters, c.hasFilter());
    // Written back from the controller so that the control also follows a status cleared
    // elsewhere, as by clearFilters().
    if (m_status)
        m_status->setSelectedValue(c.status() ? QVariant(*c.status()) : QVariant());

    // Placeholders while the body shows its skeleton (never loaded, no failure).
    const bool firstLoad = !c.loaded() && !c.error();
    if (m_totalCard) {
        m_totalCard->setValue(QString::number(c.total()));
        m_totalCard->setLoading(firstLoad);
        m_shownCard->setValue(QString::number(shownRowCount()));
        m_shownCard->setLoading(firstLoad);
    }

    ErpEmptyState *empty = m_body->emptyState();
    // Text and button are chosen together: an empty result under a filter offers to clear the
    // filters, an empty list offers to create a record. They are set even while rows are shown,
    // ready for when the list becomes empty.
    if (c.hasFilter()) {
        empty->setTitle(m_texts.emptyFilteredTitle.isEmpty() ? QStringLiteral("没有符合条件的记录")
                                                             : m_texts.emptyFilteredTitle);
        empty->setMessage(QStringLiteral("试试放宽筛选条件，或清空搜索关键词"));
        empty->setIcon(m_texts.emptyFilteredIcon.isEmpty()
                           ? ErpIcons::icon(ErpIconName::searchOff, ErpTheme::semantic().textFaint)
                           : ErpIcons::icon(m_texts.emptyFilteredIcon, ErpTheme::semantic().textFaint, 36));
        empty->setAction(QStringLiteral("清空筛选"), [this] { clearFilters(); });
    } else {
        empty->setTitle(m_texts.emptyTitle);
        empty->setMessage(m_texts.emptyMessage);
        empty->setIcon(ErpIcons::icon(m_texts.emptyIcon, ErpTheme::semantic().textFaint, 36));
        empty->setAction(m_texts.createLabel, [this] { openForm(); });
    }
    m_table->viewport()->update(); // row buttons follow the busy rows
}

// With its signals blocked, the emptied field does not call search() as well, so clearFilters() of
// the controller makes the only request. The blocked handler would also have hidden the clear
// icon, so that is done by hand.
void MasterPageScaffoldBase::clearFilters()
{
    const QSignalBlocker block(m_search);
    m_search->clear();
    m_clearSearch->setVisible(false);
    m_list->clearFilters();
}

void MasterPageScaffoldBase::openForm()
{
    // createDialog() may answer null, which runForm() ignores. Without a createdMessage, a
    // createLabel of "新增分类" gives the toast "新增分类成功".
    runForm(createDialog(),
            m_texts.createdMessage.isEmpty() ? m_texts.createLabel + QStringLiteral("成功") : m_texts.createdMessage);
}

void MasterPageScaffoldBase::runForm(MasterFormDialog *dialog, QString successMessage)
{
    if (!dialog)
        return;
    // Both waits use the page as context, so their callbacks are dropped if the page is destroyed
    // first. A dialog closed without a save neither refreshes nor shows a toast.
    QCoro::connect(erpAskAccepted(dialog), this, [this, successMessage](bool saved) {
        if (saved) // said once the list shows the record
            QCoro::connect(m_list->refresh(), this,
                           [this, successMessage] { ErpToast::success(this, successMessage); });
    });
}

// The refusals come before write() is called, so a refused write sends nothing. write should be a
// plain function that returns a task, as in toggleRecord(): this copy is destroyed when the method
// returns, and the captures of a lambda coroutine would go with it while its request still runs.
void MasterPageScaffoldBase::runRowWrite(qint64 rowId, std::function<QCoro::Task<ApiResult>()> write,
                                         QString successMessage)
{
    if (!write || m_busyRows.contains(rowId))
        return; // one request per row at a time
    if (!namesRecord(rowId)) {
        ErpToast::warning(this, unnamedRecordMessage());
        return;
    }
    // Marked before write() starts the request, so a second click finds the row busy. Each path
    // below must end in endRowWrite(), or the row's buttons would stay disabled.
    m_busyRows.insert(rowId);
    m_table->viewport()->update();
    QCoro::connect(write(), this, [this, rowId, successMessage](const ApiResult &result) {
        // A definite refusal changed nothing on the server, so the row is released at once and no
        // refresh is made.
        if (!result.ok() && !result.error->outcomeUnknown()) {
            endRowWrite(rowId);
            ErpToast::error(this, result.userMessage());
            return;
        }
        // The row stays busy until the refresh shows what the server holds; a write whose answer never came is
        // not offered again before then (a second switch would turn the record back).
        const QString said =
            result.ok() ? successMessage : outcomeUnknownMessage(*result.error, QStringLiteral("已刷新列表"));
        // result is a reference that is valid only during this callback, so the message and the
        // flag are copied for the one that runs after the refresh.
        const bool done = result.ok();
        QCoro::connect(m_list->refresh(), this, [this, rowId, said, done] {
            endRowWrite(rowId);
            if (done)
                ErpToast::success(this, said);
            else
                ErpToast::error(this, said);
        });
    });
}

// active is the status the caller read from its record, not a fresh one from the server. Sending
// again from a stale row would therefore repeat the same target state or undo a newer one, which
// the busy mark held through the refresh prevents.
void MasterPageScaffoldBase::toggleRecord(qint64 id, bool active)
{
    runRowWrite(
        id, [this, id, active] { return m_list->setActive(id, !active); },
        active ? QStringLiteral("已停用") : QStringLiteral("已启用"));
}

// The refusal is tested first, so its text is shown even while the row is busy. No question is
// asked here; confirmDeleteRecord() is the variant that asks.
void MasterPageScaffoldBase::deleteRecord(qint64 id, const QString &refusal)
{
    if (!refusal.isEmpty()) {
        ErpToast::warning(this, refusal);
        return;
    }
    runRowWrite(
        id, [this, id] { return m_list->remove(id); }, QStringLiteral("已删除"));
}

void MasterPageScaffoldBase::confirmDeleteRecord(qint64 id, const QString &title, const QString &question,
                                                 QString successMessage)
{
    // Checked before the dialog opens, so nobody confirms a delete that could not be sent.
    // runRowWrite() checks again after the answer, because another write of the row may have
    // started while the dialog was open.
    if (m_busyRows.contains(id))
        return;
    if (!namesRecord(id)) {
        ErpToast::warning(this, unnamedRecordMessage());
        return;
    }
    auto *ask = new ErpConfirmDialog(title, question, QStringLiteral("删除"), this);
    ask->setObjectName(m_texts.area + QStringLiteral("DeleteDialog"));
    erpSetButtonFill(ask->confirmButton(), ErpTheme::current().error);
    QCoro::connect(erpAskAccepted(ask), this, [this, id, successMessage](bool yes) {
        if (yes)
            runRowWrite(
                id, [this, id] { return m_list->remove(id); }, successMessage);
    });
}

// Removing an id that is not in the set does nothing. The repaint is needed because changing the
// set alone does not redraw the row's buttons.
void MasterPageScaffoldBase::endRowWrite(qint64 rowId)
{
    m_busyRows.remove(rowId);
    m_table->viewport()->update();
}
