#pragma once

#include <QList>
#include <QObject>

#include <functional>

class PaginatedListBase;
class QPushButton;
class QWidget;
class WholeListController;

// "刷新" of a page that shows several lists (a page of tabs, each with its own list): a click reads again every
// list the page has started, whichever tab is shown (a paged list from its first page, a list read whole once
// more), each keeping its rows until its answer and saying a failure as its own "重试" does. The button is enabled
// while none of them loads, so F5 (which presses it) sends nothing twice.
//   auto *refresh = new ListRefreshGroup(QStringLiteral("crmRefresh"), this);
//   refresh->add(m_followUps);
//   setActions({refresh->button()});
class ListRefreshGroup : public QObject
{
    Q_OBJECT
public:
    ListRefreshGroup(const QString &name, QWidget *page);

    // started: whether the page has started the list (a tab it does not grant is never read); none: always.
    void add(PaginatedListBase *list, std::function<bool()> started = {});
    void add(WholeListController *list, std::function<bool()> started = {});
    QPushButton *button() const { return m_button; }
    void readAll();

private:
    struct Entry {
        std::function<bool()> loading;
        std::function<bool()> started;
        std::function<void()> read;
    };
    void sync();

    QList<Entry> m_entries;
    QPushButton *m_button;
};
