#pragma once

#include "erp_ui/layout/erp_nav.h"

// The fixed side-navigation registry: ten groups, 78 items, in display order.
const QList<ErpNavGroup> &quarnMenuRegistry();
