#pragma once

#include <QWidget>

#include <functional>
#include <span>

class ErpViewStack;
class QTabBar;

// The tabs of a page that gathers several views: a bordered bar of left-aligned tabs (44 high, the selected one
// underlined) above the view of the selected tab, which fills the rest. A view is made the first time its tab is
// selected (or it is asked for) and then kept, so a view's state (a search text, a result) survives switching and
// a tab never opened costs nothing.
//
//   auto *tabs = new ErpTabView(QStringLiteral("stockReport"));
//   tabs->addTab(QStringLiteral("ABC 分析"), [this] { return new AbcReportTab(*m_controller); });
//   tabs->setCurrentIndex(ErpTabView::clamp(initialTab, 3));
//
// Names: "<area>TabBar" (the QTabBar), "<area>TabStack".
class ErpTabView : public QWidget
{
    Q_OBJECT
public:
    explicit ErpTabView(const QString &area, QWidget *parent = nullptr);

    void addTab(const QString &label, QWidget *view);
    void addTab(const QString &label, std::function<QWidget *()> makeView);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *currentView();
    // The view of a tab, made now when its tab has not been selected yet.
    QWidget *view(int index);
    // The view of a tab if it has been made.
    QWidget *builtView(int index) const;
    // Shows or hides a tab. A hidden tab is never the current one: the first shown tab stands in for it.
    void setTabVisible(int index, bool visible);
    bool isTabVisible(int index) const;
    // Shows the tabs marked shown and hides the others (a page's tabs each under a permission of its own); answers
    // whether any is shown.
    bool setTabsShown(std::span<const bool> shown);
    QTabBar *tabBar() const { return m_bar; }

    // A tab asked for by a caller held to 0 .. count − 1.
    static int clamp(int index, int count);

Q_SIGNALS:
    void currentChanged(int index);

protected:
    bool event(QEvent *e) override;

private:

    QTabBar *m_bar;
    ErpViewStack *m_stack;
    bool m_adding = false;
};
