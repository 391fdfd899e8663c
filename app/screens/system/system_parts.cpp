#include "system_parts.h"

#include "app/screens/list/list_page_parts.h"
#include "app/state/system_extra_controllers.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_skeleton.h"

#include <QVBoxLayout>

namespace system_parts {

ErpErrorCard *errorCard(const QString &name, QWidget *parent)
{
    return list_parts::errorCard(name, parent);
}

ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent)
{
    return list_parts::skeletonCard(rows, rowHeight, name, parent);
}

ErpPagedListBody *wholeListBody(const QString &area, QWidget *rows, QScrollBar *scroll, int skeletonRows,
                                int skeletonRowHeight, QWidget *parent, bool rowsCarded)
{
    ErpPagedListOptions options;
    options.area = area;
    options.rowsCarded = rowsCarded;
    options.hasFooter = false;
    options.skeletonRows = skeletonRows;
    options.skeletonRowHeight = skeletonRowHeight;
    options.errorRule = ErpPagedErrorRule::noRows;
    options.errorMaxWidth = 380;
    return new ErpPagedListBody(rows, scroll, options, parent);
}

ErpPagedState wholeListState(const WholeListController &list, std::optional<int> shown)
{
    ErpPagedState s;
    const int held = list.heldCount();
    s.loading = list.loading();
    s.loaded = held > 0 || (list.attempted() && !list.loading());
    if (held == 0 && !list.loading())
        s.error = list.error();
    s.held = s.total = held;
    s.shown = shown && held > 0 ? *shown : held;
    s.complete = true;
    return s;
}

void bindWholeList(ErpPagedListBody *body, WholeListController *list, std::function<int()> shownRows)
{
    const auto show = [body, list, shownRows] {
        body->setState(wholeListState(*list, shownRows ? std::optional<int>(shownRows()) : std::nullopt));
    };
    QObject::connect(list, &WholeListController::changed, body, show);
    QObject::connect(list, &WholeListController::reloadFailed, body, &ErpPagedListBody::reportFailure);
    QObject::connect(body, &ErpPagedListBody::retryRequested, list, [list] { list->load(); });
    show();
}

} // namespace system_parts
