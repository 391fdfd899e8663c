/*
 * Drives a paginated list controller against a fake HTTP server and checks which requests go out,
 * which answers are taken and which signals are sent. Two small lists feed it: one parses rows
 * itself, the other hands out a record reader that may run on a worker thread. Many tests start a
 * load, overtake it by a refresh, a scheduled refresh, dispose() or deletion, and then check that
 * the late answer changes nothing. Where a task is not awaited, the test waits on the server's
 * request count or the loading flag instead, so the order of those waits matters.
 */
#include "app/state/list/paginated_list_controller.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

struct Row {
    qint64 id = 0;
    QString name;
};

// A list of rows under "/rows", filtered by "q".
class RowList : public PaginatedListController<Row>
{
public:
    using PaginatedListController::PaginatedListController;
    QString filter;
    bool optionsFirst = false;

protected:
    // The filter is read when the page is asked for, so a test sets it before the call and the
    // request carries the value of that moment.
    QCoro::Task<ApiResult> fetchPage(int page) override
    {
        return api().get(QStringLiteral("/rows"), {{"page", QString::number(page)}, {"q", filter}});
    }
    // The co_await makes this a coroutine even when optionsFirst is false; it then finishes at
    // once without a request.
    QCoro::Task<void> onBeforeLoad() override
    {
        if (optionsFirst)
            co_await api().get(QStringLiteral("/options"));
    }
    // A row without a name gets an empty string and one without an id gets 0, so short test bodies
    // such as {"id": 1} are accepted.
    QList<Row> parseItem(const QJsonObject &body) const override
    {
        QList<Row> out;
        for (const QJsonObject &o : ErpApiClient::extractList(body))
            out.append({o.value("id").toInteger(), o.value("name").toString()});
        return out;
    }
    // Load-more compares these ids with the rows already held and drops the ones it knows.
    qint64 idOf(const Row &r) const override { return r.id; }
};

// A row that remembers where it was read.
struct ThreadRow {
    qint64 id = 0;
    QString name;
    bool readOnWindow = true;
    // Runs on whichever thread reads the answer and records whether that is the application
    // object's thread, so an application object must exist.
    static ThreadRow fromJson(const QJsonObject &o)
    {
        return {o.value("id").toInteger(), o.value("name").toString(),
                QThread::currentThread() == QCoreApplication::instance()->thread()};
    }
};

// The rows of "/rows" read by a record reader that holds nothing of the list.
class ReaderList : public PaginatedListController<ThreadRow>
{
public:
    using PaginatedListController::PaginatedListController;
    RecordReader reader = erpRecordsOf<ThreadRow>;
    QString filter;

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override
    {
        return api().get(QStringLiteral("/rows"), {{"page", QString::number(page)}, {"q", filter}});
    }
    // Returns a copy, so a reader at work on another thread does not depend on this member, even
    // when the list is deleted meanwhile.
    RecordReader recordReader() const override { return reader; }
    qint64 idOf(const ThreadRow &r) const override { return r.id; }
};

// One page answer: rows with the given ids named "<tag><id>", paging as the server sends it.
QJsonObject pageOf(const QList<int> &ids, const QString &tag, int page, int lastPage, int total)
{
    QJsonArray data;
    for (int id : ids)
        data.append(QJsonObject{{"id", id}, {"name", tag + QString::number(id)}});
    return FakePagedResource::envelope(data, page, lastPage, total);
}

// The tests expect list.error() to be exactly this message, so the text here and in their
// comparisons must change together.
FakeResponse failure()
{
    return FakeResponse::json(QJsonObject{{"message", "查询条件有误"}}, 422);
}

QStringList names(const RowList &list)
{
    QStringList out;
    for (const Row &r : list.items())
        out << r.name;
    return out;
}

// Keeps the order of the requests; one without a readable page number would show up as 0.
QList<int> pagesAsked(const FakeServer &server)
{
    QList<int> out;
    for (const FakeRequest &r : server.requestsTo("/rows"))
        out << r.query.value("page").toInt();
    return out;
}

} // namespace

class TestPaginatedListController : public QObject
{
    Q_OBJECT
private slots:
    void firstLoadTakesRowsAndPaging();
    void missingPagingMeansOnePage();
    void firstLoadFailureIsNotEmpty();
    void loadRunsOnBeforeLoadFirst();
    void secondRefreshSupersedesFirst();
    void refreshSupersedesLoadMore();
    void loadMoreAppendsOnlyNewIds();
    void failedLoadMoreAsksSamePageAgain();
    void failedRefreshIsReportedAndStopsLoadMore();
    void scheduleRefreshDebounces();
    void scheduleRefreshSupersedesALoadOnItsWay();
    void disposedControllerIgnoresAnswers();
    void deletedControllerIsNotTouched();
    void largeAnswersAreReadOnAWorkerInOrder_data();
    void largeAnswersAreReadOnAWorkerInOrder();
    void answerSupersededWhileReadIsNotTaken_data();
    void answerSupersededWhileReadIsNotTaken();
};

void TestPaginatedListController::firstLoadTakesRowsAndPaging()
{
    FakeServer server;
    server.on("GET", "/rows", [](const FakeRequest &) { return FakeResponse::json(pageOf({1, 2, 3}, "r", 1, 4, 70)); });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy changed(&list, &PaginatedListBase::changed);
    QSignalSpy reset(&list, &PaginatedListBase::rowsReset);

    // Before the first answer the list is neither loaded nor empty: isEmpty() means a successful
    // answer brought no rows, not that nothing is known yet.
    QVERIFY(!list.loading() && !list.loaded() && !list.isEmpty());
    QCOMPARE(list.page(), 1);
    QCOMPARE(list.lastPage(), 1);
    QCOMPARE(list.total(), 0);

    // The coroutine runs up to its first wait inside this call, so loading() is already true and
    // the first changed() already sent before anything is awaited.
    QCoro::Task<void> task = list.refresh();
    QVERIFY(list.loading());
    QCOMPARE(changed.count(), 1);
    ERP_AWAIT(std::move(task));

    QVERIFY(!list.loading() && list.loaded() && !list.isEmpty());
    QCOMPARE(names(list), (QStringList{"r1", "r2", "r3"}));
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.at(2).name, QStringLiteral("r3"));
    QCOMPARE(list.lastPage(), 4);
    QCOMPARE(list.total(), 70);
    QVERIFY(list.hasMore());
    QVERIFY(!list.error());
    // One notification for the start and one for the answer; a third would mean the list tells its
    // state in pieces.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(pagesAsked(server), QList<int>{1});

    // items() is a copy: changing it leaves the list as it is.
    QList<Row> copy = list.items();
    copy.clear();
    QCOMPARE(list.count(), 3);
}

void TestPaginatedListController::missingPagingMeansOnePage()
{
    FakeServer server;
    // The body has rows but no paging. The last page then falls back to 1, and the total stays 0
    // although one row is held, since it is not counted from the rows.
    server.onJson("GET", "/rows", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}}}}});
    auto client = server.makeClient();
    RowList list(*client);
    ERP_AWAIT(list.refresh());
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.lastPage(), 1);
    QCOMPARE(list.total(), 0);
    QVERIFY(!list.hasMore());
    // With hasMore() false this returns without a request, so the server's count stays at 1.
    ERP_AWAIT(list.loadMore());
    QCOMPARE(server.count("/rows"), 1);

    // An empty answer is "empty", not an error.
    server.onJson("GET", "/rows", QJsonObject{{"data", QJsonArray{}}});
    ERP_AWAIT(list.refresh());
    QVERIFY(list.isEmpty());
}

void TestPaginatedListController::firstLoadFailureIsNotEmpty()
{
    FakeServer server;
    server.on("GET", "/rows", [](const FakeRequest &) { return failure(); });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy failed(&list, &PaginatedListBase::loadFailed);
    ERP_AWAIT(list.refresh());
    QCOMPARE(list.error(), std::optional<QString>(QStringLiteral("查询条件有误")));
    // A failed first load leaves loaded() false, and therefore isEmpty() false too, so a screen
    // can tell "failed" from "no rows".
    QVERIFY(!list.loaded());
    QVERIFY(!list.isEmpty());
    QVERIFY(!list.loading());
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("查询条件有误"));

    // "重试": the error clears when the request starts, and stays cleared on success.
    server.on("GET", "/rows", [](const FakeRequest &) { return FakeResponse::json(pageOf({}, "r", 1, 1, 0)); });
    QCoro::Task<void> retry = list.refresh();
    QVERIFY(!list.error());
    ERP_AWAIT(std::move(retry));
    QVERIFY(list.loaded() && list.isEmpty() && !list.error());
}

void TestPaginatedListController::loadRunsOnBeforeLoadFirst()
{
    FakeServer server;
    server.on("GET", "/options", [](const FakeRequest &) { return FakeResponse::json(QJsonObject{}).delayed(80); });
    server.on("GET", "/rows", [](const FakeRequest &) { return FakeResponse::json(pageOf({1}, "r", 1, 1, 1)); });
    auto client = server.makeClient();
    RowList list(*client);
    list.optionsFirst = true;
    ERP_AWAIT(list.load());
    const QList<FakeRequest> log = server.requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/options"));
    QCOMPARE(log.at(1).path, QStringLiteral("/rows"));
    // The options answer takes 80 ms, and 10 ms are allowed for timer inaccuracy. Had both
    // requests gone out together, the gap would be close to 0.
    QVERIFY(log.at(1).atMs >= log.at(0).atMs + 70);
    QVERIFY(list.loaded());
}

void TestPaginatedListController::secondRefreshSupersedesFirst()
{
    FakeServer server;
    // The first filter's answer is slow; the second's is quick.
    server.on("GET", "/rows", [](const FakeRequest &r) {
        if (r.query.value("q") == "old")
            return FakeResponse::json(pageOf({1, 2}, "old", 1, 1, 2)).delayed(400);
        return FakeResponse::json(pageOf({7}, "new", 1, 1, 1)).delayed(50);
    });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy changed(&list, &PaginatedListBase::changed);

    list.filter = "old";
    // The returned task is dropped on purpose; the coroutine runs on by itself while the test goes
    // ahead.
    list.refresh();
    // The old request must have reached the server before the filter changes, otherwise there
    // would be no old answer left to arrive late.
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 1, 2000);
    list.filter = "new";
    list.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 2, 2000);
    QVERIFY(list.loading());

    QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 2000);
    QCOMPARE(names(list), QStringList{"new7"});
    // Counted once the new answer is in. The wait of 500 ms that follows outlasts the old answer's
    // 400 ms, so any reaction to it would raise this number.
    const int after = changed.count();
    // The first answer arrives later and changes nothing, not even a notification.
    QTest::qWait(500);
    QCOMPARE(names(list), QStringList{"new7"});
    QCOMPARE(list.total(), 1);
    QCOMPARE(changed.count(), after);
}

void TestPaginatedListController::refreshSupersedesLoadMore()
{
    FakeServer server;
    server.on("GET", "/rows", [](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        if (page == 1)
            return FakeResponse::json(pageOf({1, 2}, "p1-", 1, 3, 6));
        // Page 2 is slow the first time it is asked for.
        static int asked = 0;
        // The first ask for page 2 waits 400 ms and is overtaken by the refresh; the second one,
        // after the refresh, is answered without delay.
        ++asked;
        return FakeResponse::json(pageOf({3, 4}, "p2-", 2, 3, 6)).delayed(asked == 1 ? 400 : 0);
    });
    auto client = server.makeClient();
    RowList list(*client);
    ERP_AWAIT(list.refresh());

    list.loadMore();
    QVERIFY(list.loadingMore());
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 2, 2000);
    QCoro::Task<void> refresh = list.refresh();
    QVERIFY(!list.loadingMore()); // at once
    QVERIFY(list.loading());
    ERP_AWAIT(std::move(refresh));
    QTest::qWait(500); // the superseded page 2 has answered by now
    QCOMPARE(names(list), (QStringList{"p1-1", "p1-2"}));
    // The overtaken page 2 did not move the page number, so the next loadMore() asks for page 2
    // again and the log reads 1, 2, 1, 2.
    QCOMPARE(list.page(), 1);

    ERP_AWAIT(list.loadMore());
    QCOMPARE(names(list), (QStringList{"p1-1", "p1-2", "p2-3", "p2-4"}));
    QCOMPARE(list.page(), 2);
    QCOMPARE(pagesAsked(server), (QList<int>{1, 2, 1, 2}));
}

void TestPaginatedListController::loadMoreAppendsOnlyNewIds()
{
    FakeServer server;
    server.on("GET", "/rows", [](const FakeRequest &r) {
        switch (r.query.value("page").toInt()) {
        case 1: return FakeResponse::json(pageOf({1, 2, 3}, "a", 1, 3, 9));
        case 2: return FakeResponse::json(pageOf({3, 1}, "b", 2, 4, 11)); // all held already
        default: return FakeResponse::json(pageOf({2, 5, 5, 6}, "c", 3, 4, 12));
        }
    });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy appended(&list, &PaginatedListBase::rowsAppended);
    ERP_AWAIT(list.refresh());

    // Page 2 brings only ids 3 and 1, both held. No row is added and no rowsAppended sent, yet
    // page, last page and total move on; otherwise each further call would ask for page 2 again.
    ERP_AWAIT(list.loadMore());
    QCOMPARE(names(list), (QStringList{"a1", "a2", "a3"}));
    QCOMPARE(list.page(), 2);
    QCOMPARE(list.lastPage(), 4);
    QCOMPARE(list.total(), 11);
    QCOMPARE(appended.count(), 0);

    // Held ids are dropped; a repeat inside the new page itself is kept.
    ERP_AWAIT(list.loadMore());
    // Page 3 holds 2, 5, 5, 6: the 2 is known and dropped, while both 5s stay because ids are
    // compared with the rows held before this page.
    QCOMPARE(names(list), (QStringList{"a1", "a2", "a3", "c5", "c5", "c6"}));
    QCOMPARE(list.page(), 3);
    QCOMPARE(appended.count(), 1);
    // The signal carries the index of the first new row and the number of new rows: three were
    // held, three came.
    QCOMPARE(appended.at(0).at(0).toInt(), 3);
    QCOMPARE(appended.at(0).at(1).toInt(), 3);
    QCOMPARE(pagesAsked(server), (QList<int>{1, 2, 3}));
}

void TestPaginatedListController::failedLoadMoreAsksSamePageAgain()
{
    FakeServer server;
    int page2Asks = 0;
    server.on("GET", "/rows", [&page2Asks](const FakeRequest &r) {
        if (r.query.value("page") == "1")
            return FakeResponse::json(pageOf({1, 2}, "a", 1, 2, 4));
        return ++page2Asks == 1 ? failure() : FakeResponse::json(pageOf({3, 4}, "b", 2, 2, 4));
    });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy failed(&list, &PaginatedListBase::loadFailed);
    ERP_AWAIT(list.refresh());

    ERP_AWAIT(list.loadMore());
    QCOMPARE(list.error(), std::optional<QString>(QStringLiteral("查询条件有误")));
    // The page number moves only when an answer is taken, so after the failure it still says 1 and
    // the next call asks for page 2 again.
    QCOMPARE(list.page(), 1);
    QCOMPARE(list.count(), 2);
    QVERIFY(!list.loadingMore());
    QVERIFY(list.hasMore());
    QCOMPARE(failed.count(), 1);

    ERP_AWAIT(list.loadMore());
    QVERIFY(!list.error());
    QCOMPARE(list.page(), 2);
    QCOMPARE(names(list), (QStringList{"a1", "a2", "b3", "b4"}));
    QCOMPARE(pagesAsked(server), (QList<int>{1, 2, 2}));
}

void TestPaginatedListController::failedRefreshIsReportedAndStopsLoadMore()
{
    FakeServer server;
    // The handler holds this by reference, so flipping it changes the answer for page 1 without
    // registering a new handler.
    bool failFirstPage = false;
    server.on("GET", "/rows", [&failFirstPage](const FakeRequest &r) {
        const QString tag = r.query.value("q");
        if (r.query.value("page") == "1")
            return failFirstPage ? failure() : FakeResponse::json(pageOf({1, 2}, tag, 1, 3, 6));
        return FakeResponse::json(pageOf({3, 4}, tag, 2, 3, 6));
    });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy failed(&list, &PaginatedListBase::loadFailed);
    list.filter = "old";
    ERP_AWAIT(list.refresh());
    QVERIFY(list.hasMore());

    // A new filter whose first page fails: the old rows stay on screen, the failure is told...
    failFirstPage = true;
    list.filter = "new";
    ERP_AWAIT(list.refresh());
    QCOMPARE(names(list), (QStringList{"old1", "old2"}));
    QCOMPARE(list.page(), 1);
    QVERIFY(list.loaded());
    QCOMPARE(list.error(), std::optional<QString>(QStringLiteral("查询条件有误")));
    QCOMPARE(failed.count(), 1);

    // ...and no page of the new filter is appended to rows of the old one.
    QVERIFY(!list.hasMore());
    ERP_AWAIT(list.loadMore());
    QCOMPARE(pagesAsked(server), (QList<int>{1, 1}));
    QCOMPARE(list.count(), 2);

    failFirstPage = false;
    ERP_AWAIT(list.refresh());
    QVERIFY(list.hasMore());
    ERP_AWAIT(list.loadMore());
    QCOMPARE(names(list), (QStringList{"new1", "new2", "new3", "new4"}));
}

void TestPaginatedListController::scheduleRefreshDebounces()
{
    FakeServer server;
    server.on("GET", "/rows", [](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        // The ids depend on the page: page 1 gives 11 and 12, page 2 would give 21 and 22, so a
        // wrongly fetched page would show in the names.
        return FakeResponse::json(pageOf({page * 10 + 1, page * 10 + 2}, r.query.value("q"), page, 3, 6));
    });
    auto client = server.makeClient();
    RowList list(*client);
    list.filter = "a";
    ERP_AWAIT(list.refresh());
    // Drops the first refresh from the log, so the counts below start at 0.
    server.clearLog();
    QSignalSpy changed(&list, &PaginatedListBase::changed);

    qint64 lastCall = 0;
    // The calls come 40 ms apart, closer than the debounce time, so each one starts the wait anew
    // and only the last text is sent.
    for (const char *typed : {"ab", "abc", "abcd", "abc", "abcde"}) {
        list.filter = QString::fromLatin1(typed);
        list.scheduleRefresh();
        // Taken from the server's clock, the one that also stamps atMs, so the two can be
        // subtracted below.
        lastCall = server.nowMs();
        QTest::qWait(40);
    }
    QCOMPARE(changed.count(), 5); // each call notifies at once
    QCOMPARE(server.count("/rows"), 0);
    // While the new filter waits for its refresh, the old rows get no further page.
    ERP_AWAIT(list.loadMore());
    QCOMPARE(server.count("/rows"), 0);

    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 2000);
    const FakeRequest sent = server.requestsTo("/rows").value(0);
    QCOMPARE(sent.query.value("q"), QStringLiteral("abcde"));
    // Measured from the last call. A timer running from the first call would fire about 4 × 40 =
    // 160 ms too early and fail here.
    QVERIFY2(sent.atMs - lastCall >= 280, qPrintable(QString::number(sent.atMs - lastCall)));
    // Longer than the debounce time, so a second refresh left over from the earlier calls would
    // have been sent by now.
    QTest::qWait(400);
    QCOMPARE(server.count("/rows"), 1);
    QCOMPARE(names(list), (QStringList{"abcde11", "abcde12"}));
}

void TestPaginatedListController::scheduleRefreshSupersedesALoadOnItsWay()
{
    FakeServer server;
    server.on("GET", "/rows", [](const FakeRequest &r) {
        const bool old = r.query.value("q") == "old";
        // The old answer takes 150 ms and the new one comes at once; different ids and names tell
        // which of them reached the rows.
        return FakeResponse::json(pageOf({old ? 1 : 2}, r.query.value("q"), 1, 1, 1)).delayed(old ? 150 : 0);
    });
    auto client = server.makeClient();
    RowList list(*client);
    list.filter = "old";
    list.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 1, 2000);

    // Typed while the old filter's page is on its way: that page never reaches the rows.
    QSignalSpy reset(&list, &PaginatedListBase::rowsReset);
    list.filter = "new";
    list.scheduleRefresh();
    // 250 ms lies between the old answer's 150 ms and the end of the debounce, which
    // scheduleRefreshDebounces() expects no earlier than 280 ms after the call.
    QTest::qWait(250); // the old answer has come, the debounce still runs
    QCOMPARE(reset.count(), 0);
    QVERIFY(list.items().isEmpty());
    QVERIFY(list.loading()); // still loading: the screen does not claim the old rows are current
    QTRY_VERIFY_WITH_TIMEOUT(!list.loading(), 2000);
    QCOMPARE(names(list), QStringList{"new2"});
    // The single reset comes from the new answer; a second would mean the old page had been taken
    // as well.
    QCOMPARE(reset.count(), 1);
}

void TestPaginatedListController::disposedControllerIgnoresAnswers()
{
    FakeServer server;
    server.on("GET", "/rows",
              [](const FakeRequest &) { return FakeResponse::json(pageOf({1}, "r", 1, 2, 2)).delayed(150); });
    auto client = server.makeClient();
    RowList list(*client);
    QSignalSpy changed(&list, &PaginatedListBase::changed);
    list.refresh();
    QCOMPARE(changed.count(), 1);
    // The request itself is not called back: the server still receives it, and only its answer is
    // ignored.
    list.dispose();
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 1, 2000);
    QTest::qWait(300);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.count(), 0);
    QVERIFY(!list.loaded());

    // A scheduled refresh is cancelled, and nothing more is notified or sent.
    RowList other(*client);
    QSignalSpy otherChanged(&other, &PaginatedListBase::changed);
    other.scheduleRefresh();
    other.dispose();
    // An explicit notify() is silent after dispose(), so the one notification counted below is the
    // one scheduleRefresh() sent.
    other.notify();
    QTest::qWait(450);
    // Both lists share this server, so the 1 is the first list's request and the second list sent
    // none.
    QCOMPARE(server.count("/rows"), 1);
    QCOMPARE(otherChanged.count(), 1);
}

void TestPaginatedListController::deletedControllerIsNotTouched()
{
    FakeServer server;
    // Page 1 comes at once so that the second list fills quickly; page 2 takes 150 ms, which
    // leaves time to delete the list while it is awaited.
    server.on("GET", "/rows", [](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        return FakeResponse::json(pageOf({page}, "r", page, 3, 3)).delayed(page == 1 ? 0 : 150);
    });
    auto client = server.makeClient();

    // Deleted while a refresh runs: the answer lands on nothing (AddressSanitizer watches).
    auto *list = new RowList(*client);
    list->refresh();
    delete list;
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 1, 2000);

    // Deleted while a load-more runs.
    auto *more = new RowList(*client);
    ERP_AWAIT(more->refresh());
    QPointer<RowList> guard(more);
    more->loadMore();
    // Three requests: one from the list deleted above, then pages 1 and 2 of this one. Waiting for
    // the third makes sure load-more is really under way.
    QTRY_COMPARE_WITH_TIMEOUT(server.count("/rows"), 3, 2000);
    delete more;
    QTest::qWait(300);
    QVERIFY(!guard);
}

namespace {
// Gives consecutive ids, for example idRange(22, 16) is 22 to 37; a count of 0 or less gives an
// empty list.
QList<int> idRange(int from, int count)
{
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << from + i;
    return ids;
}
} // namespace

void TestPaginatedListController::largeAnswersAreReadOnAWorkerInOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("onWorker");
    QTest::newRow("a page of 20: read at once") << 20 << false;
    // Taken from the class's own constant, so both cases around the limit move with it.
    QTest::newRow("just below the limit") << int(ReaderList::kReadAwayFromWindowRows) - 1 << false;
    QTest::newRow("at the limit: on a worker") << int(ReaderList::kReadAwayFromWindowRows) << true;
}

void TestPaginatedListController::largeAnswersAreReadOnAWorkerInOrder()
{
    QFETCH(int, rows);
    QFETCH(bool, onWorker);
    // Page 1 in a shuffled order; page 2 repeats two rows of page 1 and one of its own, and brings new ones.
    QList<int> first = idRange(1, rows);
    // With 20 rows this gives 10 down to 1, then 11 to 20, so a list sorted by id, or joined in
    // the wrong order, would be noticed.
    std::reverse(first.begin(), first.begin() + rows / 2);
    // With 20 rows page 2 is 2, 20, 21, 21 and then 22 to 37: again 20 rows, so it falls on the
    // same side of the limit as page 1.
    QList<int> second = {2, rows, rows + 1, rows + 1};
    second += idRange(rows + 2, rows - 4);
    FakeServer server;
    server.on("GET", "/rows", [&](const FakeRequest &r) {
        const int page = r.query.value("page").toInt();
        return FakeResponse::json(pageOf(page == 1 ? first : second, "r", page, 2, 2 * rows));
    });
    auto client = server.makeClient();
    ReaderList list(*client);
    QSignalSpy appended(&list, &PaginatedListBase::rowsAppended);

    ERP_AWAIT(list.refresh());
    QCOMPARE(list.count(), rows);
    for (int i = 0; i < rows; ++i) {
        QCOMPARE(list.at(i).id, first.at(i));
        QCOMPARE(list.at(i).name, QStringLiteral("r%1").arg(first.at(i)));
        QCOMPARE(list.at(i).readOnWindow, !onWorker);
    }
    ERP_AWAIT(list.loadMore());
    // Rows already held are left out; a repeat inside the page itself stays.
    QList<int> expected = first;
    // Leaves out the first two ids, which page 1 already holds. With 20 rows the list ends at 20 +
    // 18 = 38, though the server gives a total of 40.
    expected += second.mid(2);
    QCOMPARE(list.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(list.at(i).id, expected.at(i));
    // The first row of page 2 sits at this index, which shows that load-more picks its thread by
    // the same rule as refresh.
    QCOMPARE(list.at(rows).readOnWindow, !onWorker);
    QCOMPARE(appended.count(), 1);
    QCOMPARE(appended.first().at(0).toInt(), rows);
    QCOMPARE(appended.first().at(1).toInt(), int(expected.size()) - rows);
    QCOMPARE(list.page(), 2);
    QVERIFY(!list.hasMore());
}

void TestPaginatedListController::answerSupersededWhileReadIsNotTaken_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("a newer refresh") << "refresh";
    QTest::newRow("a scheduled refresh") << "schedule";
    QTest::newRow("the list disposed") << "dispose";
    QTest::newRow("the list deleted") << "delete";
}

void TestPaginatedListController::answerSupersededWhileReadIsNotTaken()
{
    QFETCH(QString, by);
    // At the limit the rows are read on a worker. With fewer, the reader below would block the
    // test's own thread, which is the one that has to let it go.
    const int rows = int(ReaderList::kReadAwayFromWindowRows);
    FakeServer server;
    server.on("GET", "/rows", [&](const FakeRequest &r) {
        if (r.query.value("q") == "old")
            return FakeResponse::json(pageOf(idRange(1, rows), "old", 1, 1, rows));
        return FakeResponse::json(pageOf({7}, "new", 1, 1, 1));
    });
    auto client = server.makeClient();
    auto *list = new ReaderList(*client);
    QPointer<ReaderList> guard(list);
    // The reader holds on until the test lets it go: the list is superseded while its rows are read.
    auto entered = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    list->reader = [entered, go](const QJsonObject &body) {
        entered->release();
        go->acquire();
        return erpRecordsOf<ThreadRow>(body);
    };
    QSignalSpy reset(list, &PaginatedListBase::rowsReset);
    list->filter = "old";
    list->refresh();
    // Let go whatever happens below, so that no worker is left waiting.
    const std::shared_ptr<void> release(nullptr, [go](void *) { go->release(8); });
    // A permit here proves that the worker is inside the reader, so whatever follows overtakes the
    // list in the middle of reading.
    QTRY_VERIFY_WITH_TIMEOUT(entered->available() > 0, 5000);
    QVERIFY(list->loading());

    list->filter = "new";
    if (by == "refresh")
        list->refresh();
    else if (by == "schedule")
        list->scheduleRefresh();
    else if (by == "dispose")
        list->dispose();
    else
        delete list;
    // More permits than the one waiting reader needs: the new one-row answer goes through the same
    // reader, on this thread, and would block it without a spare permit.
    go->release(8);
    // From here on list points to a deleted object; only the guard may be asked, and the return
    // keeps the delete at the end from running twice.
    if (by == "delete") {
        QTest::qWait(200); // the worker's end lands on nothing (AddressSanitizer watches)
        QVERIFY(!guard);
        return;
    }
    // A disposed list sends no signal to wait for, so a fixed time is given for the worker to end
    // and its rows to be ignored.
    if (by == "dispose") {
        QTest::qWait(200);
        QCOMPARE(list->count(), 0);
        QCOMPARE(reset.count(), 0);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading() && list->loaded(), 5000);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->at(0).name, QStringLiteral("new7"));
        // Only the one-row answer may reset the rows; a count of 2 would mean the overtaken rows
        // were taken too.
        QCOMPARE(reset.count(), 1);
    }
    delete list;
}

QTEST_GUILESS_MAIN(TestPaginatedListController)
#include "tst_paginated_list_controller.moc"
