// The sales of the sample business, read and changed through the sales controller as the page does.
#include "app/state/sales/sales_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QtTest>

// Each test gets its own server, sample data and login from init(), because confirming and
// returning sales change what the server holds. Otherwise the three drafts counted in one test
// could already have been shipped by another.
class TestSampleSales : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void listsFiltersAndPages();
    void actionsFollowTheStatus();

private:
    std::unique_ptr<FakeServer> m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestSampleSales::init()
{
    m_server = std::make_unique<FakeServer>();
    m_business = SampleBusiness::install(*m_server);
    m_client = m_server->makeClient();
    // The reply to the login carries the token, which the client has to be given before a test
    // hands it to a controller.
    const ApiResult login = ERP_AWAIT(m_client->post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    QVERIFY(login.ok());
    m_client->setToken(login.value().value("token").toString());
}

void TestSampleSales::listsFiltersAndPages()
{
    SaleListController c(*m_client);
    ERP_AWAIT(c.load());
    QVERIFY2(!c.error(), qPrintable(c.error().value_or("")));
    // Taken before a filter is chosen. The default list holds completed and returned sales, so
    // this is the figure that the wider filter below has to exceed.
    const int profitTotal = c.total();
    QVERIFY(profitTotal > 20); // more than one page
    QCOMPARE(c.count(), 20);
    for (const Sale &s : c.items())
        QVERIFY(s.status == SaleStatus::completed || s.status == SaleStatus::returned);
    // Newest first, each with its time, warehouse and line count.
    QVERIFY(*c.at(0).createdAt >= *c.at(1).createdAt);
    QVERIFY(c.at(0).warehouseName && c.at(0).itemsCount > 0 && c.at(0).items.isEmpty());

    c.setFilter(SaleFilter::all);
    // setFilter() is not awaited, so the test polls. The total is part of the condition so that
    // the figures of the previous list cannot end the wait.
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading() && c.total() > profitTotal, 3000);
    c.setFilter(SaleFilter::draft);
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading() && c.total() == 3, 3000);

    c.setFilter(SaleFilter::profit);
    ERP_AWAIT(c.searchNow("VIP0088")); // a member number
    QVERIFY(c.count() >= 1);
    QCOMPARE(c.at(0).customer->name, QStringLiteral("艾力·买买提"));
    ERP_AWAIT(c.searchNow("6971234500219")); // the beer's barcode
    QVERIFY(c.count() >= 3);

    // The calendar day at UTC+8, eight hours being 28800 seconds: a sale at 17:30 UTC falls at
    // 01:30 of the next day there. It is read before the filters change, while at(0) is still a
    // row of the search.
    const QDate today = c.at(0).createdAt->toUTC().addSecs(8 * 3600).date();
    c.clearFilters();
    c.setFilter(SaleFilter::all);
    c.setDateRange(today, today);
    QTRY_VERIFY_WITH_TIMEOUT(!c.loading() && c.loaded(), 3000);
    QVERIFY(c.count() >= 1 && c.count() < 10);
}

void TestSampleSales::actionsFollowTheStatus()
{
    SaleListController c(*m_client);
    // No load() is called: choosing the filter starts the first read, which loaded() shows.
    c.setFilter(SaleFilter::draft);
    QTRY_VERIFY_WITH_TIMEOUT(c.loaded() && !c.loading(), 3000);
    QCOMPARE(c.count(), 3);

    // The draft with dates from an empty shelf is refused whole; the others ship.
    int refused = 0;
    for (const Sale &s : c.items()) {
        const SaleDetailResult detail = ERP_AWAIT(c.fetchDetail(s.id));
        QVERIFY(detail.ok());
        QCOMPARE(detail.sale->items.size(), s.itemsCount);
        const SaleActionOutcome out = ERP_AWAIT(c.confirm(s.id));
        if (!out.ok()) {
            ++refused;
            QVERIFY2(out.error->startsWith("库存不足："), qPrintable(*out.error));
            QVERIFY(!out.unknown);
        }
    }
    // Three drafts less the two confirmed leave the refused one, still listed under the draft
    // filter.
    QCOMPARE(refused, 1);
    QCOMPARE(c.count(), 1); // page 1 was read again after each confirmation

    c.setFilter(SaleFilter::completed);
    QTRY_VERIFY_WITH_TIMEOUT(c.loaded() && !c.loading(), 3000);
    const Sale done = ERP_AWAIT(c.fetchDetail(c.at(0).id)).sale.value();
    const SaleItem first = done.items.first();
    // More than was bought is refused; what was bought comes back and the sale reads as returned.
    SaleActionOutcome out = ERP_AWAIT(
        c.returnSale(done.id, {SaleReturnLine{first.productId, first.quantity + 1, first.unitName, first.unitRate}}));
    QVERIFY(out.error && out.error->contains("超过已购数量"));
    // The refused attempt must leave the sale as it was, or the full quantity could no longer come
    // back here. With 3 bought, 4 is refused and 3 is then accepted.
    out = ERP_AWAIT(
        c.returnSale(done.id, {SaleReturnLine{first.productId, first.quantity, first.unitName, first.unitRate}}));
    QVERIFY2(out.ok(), qPrintable(out.error.value_or("")));
    QCOMPARE(ERP_AWAIT(c.fetchDetail(done.id)).sale->status, SaleStatus::returned);

    out = ERP_AWAIT(c.cancel(done.id, " 退货后作废 "));
    QCOMPARE(out.error, std::optional<QString>("该单据状态不允许作废"));
}

QTEST_GUILESS_MAIN(TestSampleSales)
#include "tst_sample_sales.moc"
