#pragma once

#include "erp_ui/layout/erp_nav.h"

// The fixed side-navigation registry: ten groups, 78 items, in display order.
const QList<ErpNavGroup> &quarnMenuRegistry();

class ErpSession;
// Whether the session's menu holds the entry of key (its permission and plugin, and its group's): a page that
// gathers several entries shows and loads only the parts whose entry the session grants.
bool quarnMenuGrants(const ErpSession &session, const QString &key);
