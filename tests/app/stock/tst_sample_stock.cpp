// The stock lists against the sample business, as the pages run against it when photographed.
#include "app/state/stock/stock_list_controller.h"
#include "app/state/stock/stock_log_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// The server and its data are set up once and shared by the tests, which works because they only
// read.
class TestSampleStock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stockSpansPagesWithEveryKindOfRow();
    void ledgerHoldsEveryKindAndKeepsToItsFilters();

private:
    // Declared before the client, so it is destroyed after it.
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestSampleStock::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    // If this fails, QtTest runs none of the test functions, which would otherwise dereference a
    // null client.
    QVERIFY(m_client);
}

void TestSampleStock::stockSpansPagesWithEveryKindOfRow()
{
    StockListController c(*m_client);
    ERP_AWAIT(c.load());
    QCOMPARE(c.warehouses().size(), 2);
    QVERIFY(c.lastPage() >= 3);
    // loadMore() adds a page to the rows already held, so count() climbs to total(). The summary
    // is read afterwards, when the rows of the last page are in too.
    while (c.hasMore())
        ERP_AWAIT(c.loadMore());
    QCOMPARE(c.count(), c.total());
    const StockPageSummary s = c.summary();
    QVERIFY(s.negativeCount >= 1);
    QVERIFY(s.zeroCount >= 1);
}

void TestSampleStock::ledgerHoldsEveryKindAndKeepsToItsFilters()
{
    StockLogController all(*m_client);
    ERP_AWAIT(all.load());
    while (all.hasMore())
        ERP_AWAIT(all.loadMore());
    QVERIFY(all.lastPage() >= 2);
    // Sets drop repeats, so their sizes give the number of different kinds and sources in the
    // whole ledger.
    QSet<StockLogType> kinds;
    QSet<QString> sources;
    for (const StockLogRow &r : all.items()) {
        kinds.insert(r.type);
        sources.insert(r.referenceType);
        QVERIFY(!r.productName.isEmpty()); // from the row or from its product object
    }
    QCOMPARE(kinds.size(), 4);
    QVERIFY(sources.size() >= 8);
    // Newest first.
    for (int i = 1; i < all.count(); ++i)
        QVERIFY(all.at(i - 1).createdAt >= all.at(i).createdAt);

    // One product's sales out of one warehouse within a range: only such rows, fewer than all.
    StockLogController one(*m_client, 20);
    // The filters are chosen before the awaited refresh(), so the rows checked below answer to
    // type, warehouse and range together.
    one.setType(StockLogType::out);
    // Chosen by id here and checked by name in the rows below.
    one.setWarehouse(2);
    one.setRange(DateTimeRangeValue::of(QDate::currentDate().addDays(-10), QDate::currentDate()));
    ERP_AWAIT(one.refresh());
    QVERIFY(one.count() >= 1);
    QVERIFY(one.count() < all.count());
    for (const StockLogRow &r : one.items()) {
        QCOMPARE(r.type, StockLogType::out);
        QCOMPARE(r.productName, QStringLiteral("乌苏啤酒"));
        QCOMPARE(r.warehouseName, QStringLiteral("旗舰店前仓"));
    }
}

QTEST_GUILESS_MAIN(TestSampleStock)
#include "tst_sample_stock.moc"
