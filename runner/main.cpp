#include "main_window.h"

#include "erp_ui/tokens/erp_font_files.h"

#include <QApplication>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {
// Without a display Qt's platform ends the program with an abort; the user is told why and how to run it
// headless instead.
bool displayMissing(int argc, char **argv)
{
#if defined(Q_OS_LINUX)
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            return false;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool needsDisplay = platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    return needsDisplay && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}
} // namespace

int main(int argc, char **argv)
{
    if (displayMissing(argc, argv)) {
        // Only what a machine set up by the run command has: no virtual X server is installed there.
        std::fputs("栖禾台需要图形界面（未找到显示器），请在桌面会话中运行；无显示器时可用 QT_QPA_PLATFORM=offscreen "
                   "运行（不显示窗口） / The console needs a graphical session (no display found): run it on a "
                   "desktop, or headless (nothing shown) with QT_QPA_PLATFORM=offscreen\n",
                   stderr);
        return 2;
    }
    // Before Qt reads the font list: the sign-in page's first icons come from the TrueType copy of the icon face.
    erpPreferPlainIconFontFile();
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
