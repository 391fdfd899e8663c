// The stock reports, batches and serial numbers against the sample business, as the pages run against it when
// photographed.
#include "app/state/batch/batch_controller.h"
#include "app/state/batch/serial_controller.h"
#include "app/state/stock/stock_report_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Tests the controllers directly, without pages. Server, sample business and client are made once
// and shared by the test functions, so whatever one of them changed in the business would be seen
// by the next.
class TestBatchSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reportsAreReadWithEveryGradeTheTabsShow();
    void batchesFallInEveryBand();
    void serialsTraceWithTheirWarranty();

private:
    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    // Keep this order.
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestBatchSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    // A failure here makes Qt Test skip the remaining test functions, so they may use m_client
    // without checking it.
    QVERIFY(m_client);
}

void TestBatchSample::reportsAreReadWithEveryGradeTheTabsShow()
{
    StockReportController c(*m_client);
    ERP_AWAIT(c.refreshAll());
    QVERIFY(!c.error(StockReportController::Report::abc));
    QVERIFY(c.abc() && c.turnover() && c.dead());
    QVERIFY(c.abc()->grandTotal > 0);
    QCOMPARE(c.abc()->totalCount, c.abc()->items.size());
    for (AbcClass cls : abcClasses())
        QVERIFY2(c.abc()->group(cls), qPrintable(abcClassCode(cls)));
    double shares = 0;
    for (const AbcGroup &g : c.abc()->groups)
        shares += g.share;
    // Shares are percentages. The tolerance allows for rounding: three shares of 33.3 add up to
    // 99.9.
    QVERIFY(qAbs(shares - 100) < 0.5);

    QSet<TurnoverLevel> levels;
    for (const TurnoverRow &r : c.turnover()->rows)
        levels.insert(r.level());
    // A set keeps distinct levels, so many rows of one level would not pass.
    QVERIFY(levels.size() >= 2);
    QVERIFY(c.turnover()->totalTurnover > 0);

    QVERIFY(!c.dead()->rows.isEmpty());
    QCOMPARE(c.dead()->totalCount, c.dead()->rows.size());
}

void TestBatchSample::batchesFallInEveryBand()
{
    BatchController c(*m_client);
    ERP_AWAIT(c.load());
    QVERIFY(!c.error());
    QVERIFY(!c.capped());
    QSet<BatchExpiryBand> bands;
    for (const ProductBatchRow &r : c.rows()) {
        bands.insert(r.band());
        QVERIFY(!r.productName.isEmpty()); // from the related product
    }
    // Four distinct bands means normal, near, expired and undated are each present at least once.
    QCOMPARE(bands.size(), 4);
    QVERIFY(c.expiredCount() >= 1 && c.nearCount() >= 1);
}

void TestBatchSample::serialsTraceWithTheirWarranty()
{
    SerialController c(*m_client);
    ERP_AWAIT(c.load());
    QVERIFY(!c.rows().isEmpty());
    QVERIFY(c.inStockCount() >= 1);
    // The three numbers cover the three outcomes: found and in warranty, found but out of
    // warranty, and not found.
    ERP_AWAIT(c.trace(QStringLiteral("SN-MD15-240001")));
    QVERIFY(c.lookup() && c.lookup()->found);
    QVERIFY(c.lookup()->inWarranty());
    QVERIFY(c.lookup()->warrantyDaysLeft > 0);
    ERP_AWAIT(c.trace(QStringLiteral("SN-SP40-230117")));
    QVERIFY(c.lookup()->found && !c.lookup()->inWarranty());
    ERP_AWAIT(c.trace(QStringLiteral("NOPE-1")));
    // An unknown number still yields a lookup value, with found false. An absent value would mean
    // that no answer was kept.
    QVERIFY(c.lookup() && !c.lookup()->found);
}

QTEST_MAIN(TestBatchSample)
#include "tst_batch_sample.moc"
