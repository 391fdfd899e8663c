#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// Views of which one shows at a time, each made the first time it is shown or asked for and then kept (its state
// survives switching). A view never opened costs nothing, and while the stack is off screen a switch only marks
// which view shows: nothing is laid out until the stack is on screen. The stack takes the size of its shown view.
//
//   auto *stack = new ErpViewStack;
//   stack->addView([this] { return new LowStockTab(*m_low); });
//   stack->setCurrentIndex(first);
class ErpViewStack : public QWidget
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *()>;

    explicit ErpViewStack(QWidget *parent = nullptr);

    // No view shows until setCurrentIndex picks one.
    int addView(Factory make);
    int addView(QWidget *view);
    int count() const { return int(m_factories.size()); }
    int currentIndex() const { return m_current; }
    // Makes the view at index when it has not been made yet, then shows it.
    void setCurrentIndex(int index);
    QWidget *currentView() const;
    // The view at index, made now when it has not been (nullptr outside 0 .. count − 1).
    QWidget *view(int index);
    // The view at index if it has been made.
    QWidget *builtView(int index) const;

private:
    QVBoxLayout *m_layout;
    QList<Factory> m_factories;
    QList<QPointer<QWidget>> m_views;
    int m_current = -1;
};
