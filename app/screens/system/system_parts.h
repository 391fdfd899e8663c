#pragma once

#include "erp_ui/components/erp_paged_list.h"

#include <QString>

#include <functional>
#include <optional>

class ErpCard;
class ErpErrorCard;
class QScrollBar;
class QWidget;
class WholeListController;

// The parts the administration pages share.
namespace system_parts {
// The card that stands in for content whose first load failed: the message muted, at most 380 wide, and "重试".
// Named name; its retry button is its "erpErrorRetry".
ErpErrorCard *errorCard(const QString &name, QWidget *parent = nullptr);
// A card holding the pulsing placeholder of rows × rowHeight, shown while nothing has loaded yet.
ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent = nullptr);

// The body of a list read whole (departments, templates, backups, announcements): the skeleton while nothing is
// held and a read is due or running, the failure with "重试" while nothing is held, the rows view (even when a
// local search leaves it without a row) while anything is held, else the empty state. No footer.
// rowsCarded false: the rows are cards of their own.
ErpPagedListBody *wholeListBody(const QString &area, QWidget *rows, QScrollBar *scroll, int skeletonRows,
                                int skeletonRowHeight, QWidget *parent, bool rowsCarded = true);
// shown: the rows the view shows after a local search, when a search that leaves none shows the empty state; none:
// the view stands while anything is held.
ErpPagedState wholeListState(const WholeListController &list, std::optional<int> shown = std::nullopt);
// Drives the body from the list: its state after every change, "重试" as a load, a failed reload in a toast.
void bindWholeList(ErpPagedListBody *body, WholeListController *list, std::function<int()> shownRows = {});
} // namespace system_parts
