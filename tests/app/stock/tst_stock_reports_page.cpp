/*
 * Drives the stock reports page against a scripted HTTP server and checks what its ABC, turnover
 * and dead stock tabs show, filter and request. The usual path is to script the three analysis
 * answers with serve, build the page in a shown window with makePage, then spin the event loop
 * until a tab's face settles before its widgets are read. Answers have to be scripted before the
 * page exists, because the page asks for its reports on its own. Request counts in the server log
 * tell a reload from filtering done on rows already held. The JSON builders keep figures small
 * enough to work out the expected texts by hand.
 */
#include "app/screens/page_table.h"
#include "app/screens/stock/stock_report_tabs.h"
#include "app/screens/stock/stock_reports_page.h"
#include "app/state/stock/stock_report_controller.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_tab_view.h"
#include "session_fixture.h"
#include "toast_probe.h"
#include "widget_finders.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

// Qt Test runs the private slots as tests; one ending in _data fills the table for its namesake,
// and init and cleanup run around each data row, so rows share no server, session or page.
class TestStockReportsPage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void eachKeyOpensItsTabAndLoadsAllThree_data();
    void eachKeyOpensItsTabAndLoadsAllThree();
    void refreshWaitsWhileAnyReportLoads();
    void failureWithoutAReportOffersRetryOfThatReportAlone();
    void failedReloadKeepsTheReportShownAndSaysSo();
    void groupCardsToggleTheClassFilter();
    void shareBarKeepsASliverAndLegendsEveryClass();
    void averageDaysCard_data();
    void averageDaysCard();
    void onlySlowWithoutSlowRowsSaysAllIsWell();
    void deadFiguresIgnoreTheSearch();
    void reportWithoutRowsShowsTheEmptyState();
    void figureCardsKeepTheirTextAndOneHeight_data();
    void figureCardsKeepTheirTextAndOneHeight();

private:
    void serve(const QJsonObject &abc, const QJsonObject &turnover, const QJsonObject &dead);
    StockReportsPage *makePage(int tab = 0, QSize size = QSize(1280, 800));

    // Owns the server, API client, session and window. The window in turn owns the page through Qt
    // parenthood, so resetting this pointer ends them together.
    std::unique_ptr<SessionFixture> m_f;
    // Not an owner: set by makePage and valid only while the fixture's window lives. It stays null
    // in the test that builds its page through the page table.
    StockReportsPage *m_page = nullptr;
};

namespace {
// The item values add up to the grand total: 8000 + 1996 + 4 = 10000. Class B has an item but no
// entry under categories, so tests can see how a missing group is shown. cShare sets only C's pct,
// not its value.
QJsonObject abcJson(double cShare = 5)
{
    return QJsonObject{
        {"grand_total", 10000},
        {"total_count", 3},
        {"categories", QJsonArray{QJsonObject{{"slug", "A"}, {"count", 1}, {"value", 8000}, {"pct", 80}},
                                  QJsonObject{{"slug", "C"}, {"count", 1}, {"value", 4}, {"pct", cShare}}}},
        {"items", QJsonArray{QJsonObject{{"rank", 1}, {"name", "新疆灰枣"}, {"total_value", 8000}, {"abc", "A"}},
                             QJsonObject{{"rank", 2}, {"name", "葡萄干"}, {"total_value", 1996}, {"abc", "B"}},
                             QJsonObject{{"rank", 3}, {"name", "巴旦木"}, {"total_value", 4}, {"abc", "C"}}}}};
}

// The default total agrees with the other two figures, 4000 / 1000 = 4. Neither category counts as
// slow, not even the one with a turnover of 3, which the only-slow test relies on.
QJsonObject turnoverJson(double total = 4)
{
    return QJsonObject{{"total_turnover", total},
                       {"total_cogs", 4000},
                       {"total_avg_inventory", 1000},
                       {"items", QJsonArray{QJsonObject{{"name", "饮料"}, {"turnover", 3}},
                                            QJsonObject{{"name", "零食"}, {"turnover", 8}}}}};
}

// 10000 and 9999 sit on either side of the severe limit. The values add up to 20998, and the last
// item has no category_name at all.
QJsonObject deadJson()
{
    return QJsonObject{
        {"total_count", 3},
        {"items", QJsonArray{QJsonObject{{"name", "核桃礼盒"}, {"category_name", "礼盒"}, {"total_value", 10000}},
                             QJsonObject{{"name", "杏干"}, {"category_name", "干果"}, {"total_value", 9999}},
                             QJsonObject{{"name", "桑葚干"}, {"total_value", 999}}}}};
}

// The report answers carry their object under "data"; the error answers in these tests are sent
// without this wrapping.
QJsonObject wrap(const QJsonObject &o)
{
    return QJsonObject{{"data", o}};
}
} // namespace

void TestStockReportsPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    QVERIFY(m_f->signIn());
}

void TestStockReportsPage::cleanup()
{
    // Dropped first, since the reset below destroys the window and the page with it.
    m_page = nullptr;
    m_f.reset();
}

// A handler set later for the same path replaces the one set here. Tests use that to delay or fail
// a single report while the other two keep their good answers.
void TestStockReportsPage::serve(const QJsonObject &abc, const QJsonObject &turnover, const QJsonObject &dead)
{
    m_f->server.onJson("GET", "/stock/analysis/abc", wrap(abc));
    m_f->server.onJson("GET", "/stock/analysis/turnover", wrap(turnover));
    m_f->server.onJson("GET", "/stock/analysis/dead", wrap(dead));
}

StockReportsPage *TestStockReportsPage::makePage(int tab, QSize size)
{
    // Assigning a new window destroys an earlier one together with its page. The size is set
    // before the page is laid out, so the first layout already has the width under test.
    m_f->window = std::make_unique<QWidget>();
    m_f->window->resize(size);
    auto *layout = new QVBoxLayout(m_f->window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_page = new StockReportsPage(*m_f->api, *m_f->session, tab, m_f->window.get());
    layout->addWidget(m_page);
    // Toasts need a host in the window; the failed reload test reads the server's message from
    // one.
    new ErpToastHost(m_f->window.get());
    // Shown for real because the height test asks isVisible, which is true only when the ancestors
    // are shown as well.
    m_f->window->show();
    return m_page;
}

void TestStockReportsPage::eachKeyOpensItsTabAndLoadsAllThree_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("tab");
    QTest::newRow("stock.abc") << "stock.abc" << 0;
    QTest::newRow("stock.turnover") << "stock.turnover" << 1;
    QTest::newRow("stock.dead") << "stock.dead" << 2;
}

void TestStockReportsPage::eachKeyOpensItsTabAndLoadsAllThree()
{
    QFETCH(QString, key);
    QFETCH(int, tab);
    serve(abcJson(), turnoverJson(), deadJson());
    const PageFactory factory = quarnPageTable().value(key);
    // A key missing from the table gives an empty factory, so the test stops here instead of
    // calling it.
    QVERIFY(factory);
    // Made without a parent, so this pointer is the sole owner. The page goes at the end of the
    // test, before cleanup destroys the API client and session it was given.
    std::unique_ptr<QWidget> widget(factory(PageContext{*m_f->api, *m_f->session}, nullptr));
    auto *page = qobject_cast<StockReportsPage *>(widget.get());
    QVERIFY(page);
    QCOMPARE(page->tabs()->currentIndex(), tab);
    QCOMPARE(page->tabs()->tabBar()->tabText(tab), QStringList({"ABC 分析", "周转率", "滞销品"}).at(tab));
    // Only the shown tab's widgets are made; all three reports are read.
    const auto made = [page] {
        return QList<qsizetype>{page->findChildren<AbcReportTab *>().size(),
                                page->findChildren<TurnoverReportTab *>().size(),
                                page->findChildren<DeadStockReportTab *>().size()};
    };
    // Expected number of tab widgets by index: for tab 1 this becomes {0, 1, 0}.
    QList<qsizetype> only{0, 0, 0};
    only[tab] = 1;
    QCOMPARE(made(), only);
    QTRY_VERIFY(page->controller()->abc() && page->controller()->turnover() && page->controller()->dead());
    QCOMPARE(m_f->server.count("/stock/analysis/abc"), 1);
    QCOMPARE(m_f->server.count("/stock/analysis/turnover"), 1);
    QCOMPARE(m_f->server.count("/stock/analysis/dead"), 1);
    // Checked again after the reports have arrived: incoming data must not build the tabs that are
    // still closed.
    QCOMPARE(made(), only);
    // A tab opened after its report came shows it at once, with no new request.
    const int other = (tab + 1) % 3;
    // The next tab, wrapping round: 0 to 1, 1 to 2, 2 to 0. Over the three data rows each tab is
    // thus opened late once.
    page->tabs()->setCurrentIndex(other);
    QCOMPARE(page->tabs()->currentView(), page->tabs()->view(other));
    QVERIFY(qobject_cast<StockReportTab *>(page->tabs()->currentView()));
    QCOMPARE(qobject_cast<StockReportTab *>(page->tabs()->currentView())->face(), StockReportTab::Face::content);
    const qsizetype rows = other == 0   ? page->abcView()->table()->rows().size()
                           : other == 1 ? page->turnoverView()->table()->rows().size()
                                        : page->deadView()->table()->rows().size();
    // The turnover sample has two rows, the other two samples three.
    QCOMPARE(rows, other == 1 ? 2 : 3);
    QCOMPARE(m_f->server.count("/stock/analysis/abc") + m_f->server.count("/stock/analysis/turnover") +
                 m_f->server.count("/stock/analysis/dead"),
             3);

    // A tab asked for outside the three is held to them.
    QCOMPARE(StockReportsPage(*m_f->api, *m_f->session, 5).tabs()->currentIndex(), 2);
    QCOMPARE(StockReportsPage(*m_f->api, *m_f->session, -1).tabs()->currentIndex(), 0);
    // Runs the event loop after the two temporary pages are gone, so that whatever they left
    // pending arrives while the server and session still exist.
    QTest::qWait(50);
}

void TestStockReportsPage::refreshWaitsWhileAnyReportLoads()
{
    serve(abcJson(), turnoverJson(), deadJson());
    // Replaces the turnover handler set by serve. The 400 ms delay leaves a span in which the
    // other two reports are in and this one is not, which is where the button's state is checked.
    m_f->server.on("GET", "/stock/analysis/turnover",
                   [](const FakeRequest &) { return FakeResponse::json(wrap(turnoverJson())).delayed(400); });
    makePage();
    auto *refresh = erpChild<QPushButton>(m_page, "stockReportRefresh");
    QTRY_VERIFY(m_page->controller()->abc() && m_page->controller()->dead());
    QVERIFY(!m_page->controller()->turnover());
    QVERIFY(!refresh->isEnabled()); // the turnover still loads
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 3000);
    refresh->click();
    // Checked without returning to the event loop: the click itself must disable the button, so
    // that a second press cannot start another round.
    QVERIFY(!refresh->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(refresh->isEnabled(), 3000);
    // Two requests each: the first load and the one refresh.
    QCOMPARE(m_f->server.count("/stock/analysis/abc"), 2);
    QCOMPARE(m_f->server.count("/stock/analysis/turnover"), 2);
}

void TestStockReportsPage::failureWithoutAReportOffersRetryOfThatReportAlone()
{
    serve(abcJson(), turnoverJson(), deadJson());
    // Takes the place of the good answer from serve. The card must show the server's own message
    // text.
    m_f->server.onJson("GET", "/stock/analysis/dead", QJsonObject{{"message", "分析服务暂不可用"}}, 422);
    makePage(StockReportsPage::deadTab);
    DeadStockReportTab *tab = m_page->deadView();
    QTRY_COMPARE(tab->face(), StockReportTab::Face::error);
    QCOMPARE(erpChild<ErpErrorCard>(tab, "stockDeadError")->message(), QStringLiteral("分析服务暂不可用"));
    // The other two reports may still be on their way when this tab shows its error. Clearing the
    // log before they finish could leave their requests in the count below.
    QTRY_VERIFY(!m_page->controller()->anyLoading());
    m_f->server.clearLog();
    // The good answer has to be in place before the click, as the retry sends its request at once.
    m_f->server.onJson("GET", "/stock/analysis/dead", wrap(deadJson()));
    erpChild<QPushButton>(tab, "stockDeadRetry")->click();
    QTRY_COMPARE(tab->face(), StockReportTab::Face::content);
    // Counts requests to all paths, so a retry that also read the ABC or turnover report would
    // fail here.
    QCOMPARE(m_f->server.requests().size(), 1);
    QCOMPARE(m_f->server.requests().first().path, QStringLiteral("/stock/analysis/dead"));
}

void TestStockReportsPage::failedReloadKeepsTheReportShownAndSaysSo()
{
    serve(abcJson(), turnoverJson(), deadJson());
    makePage();
    QTRY_COMPARE(m_page->abcView()->face(), StockReportTab::Face::content);
    // The ABC face can settle while other reports still load, and the refresh button is disabled
    // until they are done. A click on a disabled button does nothing, so the test would not
    // reload.
    QTRY_VERIFY(!m_page->controller()->anyLoading());
    m_f->server.onJson("GET", "/stock/analysis/abc", QJsonObject{{"message", "分析服务暂不可用"}}, 422);
    erpChild<QPushButton>(m_page, "stockReportRefresh")->click();
    // Waiting for "not loading" works because the click marks the reports as loading before it
    // returns; otherwise this could pass before the reload had begun.
    QTRY_VERIFY(!m_page->controller()->anyLoading());
    // The tab keeps its three old rows instead of turning to the error face, which is for a report
    // that was never read. The failure is told by toast alone.
    QCOMPARE(m_page->abcView()->face(), StockReportTab::Face::content);
    QCOMPARE(m_page->abcView()->table()->rows().size(), 3);
    QTRY_COMPARE(ToastProbe::lastText(m_page), QStringLiteral("分析服务暂不可用"));
}

void TestStockReportsPage::groupCardsToggleTheClassFilter()
{
    serve(abcJson(), turnoverJson(), deadJson());
    makePage();
    QTRY_COMPARE(m_page->abcView()->face(), StockReportTab::Face::content);
    // With the log emptied here, the count of 0 at the end shows that the class filter and the
    // search work on the rows already loaded.
    m_f->server.clearLog();
    auto *a = erpChild<AbcGroupCard>(m_page, "stockAbcGroupA");
    // The B card exists even though the sample has no B category, and it can still be chosen.
    auto *b = erpChild<AbcGroupCard>(m_page, "stockAbcGroupB");
    auto *clear = erpChild<QPushButton>(m_page, "stockAbcClearFilters");
    // isVisibleTo asks whether the button would show if the page did, so the answer doesn't depend
    // on the window system.
    QVERIFY(!clear->isVisibleTo(m_page));
    QTest::mouseClick(a, Qt::LeftButton);
    QCOMPARE(m_page->controller()->classFilter(), AbcClass::a);
    QVERIFY(a->isSelected());
    QCOMPARE(m_page->abcView()->table()->rows().size(), 1);
    QCOMPARE(erpChild<QLabel>(m_page, "stockAbcCount")->text(), QStringLiteral("显示 1 / 3 条"));
    QVERIFY(clear->isVisibleTo(m_page));
    // Another card moves the filter from A to B instead of adding to it: at most one class is
    // chosen. Clicking the chosen card again clears the filter.
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(m_page->controller()->classFilter(), AbcClass::b);
    QVERIFY(!a->isSelected() && b->isSelected());
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(m_page->controller()->classFilter(), std::nullopt);

    // A keyword, then "清空筛选" clears both filter and field.
    auto *search = erpChild<QLineEdit>(m_page, "stockAbcSearch");
    QTest::mouseClick(a, Qt::LeftButton);
    search->setText(QStringLiteral("  葡萄 "));
    // The keyword matches only "葡萄干", which is class B, while the filter is on A. Both conditions
    // must hold for a row, so none is left.
    QCOMPARE(m_page->abcView()->table()->rows().size(), 0);
    QVERIFY(erpChild<QWidget>(m_page, "stockAbcNoMatch")->isVisibleTo(m_page));
    clear->click();
    QCOMPARE(search->text(), QString());
    QCOMPARE(m_page->abcView()->table()->rows().size(), 3);
    // Gives a request sent by mistake time to reach the server before it is counted.
    QTest::qWait(50);
    QCOMPARE(m_f->server.requests().size(), 0);
}

void TestStockReportsPage::shareBarKeepsASliverAndLegendsEveryClass()
{
    // Segments are measured in tenths of a percent: 80 gives 800. A share of 0.04 would be 0.4 and
    // round to nothing, so it is raised to 1 to stay visible, while a share of exactly 0 gets no
    // segment.
    const AbcReport sliver = AbcReport::fromJson(abcJson(0.04));
    const QList<std::pair<AbcClass, int>> segments = abcShareSegments(sliver);
    QCOMPARE(segments.size(), 2); // B has no group
    QCOMPARE(segments[0], std::make_pair(AbcClass::a, 800));
    QCOMPARE(segments[1], std::make_pair(AbcClass::c, 1));
    QCOMPARE(abcShareSegments(AbcReport::fromJson(abcJson(0))).size(), 1); // a share of 0 draws nothing

    serve(abcJson(0.04), turnoverJson(), deadJson());
    makePage();
    QTRY_COMPARE(m_page->abcView()->face(), StockReportTab::Face::content);
    // Both legends read 0.0% for different reasons: B has no category in the report, and C's 0.04
    // rounds down at one decimal.
    QCOMPARE(erpChild<QLabel>(m_page, "stockAbcLegendB")->text(), QStringLiteral("B 类 0.0%"));
    QCOMPARE(erpChild<QLabel>(m_page, "stockAbcLegendC")->text(), QStringLiteral("C 类 0.0%"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockAbcTotal")->value(), QStringLiteral("10,000.00"));
    QCOMPARE(erpChild<ErpStatCard>(m_page, "stockAbcTotal")->suffix(), QStringLiteral("3 个商品"));
    // The share column is the item's value over the grand total.
    QCOMPARE(m_page->abcView()->table()->cellAt(0, 5).text, QStringLiteral("80.0%"));
}

void TestStockReportsPage::averageDaysCard_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("amber");
    // A turnover of 0 has no days figure, as it would mean dividing by zero; a dash stands in for
    // the number and the card isn't amber.
    QTest::newRow("no sales") << 0.0 << "—"
                              << "无销售" << false;
    // Days are 365 over the turnover: 365 / 4 = 91.25, shown as 91, and 365 / 5 = 73. Amber starts
    // somewhere above 73 and at 91 or below.
    QTest::newRow("4: 91 days") << 4.0 << "91"
                                << "天 / 次" << true;
    QTest::newRow("5: 73 days") << 5.0 << "73"
                                << "天 / 次" << false;
}

void TestStockReportsPage::averageDaysCard()
{
    QFETCH(double, total);
    QFETCH(QString, value);
    QFETCH(QString, suffix);
    QFETCH(bool, amber);
    // Only total_turnover changes from row to row; the cost and inventory figures stay at 4000 and
    // 1000. The card must therefore follow the reported total and not their quotient, which is
    // always 4.
    serve(abcJson(), turnoverJson(total), deadJson());
    makePage(StockReportsPage::turnoverTab);
    QTRY_COMPARE(m_page->turnoverView()->face(), StockReportTab::Face::content);
    auto *days = erpChild<ErpStatCard>(m_page, "stockTurnoverDays");
    QCOMPARE(days->value(), value);
    QCOMPARE(days->suffix(), suffix);
    // Compared as two booleans, so a row that isn't amber only rules amber out and doesn't fix
    // which other colour is used.
    QCOMPARE(days->accent() == QColor::fromRgba(0xFFB45309), amber);
}

void TestStockReportsPage::onlySlowWithoutSlowRowsSaysAllIsWell()
{
    serve(abcJson(), turnoverJson(), deadJson());
    makePage(StockReportsPage::turnoverTab);
    QTRY_COMPARE(m_page->turnoverView()->face(), StockReportTab::Face::content);
    QCOMPARE(m_page->turnoverView()->table()->rows().size(), 2);
    m_f->server.clearLog();
    erpChild<ErpChip>(m_page, "stockTurnoverOnlySlow")->click();
    QVERIFY(m_page->controller()->onlySlow());
    // Turnovers of 3 and 8 are both too high to count as slow, so the chip empties the table at
    // once.
    QCOMPARE(m_page->turnoverView()->table()->rows().size(), 0);
    // The label counts the rows shown, not the two that were loaded.
    QCOMPARE(erpChild<QLabel>(m_page, "stockTurnoverCount")->text(), QStringLiteral("共 0 个分类"));
    QVERIFY(erpChild<QWidget>(m_page, "stockTurnoverNoMatch")->isVisibleTo(m_page));
    QTest::qWait(50);
    QCOMPARE(m_f->server.requests().size(), 0);
}

void TestStockReportsPage::deadFiguresIgnoreTheSearch()
{
    serve(abcJson(), turnoverJson(), deadJson());
    makePage(StockReportsPage::deadTab);
    QTRY_COMPARE(m_page->deadView()->face(), StockReportTab::Face::content);
    auto *tied = erpChild<ErpStatCard>(m_page, "stockDeadTied");
    auto *severe = erpChild<ErpStatCard>(m_page, "stockDeadSevere");
    // 10000 + 9999 + 999 = 20998. The severe count is 1 because only the first item reaches 10000.
    QCOMPARE(tied->value(), QStringLiteral("20,998.00"));
    QCOMPARE(severe->value(), QStringLiteral("1"));
    QCOMPARE(severe->accent(), QColor::fromRgba(0xFFC62828));
    // Exactly 10000 is tinted, 9999 is not.
    auto *model = static_cast<ErpTableModelBase *>(m_page->deadView()->table()->model());
    QVERIFY(model->rowColorAt(0).has_value());
    QVERIFY(!model->rowColorAt(1).has_value());
    // This text is a category and occurs in no item name, so the one match shows that the search
    // covers categories. That item is worth 9999: figures that followed the search would read
    // 9,999.00 and 0.
    erpChild<QLineEdit>(m_page, "stockDeadSearch")->setText(QStringLiteral("干果"));
    QCOMPARE(m_page->deadView()->table()->rows().size(), 1);
    QCOMPARE(tied->value(), QStringLiteral("20,998.00"));
    QCOMPARE(severe->value(), QStringLiteral("1"));
}

void TestStockReportsPage::reportWithoutRowsShowsTheEmptyState()
{
    // "items" is a string here, not an array. It must be read as a report without rows, giving the
    // empty face and not the error face.
    serve(QJsonObject{{"items", "none"}}, turnoverJson(), deadJson());
    makePage();
    QTRY_COMPARE(m_page->abcView()->face(), StockReportTab::Face::empty);
    QVERIFY(erpChild<QWidget>(m_page, "stockAbcEmpty")->isVisibleTo(m_page));
}

// The page's width inside the shell at 1440×900 (beside the two navigation columns) and at 900×700 (navigation
// folded away).
void TestStockReportsPage::figureCardsKeepTheirTextAndOneHeight_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1440x900") << QSize(1000, 900);
    QTest::newRow("900x700") << QSize(900, 640);
}

void TestStockReportsPage::figureCardsKeepTheirTextAndOneHeight()
{
    QFETCH(QSize, size);
    serve(abcJson(), turnoverJson(), deadJson());
    makePage(0, size);
    QTRY_COMPARE(m_page->abcView()->face(), StockReportTab::Face::content);
    // Lets pending layout events run, so the captions are wrapped for the final width before their
    // lines are read.
    QCoreApplication::processEvents();
    for (const char *name : {"stockAbcGroupA", "stockAbcGroupB", "stockAbcGroupC"}) {
        auto *card = erpChild<AbcGroupCard>(m_page, name);
        // The lines are joined without a separator so that a wrap can't hide the start of the
        // caption. An ellipsis would mean the text was cut instead of wrapped; two lines are the
        // most a card may use.
        const QString shown = card->captionLines().join(QString());
        QVERIFY2(shown.startsWith(QStringLiteral("占 ")) && !shown.contains(QStringLiteral("…")), qPrintable(shown));
        QVERIFY2(card->captionLines().size() <= 2, qPrintable(shown));
    }
    // Every tile of a row as tall as the row's tallest.
    for (const char *rowName : {"stockAbcFigures", "stockTurnoverFigures"}) {
        // Tabs are built when first opened, so the turnover row can't be found until its tab has
        // been shown.
        if (QLatin1String(rowName) == QLatin1String("stockTurnoverFigures")) {
            m_page->tabs()->setCurrentIndex(1);
            QCoreApplication::processEvents();
        }
        auto *row = erpChild<QWidget>(m_page, rowName);
        QTRY_VERIFY(row->isVisible());
        // Tiles with the same top edge form one visual row. Tops of 0, 0 and 90, say, give two
        // lists, and heights are compared only within a list, so a row that wraps may differ from
        // the one above.
        QMap<int, QList<int>> heights; // by the tiles' top
        // Direct children only: labels inside the tiles would otherwise be grouped as if they were
        // tiles.
        for (QWidget *tile : row->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            heights[tile->y()].append(tile->height());
        for (const QList<int> &h : std::as_const(heights))
            QVERIFY2(std::all_of(h.begin(), h.end(), [&h](int x) { return x == h.first(); }), rowName);
    }
}

QTEST_MAIN(TestStockReportsPage)
#include "tst_stock_reports_page.moc"
