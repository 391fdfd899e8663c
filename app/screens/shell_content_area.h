/*
 * Keeps a set of child widgets of which at most one is shown, stretched over the whole area.
 * addPage() takes a page in hidden, setCurrent() swaps the shown one, and resizeEvent() passes a
 * new size to that page alone. A hidden page therefore keeps its old geometry until setCurrent()
 * gives it the area's present rectangle.
 */
#pragma once

#include "erp_ui/tokens/erp_theme.h"

#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <functional>
#include <utility>

namespace erp_detail {

// would gather the size hints of every page (78 of them) whenever any one of them changes.
class ContentArea : public QWidget
{
public:
    using QWidget::QWidget;

    void addPage(QWidget *page)
    {
        if (page->parentWidget() != this)
            page->setParent(this);
        page->hide();
    }
    void removePage(QWidget *page)
    {
        if (m_current == page)
            m_current = nullptr;
        page->hide();
    }
    void setCurrent(QWidget *page)
    {
        if (m_current == page)
            return;
        if (m_current)
            m_current->hide();
        m_current = page;
        if (page) {
            page->setGeometry(rect());
            page->show();
        }
    }
    QWidget *current() const { return m_current; }
    // Called once, after the area's first paint.
    std::function<void()> onFirstPaint;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ErpTheme::current().surfaceContainerLow);
        // The member is emptied before the callback runs, so a repaint that the callback itself
        // causes cannot run it a second time.
        if (onFirstPaint)
            std::exchange(onFirstPaint, nullptr)();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (m_current)
            m_current->setGeometry(rect());
    }

private:
    QPointer<QWidget> m_current;
};

} // namespace erp_detail
