#include "erp_tab_view.h"

#include "erp_view_stack.h"

#include <QEvent>
#include <QTabBar>
#include <QVBoxLayout>

ErpTabView::ErpTabView(const QString &area, QWidget *parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
    , m_stack(new ErpViewStack(this))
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
        // The first tab added becomes the bar's current one: its view waits for the caller's choice.
        if (!m_adding)
            m_stack->setCurrentIndex(index);
        Q_EMIT currentChanged(index);
    });
}

void ErpTabView::addTab(const QString &label, QWidget *view)
{
    m_stack->addView(view);
    m_adding = true;
    m_bar->addTab(label);
    m_adding = false;
}

void ErpTabView::addTab(const QString &label, std::function<QWidget *()> makeView)
{
    m_stack->addView(std::move(makeView));
    m_adding = true;
    m_bar->addTab(label);
    m_adding = false;
}

bool ErpTabView::event(QEvent *e)
{
    // Shown without a choice of tab: the bar's current one.
    if (e->type() == QEvent::Polish && m_stack->currentIndex() < 0)
        m_stack->setCurrentIndex(m_bar->currentIndex());
    return QWidget::event(e);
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
    const int at = clamp(index, count());
    // A hidden tab is never the current one: asking for it leaves the current tab as it is.
    if (at >= 0 && at < count() && !m_bar->isTabVisible(at))
        return;
    m_bar->setCurrentIndex(at);
    m_stack->setCurrentIndex(m_bar->currentIndex());
}

QWidget *ErpTabView::currentView()
{
    return m_stack->view(currentIndex());
}

QWidget *ErpTabView::view(int index)
{
    return m_stack->view(index);
}

QWidget *ErpTabView::builtView(int index) const
{
    return m_stack->builtView(index);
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

bool ErpTabView::setTabsShown(std::span<const bool> shown)
{
    const int n = qMin(count(), int(shown.size()));
    bool any = false;
    // Shown ones first, so that hiding the current tab finds one to stand in.
    for (int i = 0; i < n; ++i)
        if (shown[i]) {
            setTabVisible(i, true);
            any = true;
        }
    for (int i = 0; i < n; ++i)
        if (!shown[i])
            setTabVisible(i, false);
    return any;
}

bool ErpTabView::isTabVisible(int index) const
{
    return m_bar->isTabVisible(index);
}

int ErpTabView::clamp(int index, int count)
{
    return count <= 0 ? 0 : qBound(0, index, count - 1);
}
