/*
 * Joins list controllers to the body widget that shows their loading, rows, failure or empty
 * state. A controller's change signal is turned into an ErpPagedState and handed to the body,
 * while the body's retry and load-more requests come back as calls on the controller. Binders that
 * also take a page run its rebuild, and those that start the first load queue it after the
 * connections are made. Qt runs slots in the order they were connected, so the order of the
 * connect calls matters.
 */
#include "paged_list_binding.h"

#include "app/screens/list/card_list_view.h"
#include "app/state/members/membership_controllers.h"
#include "app/state/list/whole_list_controller.h"

#include <QScrollBar>

ErpPagedState pagedStateOf(const PaginatedListBase &list, int shownRows)
{
    ErpPagedState s;
    s.loading = list.loading();
    s.loadingMore = list.loadingMore();
    s.loaded = list.loaded();
    s.error = list.error();
    s.shown = shownRows;
    s.held = list.count();
    s.total = list.total();
    s.hasMore = list.hasMore();
    s.complete = list.isComplete();
    return s;
}

void bindPagedList(ErpPagedListBody *body, PaginatedListBase *list, std::function<int()> shownRows)
{
    // Holds its own copy of shownRows, so whatever that function refers to must outlive the
    // connections. Without one, each held record counts as shown.
    auto sync = [body, list, shownRows] {
        body->setState(pagedStateOf(*list, shownRows ? shownRows() : list->count()));
    };
    QObject::connect(list, &PaginatedListBase::changed, body, sync);
    // A failure is reported before the change that carries it: the body takes the new state first.
    QObject::connect(list, &PaginatedListBase::loadFailed, body, [body, sync](const QString &message) {
        sync();
        body->reportFailure(message);
    });
    QObject::connect(body, &ErpPagedListBody::retryRequested, list, [list] { list->refresh(); });
    QObject::connect(body, &ErpPagedListBody::loadMoreRequested, list, [list] { list->loadMore(); });
    // The list may already hold records or a failure; without this call the body would not show
    // them until the next change.
    sync();
}

void bindPagedCards(QObject *page, PaginatedListBase *list, CardListView *view, ErpPagedListBody *body,
                    std::function<void()> rebuild)
{
    QObject::connect(list, &PaginatedListBase::rowsReset, view, &CardListView::resetCards);
    QObject::connect(list, &PaginatedListBase::rowsAppended, view, &CardListView::cardsAppended);
    // Connected before bindPagedList adds its own slot, so on each change the page is rebuilt
    // first and the body gets its state after.
    QObject::connect(list, &PaginatedListBase::changed, page, rebuild);
    bindPagedList(body, list);
    rebuild();
    // The page is the timer's context: if it is destroyed before the event loop turns, the load is
    // dropped.
    QTimer::singleShot(0, page, [list] { list->load(); });
}

void loadMoreWhenShort(QObject *page, QScrollBar *bar, PaginatedListBase *list, int distance)
{
    QObject::connect(bar, &QScrollBar::rangeChanged, page, [bar, list, distance] {
        // With distance 200, a bar at 0 of 150 asks for a page, while one at 700 of 1000 has 300
        // left and does not. An empty list asks for nothing here. Added rows that change the range
        // run the check again.
        if (list->count() > 0 && bar->maximum() - bar->value() < distance)
            list->loadMore();
    });
}

ErpPagedState wholeListState(const WholeListController &list, std::optional<int> shown)
{
    ErpPagedState s;
    s.held = list.heldCount();
    // A search that leaves 3 of 40 rows gives shown 3, held 40 and total 40, so a search without a
    // match stays distinct from an empty list. With nothing held, the passed count is ignored.
    s.shown = shown && s.held > 0 ? *shown : s.held;
    s.total = s.held;
    s.loading = list.loading();
    s.loaded = s.held > 0 || list.settled();
    if (s.held == 0)
        s.error = list.error();
    s.complete = !list.capped();
    return s;
}

void bindWholeList(QObject *page, ErpPagedListBody *body, WholeListController *list, std::function<int()> shownRows,
                   std::function<void()> rebuild)
{
    bindWholeBody(page, body, list, std::move(shownRows), std::move(rebuild));
    QTimer::singleShot(0, page, [list] { list->load(); });
}

void bindWholeBody(QObject *page, ErpPagedListBody *body, WholeListController *list, std::function<int()> shownRows,
                   std::function<void()> rebuild)
{
    const auto show = [body, list, shownRows] {
        body->setState(wholeListState(*list, shownRows ? std::optional<int>(shownRows()) : std::nullopt));
    };
    // The page first: the rows its view shows follow from its rebuild.
    if (rebuild)
        QObject::connect(list, &WholeListController::changed, page, rebuild);
    QObject::connect(list, &WholeListController::changed, body, show);
    QObject::connect(list, &WholeListController::reloadFailed, body, &ErpPagedListBody::reportFailure);
    QObject::connect(body, &ErpPagedListBody::retryRequested, list, [list] { list->load(); });
    if (rebuild)
        rebuild();
    show();
}

ErpPagedState memberCenterListState(const MemberCenterListBase &list)
{
    ErpPagedState s;
    const int held = list.count();
    s.loading = list.isFirstLoad();
    s.loadingMore = list.loading() && held > 0;
    // Emptied for a reload: loading until its answer, never the empty list or the failure of before.
    s.loaded = list.settled() && !s.loading;
    if (!s.loading)
        s.error = list.error();
    s.shown = held;
    s.held = held;
    s.total = held;
    s.hasMore = list.hasMore();
    // With lastPage() at 3, page() at 3 is not yet complete and 4 is; a running load also
    // withholds it.
    s.complete = list.settled() && !list.loading() && list.page() > list.lastPage();
    return s;
}

void bindMemberCenterCards(QObject *page, MemberCenterListBase *list, CardListView *view, ErpPagedListBody *body,
                           std::function<void()> rebuild)
{
    auto sync = [view, body, list] {
        body->setState(memberCenterListState(*list));
        view->setTail(list->count() > 0 && list->loading());
        view->viewport()->update();
    };
    QObject::connect(list, &MemberCenterListBase::rowsReset, view, &CardListView::resetCards);
    QObject::connect(list, &MemberCenterListBase::rowsAppended, view, &CardListView::cardsAppended);
    QObject::connect(list, &MemberCenterListBase::changed, body, sync);
    QObject::connect(list, &MemberCenterListBase::loadFailed, body,
                     [body](const QString &message) { body->reportFailure(message); });
    QObject::connect(body, &ErpPagedListBody::retryRequested, list, [list] { list->load(true); });
    QObject::connect(body, &ErpPagedListBody::loadMoreRequested, list, [list] {
        if (list->hasMore())
            list->load();
    });
    sync();
    // Connected after sync, unlike in the other binders: the body and the tail are already up to
    // date when the page rebuilds.
    QObject::connect(list, &MemberCenterListBase::changed, page, rebuild);
    rebuild();
    QTimer::singleShot(0, page, [list] { list->load(true); });
}
