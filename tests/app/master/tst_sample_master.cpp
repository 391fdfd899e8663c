// The catalogue and master pages' lists against the sample business, as they run when photographed.
#include "app/state/products/barcode_list_controller.h"
#include "app/state/master/master_list_controllers.h"
#include "app/state/products/product_combo_list_controller.h"
#include "app/state/products/product_tag_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Runs the slots in the order declared, all against one fake server and one logged-in client, so
// what a slot writes is still there for the next. That is why masterWrites removes the supplier it
// adds and catalogueViews switches its combo back on.
class TestSampleMaster : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void mastersAgreeWithTheCatalogue();
    void masterWrites();
    void catalogueViews();
    void equipmentByItsTextId();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    // Declared after the server, so it is destroyed before the server it was made from.
    std::unique_ptr<ErpApiClient> m_client;
};

void TestSampleMaster::initTestCase()
{
    // The sample business has to be installed before the login is posted, since the login is
    // answered from its account. The token then goes on the client once, for each slot after this
    // one. A failed check here makes Qt skip the test slots.
    m_business = SampleBusiness::install(m_server);
    m_client = m_server.makeClient();
    const ApiResult login = ERP_AWAIT(m_client->post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    QVERIFY(login.ok());
    m_client->setToken(login.value().value("token").toString());
}

void TestSampleMaster::mastersAgreeWithTheCatalogue()
{
    const QList<QJsonObject> products = SampleBusiness::sampleCatalogue();
    CategoryListController categories(*m_client);
    ERP_AWAIT(categories.load());
    // The sum below needs every category. With the first page alone it would fall short as soon as
    // the list runs over one page.
    while (categories.hasMore())
        ERP_AWAIT(categories.loadMore());
    int counted = 0;
    for (const Category &c : categories.items())
        counted += int(c.productCount);
    int categorised = 0;
    // Products with no category object are left out, because no category can have counted them.
    for (const QJsonObject &p : products)
        categorised += p.value("category").isObject() ? 1 : 0;
    QCOMPARE(counted, categorised);
    // Sub-categories follow their parents; one of them holds no products.
    const QList<CategoryNode> tree = categories.tree();
    QCOMPARE(tree.size(), categories.count());
    QVERIFY(tree.at(1).category.parentId == tree.at(0).category.id);

    WarehouseListController warehouses(*m_client);
    ERP_AWAIT(warehouses.load());
    QCOMPARE(warehouses.count(), 2); // the two the stock lists know
    QVERIFY(warehouses.skuSum() > 0);

    SupplierListController suppliers(*m_client);
    ERP_AWAIT(suppliers.load());
    const MasterSummary s = suppliers.summary();
    QVERIFY(s.withDebt >= 1);
    QVERIFY(s.active < s.total); // one is disabled
}

void TestSampleMaster::masterWrites()
{
    SupplierListController suppliers(*m_client);
    const ApiResult created = ERP_AWAIT(suppliers.create(QJsonObject{{"name", "阿勒泰蜂蜜合作社"}, {"status", true}}));
    QVERIFY(created.ok());
    const qint64 id = created.value().value("data").toObject().value("id").toInteger();
    // The refused name must leave nothing behind either: the search below finds one supplier, not
    // two.
    QVERIFY(!ERP_AWAIT(suppliers.create(QJsonObject{{"name", "阿勒泰蜂蜜合作社"}})).ok()); // a name taken
    QVERIFY(ERP_AWAIT(suppliers.update(id, QJsonObject{{"status", false}})).ok());
    ERP_AWAIT(suppliers.searchNow(QStringLiteral("蜂蜜")));
    QCOMPARE(suppliers.count(), 1);
    QVERIFY(!suppliers.at(0).status);
    QVERIFY(ERP_AWAIT(suppliers.remove(id)).ok());
    // A supplier with purchases is refused by the server too.
    QVERIFY(!ERP_AWAIT(suppliers.remove(1)).ok());
}

void TestSampleMaster::catalogueViews()
{
    BarcodeListController barcodes(*m_client);
    ERP_AWAIT(barcodes.load());
    QVERIFY(barcodes.stats().products > barcodes.stats().productsWithBarcode);
    QVERIFY(barcodes.missingOnPage() >= 1);
    // There is no task to await after setting the filter, so the list is polled. Asking for at
    // least one row keeps the loop below from passing on an empty list.
    barcodes.setBarcodeStatus(QStringLiteral("none"));
    QTRY_VERIFY_WITH_TIMEOUT(!barcodes.loading() && barcodes.count() > 0, 3000);
    for (const BarcodeProductRow &r : barcodes.items())
        QVERIFY(!r.hasBarcode());

    ProductComboListController combos(*m_client);
    ERP_AWAIT(combos.load());
    QVERIFY(combos.count() >= 3);
    // A copy, so the id stays at hand while the list's own row changes under setActive.
    const ProductCombo first = combos.at(0);
    QVERIFY(first.active);
    QVERIFY(!ERP_AWAIT(combos.setActive(first.id, false)).error);
    QVERIFY(!combos.at(0).active);
    QVERIFY(!ERP_AWAIT(combos.setActive(first.id, true)).error);

    ProductTagController tags(*m_client);
    ERP_AWAIT(tags.load());
    QVERIFY(tags.tags().size() >= 5);
    QVERIFY(!tags.capped());
}

void TestSampleMaster::equipmentByItsTextId()
{
    const ApiResult list = ERP_AWAIT(m_client->get("/equipment", {{"search", "电子秤"}}));
    QCOMPARE(list.value().value("items").toArray().size(), 1);
    const QString id = list.value().value("items").toArray().at(0).toObject().value("id").toString();
    QCOMPARE(id, QStringLiteral("ZC-2023/007"));
    // The id holds a slash. Put into the path as it stands, "ZC-2023/007" would read as two
    // segments, so it is encoded into one.
    const ApiResult put = ERP_AWAIT(m_client->put("/equipment/" + ErpApiClient::encodePathSegment(id),
                                                  QJsonObject{{"name", "电子秤"}, {"status", "maintenance"}}));
    QVERIFY(put.ok());
    QCOMPARE(put.value().value("data").toObject().value("status").toString(), QStringLiteral("maintenance"));
}

QTEST_MAIN(TestSampleMaster)
#include "tst_sample_master.moc"
