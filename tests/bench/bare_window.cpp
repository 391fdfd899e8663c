// The floor of the start-up benchmark: a bare Qt Widgets window of the console's size with one label, as its
// own program linked to Qt Widgets only.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("栖禾台")));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
