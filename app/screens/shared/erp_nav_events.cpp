/*
 * Climbs from a widget through its parents and hands a navigation key to the first ErpNavEvents it
 * meets.
 */
#include "erp_nav_events.h"

#include <QWidget>

ErpNavEvents::ErpNavEvents(std::function<void(const QString &)> onSelect, QWidget *host)
    : QObject(host)
    , m_onSelect(std::move(onSelect))
{
    // select() searches by this name, so both strings must match.
    setObjectName(QStringLiteral("erp_nav_events"));
}

void ErpNavEvents::select(QWidget *from, const QString &key)
{
    for (QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *events = w->findChild<ErpNavEvents *>(QStringLiteral("erp_nav_events"), Qt::FindDirectChildrenOnly)) {
            if (events->m_onSelect)
                events->m_onSelect(key);
            return;
        }
    }
}
