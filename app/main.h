#pragma once

class QWidget;

// The application's view for the runner's main window. It starts the application's entry point once the
// event loop runs, so the runner has registered its platform services by then.
QWidget *createQuarnView(QWidget *parent = nullptr);
