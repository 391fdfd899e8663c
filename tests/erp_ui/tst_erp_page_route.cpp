/*
 * Checks pages pushed over a marked root widget: a route covers the root, and the push is answered
 * once the route has been left. Each test pushes a page from an opener through runPush(), finds
 * the route with ErpPageRoute::routeOf() and leaves it by button, key, pop() or by deleting the
 * window. The PushProbe's answer stays empty while the route is open, so an invalid QVariant in it
 * means "left without a result" and not "still open". Leaving finishes through the event loop,
 * hence the waits of up to two seconds.
 */
#include "erp_ui/layout/erp_page_route.h"

#include "route_probe.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <optional>

namespace {
struct Window {
    QWidget window;
    QWidget *root = nullptr;
    QWidget *opener = nullptr;
    Window()
    {
        window.resize(800, 600);
        auto *column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        root = new QWidget(&window);
        // This property marks the widget that routes cover. The opener lies inside it, and the
        // route must become a child of this widget, not of the window.
        root->setProperty("erpRouteRoot", true);
        column->addWidget(root);
        auto *inner = new QVBoxLayout(root);
        opener = new QWidget(root);
        inner->addWidget(opener);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};
} // namespace

class TestErpPageRoute : public QObject
{
    Q_OBJECT
private slots:
    void coversItsRootAndAnswersHowItWasLeft_data();
    void coversItsRootAndAnswersHowItWasLeft();
    void blockedPageCannotBeLeftButMayPopItself();
    void routesStackAndFollowTheirRootsSize();
    void aRootGoneAnswersInvalid();
};

void TestErpPageRoute::coversItsRootAndAnswersHowItWasLeft_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QVariant>("expected");
    // An invalid QVariant is the answer when the user leaves without the page giving a result.
    QTest::newRow("back button") << "back" << QVariant();
    QTest::newRow("escape") << "escape" << QVariant();
    QTest::newRow("page pops with true") << "pop" << QVariant(true);
}

void TestErpPageRoute::coversItsRootAndAnswersHowItWasLeft()
{
    QFETCH(QString, how);
    QFETCH(QVariant, expected);
    Window w;
    auto *page = new QWidget;
    auto *field = new QLineEdit(page);
    (new QVBoxLayout(page))->addWidget(field);
    QPointer<QWidget> guard(page);
    PushProbe probe;
    runPush(w.opener, page, &probe);

    // No events have run since the push, so the route must already exist and be in place when
    // runPush() returns.
    ErpPageRoute *route = ErpPageRoute::routeOf(page);
    QVERIFY(route);
    QCOMPARE(route->parentWidget(), w.root);
    QCOMPARE(route->geometry(), w.root->rect());
    QVERIFY(route->isVisible());
    QCOMPARE(ErpPageRoute::routesOver(w.root).size(), 1);
    QVERIFY(!probe.answer);

    if (how == "back")
        QTest::mouseClick(route->backButton(), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(route, Qt::Key_Escape);
    else
        QVERIFY(ErpPageRoute::pop(field, true)); // any widget inside the page will do
    QTRY_VERIFY_WITH_TIMEOUT(probe.answer.has_value(), 2000);
    QCOMPARE(*probe.answer, expected);
    QTRY_VERIFY_WITH_TIMEOUT(!guard, 2000); // the page went with its route
    QVERIFY(ErpPageRoute::routesOver(w.root).isEmpty());
    QVERIFY(w.opener->isVisible()); // the covered page stayed alive
}

void TestErpPageRoute::blockedPageCannotBeLeftButMayPopItself()
{
    Window w;
    auto *page = new QWidget;
    PushProbe probe;
    runPush(w.opener, page, &probe);
    ErpPageRoute *route = ErpPageRoute::routeOf(page);
    QVERIFY(route);

    // Blocking disables the button, the Escape key and goBack(), but not pop(), so a page can
    // still close itself with a result.
    ErpPageRoute::setLeaveBlocked(page, true);
    QVERIFY(!route->backButton()->isEnabled());
    QTest::keyClick(route, Qt::Key_Escape);
    QVERIFY(!route->goBack());
    // Gives a wrongly accepted Escape time to deliver its answer before the check that none came.
    QTest::qWait(50);
    QVERIFY(!probe.answer);

    QVERIFY(ErpPageRoute::pop(page, QStringLiteral("saved")));
    // The first pop() has already settled the answer, so the second is refused and "saved" must be
    // what arrives.
    QVERIFY(!ErpPageRoute::pop(page, QStringLiteral("again"))); // once only
    QTRY_VERIFY_WITH_TIMEOUT(probe.answer.has_value(), 2000);
    QCOMPARE(probe.answer->toString(), QStringLiteral("saved"));
}

void TestErpPageRoute::routesStackAndFollowTheirRootsSize()
{
    Window w;
    auto *first = new QWidget;
    auto *second = new QWidget;
    PushProbe one, two;
    runPush(w.opener, first, &one);
    runPush(first, second, &two); // pushed from inside the first page
    // Ordered from the bottom up. Though pushed from inside the first page, the second route lies
    // over the same root, not within the first.
    const auto routes = ErpPageRoute::routesOver(w.root);
    QCOMPARE(routes.size(), 2);
    QCOMPARE(routes.at(0)->page(), first);
    QCOMPARE(routes.at(1)->page(), second);

    w.window.resize(1000, 700);
    QTRY_COMPARE_WITH_TIMEOUT(routes.at(1)->geometry(), w.root->rect(), 2000);
    QCOMPARE(routes.at(0)->geometry(), w.root->rect());

    // Only the top route leaves. The list was taken earlier, so its second entry must not be used
    // after this.
    QTest::keyClick(routes.at(1), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(two.answer.has_value(), 2000);
    QVERIFY(!one.answer);
    QVERIFY(ErpPageRoute::pop(first, 1));
    QTRY_VERIFY_WITH_TIMEOUT(one.answer.has_value(), 2000);
    QCOMPARE(one.answer->toInt(), 1);
}

void TestErpPageRoute::aRootGoneAnswersInvalid()
{
    // On the heap, so that the test can delete the window while the route is still open.
    auto *w = new Window;
    auto *page = new QWidget;
    QPointer<QWidget> guard(page);
    PushProbe probe;
    runPush(w->opener, page, &probe);
    QVERIFY(guard);
    delete w; // signing out takes the shell and its routes
    QTRY_VERIFY_WITH_TIMEOUT(probe.answer.has_value(), 2000);
    // The push must still end: an answer is present, but the QVariant in it is invalid.
    QVERIFY(!probe.answer->isValid());
    QVERIFY(!guard);

    // No opener or no page: nothing is shown and the answer comes at once.
    PushProbe none;
    runPush(nullptr, new QWidget, &none);
    QTRY_VERIFY_WITH_TIMEOUT(none.answer.has_value(), 2000);
}

QTEST_MAIN(TestErpPageRoute)
#include "tst_erp_page_route.moc"
