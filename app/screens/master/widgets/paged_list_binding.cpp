/*
 * Connects a paged list to the body that displays it: a change in the list becomes one
 * ErpPagedState handed to the body, and the body's retry and load-more requests go back to the
 * list.
 */
#include "paged_list_binding.h"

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
    // Without a shownRows callback, shown equals the rows held; calling an empty std::function
    // would throw.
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
    // The signals report later changes only, so the state the list already has is pushed once
    // here.
    sync();
}
