/*
 * Builds the pieces the dashboards share, with the body's fixed options in one place. A cap note
 * starts hidden, and showCapText() then shows or clears it from the counts that showCap() reads
 * off a list.
 */
#include "crm_extra_parts.h"

#include "app/screens/list/list_page_parts.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/layout/erp_page.h"

#include <QPushButton>

namespace crm_parts {

ErpPagedListBody *listBody(const QString &area, QWidget *rows, QScrollBar *scroll, int skeletonRows, QWidget *parent)
{
    ErpPagedListOptions options;
    options.area = area;
    options.hasFooter = false;
    options.hasRetry = false;
    // A count of 0 still gives one row here; what keeps the skeleton away is listState() called
    // with skeleton false, which reports the list as loaded from the start.
    options.skeletonRows = std::max(1, skeletonRows);
    options.skeletonRowHeight = 44;
    options.errorRule = ErpPagedErrorRule::noRows;
    return new ErpPagedListBody(rows, scroll, options, parent);
}

ErpBanner *capNote(const QString &name, QWidget *parent)
{
    auto *note = new ErpBanner(parent);
    note->setObjectName(name);
    note->setSpacingBelow(8);
    note->hide();
    return note;
}

void showCapText(ErpBanner *note, bool capped, int shown, int total)
{
    if (!capped) {
        // isHidden() tells whether the note itself was hidden, even on a page not yet shown, so a
        // note already hidden is left alone.
        if (!note->isHidden())
            note->clear();
        return;
    }
    note->showMessage(QStringLiteral("只显示前 %1 条，共 %2 条").arg(shown).arg(total), ErpBannerTone::info);
}

QPushButton *refreshAction(ErpPage *page, CrmExtraController *controller, const QString &name)
{
    QPushButton *refresh = list_parts::refreshButton(name, page);
    // The controller is the connection's context, so the click is disconnected when the controller
    // is destroyed.
    QObject::connect(refresh, &QPushButton::clicked, controller, [controller] { controller->load(); });
    page->setActions({refresh});
    return refresh;
}

} // namespace crm_parts
