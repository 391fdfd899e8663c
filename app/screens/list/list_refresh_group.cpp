/*
 * One button refreshes several lists: each add() stores a list's loading test and read call as
 * closures, and every changed signal recomputes whether the button is enabled.
 */
#include "list_refresh_group.h"

#include "app/screens/list/list_page_parts.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/whole_list_controller.h"

#include <QPushButton>

ListRefreshGroup::ListRefreshGroup(const QString &name, QWidget *page)
    : QObject(page)
    , m_button(list_parts::refreshButton(name, page))
{
    connect(m_button, &QPushButton::clicked, this, &ListRefreshGroup::readAll);
}

// The closures hold the bare pointer, so list must outlive the group's use of it.
void ListRefreshGroup::add(PaginatedListBase *list, std::function<bool()> started)
{
    m_entries.append({[list] { return list->loading(); }, std::move(started), [list] { list->refresh(); }});
    connect(list, &PaginatedListBase::changed, this, &ListRefreshGroup::sync);
    // The list may already be loading when added, before any further changed signal.
    sync();
}

void ListRefreshGroup::add(WholeListController *list, std::function<bool()> started)
{
    m_entries.append({[list] { return list->loading(); }, std::move(started), [list] { list->load(); }});
    connect(list, &WholeListController::changed, this, &ListRefreshGroup::sync);
    sync();
}

void ListRefreshGroup::readAll()
{
    // Without started, an entry is read on every click.
    for (const Entry &e : std::as_const(m_entries))
        if (!e.started || e.started())
            e.read();
}

void ListRefreshGroup::sync()
{
    bool loading = false;
    // One loading list of three disables the button, even if its started() returns false.
    for (const Entry &e : std::as_const(m_entries))
        loading = loading || e.loading();
    m_button->setEnabled(!loading);
}
