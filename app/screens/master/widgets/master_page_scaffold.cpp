/*
 * Lays out a list page around a controller, m_list, and keeps the widgets in step with it. Typing,
 * clicks and scrolling are passed to the controller; its changed signal leads to refreshView(),
 * which reads the state afresh and picks one of four stacked bodies: skeleton, error, empty or
 * table. build() has to run before anything can be shown. Dialogs and row writes are coroutines
 * that wait for their result, reload the list and then show a toast, testing after each wait that
 * the page still exists.
 */
#include "master_page_scaffold.h"

#include "erp_ui/components/erp_dialog_await.h"

#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// `active` is the row's present state and the toggle offers the opposite: an active row gets 停用
// with the pause icon, an inactive one 启用 with the play icon. `enabled` applies to all three
// actions, so a busy row is locked as a whole.
ErpCell MasterRowActions::cell(bool active, std::function<void()> onEdit, std::function<void()> onToggle,
                               std::function<void()> onDelete, bool enabled)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    QList<ErpCellAction> actions;
    actions.append({QStringLiteral("edit"), QStringLiteral("编辑"), QStringLiteral("mode_edit_outline"), sem.textMuted,
                    std::move(onEdit), enabled});
    actions.append({QStringLiteral("toggle"), active ? QStringLiteral("停用") : QStringLiteral("启用"),
                    active ? QStringLiteral("pause_circle_outline") : QStringLiteral("play_circle_outline"),
                    sem.textMuted, std::move(onToggle), enabled});
    actions.append({QStringLiteral("delete"), QStringLiteral("删除"), QStringLiteral("delete_outline"), sem.dangerColor,
                    std::move(onDelete), enabled});
    return ErpCell::buttons(std::move(actions));
}

namespace {
QPushButton *iconButton(const QString &text, const QString &icon, ErpButtonKind kind, const QColor &color,
                        QWidget *parent)
{
    auto *b = new QPushButton(ErpIcons::icon(icon, color, 16), text, parent);
    b->setIconSize(QSize(16, 16));
    erpSetButtonKind(b, kind);
    return b;
}
} // namespace

MasterPageScaffoldBase::MasterPageScaffoldBase(MasterListBase *list, const Texts &texts, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
    , m_texts(texts)
{
    connect(m_list, &PaginatedListBase::changed, this, &MasterPageScaffoldBase::refreshView);
    connect(m_list, &PaginatedListBase::loadFailed, this, &MasterPageScaffoldBase::onLoadFailed);
    // The first load after the first frame.
    QTimer::singleShot(0, this, [this] { startLoad(); });
}

MasterPageScaffoldBase::~MasterPageScaffoldBase()
{
    // Late answers are dropped from here on; the controller goes with the page's children.
    m_list->dispose();
}

QCoro::Task<void> MasterPageScaffoldBase::startLoad()
{
    return m_list->load();
}

// Call it once, as a widget takes only one top-level layout. The given table is placed in the last
// page of the stack, and an empty summaryCards asks for the two standard cards.
void MasterPageScaffoldBase::build(ErpDataTableView *table, QList<QWidget *> summaryCards)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    m_table = table;
    m_table->setObjectName(QStringLiteral("table"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new ErpPage(m_texts.title, m_texts.subtitle, this);
    m_page->setBreadcrumbs({QStringLiteral("首页"), m_texts.subtitle, m_texts.title});
    outer->addWidget(m_page);

    // Actions.
    m_refresh = iconButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined,
                           ErpTheme::current().text, nullptr);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    // The task is not awaited; what comes of the reload reaches the page through the controller's
    // signals.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_list->refresh(); });
    m_create = iconButton(m_texts.createLabel, QStringLiteral("add"), ErpButtonKind::filled,
                          ErpTheme::current().onPrimary, nullptr);
    m_create->setObjectName(QStringLiteral("createButton"));
    connect(m_create, &QPushButton::clicked, this, [this] { openForm(); });
    m_page->setActions({m_refresh, m_create});

    // Toolbar: search, status, clear.
    auto *toolbar = new QWidget;
    auto *flow = new ErpFlowLayout(toolbar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignVCenter);
    m_search = new QLineEdit(toolbar);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setFixedWidth(270);
    m_search->setPlaceholderText(m_texts.searchHint);
    m_search->setFont(ErpText::bodySmall().font());
    m_search->addAction(ErpIcons::icon(ErpIconName::search, sem.textFaint), QLineEdit::LeadingPosition);
    m_clearSearch = m_search->addAction(ErpIcons::icon(ErpIconName::close, sem.textMuted), QLineEdit::TrailingPosition);
    m_clearSearch->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch->setToolTip(QStringLiteral("清除"));
    m_clearSearch->setVisible(false);
    // clear() emits textChanged, so the handler below hides this icon and passes the empty text to
    // the search.
    connect(m_clearSearch, &QAction::triggered, this, [this] { m_search->clear(); });
    // textChanged also fires when code changes the text, which is why clearFilters() blocks the
    // signals.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clearSearch->setVisible(!text.isEmpty());
        m_list->search(text);
    });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_list->searchNow(m_search->text()); });
    flow->addWidget(m_search);

    // Without the filter m_status is not created, so refreshView() tests it before use.
    if (m_texts.showStatusFilter) {
        m_status = new ErpSegmentedButton(toolbar);
        m_status->setObjectName(QStringLiteral("statusFilter"));
        // An invalid QVariant stands for no status filter; true and false stand for the two
        // states.
        m_status->addSegment(QStringLiteral("全部"), QVariant());
        m_status->addSegment(QStringLiteral("启用"), true);
        m_status->addSegment(QStringLiteral("停用"), false);
        m_status->setShowCheckmark(false);
        m_status->setCompact(true);
        m_status->setLabelSize(12.5);
        m_status->setSelectedValue(QVariant());
        connect(m_status, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
            // Validity is tested first because toBool() turns an invalid value into false, which
            // would make 全部 filter for 停用.
            m_list->setStatus(v.isValid() ? std::optional<bool>(v.toBool()) : std::nullopt);
        });
        flow->addWidget(m_status);
    }

    m_clearFilters = iconButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text,
                                sem.textMuted, toolbar);
    m_clearFilters->setObjectName(QStringLiteral("clearFiltersButton"));
    connect(m_clearFilters, &QPushButton::clicked, this, &MasterPageScaffoldBase::clearFilters);
    flow->addWidget(m_clearFilters);
    m_page->setToolbar(toolbar);

    // Body.
    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(0);
    if (m_texts.showSummary) {
        m_summaryRow = new QWidget(body);
        m_summaryRow->setObjectName(QStringLiteral("summaryRow"));
        auto *row = new QHBoxLayout(m_summaryRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // refreshView() updates only the cards made here. Cards passed in have to be kept up to
        // date by their owner.
        if (summaryCards.isEmpty()) {
            m_totalCard =
                new ErpStatCard(QStringLiteral("记录总数"), QStringLiteral("0"),
                                ErpIcons::icon(QStringLiteral("format_list_bulleted"), ErpTheme::brand(), 18));
            m_totalCard->setObjectName(QStringLiteral("totalCard"));
            m_shownCard = new ErpStatCard(QStringLiteral("本页条数"), QStringLiteral("0"),
                                          ErpIcons::icon(QStringLiteral("verified_user"), ErpTheme::good(), 18));
            m_shownCard->setObjectName(QStringLiteral("shownCard"));
            m_shownCard->setAccent(ErpTheme::good());
            summaryCards = {m_totalCard, m_shownCard};
        }
        for (QWidget *card : summaryCards)
            row->addWidget(card, 1);
        col->addWidget(m_summaryRow);
        col->addSpacing(12);
    }

    // refreshView() and bodyState() tell the pages apart by pointer, not by index, so their order
    // in the stack carries no meaning.
    m_stack = new QStackedWidget(body);
    m_stack->setObjectName(QStringLiteral("bodyStack"));

    m_skeletonCard = new ErpCard;
    m_skeletonCard->setPadding(16);
    auto *skeleton = new ErpSkeleton(12, 46);
    skeleton->setObjectName(QStringLiteral("skeleton"));
    m_skeletonCard->setBody(skeleton);
    m_stack->addWidget(m_skeletonCard);

    m_errorCard = new ErpErrorCard;
    m_errorCard->setObjectName(QStringLiteral("errorCard"));
    m_errorCard->retryButton()->setObjectName(QStringLiteral("retryButton"));
    connect(m_errorCard, &ErpErrorCard::retry, this, [this] { m_list->refresh(); });
    m_stack->addWidget(m_errorCard);

    m_emptyCard = new ErpCard;
    m_emptyCard->setPadding(16);
    m_empty = new ErpEmptyState;
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_emptyCard->setBody(m_empty);
    m_stack->addWidget(m_emptyCard);

    m_tableCard = new ErpCard;
    m_tableCard->setPadding(0);
    auto *tableBox = new QWidget;
    auto *tl = new QVBoxLayout(tableBox);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(m_table, 1);
    m_progress = new QProgressBar(tableBox);
    m_progress->setObjectName(QStringLiteral("loadMoreProgress"));
    // An empty range turns the bar into a running indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(2);
    m_progress->setTextVisible(false);
    m_progress->hide();
    tl->addWidget(m_progress);
    m_tableCard->setBody(tableBox);
    m_stack->addWidget(m_tableCard);
    col->addWidget(m_stack, 1);

    // Footer.
    col->addSpacing(8);
    auto *footer = new QWidget(body);
    auto *fl = new QHBoxLayout(footer);
    fl->setContentsMargins(0, 0, 0, 0);
    m_footer = new QLabel(footer);
    m_footer->setObjectName(QStringLiteral("footerLabel"));
    m_footer->setFont(ErpText::caption().withSize(12.5).font());
    QPalette fp = m_footer->palette();
    fp.setColor(QPalette::WindowText, sem.textFaint);
    m_footer->setPalette(fp);
    fl->addWidget(m_footer);
    fl->addStretch(1);
    m_loadMore = new QPushButton(QStringLiteral("加载更多"), footer);
    m_loadMore->setObjectName(QStringLiteral("loadMoreButton"));
    erpSetButtonKind(m_loadMore, ErpButtonKind::outlined);
    connect(m_loadMore, &QPushButton::clicked, this, [this] { m_list->loadMore(); });
    fl->addWidget(m_loadMore);
    col->addWidget(footer);
    m_page->setBody(body);

    // The bar's value changes only when the table can scroll; with few rows the footer button is
    // the way to load more.
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, &MasterPageScaffoldBase::onScroll);
    // Brings the new widgets to the controller's present state, as a change signalled before
    // build() was skipped.
    refreshView();
}

// Reads the stack rather than the controller, so it reports what refreshView() last put on show.
QString MasterPageScaffoldBase::bodyState() const
{
    QWidget *w = m_stack ? m_stack->currentWidget() : nullptr;
    if (w == m_skeletonCard)
        return QStringLiteral("skeleton");
    if (w == m_errorCard)
        return QStringLiteral("errorCard");
    if (w == m_emptyCard)
        return QStringLiteral("emptyState");
    if (w == m_tableCard)
        return QStringLiteral("table");
    return QString();
}

void MasterPageScaffoldBase::refreshView()
{
    // The signals are connected in the constructor, so a change can arrive before build() has made
    // the widgets.
    if (!m_stack)
        return;
    MasterListBase &c = *m_list;
    m_refresh->setEnabled(!c.loading());
    m_clearFilters->setVisible(c.hasFilter());
    if (m_status)
        m_status->setSelectedValue(c.status() ? QVariant(*c.status()) : QVariant());

    // True only while nothing has been loaded yet. A later reload keeps the rows on screen instead
    // of falling back to the skeleton.
    const bool firstLoad = c.loading() && !c.loaded();
    // The two standard cards are made together, so testing one is enough.
    if (m_totalCard) {
        m_totalCard->setValue(QString::number(c.total()));
        m_totalCard->setLoading(firstLoad);
        m_shownCard->setValue(QString::number(shownRowCount()));
        m_shownCard->setLoading(firstLoad);
    }

    if (firstLoad) {
        m_stack->setCurrentWidget(m_skeletonCard);
    } else if (!c.error() || c.loaded()) {
        // An error after a successful load also lands here: the old rows stay and onLoadFailed()
        // shows the message as a toast.
        if (shownRowCount() == 0) {
            // With a filter set, an empty result may only mean nothing matches, so the card offers
            // to clear the filter. Without one it offers to create a record.
            if (c.hasFilter()) {
                m_empty->setTitle(QStringLiteral("没有符合条件的记录"));
                m_empty->setMessage(QStringLiteral("试试放宽筛选条件，或清空搜索关键词"));
                m_empty->setIcon(ErpIcons::icon(ErpIconName::searchOff, ErpTheme::semantic().textFaint));
                m_empty->setAction(QStringLiteral("清空筛选"), [this] { clearFilters(); });
            } else {
                m_empty->setTitle(m_texts.emptyTitle);
                m_empty->setMessage(m_texts.emptyMessage);
                m_empty->setIcon(ErpIcons::icon(m_texts.emptyIcon, ErpTheme::semantic().textFaint, 36));
                m_empty->setAction(m_texts.createLabel, [this] { openForm(); });
            }
            m_stack->setCurrentWidget(m_emptyCard);
        } else {
            m_stack->setCurrentWidget(m_tableCard);
        }
    } else {
        // error() holds a value here, since the branch above takes every case without one.
        m_errorCard->setMessage(*c.error());
        m_stack->setCurrentWidget(m_errorCard);
    }
    m_progress->setVisible(c.loadingMore());

    // With a total of 135 and 50 rows fetched so far this reads 共 135 条 · 已加载 50.
    m_footer->setText(QStringLiteral("共 ") + QString::number(c.total()) + QStringLiteral(" 条 · 已加载 ") +
                      QString::number(c.count()));
    m_loadMore->setVisible(c.hasMore());
    // The button is hidden when nothing is left to fetch, but only disabled and relabelled while a
    // fetch runs.
    m_loadMore->setEnabled(!c.loadingMore());
    m_loadMore->setText(c.loadingMore() ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    m_table->viewport()->update(); // row buttons follow the busy rows
}

void MasterPageScaffoldBase::onScroll()
{
    const QScrollBar *bar = m_table->verticalScrollBar();
    // The difference is the distance still left to scroll: maximum 1000 and value 900 leave 100.
    // Near the end each scroll step calls loadMore() again; whether a call starts a fetch is left
    // to the controller.
    if (bar->maximum() - bar->value() < kLoadMoreDistance)
        m_list->loadMore();
}

void MasterPageScaffoldBase::onLoadFailed(const QString &message)
{
    // Before anything was loaded the error card says it; afterwards the rows stay and a toast says it.
    if (m_list->loaded())
        ErpToast::error(this, message);
}

void MasterPageScaffoldBase::clearFilters()
{
    // Blocked until the method returns, so emptying the field does not start a search of its own
    // next to the clearFilters() call. The textChanged handler is skipped too, so its other task,
    // hiding the clear icon, is done by hand below.
    const QSignalBlocker block(m_search);
    m_search->clear();
    m_clearSearch->setVisible(false);
    m_list->clearFilters();
}

// With the label 新增分类 the toast reads 新增分类成功. No member is used after the wait, so no pointer test
// is needed here.
QCoro::Task<void> MasterPageScaffoldBase::openForm()
{
    co_await runForm(createDialog(), m_texts.createLabel + QStringLiteral("成功"));
}

// Shows the dialog and returns true once it was accepted and the list reloaded. The message is
// taken by value because a reference could dangle after the first wait. The dialog is deleted
// here, so callers must not keep the pointer.
QCoro::Task<bool> MasterPageScaffoldBase::runForm(MasterFormDialog *dialog, QString successMessage)
{
    QPointer<MasterPageScaffoldBase> self(this);
    if (!dialog)
        co_return false;
    // The dialog can be destroyed while it is open, for instance together with its parent, so it
    // gets a guard of its own.
    QPointer<MasterFormDialog> dlg(dialog);
    const int result = co_await erpAwaitDialog(dialog);
    // Deletion is deferred because the dialog's submit() can still be on the stack: its accept()
    // is what ends this wait.
    if (dlg)
        dlg->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return false;
    // Reloading first means the rows are up to date when the toast appears. A failed reload is
    // reported by onLoadFailed().
    co_await m_list->refresh();
    // The form was saved by now, so the answer is true even with no page left to show the toast.
    if (!self)
        co_return true;
    ErpToast::success(this, successMessage);
    co_return true;
}

// Awaits one write for a row, keeps the row marked busy meanwhile and returns whether the write
// succeeded. A failed reload afterwards does not change the answer.
QCoro::Task<bool> MasterPageScaffoldBase::runRowWrite(qint64 rowId, QCoro::Task<ApiResult> write,
                                                      QString successMessage)
{
    QPointer<MasterPageScaffoldBase> self(this);
    if (m_busyRows.contains(rowId))
        co_return false; // one request per row at a time
    // Marked before the wait, so that a second call for the same row finds it, and repainted at
    // once so the row's buttons show it.
    m_busyRows.insert(rowId);
    m_table->viewport()->update();
    // A task can only be moved, not copied, hence the move into the wait.
    const ApiResult result = co_await std::move(write);
    // With the page gone no member may be touched, but the caller still learns how the write
    // ended.
    if (!self)
        co_return result.ok();
    if (!result.ok()) {
        // A refusal frees the row at once and leaves the rows as they are, without a reload.
        m_busyRows.remove(rowId);
        m_table->viewport()->update();
        ErpToast::error(this, result.userMessage());
        co_return false;
    }
    // The row stays busy through the reload. Freed earlier, a record just disabled would still
    // offer 停用 until the new rows arrive.
    co_await m_list->refresh();
    if (!self)
        co_return true;
    // The set holds ids, not positions, so this also works when the reload has moved the row or,
    // after a delete, dropped it.
    m_busyRows.remove(rowId);
    m_table->viewport()->update();
    ErpToast::success(this, successMessage);
    co_return true;
}
