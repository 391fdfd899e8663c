// The stock counts of the sample business, as the counts page runs against it.
#include "app/state/stock/stock_check_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>
#include <QtTest>

class TestStockCheckSample : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void theList();
    void aNewCountAndItsWorkflow();

private:
    FakeServer m_server;
    std::shared_ptr<SampleBusiness::State> m_business;
    std::unique_ptr<ErpApiClient> m_client;
};

void TestStockCheckSample::initTestCase()
{
    m_business = SampleBusiness::install(m_server);
    m_client = SampleBusiness::signedInClient(m_server);
    QVERIFY(m_client);
}

void TestStockCheckSample::theList()
{
    StockCheckController c(*m_client);
    ERP_AWAIT(c.load());
    QCOMPARE(c.warehouses().size(), 2);
    QCOMPARE(c.total(), 10);
    QCOMPARE(c.frozenCount(), 3);
    QCOMPARE(c.pendingApprovalCount(), 2);
    QCOMPARE(c.at(0).status, StockCheckStatus::pending);
    // Every state shows, the completed count still waiting for its differences too.
    QSet<QString> shown;
    for (int i = 0; i < c.count(); ++i)
        shown << c.at(i).statusText();
    QCOMPARE(shown, (QSet<QString>{"进行中", "待审核", "已完成", "已完成·待审批", "已取消", "草稿"}));

    c.setWarehouse(2);
    QTRY_VERIFY(!c.loading());
    for (int i = 0; i < c.count(); ++i)
        QCOMPARE(c.at(i).warehouseName, QStringLiteral("旗舰店前仓"));

    // A count's lines name the catalogue's products.
    const ApiResult detail = ERP_AWAIT(c.fetchDetail(c.at(0).id));
    const QList<StockCheckItem> lines = StockCheckItem::parseItems(detail.value());
    QVERIFY(!lines.isEmpty());
    QVERIFY(!lines.at(0).productName.isEmpty());
}

void TestStockCheckSample::aNewCountAndItsWorkflow()
{
    StockCheckController c(*m_client);
    const QJsonArray items{QJsonObject{{"product_id", 12}, {"actual_quantity", 10}},
                           QJsonObject{{"product_id", 13}, {"actual_quantity", 24}}};
    // 米东总仓 is being counted: another running count is refused there, a draft is not.
    const ApiResult refused = ERP_AWAIT(c.create("full", items, "", "pending", 1));
    QVERIFY(!refused.ok());
    QVERIFY(refused.userMessage().contains(QStringLiteral("正在盘点中")));
    const ApiResult draft = ERP_AWAIT(c.create("full", items, "粮油区复盘", "draft", 1));
    QVERIFY(draft.ok());
    const qint64 id = draft.value().value("data").toObject().value("id").toInteger();

    // Its book quantities are the catalogue's: 红花籽油 11 in 米东总仓, counted 10.
    QJsonObject d = ERP_AWAIT(c.fetchDetail(id)).value();
    QList<StockCheckItem> lines = StockCheckItem::parseItems(d);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).productName, QStringLiteral("红花籽油"));
    QCOMPARE(lines.at(0).bookQuantity, 11.0);
    QVERIFY(lines.at(0).hasDiff());

    // A draft cannot be submitted; cancelled, it ends.
    QVERIFY(!ERP_AWAIT(c.submit(id)).ok());
    QVERIFY(ERP_AWAIT(c.cancel(id)).ok());
    QCOMPARE(StockCheckRow::fromJson(ERP_AWAIT(c.fetchDetail(id)).value().value("data").toObject()).status,
             StockCheckStatus::cancelled);
    QVERIFY(!ERP_AWAIT(c.cancel(id)).ok());

    // The running count of 米东总仓: submitted with differences, they wait; approved, it completes and unfreezes.
    ERP_AWAIT(c.load());
    qint64 running = 0;
    for (int i = 0; i < c.count(); ++i)
        if (c.at(i).status == StockCheckStatus::pending && c.at(i).warehouseName == QStringLiteral("米东总仓"))
            running = c.at(i).id;
    QVERIFY(running > 0);
    QVERIFY(ERP_AWAIT(c.submit(running)).ok());
    StockCheckRow row = StockCheckRow::fromJson(ERP_AWAIT(c.fetchDetail(running)).value().value("data").toObject());
    QCOMPARE(row.status, StockCheckStatus::submitted);
    QCOMPARE(row.approval, StockCheckApproval::pending);
    QVERIFY(ERP_AWAIT(c.reject(running)).ok());
    QVERIFY(ERP_AWAIT(c.submit(running)).ok());
    QVERIFY(ERP_AWAIT(c.approve(running)).ok());
    row = StockCheckRow::fromJson(ERP_AWAIT(c.fetchDetail(running)).value().value("data").toObject());
    QCOMPARE(row.status, StockCheckStatus::completed);
    QCOMPARE(row.approval, StockCheckApproval::approved);
    QVERIFY(!row.frozen);
    QVERIFY(!ERP_AWAIT(c.reject(running)).ok());
}

QTEST_MAIN(TestStockCheckSample)
#include "tst_stock_check_sample.moc"
