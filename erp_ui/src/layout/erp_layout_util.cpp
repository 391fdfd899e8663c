#include "erp_layout_util.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

void erpClearLayout(QLayout *layout)
{
    if (!layout)
        return;
    while (QLayoutItem *it = layout->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        } else if (QLayout *inner = it->layout()) {
            erpClearLayout(inner);
        }
        delete it;
    }
}

QScrollArea *erpVerticalScroller(QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}
