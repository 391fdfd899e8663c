#pragma once

#include "app/state/crm_extra_controller.h"
#include "erp_ui/components/erp_paged_list.h"

#include <QDateTime>

#include <functional>

class ErpBanner;
class ErpPage;
class QPushButton;

// What the three CRM dashboards (reminders, promotions, performance) share: each owns a CrmExtraController, reads
// one or two of its lists, and shows each list in a carded body whose failure carries no retry (the page's
// "刷新" serves).
namespace crm_parts {

// The clock the dashboards judge "due" and "ended" by; tests fix it.
using Clock = std::function<QDateTime()>;
inline QDateTime systemNow()
{
    return QDateTime::currentDateTime();
}

// The body of one list: no footer, no retry, the failure only while the list holds nothing. With
// skeletonRows 0 the body never shows a skeleton (the empty state says "加载中…" instead).
ErpPagedListBody *listBody(const QString &area, QWidget *rows, QScrollBar *scroll, int skeletonRows, QWidget *parent);

// The body's state for one list of the batch: the skeleton while the first rows are on their way (when the body
// has one), the list's own failure while it holds nothing, then the empty state or the rows.
template <typename T> ErpPagedState listState(const CrmExtraController::List<T> &list, bool loading, bool skeleton)
{
    ErpPagedState s;
    const bool empty = list.rows.isEmpty();
    s.loading = loading;
    s.loaded = !skeleton || (!(loading && empty) && (list.loaded || list.error.has_value()));
    if (!loading && empty)
        s.error = list.error;
    s.shown = s.held = s.total = int(list.rows.size());
    s.complete = true;
    return s;
}

// A quiet note over a list that holds only the server's first page: "只显示前 N 条，共 M 条".
ErpBanner *capNote(const QString &name, QWidget *parent);
template <typename T> void showCap(ErpBanner *note, const CrmExtraController::List<T> &list);
void showCapText(ErpBanner *note, bool capped, int shown, int total);
template <typename T> void showCap(ErpBanner *note, const CrmExtraController::List<T> &list)
{
    showCapText(note, list.capped(), int(list.rows.size()), list.total);
}

// After a batch: a list that failed while it still shows rows keeps them, and the body says the failure.
template <typename T> void reportStale(ErpPagedListBody *body, const CrmExtraController::List<T> &list, bool loading)
{
    if (!loading && list.error && !list.rows.isEmpty())
        body->reportFailure(*list.error);
}

// The page's "刷新": the whole batch again, off while one runs.
QPushButton *refreshAction(ErpPage *page, CrmExtraController *controller, const QString &name);

} // namespace crm_parts
