#include "main.h"

#include <QApplication>
#include <QMainWindow>

int quarnMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("栖禾台 · 鸢衡版"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
