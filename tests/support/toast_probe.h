#pragma once

#include "erp_ui/components/erp_toast.h"

#include <QWidget>

// Reads the toast or snack bar on screen in the window of a widget.
struct ToastProbe {
    static QString lastText(QWidget *inWindow)
    {
        ErpToastHost *host = ErpToastHost::of(inWindow);
        return host && host->isShowing() ? host->currentText() : QString();
    }
};
