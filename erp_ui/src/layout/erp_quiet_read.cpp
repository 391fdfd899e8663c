/*
 * Keeps a page's re-read callback in a direct child object of that page, so of() needs no separate
 * registry.
 */
#include "erp_quiet_read.h"

#include <QWidget>

ErpQuietRead::ErpQuietRead(QWidget *page, std::function<void()> read)
    : QObject(page)
    , m_read(std::move(read))
{
}

ErpQuietRead *ErpQuietRead::of(const QWidget *page)
{
    return page ? page->findChild<ErpQuietRead *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ErpQuietRead::read() const
{
    if (m_read)
        m_read();
}
