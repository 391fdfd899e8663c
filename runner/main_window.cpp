/*
 * Fills the window with the application's view, then sets up the registry of platform services.
 */
#include "main_window.h"

#include "generated_plugin_registrant.h"
#include "app/main.h"
#include "app/platform/erp_platform.h"

#include <QApplication>

MainWindow::MainWindow(const QRect &frame)
{
    setGeometry(frame);
}

void MainWindow::awake()
{
    QWidget *view = createQuarnView(this);
    // Read before the view goes in, so that the frame can be put back afterwards.
    const QRect frame = geometry();
    setCentralWidget(view);
    // The view's own size wishes never move or resize the window.
    view->setMinimumSize(0, 0);
    setGeometry(frame);
    auto *registry = ErpPlatformRegistry::of(qApp);
    // A registry the application already has is reused.
    if (!registry)
        registry = new ErpPlatformRegistry(qApp);
    registry->watchFirstFrame(this);
    registerGeneratedPlugins(*registry);
}
