/*
 * Keeps a list of factories and a parallel list of the views made from them, under the same
 * indexes. view() is the one place where a factory runs and its widget joins the layout;
 * setCurrentIndex() hides the old view and shows the new one through it.
 */
#include "erp_view_stack.h"

#include "erp_ui/layout/erp_layout_util.h"

#include <QVBoxLayout>

ErpViewStack::ErpViewStack(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

int ErpViewStack::addView(Factory make)
{
    m_factories << std::move(make);
    m_views << QPointer<QWidget>();
    return count() - 1;
}

int ErpViewStack::addView(QWidget *view)
{
    m_factories << Factory([view] { return view; });
    m_views << QPointer<QWidget>();
    // Made already: it joins the stack now, hidden until it is the one shown.
    const int index = count() - 1;
    this->view(index);
    return index;
}

void ErpViewStack::setCurrentIndex(int index)
{
    if (index < 0 || index >= count() || index == m_current)
        return;
    if (QWidget *old = builtView(m_current))
        old->hide();
    // Set before view() runs: view() hides a newly made widget whose index is not the current one.
    m_current = index;
    erpSetShown(view(index), true);
}

QWidget *ErpViewStack::currentView() const
{
    return builtView(m_current);
}

QWidget *ErpViewStack::view(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    if (!m_views.at(index)) {
        QWidget *made = m_factories.at(index)();
        m_views[index] = made;
        m_layout->addWidget(made, 1);
        if (index != m_current)
            made->hide(); // off screen until its turn: hiding it costs nothing
    }
    return m_views.at(index);
}

QWidget *ErpViewStack::builtView(int index) const
{
    return index >= 0 && index < m_views.size() ? m_views.at(index).data() : nullptr;
}
