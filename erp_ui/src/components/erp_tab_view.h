#pragma once

#include <QWidget>

class QStackedWidget;
class QTabBar;

// The tabs of a page that gathers several views: a bordered bar of left-aligned tabs (44 high, the selected one
// underlined) above the view of the selected tab, which fills the rest. Every view is built once and kept, so a
// view's state (a search text, a result) survives switching.
//
//   auto *tabs = new ErpTabView(QStringLiteral("stockReport"));
//   tabs->addTab(QStringLiteral("ABC 分析"), abcView);
//   tabs->setCurrentIndex(ErpTabView::clamp(initialTab, 3));
//
// Names: "<area>TabBar" (the QTabBar), "<area>TabStack".
class ErpTabView : public QWidget
{
    Q_OBJECT
public:
    explicit ErpTabView(const QString &area, QWidget *parent = nullptr);

    void addTab(const QString &label, QWidget *view);
    int count() const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    QWidget *currentView() const;
    // Shows or hides a tab. A hidden tab is never the current one: the first shown tab stands in for it.
    void setTabVisible(int index, bool visible);
    bool isTabVisible(int index) const;
    QTabBar *tabBar() const { return m_bar; }

    // A tab asked for by a caller held to 0 .. count − 1.
    static int clamp(int index, int count);

Q_SIGNALS:
    void currentChanged(int index);

private:
    QTabBar *m_bar;
    QStackedWidget *m_stack;
};
