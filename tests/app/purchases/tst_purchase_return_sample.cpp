// The purchase returns against the sample business, as the pages run against it when photographed.
#include "app/state/purchases/purchase_return_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Runs the controller against one sample business shared by all tests. initTestCase() runs only
// once, so a return created in one test is still there for those after it. The tests therefore
// look at different purchases and mostly check bounds instead of exact list sizes.
class TestPurchaseReturnSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void returnsOfEveryStateKeepToTheFilters();
    void eligibilityCountsEarlierReturnsAndTheStock();
    void returnWithinTheCapLowersItAndBeyondIsRefused();
    void oldAndOpenPurchasesCannotBeReturned();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    // Declared after the server, so it is destroyed before it. Keep that order, as the client is
    // made from the server.
    std::unique_ptr<ErpApiClient> m_client;
};

void TestPurchaseReturnSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    // When this fails, Qt Test skips the remaining tests, so they can dereference m_client without
    // checking it.
    QVERIFY(m_client);
}

void TestPurchaseReturnSample::returnsOfEveryStateKeepToTheFilters()
{
    PurchaseReturnListController all(*m_client);
    ERP_AWAIT(all.load());
    QVERIFY(all.count() >= 5);
    QVERIFY(all.suppliers().size() >= 5);
    QSet<PurchaseReturnStatus> states;
    for (const PurchaseReturnRow &r : all.items()) {
        states.insert(r.status);
        QVERIFY(!r.supplierName.isEmpty()); // from the row or from its supplier object
        QVERIFY(!r.originalOrderNo.isEmpty());
        QVERIFY(r.totalAmount > 0);
    }
    // The set keeps each status once. A code that can't be read would show up in it as unknown.
    QCOMPARE(states.size(), 3);
    QVERIFY(all.loadedDebtOffset() > 0);

    PurchaseReturnListController narrowed(*m_client);
    ERP_AWAIT(narrowed.load());
    // setStatus() starts a load by itself and gives nothing to await, hence the wait on loading().
    narrowed.setStatus(PurchaseReturnStatus::completed);
    QTRY_VERIFY(!narrowed.loading());
    // At least one row keeps the loop below from passing on an empty list, and fewer than before
    // shows that the filter took effect.
    QVERIFY(narrowed.count() >= 1 && narrowed.count() < all.count());
    for (const PurchaseReturnRow &r : narrowed.items())
        QCOMPARE(r.status, PurchaseReturnStatus::completed);
}

void TestPurchaseReturnSample::eligibilityCountsEarlierReturnsAndTheStock()
{
    PurchaseReturnListController c(*m_client);
    // Purchase 4 (oil, flour, rice): two bottles of oil went back already.
    const std::optional<ReturnEligibility> e = ERP_AWAIT(c.fetchEligibility(4));
    QVERIFY(e);
    QVERIFY(e->canReturn);
    QCOMPARE(e->purchase.id, qint64(4));
    QVERIFY(!e->purchase.supplierName.isEmpty());
    QCOMPARE(e->items.size(), 3);
    const ReturnableItem &oil = e->items.at(0);
    QCOMPARE(oil.returnedPieces, 2.0);
    // The cap has two upper bounds: what was bought less the two pieces already returned, and what
    // the warehouse still holds.
    QVERIFY(oil.capPieces <= oil.purchasedPieces - 2);
    QVERIFY(oil.capPieces <= oil.onHandPieces);
    QVERIFY(e->daysLeft && *e->daysLeft > 0);
}

void TestPurchaseReturnSample::returnWithinTheCapLowersItAndBeyondIsRefused()
{
    PurchaseReturnListController c(*m_client);
    const std::optional<ReturnEligibility> before = ERP_AWAIT(c.fetchEligibility(7));
    QVERIFY(before && before->canReturn && !before->returnableItems().isEmpty());
    const ReturnableItem item = before->returnableItems().first();
    PurchaseReturnPayload p;
    p.warehouseId = before->purchase.warehouseId;
    p.supplierId = before->purchase.supplierId;
    p.originalPurchaseId = 7;
    // The quantity counts units while returnedPieces counts pieces, so the rise of exactly 1
    // checked below relies on an item whose unit rate is 1.
    p.items = {{item.productId, 0, 1, item.unitPrice, item.unitName, item.unitRate}};
    QVERIFY(ERP_AWAIT(c.create(p)).ok());
    const std::optional<ReturnEligibility> after = ERP_AWAIT(c.fetchEligibility(7));
    QVERIFY(after);
    for (const ReturnableItem &i : after->items)
        if (i.productId == item.productId)
            QCOMPARE(i.returnedPieces, item.returnedPieces + 1);

    // A rate of 1 makes the quantity a number of pieces, so this asks for 100 pieces more than the
    // cap read before the first return.
    p.items = {{item.productId, 0, item.capPieces + 100, item.unitPrice, item.unitName, 1}};
    const ApiResult refused = ERP_AWAIT(c.create(p));
    QVERIFY(!refused.ok());
    // Checking the message keeps a failure of some other kind from passing as the refusal.
    QVERIFY(refused.userMessage().contains(QStringLiteral("超出可退数量")));
}

void TestPurchaseReturnSample::oldAndOpenPurchasesCannotBeReturned()
{
    PurchaseReturnListController c(*m_client);
    // Purchase 1 still waits for its goods; the last one is months old.
    const std::optional<ReturnEligibility> open = ERP_AWAIT(c.fetchEligibility(1));
    QVERIFY(open && !open->canReturn);
    QVERIFY(!open->reason.isEmpty());
    const std::optional<ReturnEligibility> old = ERP_AWAIT(c.fetchEligibility(24));
    QVERIFY(old && !old->canReturn);
    QVERIFY(old->reason.contains(QStringLiteral("退货期限")));
    QVERIFY(old->returnableItems().isEmpty());
    // Here there is no value at all, whereas a purchase that may not be returned still yields an
    // eligibility with its reason.
    QVERIFY(!ERP_AWAIT(c.fetchEligibility(999)));
}

QTEST_GUILESS_MAIN(TestPurchaseReturnSample)
#include "tst_purchase_return_sample.moc"
