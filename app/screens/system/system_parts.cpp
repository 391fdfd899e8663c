#include "system_parts.h"

#include "app/screens/list/list_page_parts.h"

namespace system_parts {

ErpErrorCard *errorCard(const QString &name, QWidget *parent)
{
    return list_parts::errorCard(name, parent);
}

ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent)
{
    return list_parts::skeletonCard(rows, rowHeight, name, parent);
}

} // namespace system_parts
