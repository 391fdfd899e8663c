/*
 * Checks the body of a list that loads page by page: what it shows for a given ErpPagedState, what
 * its footer says and when it asks for more rows. Tests build a Body, hand it a state through
 * setState() and then read its parts by object name or spy on its signals. The body loads nothing
 * itself here; it only emits requests, and the test plays the page by setting the next state. The
 * view rule is also checked alone through erpPagedViewFor(), so a wrong rule can be told from a
 * wrong display.
 */
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

// Test tables carry their values as meta types, so both types have to be known as such to serve as
// columns.
Q_DECLARE_METATYPE(ErpPagedState)
Q_DECLARE_METATYPE(ErpPagedView)

namespace {
// Builds a state whose shown, held and total counts are equal. The remaining fields keep their
// defaults, and tests that need a next page or a larger total set them afterwards.
ErpPagedState state(bool loading, bool loaded, std::optional<QString> error, int shown)
{
    ErpPagedState s;
    s.loading = loading;
    s.loaded = loaded;
    s.error = std::move(error);
    s.shown = shown;
    s.held = shown;
    s.total = shown;
    return s;
}

struct Body {
    // Must stay the first member: the toast host below is created as its child, and members are
    // initialised in order of declaration.
    QWidget window;
    ErpToastHost *toasts = new ErpToastHost(&window);
    QListWidget *rows = new QListWidget;
    ErpPagedListBody *body;

    explicit Body(ErpPagedListOptions options = {})
    {
        // The area becomes the prefix of the parts' object names, such as "demoFooter". It is set
        // here over whatever the caller passed, because part() lookups depend on it.
        options.area = QStringLiteral("demo");
        // Makes the scroll bar count pixels instead of rows, so its values can be compared with
        // ErpMetrics::loadMoreDistance.
        rows->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        body = new ErpPagedListBody(rows, rows->verticalScrollBar(), options, &window);
        body->setGeometry(0, 0, 600, 400);
        window.resize(600, 400);
        window.show();
    }
    // Gives null when no child has both this name and this type; the tests use the result
    // unchecked.
    template <typename T> T *part(const char *name) { return body->findChild<T *>(QLatin1String(name)); }
};
} // namespace

class TestErpPagedList : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void stateRule_data();
    void stateRule();
    void footer_data();
    void footer();
    void footerHint();
    void failureSaidOnceWhereItShows();
    void scrollNearTheEndAsksForMore();
    void progressWhileTheNextPageLoads_data();
    void progressWhileTheNextPageLoads();
};

void TestErpPagedList::stateRule_data()
{
    QTest::addColumn<ErpPagedState>("state");
    // One expected view for each ErpPagedErrorRule, both taken from the same state.
    QTest::addColumn<ErpPagedView>("nothingLoaded");
    QTest::addColumn<ErpPagedView>("noRows");
    using V = ErpPagedView;
    const QString failed = QStringLiteral("服务繁忙");
    QTest::newRow("before the first load") << state(false, false, {}, 0) << V::skeleton << V::skeleton;
    QTest::newRow("first load") << state(true, false, {}, 0) << V::skeleton << V::skeleton;
    QTest::newRow("first load failed") << state(false, false, failed, 0) << V::error << V::error;
    QTest::newRow("retrying after a failure") << state(true, false, {}, 0) << V::skeleton << V::skeleton;
    QTest::newRow("loaded empty") << state(false, true, {}, 0) << V::empty << V::empty;
    QTest::newRow("loaded rows") << state(false, true, {}, 5) << V::rows << V::rows;
    QTest::newRow("refreshing rows") << state(true, true, {}, 5) << V::rows << V::rows;
    // A failed reload keeps what is shown; the pages differ only for an empty list.
    QTest::newRow("reload of rows failed") << state(false, true, failed, 5) << V::rows << V::rows;
    // The only row where the rules part: the list did load once, so nothingLoaded keeps the empty
    // view, while noRows shows the error because there are no rows to keep.
    QTest::newRow("reload of nothing failed") << state(false, true, failed, 0) << V::empty << V::error;
}

void TestErpPagedList::stateRule()
{
    QFETCH(ErpPagedState, state);
    QFETCH(ErpPagedView, nothingLoaded);
    QFETCH(ErpPagedView, noRows);
    QCOMPARE(erpPagedViewFor(state, ErpPagedErrorRule::nothingLoaded), nothingLoaded);
    QCOMPARE(erpPagedViewFor(state, ErpPagedErrorRule::noRows), noRows);

    // The body shows what the rule says, and the failure's text where it takes the body's place.
    Body b({.errorRule = ErpPagedErrorRule::noRows});
    b.body->setState(state);
    QCOMPARE(b.body->view(), noRows);
    // The order has to match the numeric values of ErpPagedView, since the loop compares the index
    // with the view. It also proves that the other three faces are hidden.
    const QWidget *faces[] = {b.part<QWidget>("demoSkeleton"), b.part<QWidget>("demoError"),
                              b.part<QWidget>("demoEmpty"), b.part<QWidget>("demoRows")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(faces[i]->isVisible(), int(noRows) == i);
    if (noRows == ErpPagedView::error)
        QCOMPARE(b.part<QLabel>("demoErrorText")->text(), *state.error);
}

void TestErpPagedList::footer_data()
{
    QTest::addColumn<bool>("needsRows");
    QTest::addColumn<ErpPagedState>("state");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<bool>("loadMore");
    QTest::addColumn<bool>("allLoaded");
    QTest::addColumn<QString>("text");
    // 20 of 45 rows are loaded and more can be asked for.
    ErpPagedState more = state(false, true, {}, 20);
    more.total = 45;
    more.hasMore = true;
    ErpPagedState all = state(false, true, {}, 45);
    all.total = 45;
    all.complete = true;
    ErpPagedState stale = more; // a reload pending or failed: no next page of the old rows
    stale.hasMore = false;
    QTest::newRow("more to load") << false << more << true << true << false << "共 45 条 · 已加载 20";
    QTest::newRow("all loaded") << false << all << true << false << true << "共 45 条 · 已加载 45";
    // Without hasMore there is no button, and without complete there is no "all loaded" note, so
    // only the count is left.
    QTest::newRow("rows not current") << false << stale << true << false << false << "共 45 条 · 已加载 20";
    QTest::newRow("empty, footer always")
        << false << state(false, true, {}, 0) << true << false << false << "共 0 条 · 已加载 0";
    // The footer is hidden here, but its text is still kept up to date and compared.
    QTest::newRow("empty, footer with rows")
        << true << state(false, true, {}, 0) << false << false << false << "共 0 条 · 已加载 0";
    QTest::newRow("rows, footer with rows") << true << more << true << true << false << "共 45 条 · 已加载 20";
}

void TestErpPagedList::footerHint()
{
    // A page's note stands beside the count while the footer shows, and is absent when the page gives none.
    Body with({.footerHint = QStringLiteral("点击任意行查看明细")});
    ErpPagedState s = state(false, true, {}, 3);
    with.body->setState(s);
    QCOMPARE(with.part<QLabel>("demoFooterHint")->text(), QStringLiteral("点击任意行查看明细"));
    QVERIFY(with.part<QLabel>("demoFooterHint")->isVisible());
    Body without;
    without.body->setState(s);
    // isVisibleTo() tells whether the label would show if the body did, so the result does not
    // depend on the window being on screen.
    QVERIFY(!without.part<QLabel>("demoFooterHint")->isVisibleTo(without.body));
}

void TestErpPagedList::footer()
{
    QFETCH(bool, needsRows);
    QFETCH(ErpPagedState, state);
    QFETCH(bool, footer);
    QFETCH(bool, loadMore);
    QFETCH(bool, allLoaded);
    QFETCH(QString, text);
    Body b({.footerNeedsRows = needsRows, .allLoadedText = QStringLiteral("已加载全部")});
    b.body->setState(state);
    QCOMPARE(b.part<QWidget>("demoFooter")->isVisible(), footer);
    // The button and the note are judged relative to the body, so a hidden footer counts as hiding
    // them too.
    QCOMPARE(b.part<QPushButton>("demoLoadMore")->isVisibleTo(b.body), loadMore);
    QCOMPARE(b.part<QLabel>("demoAllLoaded")->isVisibleTo(b.body), allLoaded);
    QCOMPARE(b.part<QLabel>("demoFooterText")->text(), text);

    // "加载更多" asks; while the next page loads it says so and asks nothing more.
    if (loadMore) {
        QSignalSpy asked(b.body, &ErpPagedListBody::loadMoreRequested);
        QTest::mouseClick(b.part<QPushButton>("demoLoadMore"), Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        // The page answers the request by setting loadingMore. The disabled button then cannot ask
        // for the same page twice.
        state.loadingMore = true;
        b.body->setState(state);
        QCOMPARE(b.part<QPushButton>("demoLoadMore")->text(), QStringLiteral("加载中…"));
        QVERIFY(!b.part<QPushButton>("demoLoadMore")->isEnabled());
    }
}

void TestErpPagedList::failureSaidOnceWhereItShows()
{
    Body b;
    // Nothing loaded: the failure takes the body's place, with "重试"; no toast besides.
    b.body->setState(state(false, false, QStringLiteral("服务繁忙"), 0));
    // The same call raises a toast further down, where rows are shown. The state has to be set
    // first, because the view decides where the failure is said.
    b.body->reportFailure(QStringLiteral("服务繁忙"));
    QVERIFY(!b.toasts->isShowing());
    QSignalSpy retry(b.body, &ErpPagedListBody::retryRequested);
    QCOMPARE(b.part<QPushButton>("demoRetry")->text(), QStringLiteral("重试"));
    QTest::mouseClick(b.part<QPushButton>("demoRetry"), Qt::LeftButton);
    QCOMPARE(retry.size(), 1);

    // Rows shown: they stay, and an error toast says why the reload failed.
    b.body->setState(state(false, true, QStringLiteral("网络连接失败"), 5));
    b.body->reportFailure(QStringLiteral("网络连接失败"));
    QCOMPARE(b.body->view(), ErpPagedView::rows);
    QCOMPARE(b.toasts->currentText(), QStringLiteral("网络连接失败"));
    QCOMPARE(b.toasts->currentKind(), std::optional(ErpToastKind::error));
}

void TestErpPagedList::scrollNearTheEndAsksForMore()
{
    Body b;
    // 200 rows are far more than the 400 pixels of the body can show, which gives the bar a long
    // range.
    for (int i = 0; i < 200; ++i)
        b.rows->addItem(QStringLiteral("行 %1").arg(i));
    ErpPagedState s = state(false, true, {}, 200);
    s.hasMore = true;
    b.body->setState(s);
    QScrollBar *bar = b.rows->verticalScrollBar();
    // The range is only known once the list has been laid out. It must exceed the distance, or the
    // positions below would fall outside the bar.
    QTRY_VERIFY_WITH_TIMEOUT(bar->maximum() > ErpMetrics::loadMoreDistance + 20, 2000);
    QSignalSpy asked(b.body, &ErpPagedListBody::loadMoreRequested);
    // Exactly at the distance nothing is asked; one pixel closer to the end sends a single
    // request.
    bar->setValue(bar->maximum() - ErpMetrics::loadMoreDistance); // not closer than the distance
    QCOMPARE(asked.size(), 0);
    bar->setValue(bar->maximum() - ErpMetrics::loadMoreDistance + 1);
    QCOMPARE(asked.size(), 1);

    // Nothing more to load: scrolling asks nothing.
    s.hasMore = false;
    b.body->setState(s);
    // Back to the top first, so that the next move crosses the whole distance again and would ask
    // if hasMore were ignored.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCOMPARE(asked.size(), 1);
}

void TestErpPagedList::progressWhileTheNextPageLoads_data()
{
    QTest::addColumn<bool>("onTop");
    QTest::newRow("under the rows") << false;
    QTest::newRow("over the rows' top edge") << true;
}

void TestErpPagedList::progressWhileTheNextPageLoads()
{
    QFETCH(bool, onTop);
    Body b({.progressOnTop = onTop});
    ErpPagedState s = state(false, true, {}, 5);
    b.body->setState(s);
    auto *bar = b.part<QProgressBar>("demoLoadingMore");
    // The bar exists from the start and is hidden while no next page is loading.
    QVERIFY(!bar->isVisible());
    s.loadingMore = true;
    b.body->setState(s);
    // Lets the layout place the bar before its height and position are read.
    QApplication::processEvents();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->height(), ErpMetrics::progressHeight);
    auto *card = b.part<QWidget>("demoRows");
    // Position within the card. Under the rows, a bar 3 high in a card 300 high would start at 296
    // and fill 296 to 298, leaving pixel 299 to the border.
    const QPoint at = bar->mapTo(card, QPoint(0, 0));
    if (onTop)
        QCOMPARE(at.y(), 0);
    else
        QCOMPARE(at.y() + bar->height(), card->height() - 1); // above the card's bottom border
}

QTEST_MAIN(TestErpPagedList)
#include "tst_erp_paged_list.moc"
