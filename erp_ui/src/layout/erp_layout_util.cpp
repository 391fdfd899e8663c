#include "erp_layout_util.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

void erpClearLayout(QLayout *layout)
{
    if (!layout)
        return;
    // Hiding the focused widget would send the focus along the chain through every widget still to go,
    // and a scroll area around them would scroll to each in turn: the focus waits on the owner instead.
    QWidget *owner = layout->parentWidget();
    QWidget *focus = QApplication::focusWidget();
    if (owner && focus && focus != owner && owner->isAncestorOf(focus))
        owner->setFocus(Qt::OtherFocusReason);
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

void erpShowAdded(QLayout *layout)
{
    if (!layout || !layout->parentWidget() || !layout->parentWidget()->isVisible())
        return;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *it = layout->itemAt(i);
        if (QWidget *w = it->widget()) {
            if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                w->show();
        } else if (QLayout *inner = it->layout()) {
            erpShowAdded(inner);
        }
    }
}

void erpSetShown(QWidget *w, bool shown)
{
    if (!shown) {
        w->hide();
        return;
    }
    if (!w->isHidden())
        return; // shown, or shows with its parent
    const QWidget *parent = w->parentWidget();
    if (w->isWindow() || !parent || parent->isVisible()) {
        w->show();
        return;
    }
    // The state Qt gives a widget moved under a hidden parent: it shows when the parent does, laid out then.
    w->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
    w->setAttribute(Qt::WA_WState_Hidden, false);
    w->updateGeometry();
}

QString erpFocusedChildName(const QWidget *container)
{
    const QWidget *focus = QApplication::focusWidget();
    if (!container || !focus || !container->isAncestorOf(focus))
        return QString();
    return focus->objectName();
}

void erpRefocusChild(QWidget *container, const QString &objectName)
{
    if (!container || objectName.isEmpty())
        return;
    for (QWidget *w : container->findChildren<QWidget *>(objectName))
        if (!w->isHidden() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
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

QScrollArea *erpSidewaysScroller(QWidget *row, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    scroll->setWidget(row);
    // Room for the bar under the row, so that it never covers the row's lower edge.
    scroll->setFixedHeight(row->sizeHint().height() + scroll->horizontalScrollBar()->sizeHint().height() + 2);
    return scroll;
}
