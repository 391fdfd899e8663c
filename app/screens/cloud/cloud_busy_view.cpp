/*
 * Returns a widget without a parent, its busy ring centred by equal stretches above and below it.
 */
#include "cloud_busy_view.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QVBoxLayout>

QWidget *cloudBusyView()
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->addStretch(1);
    col->addWidget(new ErpBusyRing(28, 3, ErpTheme::brand()), 0, Qt::AlignHCenter);
    col->addStretch(1);
    return w;
}
