/*
 * Puts whole list pages built from MasterPageScaffold in a window and works them as a user would,
 * against a fake server whose records the test can change, slow down or make fail. configOf
 * describes the page, with its columns, form and row actions, for either of two list types;
 * RecList loads page after page, WarehouseList only the first. Scaffold holds server, records,
 * client and window together, and showPage builds the page and shows it, after which the page
 * loads by itself. Tests therefore wait for the rows before acting, then compare what the widgets
 * show with the requests the server logged.
 */
#include "app/models/biz_extra.h"
#include "app/models/customer.h"
#include "app/screens/list/master_page_scaffold.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "widget_finders.h"

#include <QAction>
#include <QCoroTask>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// The default of status matters: WarehouseList does not read the field, so its rows all count as
// enabled.
struct Rec {
    qint64 id = 0;
    QString name;
    bool status = true;
};

class RecList : public MasterListController<Rec>
{
public:
    RecList(ErpApiClient &api, QObject *parent)
        : MasterListController(api, "/master/categories", true, parent)
    {
    }
    Rec parse(const QJsonObject &m) const override
    {
        // A record without a status counts as enabled; only a status that is present can turn it
        // off. The fake sends 1 or 0, so 0 gives false here.
        return {lenient::_int(m.value("id")), lenient::_str(m.value("name")),
                !m.contains("status") || lenient::custBool(m.value("status"))};
    }
};

// Shares Rec and the fake's records with RecList but passes false for paging, which is what
// loadMoreButtonAndWarehouses compares.
class WarehouseList : public MasterListController<Rec>
{
public:
    WarehouseList(ErpApiClient &api, QObject *parent)
        : MasterListController(api, "/master/warehouses", false, parent)
    {
    }
    Rec parse(const QJsonObject &m) const override
    {
        return {lenient::_int(m.value("id")), lenient::_str(m.value("name"))};
    }
};

// A form of one name field that creates a record.
class NameForm : public QObject
{
public:
    NameForm(MasterListBase &list, QWidget *parent)
        : QObject(parent)
        , m_list(list)
    {
        name = new QLineEdit;
        // createFlow finds the field inside the dialog by this name.
        name->setObjectName("nameEdit");
        dialog = new MasterFormDialog("新增分类", "category", {new MasterField("分类名称", name, {}, true)}, "创建分类",
                                      560, parent);
        // Moves the form from the page to the dialog. The submit lambda holds the form's this, so
        // the form has to live as long as the dialog, and as its child it also goes when the
        // dialog goes.
        setParent(dialog);
        dialog->setOnSubmit([this](MasterFormDialog &d) { return save(&d); });
    }
    QLineEdit *name;
    MasterFormDialog *dialog;

private:
    QCoro::Task<FormOutcome> save(MasterFormDialog *)
    {
        const QJsonObject body{{QStringLiteral("name"), name->text().trimmed()}};
        // After the await only r is read, so the answer can still be turned into an outcome when
        // form and dialog have gone in the meantime.
        const ApiResult r = co_await m_list.create(body);
        co_return FormOutcome::of(r);
    }
    MasterListBase &m_list;
};

// The list type C cannot be deduced from the arguments, so callers must name it. The area becomes
// the front of the widgets' object names: "category" gives categoryRefresh and categorySearch,
// "warehouse" gives warehouseLoadMore. The callbacks take the page as an argument because the
// config is built before the page exists.
template <typename C> typename MasterPageScaffold<Rec, C>::Config configOf(bool summary, const QString &area)
{
    using Page = MasterPageScaffold<Rec, C>;
    typename Page::Config c;
    c.area = area;
    c.title = "商品分类";
    c.subtitle = "基础资料";
    // Two columns are given here; the page adds its action column behind them, which is why the
    // tests address actions in column 2.
    c.columns = {
        {"分类名称", 280, [](const Rec &r) { return ErpCell::plain(r.name); }, Qt::AlignLeft | Qt::AlignVCenter, true},
        {"状态", 76, [](const Rec &r) { return ErpCell::badge(r.status ? "启用" : "停用", Qt::darkGreen); },
         Qt::AlignCenter},
    };
    // Only the dialog is returned; the form that made it hangs on it as a child. The record is
    // ignored, so editing opens the same empty form as creating.
    c.formBuilder = [](Page &page, std::optional<Rec>) { return (new NameForm(page.controller(), &page))->dialog; };
    c.rowActions = [](Page &page, const Rec &r) {
        // The order of the callbacks is the order of the buttons: edit 0, switch status 1, delete
        // 2, the numbers rowActions clicks by. Each lambda copies r, since the click comes long
        // after this call and a refresh may have replaced the rows by then. The last argument
        // disables the buttons while a write for this row is out.
        return MasterRowActions::cell(
            r.status, [&page, r] { page.editRecord(r, "分类已更新"); },
            [&page, r] {
                QJsonObject body;
                body.insert("status", !r.status);
                // The id marks which row is busy, the lambda does the write, and the text is the
                // toast after success. It names the new state, so a row that was enabled says 已停用.
                page.runRowWrite(
                    r.id, [&page, r, body] { return page.controller().update(r.id, body); },
                    r.status ? "已停用" : "已启用");
            },
            [&page, r] {
                page.runRowWrite(
                    r.id, [&page, r] { return page.controller().remove(r.id); }, "已删除");
            },
            !page.isRowBusy(r.id));
    };
    c.emptyTitle = "还没有商品分类";
    c.emptyMessage = "分类能让商品更易检索，也便于按品类统计销量";
    c.emptyIcon = "category";
    c.createLabel = "新增分类";
    c.searchHint = "搜索分类名称";
    c.showSummary = summary;
    return c;
}

using CategoryPage = MasterPageScaffold<Rec, RecList>;
using WarehousePage = MasterPageScaffold<Rec, WarehouseList>;

// Records 1..n (filtered by "search" on the name and by "status"), 20 a page; the ids in disabled are off.
struct Resource : FakePagedResource {
    Resource()
    {
        // What is sent while failAlways is set. Its message is the text that the error view and
        // the toast are expected to show.
        failure = FakeResponse::json(QJsonObject{{"message", "服务繁忙"}}, 422);
        // A row must pass both filters, and a filter missing from the query lets it through. With
        // status "0" the left comparison is false, so a row passes when its own status is not 1.
        filter = [](const QJsonObject &row, const FakeRequest &r) {
            if (r.query.contains("search") && !row.value("name").toString().contains(r.query.value("search")))
                return false;
            return !r.query.contains("status") || (r.query.value("status") == "1") == (row.value("status") == 1);
        };
        setRecords(45);
    }
    // Replaces all rows, with ids running from 1 to n without a gap; setEnabled counts on that.
    void setRecords(int n, const QSet<qint64> &disabled = {})
    {
        rows.clear();
        for (int id = 1; id <= n; ++id)
            rows.append(QJsonObject{
                {"id", id}, {"name", QStringLiteral("分类%1").arg(id)}, {"status", disabled.contains(id) ? 0 : 1}});
    }
    // Finds the row by position, id 1 at index 0, so the id must lie between 1 and the number of
    // rows.
    void setEnabled(qint64 id, bool on) { rows[id - 1].insert("status", on ? 1 : 0); }
};

// The window must be declared before the toast host, whose initializer takes its address. As the
// host's parent, the window also deletes it.
struct Window {
    QWidget window;
    ErpToastHost *toasts = new ErpToastHost(&window);
    Window() { window.resize(1280, 800); }
};

// A fake server serving the categories, a client and a window for the page.
struct Scaffold {
    FakeServer server;
    Resource res;
    std::unique_ptr<ErpApiClient> client = server.makeClient();
    Window w;
    Scaffold() { res.install(server, "/master/categories"); }
};

// The list type for configOf is read off what the page's controller() returns, so that must stay
// the concrete list and not its base. The page becomes a child of the window, which deletes it,
// and as no layout holds it, its size is set by hand.
template <typename P> P *showPage(Window &w, ErpApiClient &api, bool summary = false, const QString &area = "category")
{
    auto *page =
        new P(api, configOf<typename std::remove_reference_t<decltype(std::declval<P>().controller())>>(summary, area),
              &w.window);
    page->setGeometry(0, 0, 1280, 800);
    w.window.show();
    return page;
}

// Reads the rows the table holds, in their order, including those scrolled out of sight.
QStringList shownNames(CategoryPage *page)
{
    QStringList out;
    for (const Rec &r : page->table()->rows())
        out << r.name;
    return out;
}

// Counts the loads alone: a create posts to this same path and must not be mixed in.
int gets(const FakeServer &server, const QString &path = "/master/categories")
{
    return server.count(path, "GET");
}

// Takes the common base, so it serves the category page and the warehouse page alike.
ErpPagedView viewOf(MasterPageScaffoldBase *page)
{
    return page->listBody()->view();
}

} // namespace

class TestMasterPageScaffold : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before the other slots, so every page is built with the theme already in
    // place.
    void initTestCase() { ErpTheme::apply(*qApp, ErpTheme::light()); }
    void firstLoadSkeletonThenTable();
    void firstLoadFailureThenRetry();
    void emptyStates();
    void typingIsDebouncedAndClearButtonFollowsText();
    void statusWithSearchAndClearFilters();
    void scrollNearEndLoadsMoreOnce();
    void loadMoreButtonAndWarehouses();
    void failedRefreshAfterLoadIsToldAndStopsLoadMore();
    void createFlow();
    void rowActions();
    void closingDuringFirstLoad();
};

void TestMasterPageScaffold::firstLoadSkeletonThenTable()
{
    Scaffold f;
    // Keeps the answer back long enough to see the page between request and answer; the skeleton
    // and the loading card are checked there a second time.
    f.res.delayMs = 200;
    auto *page = showPage<CategoryPage>(f.w, *f.client, true);
    QCOMPARE(page->page()->title(), QStringLiteral("商品分类"));
    QCOMPARE(page->page()->breadcrumbs(), (QStringList{"首页", "基础资料", "商品分类"}));
    QCOMPARE(gets(f.server), 0); // the first load starts after the first frame
    QCOMPARE(viewOf(page), ErpPagedView::skeleton);
    QVERIFY(erpChild<ErpStatCard>(page, "categoryTotalCard")->isLoading());
    QTRY_COMPARE_WITH_TIMEOUT(gets(f.server), 1, 2000);
    QCOMPARE(viewOf(page), ErpPagedView::skeleton);
    QVERIFY(erpChild<ErpStatCard>(page, "categoryTotalCard")->isLoading());
    QVERIFY(!erpChild<QPushButton>(page, "categoryRefresh")->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    QCOMPARE(page->table()->rowCount(), 20);
    QCOMPARE(shownNames(page).first(), QStringLiteral("分类1"));
    // The first number is the server's total, the second the rows loaded so far; the two cards
    // below repeat them.
    QCOMPARE(erpChild<QLabel>(page, "categoryFooterText")->text(), QStringLiteral("共 45 条 · 已加载 20"));
    QVERIFY(erpChild<QPushButton>(page, "categoryLoadMore")->isVisible());
    QVERIFY(erpChild<QPushButton>(page, "categoryRefresh")->isEnabled());
    QCOMPARE(erpChild<ErpStatCard>(page, "categoryTotalCard")->value(), QStringLiteral("45"));
    QCOMPARE(erpChild<ErpStatCard>(page, "categoryShownCard")->value(), QStringLiteral("20"));
    QVERIFY(!erpChild<ErpStatCard>(page, "categoryTotalCard")->isLoading());
    // The action column: width 104, headed "操作".
    QCOMPARE(page->table()->model()->columnCount(), 3);
    QCOMPARE(page->table()->model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("操作"));
    QCOMPARE(page->table()->horizontalHeader()->sectionSize(2), 104);
    // Showing the first page has not made the page ask for the second.
    QCOMPARE(gets(f.server), 1);
}

void TestMasterPageScaffold::firstLoadFailureThenRetry()
{
    Scaffold f;
    f.res.failAlways = true;
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(page, "categoryErrorText")->text(), QStringLiteral("服务繁忙"));
    QVERIFY(!f.w.toasts->isShowing()); // said in its place, not in a toast

    f.res.failAlways = false;
    QTest::mouseClick(erpChild<QPushButton>(page, "categoryRetry"), Qt::LeftButton);
    // Retry replaces the error view with the rows on the same page, without rebuilding it.
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    QCOMPARE(page->table()->rowCount(), 20);
}

void TestMasterPageScaffold::emptyStates()
{
    Scaffold f;
    f.res.setRecords(0);
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    // An empty answer without a filter offers to create a record; with a filter it offers to clear
    // the filter. Both come from one widget whose texts change, so the pointer taken below serves
    // the whole test.
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::empty, 3000);
    auto *empty = erpChild<ErpEmptyState>(page, "categoryEmpty");
    QCOMPARE(empty->title(), QStringLiteral("还没有商品分类"));
    QCOMPARE(empty->message(), QStringLiteral("分类能让商品更易检索，也便于按品类统计销量"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("新增分类"));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<MasterFormDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<MasterFormDialog>()->cancelButton(), Qt::LeftButton);

    // A filter that matches nothing.
    f.res.setRecords(5);
    // The server has five records by now, but none of their names contains this text, so the page
    // is empty because of the filter alone.
    erpChild<QLineEdit>(page, "categorySearch")->insert("无此"); // typed through an input method
    QTest::keyClick(erpChild<QLineEdit>(page, "categorySearch"), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(empty->title(), QStringLiteral("没有符合条件的记录"), 3000);
    QCOMPARE(empty->message(), QStringLiteral("试试放宽筛选条件，或清空搜索关键词"));
    QCOMPARE(empty->actionButton()->text(), QStringLiteral("清空筛选"));
    QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
    // The field is emptied within the click, before the reload has answered.
    QCOMPARE(erpChild<QLineEdit>(page, "categorySearch")->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    QVERIFY(!f.server.requests().last().query.contains("search"));
    QTest::qWait(400); // clearing the field schedules nothing more
    QVERIFY(!f.server.requests().last().query.contains("search"));
}

void TestMasterPageScaffold::typingIsDebouncedAndClearButtonFollowsText()
{
    Scaffold f;
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    const int before = gets(f.server);
    auto *search = erpChild<QLineEdit>(page, "categorySearch");
    auto *clear = erpChild<QAction>(page, "categorySearchClear");
    QVERIFY(!clear->isVisible());

    QTest::keyClicks(search, "12");
    QVERIFY(clear->isVisible());
    QVERIFY(erpChild<QPushButton>(page, "categoryClearFilters")->isVisible());
    QTest::keyClick(search, Qt::Key_Backspace);
    QTest::keyClick(search, Qt::Key_Backspace);
    QVERIFY(!clear->isVisible());
    QTest::qWait(500);
    // Four edits, two typed and two erased, make one request. It is sent although the text is back
    // to empty, and carries no search.
    QCOMPARE(gets(f.server), before + 1);
    QVERIFY(!f.server.requests().last().query.contains("search"));

    // insert puts the text in as a single edit, which then waits for the debounce like typed keys.
    search->insert("分类4");
    QTRY_COMPARE_WITH_TIMEOUT(gets(f.server), before + 2, 2000);
    QCOMPARE(f.server.requests().last().query.value("search"), QStringLiteral("分类4"));
    // The name only has to contain the text, so 分类4 finds itself and 分类40 to 分类45: seven of the 45
    // records.
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(page),
                              (QStringList{"分类4", "分类40", "分类41", "分类42", "分类43", "分类44", "分类45"}), 2000);
    clear->trigger();
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 20, 2000);
}

void TestMasterPageScaffold::statusWithSearchAndClearFilters()
{
    Scaffold f;
    // Of the 14 names that contain "2", only these three are disabled, so the expected rows show
    // that search and status apply together.
    f.res.setRecords(45, {2, 12, 22});
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    auto *search = erpChild<QLineEdit>(page, "categorySearch");
    QTest::keyClicks(search, "2");
    QTest::keyClick(search, Qt::Key_Return);
    auto *status = erpChild<ErpSegmentedButton>(page, "categoryStatusFilter");
    QTest::mouseClick(status->segment(2), Qt::LeftButton); // "停用"
    QTRY_COMPARE_WITH_TIMEOUT(shownNames(page), (QStringList{"分类2", "分类12", "分类22"}), 3000);
    const FakeRequest last = f.server.requests().last();
    QCOMPARE(last.query.value("search"), QStringLiteral("2"));
    QCOMPARE(last.query.value("status"), QStringLiteral("0"));

    auto *clearFilters = erpChild<QPushButton>(page, "categoryClearFilters");
    QVERIFY(clearFilters->isVisible());
    // The toolbar centres its items, of different heights, on their line.
    QVERIFY(status->height() != search->height() || clearFilters->height() != search->height());
    const auto centredOnSearch = [&](QWidget *item) {
        // One pixel is allowed because QRect::center works in whole pixels: a height of 32 from 0
        // gives 15, not 15.5. The positions are relative to the parent, so the items must share
        // one.
        return qAbs(item->geometry().center().y() - search->geometry().center().y()) <= 1;
    };
    // Retried because a layout settles in the event loop, after the filter button has appeared.
    QTRY_VERIFY(centredOnSearch(status) && centredOnSearch(clearFilters));
    QTest::mouseClick(clearFilters, Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 20, 3000);
    QCOMPARE(f.server.requests().last().query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}}));
    QVERIFY(!clearFilters->isVisible());
    // Clearing also puts the status buttons back to the first one, so they agree with the query.
    QCOMPARE(status->selectedIndex(), 0);
}

void TestMasterPageScaffold::scrollNearEndLoadsMoreOnce()
{
    Scaffold f;
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    // Made lower than the 800 px of the other tests, so that 20 rows do not fit and the table has
    // to scroll.
    f.w.window.resize(1280, 560);
    page->setGeometry(0, 0, 1280, 560);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    QScrollBar *bar = page->table()->verticalScrollBar();
    // With a shorter way to scroll, the very top would already count as near the end, and the
    // check that nothing is loaded yet could not hold.
    QVERIFY2(bar->maximum() > ErpMetrics::loadMoreDistance, "the page must be scrollable");

    // Set only after the first load, so that just the second page is slow and its loading state
    // can be seen.
    f.res.delayMs = 300;
    // Stops 10 px short of the distance at which loading starts.
    bar->setValue(bar->maximum() - ErpMetrics::loadMoreDistance - 10); // not yet
    QTest::qWait(50);
    QCOMPARE(gets(f.server), 1);
    bar->setValue(bar->maximum() - 100);
    QTRY_COMPARE_WITH_TIMEOUT(gets(f.server), 2, 2000);
    QVERIFY(erpChild<QProgressBar>(page, "categoryLoadingMore")->isVisible());
    QCOMPARE(erpChild<QPushButton>(page, "categoryLoadMore")->text(), QStringLiteral("加载中…"));
    QVERIFY(!erpChild<QPushButton>(page, "categoryLoadMore")->isEnabled());
    bar->setValue(bar->maximum()); // still in flight: no second request
    QTest::qWait(50);
    QCOMPARE(gets(f.server), 2);
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 40, 3000);
    QCOMPARE(f.server.requests().last().query.value("page"), QStringLiteral("2"));
    // Index 20 is the first row of page two: the new rows were added behind the old ones, with
    // none repeated or skipped.
    QCOMPARE(shownNames(page).at(20), QStringLiteral("分类21"));
    QVERIFY(!erpChild<QProgressBar>(page, "categoryLoadingMore")->isVisible());
}

void TestMasterPageScaffold::loadMoreButtonAndWarehouses()
{
    Scaffold f;
    Resource warehouses;
    warehouses.install(f.server, "/master/warehouses");
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    auto *more = erpChild<QPushButton>(page, "categoryLoadMore");
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 40, 3000);
    QTest::mouseClick(more, Qt::LeftButton);
    // The 45 records come as 20, 20 and 5, so two presses reach the end.
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 45, 3000);
    QVERIFY(!more->isVisible()); // the last page
    QCOMPARE(erpChild<QLabel>(page, "categoryFooterText")->text(), QStringLiteral("共 45 条 · 已加载 45"));

    Window w2;
    // The area goes into the object names, hence the warehouse names looked up below.
    auto *store = showPage<WarehousePage>(w2, *f.client, false, "warehouse");
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(store), ErpPagedView::rows, 3000);
    QCOMPARE(erpChild<QLabel>(store, "warehouseFooterText")->text(), QStringLiteral("共 45 条 · 已加载 20"));
    // 45 records with 20 loaded would leave more to fetch, but this list does not page, so there
    // is no button, and scrolling to the end sends nothing either.
    QVERIFY(!erpChild<QPushButton>(store, "warehouseLoadMore")->isVisible());
    QScrollBar *bar = store->table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(100);
    QCOMPARE(gets(f.server, "/master/warehouses"), 1);
}

void TestMasterPageScaffold::failedRefreshAfterLoadIsToldAndStopsLoadMore()
{
    Scaffold f;
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);

    f.res.failAlways = true;
    QTest::mouseClick(erpChild<QPushButton>(page, "categoryRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.w.toasts->currentText(), QStringLiteral("服务繁忙"), 3000);
    QCOMPARE(f.w.toasts->currentKind(), std::optional(ErpToastKind::error));
    QCOMPARE(viewOf(page), ErpPagedView::rows); // the rows stay
    QCOMPARE(page->table()->rowCount(), 20);
    // After a failed refresh the next page is not offered, neither by the button nor by scrolling,
    // until a refresh succeeds.
    QVERIFY(!erpChild<QPushButton>(page, "categoryLoadMore")->isVisible());
    QScrollBar *bar = page->table()->verticalScrollBar();
    bar->setValue(bar->maximum());
    QTest::qWait(100);
    // The first load and the failed refresh; scrolling to the end has added none.
    QCOMPARE(gets(f.server), 2);

    f.res.failAlways = false;
    QTest::mouseClick(erpChild<QPushButton>(page, "categoryRefresh"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpChild<QPushButton>(page, "categoryLoadMore")->isVisible(), 3000);
}

void TestMasterPageScaffold::createFlow()
{
    Scaffold f;
    // The fake adds a record while it answers, so the reload that follows finds 46. It rebuilds
    // the rows by number, so the new one is called 分类46, not by the name typed.
    f.server.on("POST", "/master/categories", [&f](const FakeRequest &) {
        f.res.setRecords(int(f.res.rows.size()) + 1);
        return FakeResponse::json(QJsonObject{{"id", int(f.res.rows.size())}});
    });
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);

    // Closed without saving: no reload, no message.
    QTest::mouseClick(erpChild<QPushButton>(page, "categoryCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<MasterFormDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<MasterFormDialog>()->closeButton(), Qt::LeftButton);
    QTest::qWait(100);
    // Only the first load: closing the dialog unsaved did not refresh the list.
    QCOMPARE(gets(f.server), 1);
    QVERIFY(!f.w.toasts->isShowing());

    QTest::mouseClick(erpChild<QPushButton>(page, "categoryCreate"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<MasterFormDialog>(), 2000);
    MasterFormDialog *dialog = erpShownDialog<MasterFormDialog>();
    dialog->findChild<QLineEdit *>("nameEdit")->insert("饮料");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.w.toasts->currentText(), QStringLiteral("新增分类成功"), 3000);
    QVERIFY(!erpShownDialog<MasterFormDialog>());
    QCOMPARE(f.server.count("/master/categories", "POST"), 1);
    QCOMPARE(gets(f.server), 2); // refreshed before the message
    // The total has grown to 46 while 20 rows are loaded: the refresh starts again at page one.
    QCOMPARE(erpChild<QLabel>(page, "categoryFooterText")->text(), QStringLiteral("共 46 条 · 已加载 20"));
}

void TestMasterPageScaffold::rowActions()
{
    Scaffold f;
    // The id is the last part of the path, "/master/categories/1" giving 1. The record changes at
    // once but the answer waits 200 ms, which leaves time to see the row busy.
    f.server.on("PUT", "/master/categories/*", [&f](const FakeRequest &r) {
        f.res.setEnabled(r.path.section('/', -1).toLongLong(), r.json().value("status").toBool());
        return FakeResponse::json(QJsonObject{}).delayed(200);
    });
    f.server.on("DELETE", "/master/categories/*", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"message", "该分类下还有商品"}}, 422);
    });
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    QTRY_COMPARE_WITH_TIMEOUT(viewOf(page), ErpPagedView::rows, 3000);
    ErpDataTableView *table = page->tableView();
    // The tool tip names what a click will do, not the present state: an enabled row offers 停用.
    QCOMPARE(table->cellAt(0, 2).actions.at(1).toolTip, QStringLiteral("停用"));

    // Disable record 1: the body holds only the opposite status; the row is busy until the refresh lands.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(0, 2, 1).center());
    QTRY_COMPARE_WITH_TIMEOUT(f.server.count("/master/categories/1", "PUT"), 1, 2000);
    QCOMPARE(f.server.requests().last().json(), (QJsonObject{{"status", false}}));
    QVERIFY(page->isRowBusy(1));
    QVERIFY(!table->cellAt(0, 2).actions.at(1).enabled);
    // Pressed again while the button is disabled; the PUT count further down stays at 1.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(0, 2, 1).center());
    QTRY_COMPARE_WITH_TIMEOUT(f.w.toasts->currentText(), QStringLiteral("已停用"), 3000);
    QCOMPARE(f.server.count("/master/categories/1", "PUT"), 1);
    // Needs no wait: once the toast shows, the refresh has landed and the row is free, so the
    // checks down to the badge read the new state directly.
    QVERIFY(!page->isRowBusy(1));
    QCOMPARE(gets(f.server), 2);
    QCOMPARE(table->cellAt(0, 2).actions.at(1).toolTip, QStringLiteral("启用"));
    QCOMPARE(table->model()->data(table->model()->index(0, 1)).toString(), QStringLiteral("停用"));

    // A refused delete: the server's message in an error toast, no reload.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(1, 2, 2).center());
    QTRY_COMPARE_WITH_TIMEOUT(f.w.toasts->currentText(), QStringLiteral("该分类下还有商品"), 3000);
    QCOMPARE(f.w.toasts->currentKind(), std::optional(ErpToastKind::error));
    QCOMPARE(gets(f.server), 2);
    // A refused write must free its row too, or its buttons would stay disabled.
    QVERIFY(!page->isRowBusy(2));

    // Edit opens the form of the record; cancelled, nothing follows.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->actionRect(2, 2, 0).center());
    QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<MasterFormDialog>(), 2000);
    QTest::mouseClick(erpShownDialog<MasterFormDialog>()->cancelButton(), Qt::LeftButton);
    QTest::qWait(100);
    QCOMPARE(gets(f.server), 2);
}

void TestMasterPageScaffold::closingDuringFirstLoad()
{
    Scaffold f;
    f.res.delayMs = 200;
    auto *page = showPage<CategoryPage>(f.w, *f.client);
    // Makes sure that the request is really out; deleted any earlier, the page might not have
    // begun to load.
    QTRY_COMPARE_WITH_TIMEOUT(gets(f.server), 1, 2000);
    // Deleting a child widget takes it off its parent, so the window will not delete the page a
    // second time.
    delete page;
    QTest::qWait(400); // the answer arrives after the page has gone
    QVERIFY(!f.w.toasts->isShowing());
}

QTEST_MAIN(TestMasterPageScaffold)
#include "tst_master_page_scaffold.moc"
