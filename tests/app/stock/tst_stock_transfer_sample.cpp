// The transfer orders against the sample business, as the page runs against it when photographed.
#include "app/state/stock/transfer_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Qt Test runs the slots in the order they are declared, and they share one business, so stock
// moved and orders added by one slot are still there for the next.
class TestStockTransferSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ordersOfEveryStateKeepToTheFilters();
    void newOrderIsPendingUntilConfirmed();
    void confirmBeyondTheSourceStockIsRefused();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    // Declared after the server, so it is destroyed before the server it signed in to.
    std::unique_ptr<ErpApiClient> m_client;
};

void TestStockTransferSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestStockTransferSample::ordersOfEveryStateKeepToTheFilters()
{
    TransferListController all(*m_client);
    ERP_AWAIT(all.load());
    QVERIFY(all.canTransfer());
    QSet<TransferStatus> states;
    for (const StockTransfer &t : all.items()) {
        states.insert(t.status);
        QVERIFY(!t.fromWarehouseName.isEmpty()); // from the row or from its warehouse object
        QVERIFY(!t.toWarehouseName.isEmpty());
        QVERIFY(t.fromWarehouseName != t.toWarehouseName);
        QVERIFY(!t.items.isEmpty());
    }
    // The set keeps distinct statuses, so the sample orders must span three states however many
    // rows each has.
    QCOMPARE(states.size(), 3);
    QVERIFY(all.pendingCount() >= 2);

    TransferListController narrowed(*m_client);
    ERP_AWAIT(narrowed.load());
    narrowed.setStatus(TransferStatus::completed);
    narrowed.setFromWarehouse(1);
    QTRY_VERIFY(!narrowed.loading());
    // The lower bound matters: with no rows the loop below would pass without checking anything.
    // The upper bound shows that the filters left something out.
    QVERIFY(narrowed.count() >= 1 && narrowed.count() < all.count());
    for (const StockTransfer &t : narrowed.items()) {
        QCOMPARE(t.status, TransferStatus::completed);
        QCOMPARE(t.fromWarehouseName, QStringLiteral("米东总仓"));
    }
}

void TestStockTransferSample::newOrderIsPendingUntilConfirmed()
{
    TransferListController c(*m_client);
    ERP_AWAIT(c.load());
    const int before = c.total();
    TransferPayload p;
    p.fromWarehouseId = 2;
    p.toWarehouseId = 1;
    p.items = {{22, 0, 4, 2.5}};
    const ApiResult created = ERP_AWAIT(c.create(p));
    QVERIFY(created.ok());
    const qint64 id = created.value().value("data").toObject().value("id").toInteger();
    // create() does not read the list again, so the total and row 0 move only after this refresh.
    ERP_AWAIT(c.refresh());
    QCOMPARE(c.total(), before + 1);
    QCOMPARE(c.at(0).id, id);
    QCOMPARE(c.at(0).status, TransferStatus::pending);
    QCOMPARE(c.at(0).fromWarehouseName, QStringLiteral("旗舰店前仓"));

    // confirm() gives an empty optional on success and the message on refusal. It has reloaded the
    // list by then, so row 0 can be read at once.
    QVERIFY(!ERP_AWAIT(c.confirm(id)));
    QCOMPARE(c.at(0).status, TransferStatus::completed);
    // Done is done: neither step is taken twice.
    QCOMPARE(ERP_AWAIT(c.cancel(id)).value_or(QString()), QStringLiteral("只有待确认的调拨单可以取消"));

    // The same warehouse at both ends is refused.
    p.toWarehouseId = 2;
    // The payload still leaves from warehouse 2, so now both ends are 2.
    QCOMPARE(ERP_AWAIT(c.create(p)).userMessage(), QStringLiteral("调出仓和调入仓不能相同"));
}

void TestStockTransferSample::confirmBeyondTheSourceStockIsRefused()
{
    TransferListController c(*m_client);
    ERP_AWAIT(c.load());
    c.setStatus(TransferStatus::pending);
    QTRY_VERIFY(!c.loading());
    std::optional<StockTransfer> melons;
    for (const StockTransfer &t : c.items())
        if (t.totalQuantity() == 20 && t.items.size() == 1)
            melons = t;
    // Stops the slot before the optional is dereferenced if no pending order has a single line of
    // 20 pieces.
    QVERIFY(melons);
    // value_or turns an unexpected success into an empty string, which then fails the comparison.
    QCOMPARE(ERP_AWAIT(c.confirm(melons->id)).value_or(QString()), QStringLiteral("米东总仓库存不足：哈密瓜 可用 3"));
    // Cancelling still works, so the refused confirm left the order pending.
    QVERIFY(!ERP_AWAIT(c.cancel(melons->id)));
}

QTEST_MAIN(TestStockTransferSample)
#include "tst_stock_transfer_sample.moc"
