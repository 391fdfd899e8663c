/*
 * Tests a paged, filterable list through a minimal subclass whose rows hold just an id and a
 * status. Requests go to a fake server where Rows generates, filters and pages the data, and can
 * delay or fail an answer. Each successful answer carries its page number, which the subclass
 * writes into the header, so a test can see which answer was taken last. Content and delay are
 * settled when a request arrives; the tests with overlapping loads rely on this to make an older
 * answer land after a newer one.
 */
#include "app/screens/list/cloud_list_scaffold.h"
#include "cloud_test_support.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/tokens/erp_theme.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

namespace {

struct Row {
    qint64 id = 0;
    QString status;
    static Row fromJson(const QJsonObject &o) { return Row{o.value("id").toInteger(), o.value("status").toString()}; }
};

// n rows, every third "pending", the others "done"; a "status" other than "all" narrows them. The page number of
// the answer is carried as "stamp" beside the items, for the header.
struct Rows {
    // 45 rows make pages of 20, 20 and 5; 15 of them are pending and 30 done.
    int n = 45;
    bool lastPage = true;
    int delayMs = 0;
    // An entry here takes the place of delayMs for that status, which lets one filter's answer be
    // slower than another's.
    QMap<QString, int> delayFor; // by status
    int failPage = 0;            // the answers for this page fail (0: none)
    // Counted down with each failure, so a retry succeeds: with failPage 2 and failTimes 1, the
    // first request for page 2 fails and the second is answered.
    int failTimes = 0;
    FakeResponse answer(const FakeRequest &r)
    {
        const int page = r.query.value("page").toInt();
        const QString status = r.query.value("status");
        const int delay = delayFor.value(status, delayMs);
        if (page == failPage && failTimes > 0) {
            --failTimes;
            return FakeResponse::json(QJsonObject{{"message", "列表服务繁忙"}}, 422).delayed(delay);
        }
        QJsonArray all;
        for (int i = 1; i <= n; ++i) {
            // i % 3 is 0 for 3, 6, up to 45, and these are the pending rows.
            const QString s = i % 3 ? "done" : "pending";
            if (status != "all" && status != s)
                continue;
            all.append(QJsonObject{{"id", i}, {"status", s}});
        }
        QJsonArray items;
        // For page 3 of 45 rows i runs from 40 to 44, which gives five items; a page past the end
        // gives none.
        for (int i = (page - 1) * 20; i < qMin(int(all.size()), page * 20); ++i)
            items.append(all.at(i));
        // Page one thus has an extra entry that is no object, and the list must still count 20
        // items. With n = 0 it is left out, so that an empty list is really empty.
        if (page == 1 && n > 0)
            items.append(QStringLiteral("not an object")); // skipped
        QJsonObject body{{"items", items}, {"stamp", page}};
        // Rounds up: 45 rows give (45 + 19) / 20 = 3 pages and 15 give 1. No rows would give 0,
        // which qMax raises to 1.
        if (lastPage)
            body.insert("last_page", qMax(1, int((all.size() + 19) / 20)));
        return FakeResponse::json(body).delayed(delay);
    }
};

class TestList : public CloudListScaffold<Row>
{
public:
    // config() receives this before the base class and the members exist. It may store the pointer
    // in the callback but not use it; onLoaded must not run before this constructor has finished.
    TestList(ErpApiClient &api, QList<CloudFilterChip> chips, QWidget *parent)
        : CloudListScaffold(api, config(this, api, std::move(chips)), parent)
    {
        headerLabel = new QLabel("—");
        setHeader(headerLabel);
    }
    QList<QJsonObject> loadedPages; // what onLoaded saw, in order
    QLabel *headerLabel = nullptr;

private:
    static Config config(TestList *self, ErpApiClient &api, QList<CloudFilterChip> chips)
    {
        Config c;
        c.area = "cloudTest";
        c.title = "测试列表";
        // Keeps a reference to the client, so the client must outlive the list; cleanup() destroys
        // the two in that order.
        c.fetch = [&api](int page, const QString &status) {
            return api.get("/cloud-test", ApiQuery{{"page", QString::number(page)}, {"status", status}});
        };
        c.parse = &Row::fromJson;
        c.card.height = [](const Row &, int) { return 90; };
        // Draws nothing: the tests read the items and the state of the list, not its pixels.
        c.card.paint = [](QPainter &, const QRect &, const Row &, const CloudPage &, int) {};
        c.filters = chips;
        c.emptyTitle = "还没有记录";
        c.emptyHint = "有了记录会显示在这里";
        c.onLoaded = [self](const CloudPage &page) {
            self->loadedPages.append(page.raw);
            self->headerLabel->setText(QString::number(page.raw.value("stamp").toInt()));
        };
        return c;
    }
};

QList<qint64> idsOf(const TestList *list)
{
    QList<qint64> out;
    for (const Row &r : list->items())
        out << r.id;
    return out;
}

const QList<CloudFilterChip> kChips{{"all", "全部"}, {"pending", "待处理"}, {"done", "已完成"}};

} // namespace

class TestCloudListScaffold : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void init();
    void cleanup();
    void pagesToTheLastPageAndNoFurther();
    void anAnswerWithoutLastPageIsOnePage();
    void chipsReadTheirStatusFromPageOne();
    void aChipChosenDuringALoadSupersedesIt();
    void aReloadDuringALoadIsNotDropped();
    void failedFirstLoadAndRetry();
    void failedLoadMoreKeepsTheItemsAndRetriesThatPage();
    void headerFollowsTheNewestAnswer();
    void emptyListShowsTheTextsAndTheHeader();

private:
    TestList *make(QList<CloudFilterChip> chips = kChips, QSize size = QSize(1280, 700));
    int requests() const { return m_f->server.count("/cloud-test"); }
    // value(i) yields a default request when there are fewer, so a missing request shows up as a
    // failed comparison and not as an index out of range.
    QString pageAsked(int i) const { return m_f->server.requestsTo("/cloud-test").value(i).query.value("page"); }
    QString statusAsked(int i) const { return m_f->server.requestsTo("/cloud-test").value(i).query.value("status"); }

    std::unique_ptr<SessionFixture> m_f;
    Rows m_rows;
    std::unique_ptr<QWidget> m_window;
};

void TestCloudListScaffold::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
    m_rows = Rows{};
    m_f->server.on("GET", "/cloud-test", [this](const FakeRequest &r) { return m_rows.answer(r); });
}

void TestCloudListScaffold::cleanup()
{
    // The window goes first because the list inside it refers to the fixture's client.
    m_window.reset();
    m_f.reset();
}

// Returns without waiting for the first load, so a test can look at the loading state or step in
// while that load runs. The window is the list's parent and deletes it.
TestList *TestCloudListScaffold::make(QList<CloudFilterChip> chips, QSize size)
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(size);
    auto *layout = new QVBoxLayout(m_window.get());
    auto *list = new TestList(*m_f->api, std::move(chips), m_window.get());
    layout->addWidget(list);
    new ErpToastHost(m_window.get());
    m_window->show();
    return list;
}

void TestCloudListScaffold::pagesToTheLastPageAndNoFurther()
{
    TestList *list = make();
    // No event loop has run since the page was shown that could have delivered rows, so the
    // skeleton must still stand.
    QCOMPARE(list->listBody()->view(), ErpPagedView::skeleton);
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(20), 5000);
    QCOMPARE(statusAsked(0), QStringLiteral("all"));
    QCOMPARE(list->listBody()->view(), ErpPagedView::rows);
    QVERIFY(list->cards()->hasTail()); // more to come
    for (int expected : {40, 45}) {
        scrollToEnd(list->cards());
        QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(expected), 5000);
        // The next scroll starts once the running load has ended, so each scroll accounts for one
        // page.
        QTRY_VERIFY_WITH_TIMEOUT(!list->listBase().loadingMore(), 3000);
    }
    QVERIFY(!list->cards()->hasTail());
    scrollToEnd(list->cards());
    // Time for an unwanted fourth request to arrive before the count is taken.
    QTest::qWait(150);
    QCOMPARE(requests(), 3);
    QCOMPARE(pageAsked(1), QStringLiteral("2"));
    QCOMPARE(pageAsked(2), QStringLiteral("3"));
    QList<qint64> all;
    for (int i = 1; i <= 45; ++i)
        all << i;
    // Comparing ids in order shows that no row is missing or doubled where the pages join.
    QCOMPARE(idsOf(list), all);
}

// Although 45 rows exist, an answer without last_page counts as the last: 20 items, no tail and no
// second request.
void TestCloudListScaffold::anAnswerWithoutLastPageIsOnePage()
{
    m_rows.lastPage = false;
    TestList *list = make();
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(20), 5000);
    QVERIFY(!list->cards()->hasTail());
    scrollToEnd(list->cards());
    QTest::qWait(150);
    QCOMPARE(requests(), 1);
}

void TestCloudListScaffold::chipsReadTheirStatusFromPageOne()
{
    TestList *list = make();
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(20), 5000);
    scrollToEnd(list->cards());
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(40), 5000);
    // Slows the filtered answer, so the emptied list can be seen before its rows come.
    m_rows.delayMs = 300;
    QTest::mouseClick(erpChild<ErpChip>(list, "cloudTestChip_pending"), Qt::LeftButton);
    // The list empties at once and shows as loading.
    QCOMPARE(list->items().size(), qsizetype(0));
    QCOMPARE(list->listBody()->view(), ErpPagedView::skeleton);
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(15), 5000);
    // Index 2 is the third request, after pages 1 and 2 of "all"; the new status starts at page 1
    // and not at page 3.
    QCOMPARE(statusAsked(2), QStringLiteral("pending"));
    QCOMPARE(pageAsked(2), QStringLiteral("1"));
    QCOMPARE(list->listBase().status(), QStringLiteral("pending"));
    const int before = requests();
    QTest::mouseClick(erpChild<ErpChip>(list, "cloudTestChip_pending"), Qt::LeftButton);
    QTest::qWait(150);
    QCOMPARE(requests(), before); // the chosen chip again sends nothing
}

void TestCloudListScaffold::aChipChosenDuringALoadSupersedesIt()
{
    // The first load (all) is slow; "待处理" is chosen while it runs: only pending rows may stand under that chip.
    m_rows.delayFor["all"] = 600;
    TestList *list = make();
    // The first request must have reached the server before the chip is clicked; otherwise there
    // would be no load to supersede.
    QTRY_COMPARE_WITH_TIMEOUT(requests(), 1, 3000);
    QTest::mouseClick(erpChild<ErpChip>(list, "cloudTestChip_pending"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(15), 5000);
    // 900 ms is longer than the 600 ms delay. If the old answer were taken, 20 mixed rows would
    // replace the 15 pending ones.
    QTest::qWait(900); // the slow answer for "all" has landed meanwhile
    QCOMPARE(list->items().size(), qsizetype(15));
    for (const Row &r : list->items())
        QCOMPARE(r.status, QStringLiteral("pending"));
    QCOMPARE(list->chips()->value().toString(), QStringLiteral("pending"));
}

void TestCloudListScaffold::aReloadDuringALoadIsNotDropped()
{
    // A page's action changed the list while its first load ran: the reload it asks for is what the list shows.
    m_rows.delayMs = 500;
    TestList *list = make();
    QTRY_COMPARE_WITH_TIMEOUT(requests(), 1, 3000);
    // The first answer was made from 45 rows when its request arrived, so taking it late would
    // show 20 items and not 7.
    m_rows.n = 7; // the action removed rows on the server
    m_rows.delayMs = 0;
    list->reload();
    QTRY_COMPARE_WITH_TIMEOUT(requests(), 2, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(7), 5000);
    QTest::qWait(700); // the first, older answer has landed
    QCOMPARE(list->items().size(), qsizetype(7));
}

void TestCloudListScaffold::failedFirstLoadAndRetry()
{
    m_rows.failPage = 1;
    // Fails once, so the retry button gets a proper answer.
    m_rows.failTimes = 1;
    TestList *list = make();
    QTRY_COMPARE_WITH_TIMEOUT(list->listBody()->view(), ErpPagedView::error, 5000);
    QCOMPARE(erpChild<QLabel>(list, "cloudTestErrorText")->text(), QStringLiteral("列表服务繁忙"));
    QVERIFY(!erpShownIn(list->header(), list)); // a failure takes the list's place, header included
    QTest::mouseClick(erpChild<QPushButton>(list, "cloudTestRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(20), 5000);
    QCOMPARE(list->listBody()->view(), ErpPagedView::rows);
    QVERIFY(erpShownIn(list->header(), list));
}

void TestCloudListScaffold::failedLoadMoreKeepsTheItemsAndRetriesThatPage()
{
    m_rows.failPage = 2;
    m_rows.failTimes = 1;
    TestList *list = make();
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(20), 5000);
    scrollToEnd(list->cards());
    QTRY_COMPARE_WITH_TIMEOUT(requests(), 2, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!list->listBase().loadingMore(), 3000);
    QCOMPARE(list->items().size(), qsizetype(20));
    QCOMPARE(list->listBody()->view(), ErpPagedView::rows);
    QVERIFY(list->cards()->hasTail()); // the next page is still to come
    // Moves the scroll bar away from the end first: a bar already at its maximum would not change
    // its value, and so would not signal a scroll.
    list->cards()->verticalScrollBar()->setValue(0);
    scrollToEnd(list->cards());
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(40), 5000);
    // The third request asks for page 2 again; the failure did not move the list on to page 3.
    QCOMPARE(pageAsked(2), QStringLiteral("2"));
}

void TestCloudListScaffold::headerFollowsTheNewestAnswer()
{
    TestList *list = make();
    // The dash from the constructor stands until the first answer, and the raw page is an empty
    // object until then.
    QCOMPARE(list->headerLabel->text(), QStringLiteral("—"));
    QCOMPARE(list->cloudPage().raw, QJsonObject{});
    QTRY_COMPARE_WITH_TIMEOUT(list->loadedPages.size(), qsizetype(1), 5000);
    QCOMPARE(list->headerLabel->text(), QStringLiteral("1"));
    scrollToEnd(list->cards());
    QTRY_COMPARE_WITH_TIMEOUT(list->loadedPages.size(), qsizetype(2), 5000);
    QCOMPARE(list->headerLabel->text(), QStringLiteral("2"));
    QCOMPARE(list->cloudPage().raw.value("stamp").toInt(), 2);
    // onLoaded sees the state taken: the items of that answer are already held.
    QCOMPARE(list->items().size(), qsizetype(40));
}

void TestCloudListScaffold::emptyListShowsTheTextsAndTheHeader()
{
    m_rows.n = 0;
    // Without filters no chip row is created, and chips() is null.
    TestList *list = make({});
    QVERIFY(!list->chips());
    QTRY_COMPARE_WITH_TIMEOUT(list->listBody()->view(), ErpPagedView::empty, 5000);
    QCOMPARE(list->listBody()->emptyState()->title(), QStringLiteral("还没有记录"));
    QCOMPARE(list->listBody()->emptyState()->message(), QStringLiteral("有了记录会显示在这里"));
    QVERIFY(erpShownIn(list->header(), list));
    // "刷新" reads the list again (the desktop's pull-down).
    m_rows.n = 3;
    QTest::mouseClick(list->refreshButton(), Qt::LeftButton);
    // The three rows are done, done and pending, so getting them all shows that a list without
    // chips does not filter by status.
    QTRY_COMPARE_WITH_TIMEOUT(list->items().size(), qsizetype(3), 5000);
    // Refreshing starts over at page 1.
    QCOMPARE(pageAsked(1), QStringLiteral("1"));
}

QTEST_MAIN(TestCloudListScaffold)
#include "tst_cloud_list_scaffold.moc"
