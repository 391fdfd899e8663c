/*
 * Gives the administration pages their shared list parts by passing each request on to the general
 * list helpers. What it adds itself is the fixed set of options for a list without a footer.
 */
#include "system_parts.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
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
    // The caller chooses the area, the carding and the skeleton's size; the footer, error rule and
    // error width are the same for each list built here.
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
    // The leading :: names the global function; unqualified, the name would also find this
    // function itself.
    return ::wholeListState(list, shown);
}

void bindWholeList(ErpPagedListBody *body, WholeListController *list, std::function<int()> shownRows)
{
    // The same body serves as both of the first two arguments.
    bindWholeBody(body, body, list, std::move(shownRows));
}

} // namespace system_parts
