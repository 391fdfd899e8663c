/*
 * Joins a paged list to a page of cards with optional filter chips, a refresh button and an
 * optional header. build() creates the widgets and must run before setHeader() or
 * setPageActions(), which use them. From then on the list's signals lead to sync(), which passes
 * the list's state to the body, the ring row and the header, while the user's actions go the other
 * way, into the list.
 */
#include "cloud_list_scaffold.h"

#include "app/screens/list/paged_list_binding.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_quiet_read.h"

#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

// The base is initialised before the members, so texts.title is read before texts is moved away.
CloudListScaffoldBase::CloudListScaffoldBase(CloudListBase *list, Texts texts, QWidget *parent)
    : ErpPage(texts.title, QString(), parent)
    , m_list(list)
    , m_texts(std::move(texts))
{
}

CloudListScaffoldBase::~CloudListScaffoldBase()
{
    m_list->dispose();
}

ErpChipGroup *CloudListScaffoldBase::chips() const
{
    return m_parts ? m_parts->statusChips() : nullptr;
}

QPushButton *CloudListScaffoldBase::refreshButton() const
{
    return m_parts ? m_parts->refreshButton() : nullptr;
}

void CloudListScaffoldBase::build(CardListView::Source source, std::function<void(const CloudPage &)> onLoaded)
{
    const QString &area = m_texts.area;
    m_onLoaded = std::move(onLoaded);
    if (!m_texts.breadcrumbs.isEmpty())
        setBreadcrumbs(m_texts.breadcrumbs);

    ListPageConfig config;
    config.area = area;
    config.look = ListLook::plain;
    // The desktop's stand-in for pulling the list down: a click while a page loads reads the list anew.
    config.refreshWhileLoading = true;
    config.refresh = [this] { refreshAll(); };
    config.empty = {m_texts.emptyIcon, m_texts.emptyTitle, m_texts.emptyHint, {}, {}};
    config.cardSource = std::move(source);
    config.cardLoadMoreDistance = kLoadMoreDistance;
    config.statusChips = m_texts.filters;
    config.statusChosen = m_list->status();
    config.statusPicked = [this](const QString &status) { m_list->setStatus(status); };
    m_parts = new ListPageScaffold(this, m_list, std::move(config));
    m_cards = m_parts->cards();
    m_body = m_parts->cardBody();

    // The quiet read makes a different call on the list than refreshAll(), but runs the same extra
    // read. m_alsoOnRefresh is looked up at each run, so it may be set after build().
    new ErpQuietRead(this, [this] {
        m_list->refreshKeepingRows();
        if (m_alsoOnRefresh)
            m_alsoOnRefresh();
    });
    setActions({m_parts->refreshButton()});
    new QShortcut(
        QKeySequence::Refresh, this, this, [this] { refreshAll(); }, Qt::WidgetWithChildrenShortcut);

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(8);
    if (ErpChipGroup *chips = m_parts->statusChips())
        col->addWidget(chips);

    m_headerSlot = new QVBoxLayout;
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_headerSlot);
    col->addWidget(m_body, 1);
    m_column = col;
    if (m_texts.headerUnderEmpty) {
        m_underSlot = new QVBoxLayout;
        m_underSlot->setContentsMargins(0, 0, 0, 0);
        col->addLayout(m_underSlot);
    }
    setBody(body);
    setBodyScrollsWhenShort(true);

    // Only noted here: sync() calls m_onLoaded once the body and header show the new state.
    connect(m_list, &CloudListBase::answered, this, [this] { m_answered = true; });
    connect(m_list, &PaginatedListBase::changed, this, [this] { sync(); });
    connect(m_list, &PaginatedListBase::loadFailed, m_body, [this](const QString &message) {
        // The body takes the list's current state first, then the message.
        sync();
        m_body->reportFailure(message);
    });
    connect(m_body, &ErpPagedListBody::retryRequested, this, [this] { reload(); });
    connect(m_body, &ErpPagedListBody::loadMoreRequested, m_list, [this] { m_list->loadMore(); });
    sync();
    // Waits for the event loop, so the code that called build() can add its header and actions
    // before the first load. The call is dropped if the page is gone by then.
    QTimer::singleShot(0, this, [this] { m_list->load(); });
}

void CloudListScaffoldBase::sync()
{
    ErpPagedState state = pagedStateOf(*m_list, m_list->count());
    // A reload empties the list: it shows as loading, never as an empty list or the failure before it.
    if (state.loading && state.held == 0) {
        state.loaded = false;
        state.error.reset();
    }
    m_parts->rebuild();
    // Has to come before the header is handled, because view() is read there to hide it on an
    // error or move it under the empty state.
    m_body->setState(state);
    // The ring row closes the list while a page is on its way or another one can be asked for.
    m_cards->setTail(m_list->count() > 0 && (m_list->loadingMore() || m_list->hasMore()));
    m_cards->viewport()->update();
    if (m_header) {
        erpSetShown(m_header, m_body->view() != ErpPagedView::error);
        if (m_underSlot)
            placeHeader(m_body->view() == ErpPagedView::empty);
    }
    if (m_answered) {
        // Cleared before the callback: setHeader() calls sync() again, and a callback that sets a
        // header would otherwise be run once more from inside itself.
        m_answered = false;
        if (m_onLoaded)
            m_onLoaded(cloudPage());
    }
}

void CloudListScaffoldBase::placeHeader(bool underEmpty)
{
    // Not just a shortcut: a second move under the empty state would save the fixed height as
    // m_bodyMinimum, and the body's real minimum would be lost.
    if (underEmpty == m_headerUnder)
        return;
    m_headerUnder = underEmpty;
    if (underEmpty) {
        // The empty texts take their own height, the header follows them and the rest stays free.
        m_headerSlot->removeWidget(m_header);
        m_underSlot->addWidget(m_header);
        // Tall enough for the empty state to show its hint (300 and up), inside its card (16 around, a border); a
        // short window scrolls the page.
        m_bodyMinimum = m_body->minimumHeight();
        // A hint of 280 gives 300 + 34 = 334, one of 360 gives 394.
        m_body->setFixedHeight(qMax(300, m_body->emptyState()->sizeHint().height()) + 2 * 16 + 2);
        m_column->setStretchFactor(m_body, 0);
        m_column->setStretchFactor(m_underSlot, 1);
        m_underSlot->setAlignment(m_header, Qt::AlignTop);
    } else {
        m_underSlot->removeWidget(m_header);
        m_headerSlot->addWidget(m_header);
        // setFixedHeight() set both the minimum and the maximum, so both are undone before the
        // body can stretch again.
        m_body->setMinimumHeight(m_bodyMinimum);
        m_body->setMaximumHeight(QWIDGETSIZE_MAX);
        m_column->setStretchFactor(m_underSlot, 0);
        m_column->setStretchFactor(m_body, 1);
    }
}

void CloudListScaffoldBase::setHeader(QWidget *header)
{
    // Brings the old header back to the top, which also frees the body's height. The new one then
    // starts in the upper slot, and sync() moves it down if the list is empty.
    if (m_headerUnder)
        placeHeader(false);
    delete m_header;
    m_header = header;
    if (!m_header)
        return;
    m_header->setObjectName(m_texts.area + QStringLiteral("Header"));
    m_headerSlot->addWidget(m_header);
    sync();
}

void CloudListScaffoldBase::setPageActions(QList<QWidget *> actions)
{
    // "刷新" stays last; the page's own actions go before it.
    actions.append(m_parts->refreshButton());
    setActions(actions);
}

void CloudListScaffoldBase::setAlsoOnRefresh(std::function<void()> read)
{
    m_alsoOnRefresh = std::move(read);
}

void CloudListScaffoldBase::refreshAll()
{
    // The task is not awaited, so the extra read starts without waiting for the list's answer. A
    // retry from the body calls reload() directly and leaves the extra read out.
    reload();
    if (m_alsoOnRefresh)
        m_alsoOnRefresh();
}

QCoro::Task<void> CloudListScaffoldBase::reload()
{
    return m_list->refresh();
}
