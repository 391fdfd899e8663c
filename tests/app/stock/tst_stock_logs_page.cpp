/*
 * Drives the stock ledger page with simulated clicks, combo choices and dialogs against a fake
 * server, and checks both what the page shows and which requests it sends. init() builds a session
 * fixture and a paged fake that answers /stock-transactions; a test then signs in and shows the
 * page through makePage(), waits for its rows and acts on it. The fixture and the fake are shared
 * as m_f and m_moves, so a test that needs other rows, a slow answer or a failure in the first
 * load has to set that before makePage().
 */
#include "app/screens/list/erp_data_table.h"
#include "app/screens/stock/stock_logs_page.h"
#include "app/state/stock/stock_log_controller.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_theme.h"
#include "fake_paged_resource.h"
#include "session_fixture.h"
#include "widget_finders.h"
#include "widget_input.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include <ctime>

// The shell's ledger (all products) unless a product is given.
class LedgerOf : public StockLogsPage
{
public:
    // makePage<P>() hands show<P>() no constructor arguments, so the product has to be fixed in a
    // subclass that keeps the plain (api, session, parent) constructor. The 31 comes back in the
    // tests as product_id=31, the name in the subtitle and the breadcrumbs.
    LedgerOf(ErpApiClient &api, ErpSession &session, QWidget *parent)
        : StockLogsPage(api, session, 31, QStringLiteral("散装红糖"), parent)
    {
    }
};

class TestStockLogsPage : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs initTestCase() once, and init() and cleanup() around each test function and, for
    // netChangeSignAndColour, around each data row. So a test may change m_moves freely without
    // the next one seeing it.
    void initTestCase();
    void init();
    void cleanup();
    void shellLedgerLoadsAllProducts();
    void productLedgerKeepsItsProductThroughClearing();
    void productLedgerWithoutAName();
    void toolbarFiltersAndTheirClearing();
    void rangePickerSendsTheChosenDaysOnce();
    void figuresCountEveryLoadedPage();
    void netChangeSignAndColour_data();
    void netChangeSignAndColour();
    void cellsShowKindsSignsAndSources();
    void emptyErrorAndLoadingStates();
    void typeChosenDuringALoadWins();

private:
    template <typename P> P *makePage();
    ErpPagedView view(StockLogsPage *page) const { return page->listBody()->view(); }
    QString toast() const;

    std::unique_ptr<SessionFixture> m_f;
    // Tests change rows, delayMs and failNext after init() has installed this fake and expect
    // later answers to follow, so the server has to work on this very object and not on a
    // snapshot.
    FakePagedResource m_moves;
};

namespace {
// One movement as the server sends it. created_at is in UTC: 06:22:05Z becomes 14:22:05 in the
// UTC+8 zone that initTestCase() sets. The source is a purchase throughout, so a test that needs
// another one, or missing fields, writes its own object.
QJsonObject moveJson(int id, const char *type, double quantity, const QString &product = QStringLiteral("若羌灰枣"))
{
    return QJsonObject{{"id", id},
                       {"type", type},
                       {"quantity", quantity},
                       {"product_id", 1},
                       {"warehouse_id", 1},
                       {"product_name", product},
                       {"warehouse_name", "米东总仓"},
                       {"reference_type", "purchase"},
                       {"created_at", "2025-06-03T06:22:05.000000Z"}};
}

// The filters of a list request: its query but the paging.
} // namespace

void TestStockLogsPage::initTestCase()
{
    // Times with a zone are shown in local time, so the expected texts hold only in a fixed zone.
    // tzset() makes the C library read the changed TZ, and this happens before the first test
    // builds a page.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
}

void TestStockLogsPage::init()
{
    m_f = std::make_unique<SessionFixture>();
    // A fresh fake drops the rows, delay and pending failures of the test before. It has to come
    // before the settings below, which the assignment would wipe.
    m_moves = FakePagedResource{};
    m_moves.failure = FakeResponse::json(QJsonObject{{"message", "流水查询超时"}}, 422);
    // Only the type is filtered here. product_id and warehouse_id leave the rows as they are, so
    // the tests check those two in the request and not in the list. A request without a type reads
    // as an empty string and lets the row through.
    m_moves.filter = [](const QJsonObject &row, const FakeRequest &r) {
        const QString type = r.query.value("type");
        return type.isEmpty() || row.value("type").toString() == type;
    };
    // 45 movements: per five, in i, in i, out i, transfer, adjust.
    static const char *kinds[] = {"in", "in", "out", "transfer", "adjust"};
    // The quantity equals the row's number, which keeps the sums traceable: row 8 has the kind at
    // index 7 % 5 = 2, so it is an out movement of 8. Of the 45 rows 18 are in, and 9 each are
    // out, transfer and adjust.
    for (int i = 1; i <= 45; ++i)
        m_moves.rows.append(moveJson(i, kinds[(i - 1) % 5], i));
    m_moves.install(m_f->server, "/stock-transactions");
    m_f->server.onJson("GET", "/master/warehouses",
                       QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "1"}, {"name", "米东总仓"}},
                                                       QJsonObject{{"id", "2"}, {"name", "旗舰店前仓"}}}}});
}

void TestStockLogsPage::cleanup()
{
    // Ended here and not left to the destructor, so the server is gone while the m_moves it was
    // installed from still exists.
    m_f.reset();
}

template <typename P> P *TestStockLogsPage::makePage()
{
    // QVERIFY returns without a value on failure and so cannot stand in a function that returns a
    // pointer. A failed sign-in comes back as nullptr instead, and the caller's QVERIFY(page)
    // turns it into a test failure.
    if (!m_f->signIn())
        return nullptr;
    return m_f->show<P>();
}

QString TestStockLogsPage::toast() const
{
    ErpToastHost *host = m_f->toasts();
    return host && host->isShowing() ? host->currentText() : QString();
}

void TestStockLogsPage::shellLedgerLoadsAllProducts()
{
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("库存流水"));
    QCOMPARE(page->subtitle(), QStringLiteral("库存管理"));
    QCOMPARE(page->breadcrumbs(), (QStringList{"首页", "库存管理", "库存流水"}));
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);

    // Two requests and no more: the warehouses for the combo box first, then one page of
    // movements. Comparing the whole query maps also catches a filter key that is sent by mistake.
    const auto log = m_f->server.requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/master/warehouses"));
    QCOMPARE(log.at(0).query, (QMap<QString, QString>{{"per_page", "100"}}));
    QCOMPARE(log.at(1).query, (QMap<QString, QString>{{"page", "1"}, {"per_page", "20"}})); // no product_id
    auto *warehouse = erpChild<QComboBox>(page, "stockLogWarehouse");
    QCOMPARE(warehouse->count(), 3);
    QCOMPARE(warehouse->itemText(1), QStringLiteral("米东总仓"));
    QCOMPARE(erpChild<QLabel>(page, "stockLogFooterText")->text(), QStringLiteral("共 45 条 · 已加载 20"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(page, "stockLogClearFilters"), page));
    QCOMPARE(erpChild<QPushButton>(page, "stockLogRange")->text(), QStringLiteral("全部日期"));

    // The scroll rule asks for the next page near the end of the list.
    auto *table = page->table();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 40, 3000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().query.value("page"), QStringLiteral("2"));
}

void TestStockLogsPage::productLedgerKeepsItsProductThroughClearing()
{
    auto *page = makePage<LedgerOf>();
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("商品流水"));
    QCOMPARE(page->subtitle(), QStringLiteral("库存管理 · 散装红糖"));
    QCOMPARE(page->breadcrumbs(), (QStringList{"首页", "库存管理", "散装红糖", "库存流水"}));
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    // filterPairs() leaves out page and per_page, which the request carries as well; what remains
    // are the filters as key=value.
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(), QStringList{"product_id=31"});
    // The product is not the user's filter: no "清空筛选" for it.
    QVERIFY(!erpShownIn(erpChild<QPushButton>(page, "stockLogClearFilters"), page));

    // Two filters are set back to back, so the click may come while the reload for the warehouse
    // is still under way. Only the last request is looked at, and it has to carry both filters and
    // the product. The wait on loading() relies on the load having begun by the time the click
    // returns.
    erpChoose(erpChild<QComboBox>(page, "stockLogWarehouse"), 2);
    QTest::mouseClick(erpChild<QWidget>(page, "stockLogType_out"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 3000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(),
             (QStringList{"product_id=31", "type=out", "warehouse_id=2"}));
    QTest::mouseClick(erpChild<QPushButton>(page, "stockLogClearFilters"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 3000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(), QStringList{"product_id=31"});
    QCOMPARE(erpChild<QComboBox>(page, "stockLogWarehouse")->currentIndex(), 0);

    // Without movements and without a filter of the user's: the plain empty state, no action.
    m_moves.rows.clear();
    // The filters were cleared above, and this case depends on it: with one of them still set, the
    // empty state would have another title and an action to clear it.
    page->controller()->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::empty, 3000);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("暂无库存流水"));
    QVERIFY(!erpShownIn(erpChild<QPushButton>(page->listBody()->emptyState(), "erpEmptyAction"), page));
}

void TestStockLogsPage::productLedgerWithoutAName()
{
    QVERIFY(m_f->signIn());
    // Built on the stack and not shown, since title, subtitle and breadcrumbs are ready once the
    // constructor has run. The product id alone makes it a product ledger; the name is put in as
    // given. The page is gone before cleanup() ends the api and session it was given.
    StockLogsPage page(*m_f->api, *m_f->session, 5, QString());
    QCOMPARE(page.title(), QStringLiteral("商品流水"));
    QCOMPARE(page.subtitle(), QStringLiteral("库存管理 · "));
    QCOMPARE(page.breadcrumbs(), (QStringList{"首页", "库存管理", "", "库存流水"}));
}

void TestStockLogsPage::toolbarFiltersAndTheirClearing()
{
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    m_f->server.clearLog();

    QTest::mouseClick(erpChild<QWidget>(page, "stockLogType_transfer"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-transactions"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(), QStringList{"type=transfer"});
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 2000);
    QVERIFY(erpShownIn(erpChild<QPushButton>(page, "stockLogClearFilters"), page));

    // "全部" sends no type; the same warehouse twice sends once.
    QTest::mouseClick(erpChild<QWidget>(page, "stockLogTypeAll"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-transactions"), 2, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(), QStringList{});
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 2000);
    auto *warehouse = erpChild<QComboBox>(page, "stockLogWarehouse");
    erpChoose(warehouse, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 2000);
    erpChoose(warehouse, 1);
    // When no request is expected there is nothing to wait for, so a fixed 100 ms gives an
    // unwanted one time to reach the server. The count stays at 3: transfer, all types, warehouse
    // 1.
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock-transactions"), 3);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().query.value("warehouse_id"), QStringLiteral("1"));

    // A kind that finds nothing: the filtered empty state, whose action clears.
    m_moves.rows = {moveJson(1, "in", 1)};
    // The rows were swapped on the fake only, and the page learns of it with this request. The
    // single in movement does not pass the out filter, so the answer is empty while a type and
    // warehouse 1 are both set.
    QTest::mouseClick(erpChild<QWidget>(page, "stockLogType_out"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::empty, 3000);
    ErpEmptyState *empty = page->listBody()->emptyState();
    QCOMPARE(empty->title(), QStringLiteral("没有符合条件的流水"));
    QCOMPARE(empty->message(), QStringLiteral("放宽仓库、类型或日期范围再试"));
    QTest::mouseClick(erpChild<QPushButton>(empty, "erpEmptyAction"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(), QStringList{});
    QCOMPARE(erpChild<ErpSegmentedButton>(page, "stockLogType")->selectedValue(), QVariant());
}

void TestStockLogsPage::rangePickerSendsTheChosenDaysOnce()
{
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    m_f->server.clearLog();

    // Opens the picker from the toolbar, chooses two days, then accepts or dismisses. It runs
    // three times, the last with May 2025 already applied, and pendingStart() has to be invalid
    // then too: the applied range is not carried into the dialog. The wait at the end keeps the
    // next call from finding this dialog again.
    const auto pick = [&](QDate first, QDate last, bool confirm) {
        QTest::mouseClick(erpChild<QPushButton>(page, "stockLogRange"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(erpShownDialog<ErpDateRangePickerDialog>(), 2000);
        auto *picker = erpShownDialog<ErpDateRangePickerDialog>();
        QCOMPARE(picker->firstDate(), QDate(2020, 1, 1));
        QCOMPARE(picker->lastDate(), QDate::currentDate().addDays(1));
        QVERIFY(!picker->pendingStart().isValid()); // no range preselected
        QVERIFY(picker->chooseDay(first));
        QVERIFY(picker->chooseDay(last));
        if (confirm)
            picker->accept();
        else
            picker->reject();
        QTRY_VERIFY_WITH_TIMEOUT(!erpShownDialog<ErpDateRangePickerDialog>(), 2000);
    };

    pick(QDate(2025, 5, 1), QDate(2025, 5, 31), false); // dismissed: nothing
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock-transactions"), 0);

    pick(QDate(2025, 5, 1), QDate(2025, 5, 31), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-transactions"), 1, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(),
             (QStringList{"date_from=2025-05-01", "date_to=2025-05-31"}));
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 2000);
    QCOMPARE(erpChild<QPushButton>(page, "stockLogRange")->text(), QStringLiteral("2025-05-01 ~ 2025-05-31"));

    pick(QDate(2025, 5, 1), QDate(2025, 5, 31), true); // the same range again
    QTest::qWait(100);
    QCOMPARE(m_f->server.count("/stock-transactions"), 1);

    QTest::mouseClick(erpChild<QPushButton>(page, "stockLogClearFilters"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-transactions"), 2, 2000);
    QCOMPARE(m_f->server.requestsTo("/stock-transactions").last().filterPairs(), QStringList{});
    QCOMPARE(erpChild<QPushButton>(page, "stockLogRange")->text(), QStringLiteral("全部日期"));
}

void TestStockLogsPage::figuresCountEveryLoadedPage()
{
    // Without a delay the first answer could arrive before the loading placeholder and the
    // disabled refresh button have been checked.
    m_moves.delayMs = 300;
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT(page->controller()->loading(), 2000);
    QVERIFY(erpChild<ErpStatCard>(page, "stockLogStatNet")->isLoading());
    QVERIFY(!erpChild<QPushButton>(page, "stockLogRefresh")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    QVERIFY(!erpChild<ErpStatCard>(page, "stockLogStatNet")->isLoading());
    QVERIFY(erpChild<QPushButton>(page, "stockLogRefresh")->isEnabled());

    // Rows 1..20: in 1+2+6+7+11+12+16+17 = 72, out 3+8+13+18 = 42, eight others.
    QCOMPARE(erpChild<ErpStatCard>(page, "stockLogStatTotal")->value(), QStringLiteral("45"));
    // The total above is the server's count of 45; this and the figures below come from the 20
    // loaded rows alone.
    QCOMPARE(erpChild<ErpStatCard>(page, "stockLogStatIn")->value(), QStringLiteral("8"));
    QCOMPARE(erpChild<ErpStatCard>(page, "stockLogStatOut")->value(), QStringLiteral("4"));
    auto *net = erpChild<ErpStatCard>(page, "stockLogStatNet");
    QCOMPARE(net->value(), QStringLiteral("+30.00"));
    QCOMPARE(net->suffix(), QStringLiteral("另有 8 条调拨/其他"));

    m_moves.delayMs = 0;
    QTest::mouseClick(erpChild<QPushButton>(page, "stockLogLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(page->table()->rowCount(), 40, 3000);
    QCOMPARE(erpChild<ErpStatCard>(page, "stockLogStatIn")->value(), QStringLiteral("16"));
    // Rows 21..40 add 232 in and 122 out: 72 + 232 = 304, 42 + 122 = 164, and 304 − 164 = 140. The
    // net is summed over both pages, not taken from the last one.
    QCOMPARE(net->value(), QStringLiteral("+140.00"));
    QCOMPARE(net->suffix(), QStringLiteral("另有 16 条调拨/其他"));
    QCOMPARE(erpChild<QLabel>(page, "stockLogFooterText")->text(), QStringLiteral("共 45 条 · 已加载 40"));
}

void TestStockLogsPage::netChangeSignAndColour_data()
{
    QTest::addColumn<QList<QJsonObject>>("rows");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<uint>("accent");
    // In is 5 × 2 = 10 and out 1 + 1 + 2 = 4, so the net is +6.00. The two transfers of 5 stay out
    // of the sum and only make the count in the suffix.
    QTest::newRow("5 in, 3 out, 2 transfers")
        << QList<QJsonObject>{moveJson(1, "in", 2),       moveJson(2, "in", 2),  moveJson(3, "in", 2),
                              moveJson(4, "in", 2),       moveJson(5, "in", 2),  moveJson(6, "out", 1),
                              moveJson(7, "out", 1),      moveJson(8, "out", 2), moveJson(9, "transfer", 5),
                              moveJson(10, "transfer", 5)}
        << "+6.00"
        << "另有 2 条调拨/其他" << 0xFF15803Du;
    QTest::newRow("below 0 in red") << QList<QJsonObject>{moveJson(1, "in", 1), moveJson(2, "out", 3.5)} << "-2.50"
                                    << "" << 0xFFC62828u;
    // As doubles, 0.3 − 0.1 − 0.2 comes out slightly below 0. The figure still has to read +0.00
    // in green, so neither sign nor colour may follow the raw sum.
    QTest::newRow("0 is +0.00 in green") << QList<QJsonObject>{moveJson(1, "in", 0.3), moveJson(2, "out", 0.1),
                                                               moveJson(3, "out", 0.2)}
                                         << "+0.00"
                                         << "" << 0xFF15803Du;
    // "IN " counts as in despite its capitals and trailing blank, and 1200 gets a thousands
    // separator. The adjust of 9 is the one movement left for the suffix.
    QTest::newRow("unknown kinds count only in the suffix")
        << QList<QJsonObject>{moveJson(1, "adjust", 9), moveJson(2, "IN ", 1200)} << "+1,200.00"
        << "另有 1 条调拨/其他" << 0xFF15803Du;
}

void TestStockLogsPage::netChangeSignAndColour()
{
    QFETCH(QList<QJsonObject>, rows);
    QFETCH(QString, value);
    QFETCH(QString, suffix);
    QFETCH(uint, accent);
    m_moves.rows = rows;
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    auto *net = erpChild<ErpStatCard>(page, "stockLogStatNet");
    QCOMPARE(net->value(), value);
    QCOMPARE(net->suffix(), suffix);
    QCOMPARE(net->accent().rgba(), accent);
}

void TestStockLogsPage::cellsShowKindsSignsAndSources()
{
    // The first three rows differ in kind and quantity. The fourth has its product as a nested
    // object and a time without a zone; the fifth lacks product, warehouse, notes and time, which
    // brings out the placeholders. cellAt() counts from 0, so id 4 is row 3 below.
    m_moves.rows = {
        moveJson(1, "out", 5),
        moveJson(2, "in", 2.5),
        moveJson(3, "transfer", 3),
        QJsonObject{{"id", 4},
                    {"type", "adjust"},
                    {"quantity", 1234},
                    {"reference_type", "Sale"},
                    {"product", QJsonObject{{"name", "哈密瓜"}, {"spec", "约 3kg"}}},
                    {"notes", "运输磕碰，报损"},
                    {"created_at", "2025-06-03 14:22:05"}},
        QJsonObject{{"id", 5}, {"type", "in"}, {"quantity", 1}, {"reference_type", "sale"}},
    };
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    auto *t = page->table();
    const ErpSemanticColors &c = ErpTheme::semantic();
    enum { kTime, kProduct, kWarehouse, kType, kQty, kSource, kNotes };

    // Kind badge and signed quantity in the kind's colours; transfers muted, unknown kinds faint and bare.
    QCOMPARE(t->cellAt(0, kType).text, QStringLiteral("出库"));
    QCOMPARE(t->cellAt(0, kType).color.rgba(), 0xFFC62828u);
    // The sign is U+2212, the true minus, and not the ASCII hyphen that the net figure uses in
    // "-2.50".
    QCOMPARE(t->cellAt(0, kQty).text, QString(QChar(0x2212)) + "5");
    QCOMPARE(t->cellAt(0, kQty).color.rgba(), 0xFFC62828u);
    // Whole quantities have no decimals, as in 5 and 1234, and others have two. 1234 also goes
    // without the thousands separator of the net figure.
    QCOMPARE(t->cellAt(1, kQty).text, QStringLiteral("+2.50"));
    QCOMPARE(t->cellAt(1, kQty).color.rgba(), 0xFF15803Du);
    QCOMPARE(t->cellAt(1, kType).icon, QStringLiteral("south_west"));
    QCOMPARE(t->cellAt(2, kType).color.rgba(), 0xFF0369A1u);
    QCOMPARE(t->cellAt(2, kQty).text, QStringLiteral("3"));
    QCOMPARE(t->cellAt(2, kQty).color, c.textMuted);
    QCOMPARE(t->cellAt(3, kType).text, QStringLiteral("其他"));
    QCOMPARE(t->cellAt(3, kType).icon, QStringLiteral("help_outline"));
    QCOMPARE(t->cellAt(3, kType).color, c.textFaint);
    QCOMPARE(t->cellAt(3, kQty).text, QStringLiteral("1234"));

    // Sources: known kinds named, others as sent, none as "—"; the product from its object.
    QCOMPARE(t->cellAt(0, kSource).text, QStringLiteral("采购单"));
    // The lookup of sources minds the case: "sale" gets its name, while "Sale" is shown as it
    // came. The kinds are more lenient, as "IN " shows in the net change rows.
    QCOMPARE(t->cellAt(3, kSource).text, QStringLiteral("Sale"));
    QCOMPARE(t->cellAt(4, kSource).text, QStringLiteral("销售单"));
    QCOMPARE(t->cellAt(3, kProduct).text, QStringLiteral("哈密瓜"));
    QCOMPARE(t->cellAt(3, kProduct).second, QStringLiteral("约 3kg"));
    QCOMPARE(t->cellAt(4, kProduct).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(4, kWarehouse).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(3, kNotes).text, QStringLiteral("运输磕碰，报损"));
    QCOMPARE(t->cellAt(3, kNotes).color, c.textMuted);
    QCOMPARE(t->cellAt(4, kNotes).text, QStringLiteral("—"));
    QCOMPARE(t->cellAt(4, kNotes).color, c.textFaint);

    // A time with a zone in local time (UTC+8 here), one without as sent; the seconds in the tool tip.
    QCOMPARE(t->cellAt(0, kTime).text, QStringLiteral("2025-06-03 14:22"));
    QCOMPARE(t->cellAt(0, kTime).toolTip, QStringLiteral("2025-06-03 14:22:05"));
    QCOMPARE(t->cellAt(3, kTime).text, QStringLiteral("2025-06-03 14:22:05"));
    QCOMPARE(t->cellAt(4, kTime).text, QString());
}

void TestStockLogsPage::emptyErrorAndLoadingStates()
{
    // The delay keeps the skeleton up long enough to be read right after makePage(). failNext = 1
    // lets just one list request fail, so the retry brings rows.
    m_moves.delayMs = 200;
    m_moves.failNext = 1;
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QCOMPARE(view(page), ErpPagedView::skeleton);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::error, 3000);
    QCOMPARE(erpChild<QLabel>(page, "stockLogErrorText")->text(), QStringLiteral("流水查询超时"));
    QTest::mouseClick(erpChild<QPushButton>(page, "stockLogRetry"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);

    // After rows were shown, failures keep them and are said.
    m_moves.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(page, "stockLogLoadMore"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("流水查询超时"), 3000);
    QCOMPARE(view(page), ErpPagedView::rows);
    QCOMPARE(page->table()->rowCount(), 20);
    // The toast of the failed next page has the same words as the one awaited next. With another
    // in its place, the wait below can only end on the toast of the failed refresh.
    ErpToast::info(page, QStringLiteral("占位"));
    m_moves.failNext = 1;
    QTest::mouseClick(erpChild<QPushButton>(page, "stockLogRefresh"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(toast(), QStringLiteral("流水查询超时"), 3000);
    QCOMPARE(page->table()->rowCount(), 20);
    QCOMPARE(erpChild<ErpStatCard>(page, "stockLogStatTotal")->value(), QStringLiteral("45"));

    m_moves.rows.clear();
    page->controller()->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::empty, 3000);
    QCOMPARE(page->listBody()->emptyState()->title(), QStringLiteral("暂无库存流水"));
    QCOMPARE(page->listBody()->emptyState()->message(),
             QStringLiteral("采购入库、销售出库、盘点调整发生后会在这里留下记录"));
}

void TestStockLogsPage::typeChosenDuringALoadWins()
{
    auto *page = makePage<StockLogsPage>();
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(view(page), ErpPagedView::rows, 3000);
    // The slow answer belongs to the refresh without a filter. The first load was request 1, so a
    // count of 2 means the server has the refresh; only then is the delay taken away, which lets
    // the request for out movements be answered first.
    m_moves.delayMs = 400;
    page->controller()->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(m_f->server.count("/stock-transactions"), 2, 2000);
    m_moves.delayMs = 0;
    QTest::mouseClick(erpChild<QWidget>(page, "stockLogType_out"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page->controller()->loading(), 2000);
    // Longer than the 400 ms of the refresh, so its late answer has had its chance. Rows 3, 8, …,
    // 43 are the 9 out movements; the late answer, if let through, would show 20 rows of mixed
    // kinds and a total of 45.
    QTest::qWait(600);
    QCOMPARE(page->table()->rowCount(), 9);
    for (const StockLogRow &r : page->table()->rows())
        QCOMPARE(r.type, StockLogType::out);
    QCOMPARE(erpChild<ErpStatCard>(page, "stockLogStatTotal")->value(), QStringLiteral("9"));
}

QTEST_MAIN(TestStockLogsPage)
#include "tst_stock_logs_page.moc"
