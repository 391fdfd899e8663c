#include "main_window.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);

    QRect frame(0, 0, 1440, 900);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        frame.setSize(frame.size().boundedTo(avail.size()));
        frame.moveCenter(avail.center());
    }
    MainWindow window(frame);
    window.awake();
    window.show();
    return app.exec();
}
