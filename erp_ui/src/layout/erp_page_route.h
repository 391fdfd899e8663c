#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

class QPushButton;

namespace erp_detail {
// What a push awaits. It lives apart from the route (which may go with its root while awaited): QCoro
// resumes through a queued call that a deleted sender would drop.
class RouteAnswer : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void answered(const QVariant &result);
};
} // namespace erp_detail

// A full page shown over the whole console (side navigation included) until it is left: the order entry
// over the sales page, one product's ledger over the stock overview. The opener awaits what the page
// answers; the page it covers stays alive underneath and keeps its state.
//
//   auto *entry = new OrderCreatePage(api, session, OrderKind::sale);
//   const QVariant answer = co_await ErpPageRoute::push(this, entry);   // guard `this` before, check after
//   … in the pushed page, once saved:  ErpPageRoute::pop(this, true);
//
// The page is covered with a slim bar holding "返回" (Esc does the same): leaving that way answers an
// invalid QVariant. A page that must not be left for a while (it is saving) blocks leaving meanwhile.
// Routes cover the nearest ancestor of the opener marked as a route root (the shell marks itself with
// the property "erpRouteRoot"), else the opener's window; they stack, and go with their root: the push
// of a route whose root is destroyed (sign-out) answers an invalid QVariant.
class ErpPageRoute : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of page. Answers when the route closes.
    static QCoro::Task<QVariant> push(QWidget *opener, QWidget *page);
    // Closes the route holding page (page itself or any widget inside it) with result; false when there is
    // none. Popping ignores a block: the page itself decided to go.
    static bool pop(QWidget *pageOrChild, const QVariant &result = {});
    // While blocked, "返回" is disabled and Esc does nothing.
    static void setLeaveBlocked(QWidget *pageOrChild, bool blocked);
    // While a guard is set, the user's way back ("返回", Esc) runs it in place of leaving: the page asks what it
    // must (unsaved changes) and pops itself. An empty guard ends it.
    static void setLeaveGuard(QWidget *pageOrChild, std::function<void()> guard);
    // The route holding w, or nullptr.
    static ErpPageRoute *routeOf(QWidget *w);
    // The routes stacked over root, bottom first.
    static QList<ErpPageRoute *> routesOver(QWidget *root);

    QWidget *page() const { return m_page; }
    QPushButton *backButton() const { return m_back; }
    bool leaveBlocked() const { return m_blocked; }
    // The user's way back: refused while blocked; the guard's, when the page set one.
    bool goBack();

    ~ErpPageRoute() override;

Q_SIGNALS:
    // The route is left (its page is deleted soon after): the page's timers and reads can stop here.
    void closed(const QVariant &result);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ErpPageRoute(QWidget *root, QWidget *page);
    void finish(const QVariant &result);

    QPointer<QWidget> m_root;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_previousFocus;
    QPointer<erp_detail::RouteAnswer> m_answer;
    QPushButton *m_back = nullptr;
    std::function<void()> m_guard;
    bool m_blocked = false;
    bool m_finished = false;
};
