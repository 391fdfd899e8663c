// The stock alerts against the sample business, as the page runs against it when photographed.
#include "app/state/stock/alert_rule_list_controller.h"
#include "app/state/stock/expiry_controller.h"
#include "app/state/stock/low_stock_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// One server and one signed-in client serve all the tests, so data written by one test is visible
// to the next. The rule test therefore deletes the rule it adds, and each test builds its own
// controllers.
class TestStockAlertSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void lowStockListsEachWarehouseOnce();
    void expiryFiltersAndSummary();
    void rulesAreAddedChangedAndRemoved();

private:
    // Declared before the client made from it, so it is destroyed after that client.
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestStockAlertSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestStockAlertSample::lowStockListsEachWarehouseOnce()
{
    LowStockController all(*m_client);
    ERP_AWAIT(all.load());
    QVERIFY(!all.error());
    QCOMPARE(all.warehouses().size(), 2);
    QVERIFY(all.total() > 0);
    // total() already covers the whole list while count() covers the loaded rows, so the two agree
    // only once the last page is in.
    while (all.hasMore())
        ERP_AWAIT(all.loadMore());
    QCOMPARE(all.count(), all.total());
    QSet<qint64> ids;
    QSet<qint64> warehouses;
    for (const LowStockRow &r : all.items()) {
        QVERIFY(!r.productName.isEmpty());
        // A product can be short in both warehouses. As many distinct ids as rows means rowId
        // tells such rows apart.
        ids.insert(LowStockController::rowId(r));
        warehouses.insert(r.warehouseId);
    }
    QCOMPARE(ids.size(), all.count());
    QCOMPARE(warehouses.size(), 2);
    QVERIFY(all.outOfStockCount() >= 1);

    LowStockController shop(*m_client);
    ERP_AWAIT(shop.load());
    shop.setWarehouse(2);
    QTRY_VERIFY(!shop.loading());
    // The strict "less than" proves the warehouse filter narrowed the list; equal totals would
    // pass if it were ignored.
    QVERIFY(shop.total() >= 1 && shop.total() < all.total());
    for (const LowStockRow &r : shop.items())
        QCOMPARE(r.warehouseName, QStringLiteral("旗舰店前仓"));
    all.dispose();
    shop.dispose();
}

void TestStockAlertSample::expiryFiltersAndSummary()
{
    ExpiryController c(*m_client);
    ERP_AWAIT(c.load());
    QVERIFY(!c.error());
    // Taken by value under the first filter, so the totals read after each filter change are held
    // against the same figures.
    const ExpirySummary s = c.summary();
    QVERIFY(s.expired >= 1 && s.nearExpiry >= 1);
    QCOMPARE(c.total(), int(s.expired + s.nearExpiry)); // "需处理": both kinds
    for (const ExpiryBatch &b : c.items())
        QVERIFY(b.status == ExpiryStatus::expired || b.status == ExpiryStatus::nearExpiry);

    c.setFilter(ExpiryFilter::expired);
    QTRY_VERIFY(!c.loading());
    QCOMPARE(c.total(), int(s.expired));
    for (const ExpiryBatch &b : c.items()) {
        QCOMPARE(b.status, ExpiryStatus::expired);
        QVERIFY(*b.daysLeft < 0);
    }
    c.setFilter(ExpiryFilter::all);
    QTRY_VERIFY(!c.loading());
    QVERIFY(c.total() > int(s.expired + s.nearExpiry));

    c.search(QStringLiteral("酸奶"));
    ERP_AWAIT(c.refresh());
    QVERIFY(c.count() >= 1);
    for (const ExpiryBatch &b : c.items())
        QVERIFY(b.productName.contains(QStringLiteral("酸奶")));
    c.dispose();
}

void TestStockAlertSample::rulesAreAddedChangedAndRemoved()
{
    AlertRuleListController rules(*m_client);
    ERP_AWAIT(rules.load());
    QVERIFY(rules.count() >= 3);
    QVERIFY(rules.enabledCount() < rules.count());
    const int before = rules.total();

    // 乌苏啤酒 (20): 96 in Midong and 36 in the shop over a line of 24; a line of 50 makes the shop's short.
    LowStockController low(*m_client);
    ERP_AWAIT(low.load());
    // Sees only the rows loaded so far, so every page must be read before each call. The reference
    // capture lets it follow a later refresh.
    const auto shortOf = [&low](qint64 product) {
        for (const LowStockRow &r : low.items())
            if (r.productId == product)
                return true;
        return false;
    };
    while (low.hasMore())
        ERP_AWAIT(low.loadMore());
    const bool wasShort = shortOf(20);

    StockAlertRuleDraft d;
    d.productId = 20;
    d.minQuantity = 50;
    // save() answers with a message when it refuses and with nothing when it succeeds, hence the
    // negation here and its absence for the bad limit below.
    QVERIFY(!ERP_AWAIT(rules.save(d)));
    QCOMPARE(rules.total(), before + 1);
    QVERIFY(rules.hasRuleFor(20));
    // A second rule for the product is refused.
    QCOMPARE(ERP_AWAIT(rules.save(d)).value_or(QString()), QStringLiteral("该商品已有预警规则，请编辑已有规则"));
    ERP_AWAIT(low.refresh());
    while (low.hasMore())
        ERP_AWAIT(low.loadMore());
    QVERIFY(!wasShort);
    QVERIFY(shortOf(20));

    StockAlertRule added;
    for (const StockAlertRule &r : rules.items())
        if (r.productId == 20)
            added = r;
    QCOMPARE(added.productName, QStringLiteral("乌苏啤酒"));
    // With the id set, the same draft changes the existing rule instead of being refused as a
    // second one.
    d.ruleId = added.id;
    // The draft still carries a lower limit of 50, so 40 is refused and 300 is accepted.
    d.maxQuantity = 40; // not above the lower limit
    QVERIFY(ERP_AWAIT(rules.save(d)));
    d.maxQuantity = 300;
    d.enabled = false;
    QVERIFY(!ERP_AWAIT(rules.save(d)));
    QVERIFY(!ERP_AWAIT(rules.remove(added.id)));
    QCOMPARE(rules.total(), before);
    QVERIFY(!rules.hasRuleFor(20));
    rules.dispose();
    low.dispose();
}

// Controllers need an event loop but no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestStockAlertSample)
#include "tst_stock_alert_sample.moc"
