#pragma once

#include "app/screens/list/erp_data_table.h"
#include "app/state/list/paginated_list_controller.h"
#include "erp_ui/components/erp_paged_list.h"

#include <functional>
#include <optional>

class WholeListController;
class CardListView;
class MemberCenterListBase;
class QScrollBar;

// What a list body shows of a controller; shownRows is the number of rows its view shows (the records held
// unless the page rearranges or filters them).
ErpPagedState pagedStateOf(const PaginatedListBase &list, int shownRows);

// Drives a list body from its controller: its state after every change, a failure said as the body's rule
// wants, "重试" as a refresh and the scroll rule and "加载更多" as loadMore. The connections end with the body.
//   bindPagedList(body, m_controller);
//   bindPagedList(body, m_controller, [this] { return m_table->rowCount(); });
void bindPagedList(ErpPagedListBody *body, PaginatedListBase *list, std::function<int()> shownRows = {});

// A table that shows a controller's records as loaded: replaced by a first page, extended by a next one. A table
// made after the list was read (a tab opened later) starts with what the list holds.
template <typename T, typename Base> void bindTableRows(ErpDataTable<T> *table, PaginatedListController<T, Base> *list)
{
    if (list->count() > 0)
        table->setRows(list->items());
    QObject::connect(list, &PaginatedListBase::rowsReset, table, [table, list] { table->setRows(list->items()); });
    QObject::connect(list, &PaginatedListBase::rowsAppended, table,
                     [table, list](int first, int count) { table->appendRows(list->items().mid(first, count)); });
}

// A list page's table of its controller's records: its rows (bindTableRows), the body's state (bindPagedList),
// the page's own rebuild on every change and once now, and the first load after the first turn of the event
// loop (every page the shell creates loads, shown or not).
//   bindPagedTable(this, m_controller, m_table, m_body, [this] { rebuild(); });
template <typename T, typename Base>
void bindPagedTable(QObject *page, PaginatedListController<T, Base> *list, ErpDataTable<T> *table,
                    ErpPagedListBody *body, std::function<void()> rebuild)
{
    bindTableRows(table, list);
    QObject::connect(list, &PaginatedListBase::changed, page, rebuild);
    bindPagedList(body, list);
    rebuild();
    QTimer::singleShot(0, page, [list] { list->load(); });
}

// The same for a list of painted cards: the view's cards reset by a first page and extended by a next one, the
// body's state, the page's rebuild on every change and once now, and the first load after the first turn of the
// event loop.
//   bindPagedCards(this, m_controller, m_list, m_body, [this] { rebuild(); });
void bindPagedCards(QObject *page, PaginatedListBase *list, CardListView *view, ErpPagedListBody *body,
                    std::function<void()> rebuild);

// A next page whenever the scroll range changes with the end nearer than distance: a page too short to scroll, or a
// taller window, brings the end near without a movement.
void loadMoreWhenShort(QObject *page, QScrollBar *bar, PaginatedListBase *list, int distance);

// What a body shows of a list read whole, of which the view shows `shown` rows after a local search (none: every row
// held): the skeleton until a read has settled (a reload of an empty list included), the failure while no row is
// held (a failed reload over rows is said by reloadFailed), then the rows or the empty state.
ErpPagedState wholeListState(const WholeListController &list, std::optional<int> shown = std::nullopt);
// Drives a body from a list read whole: the page's rebuild (when given) and then the body's state after every
// change, "重试" as a load, a failed reload said by the body, and the first load after the first turn of the event
// loop.
void bindWholeList(QObject *page, ErpPagedListBody *body, WholeListController *list,
                   std::function<int()> shownRows = {}, std::function<void()> rebuild = {});
// The same without the first load: a view made after its page started the list (a tab opened later), or a page
// that loads the list itself.
void bindWholeBody(QObject *page, ErpPagedListBody *body, WholeListController *list,
                   std::function<int()> shownRows = {}, std::function<void()> rebuild = {});

// What a body shows of a member centre list, whose reload from page 1 empties its rows: the skeleton while a page is
// on its way with no row held (never the empty list or the failure of before), the ring row under rows while a next
// page is on its way, a failure in place of a list without rows.
ErpPagedState memberCenterListState(const MemberCenterListBase &list);
// Drives a body of painted cards from a member centre list: the cards reset by a first page and extended by a next
// one, the ring row at their end while a page is on its way, the body's state, a failure over rows said, "重试" as a
// reload from page 1 and the scroll rule as the next page; then the page's rebuild on every change and once now, and
// the first read of page 1 after the first turn of the event loop.
void bindMemberCenterCards(QObject *page, MemberCenterListBase *list, CardListView *view, ErpPagedListBody *body,
                           std::function<void()> rebuild);

// A body over one list of a batch read together, each list keeping its rows (`rows`), whether it was read once
// (`loaded`) and its own failure (`error`): the skeleton while its first rows are on their way (with skeleton; without,
// the empty state waits), the list's failure while it holds nothing, then the empty state or the rows. With
// sayStale, a failure while rows stay is said by the body (the page's "刷新" serves, the rows are kept).
template <typename List>
void showBatchList(ErpPagedListBody *body, const List &list, bool loading, bool skeleton, bool sayStale = true)
{
    ErpPagedState s;
    const bool empty = list.rows.isEmpty();
    s.loading = loading;
    s.loaded = !skeleton || (!(loading && empty) && (list.loaded || list.error.has_value()));
    if (!loading && empty)
        s.error = list.error;
    s.shown = s.held = s.total = int(list.rows.size());
    s.complete = true;
    body->setState(s);
    if (sayStale && !loading && list.error && !empty)
        body->reportFailure(*list.error);
}
