#include "erp_tab_view.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

ErpTabView::ErpTabView(const QString &area, QWidget *parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
    , m_stack(new QStackedWidget(this))
{
    m_bar->setObjectName(area + QStringLiteral("TabBar"));
    m_stack->setObjectName(area + QStringLiteral("TabStack"));
    m_bar->setExpanding(false);
    m_bar->setDrawBase(true);
    m_bar->setDocumentMode(true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(m_bar);
    col->addWidget(m_stack, 1);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < m_stack->count())
            m_stack->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });
}

void ErpTabView::addTab(const QString &label, QWidget *view)
{
    m_stack->addWidget(view);
    m_bar->addTab(label);
}

int ErpTabView::count() const
{
    return m_bar->count();
}

int ErpTabView::currentIndex() const
{
    return m_bar->currentIndex();
}

void ErpTabView::setCurrentIndex(int index)
{
    m_bar->setCurrentIndex(clamp(index, count()));
    m_stack->setCurrentIndex(m_bar->currentIndex());
}

QWidget *ErpTabView::currentView() const
{
    return m_stack->currentWidget();
}

void ErpTabView::setTabVisible(int index, bool visible)
{
    if (index < 0 || index >= count())
        return;
    m_bar->setTabVisible(index, visible);
    if (visible || m_bar->currentIndex() != index)
        return;
    for (int i = 0; i < count(); ++i)
        if (m_bar->isTabVisible(i)) {
            setCurrentIndex(i);
            return;
        }
}

bool ErpTabView::isTabVisible(int index) const
{
    return m_bar->isTabVisible(index);
}

int ErpTabView::clamp(int index, int count)
{
    return count <= 0 ? 0 : qBound(0, index, count - 1);
}
