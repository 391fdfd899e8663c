#pragma once

#include <QMainWindow>

// The program's one main window. It keeps the frame it was given whatever its content asks for.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(const QRect &frame);
    // Puts the application's view into the window and registers the platform services.
    void awake();
};
