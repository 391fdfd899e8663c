/*
 * Feeds small JSON texts to the fromJson() readers of the stock alert records and the product
 * option, and checks the fields, labels, page arithmetic and request body that result. Most cases
 * are tables: a _data() function fills the rows and QtTest runs its partner once for each. Several
 * of those partners also read one fuller record, which is simply repeated with every row. No
 * server and no shared state are involved, so the tests do not depend on their order.
 */
#include "app/models/product_option.h"
#include "app/models/stock_alert.h"
#include "json_fixture.h"

#include <QJsonDocument>
#include <QtTest>

class TestStockAlertRecords : public QObject
{
    Q_OBJECT
private slots:
    void lowStockRowFallsBackToTheNestedProduct_data();
    void lowStockRowFallsBackToTheNestedProduct();
    void expiryBatchReadsLeniently_data();
    void expiryBatchReadsLeniently();
    void daysLeftLabel_data();
    void daysLeftLabel();
    void expiryPagePagesByItsTotal_data();
    void expiryPagePagesByItsTotal();
    void expiryPageSkipsWhatIsNoBatch();
    void summaryAndItsAlert();
    void ruleReadsItsFlagsAndLimits_data();
    void ruleReadsItsFlagsAndLimits();
    void scopeLabel_data();
    void scopeLabel();
    void draftBodyCarriesEveryKey();
    void productOptionKeepsANullSpecAbsent();
};

void TestStockAlertRecords::lowStockRowFallsBackToTheNestedProduct_data()
{
    // Column names and types have to match the QFETCH calls in the partner function, which look
    // them up by name at run time.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sku");
    // The row's own texts win over the nested product when both are there.
    QTest::newRow("own texts")
        << QByteArray(R"({"product_name":"金龙鱼","product_sku":"5L","product":{"name":"x","spec":"y"}})") << "金龙鱼"
        << "5L";
    QTest::newRow("empty own texts")
        << QByteArray(R"({"product_name":"","product_sku":"","product":{"name":"奶茶","spec":"500ml"}})") << "奶茶"
        << "500ml";
    QTest::newRow("missing own texts") << QByteArray(R"({"product":{"name":"馕","spec":"大"}})") << "馕"
                                       << "大";
    // A product that is no object gives empty texts; the row is still read.
    QTest::newRow("product not an object") << QByteArray(R"({"product":"馕"})") << ""
                                           << "";
}

void TestStockAlertRecords::lowStockRowFallsBackToTheNestedProduct()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QString, sku);
    const LowStockRow row = LowStockRow::fromJson(erpJsonObject(json));
    QCOMPARE(row.productName, name);
    QCOMPARE(row.sku, sku);

    // Ids and amounts may come as numbers or as text: product_id "12" and quantity "0.5" must read
    // like 12 and 0.5.
    const LowStockRow full = LowStockRow::fromJson(erpJsonObject(
        R"({"product_id":"12","warehouse_id":3,"warehouse_name":"米东总仓","quantity":"0.5","purchase_price":8.8,"sale_price":12})"));
    QCOMPARE(full.productId, 12);
    QCOMPARE(full.warehouseId, 3);
    QCOMPARE(full.warehouseName, QStringLiteral("米东总仓"));
    QCOMPARE(full.quantity, 0.5);
    QCOMPARE(full.purchasePrice, 8.8);
    // 0.5 is little but more than nothing, so the row is short and not out.
    QVERIFY(!full.isOut());
}

void TestStockAlertRecords::expiryBatchReadsLeniently_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<ExpiryStatus>("status");
    QTest::addColumn<std::optional<QString>>("date");
    QTest::addColumn<std::optional<qint64>>("days");
    // Status as text is accepted, and negative days are kept as they are.
    QTest::newRow("text status 2") << QByteArray(R"({"status":"2","expire_date":"2026-12-01","days_left":-3})")
                                   << ExpiryStatus::expired << std::optional<QString>("2026-12-01")
                                   << std::optional<qint64>(-3);
    // A number outside the known states becomes unknown and is not passed off as normal. A null
    // days_left stays absent.
    QTest::newRow("status 5") << QByteArray(R"({"status":5,"days_left":null})") << ExpiryStatus::unknown
                              << std::optional<QString>() << std::optional<qint64>();
    QTest::newRow("status -1") << QByteArray(R"({"status":-1})") << ExpiryStatus::unknown << std::optional<QString>()
                               << std::optional<qint64>();
    // A missing status, unlike an unfamiliar one, reads as normal. An empty date is absent,
    // whereas days_left with unreadable text becomes 0 and counts as present.
    QTest::newRow("no status") << QByteArray(R"({"expire_date":"","days_left":"abc"})") << ExpiryStatus::normal
                               << std::optional<QString>() << std::optional<qint64>(0);
    // Days sent as text are converted, and a date that was not sent is absent.
    QTest::newRow("near") << QByteArray(R"({"status":1,"days_left":"12"})") << ExpiryStatus::nearExpiry
                          << std::optional<QString>() << std::optional<qint64>(12);
}

void TestStockAlertRecords::expiryBatchReadsLeniently()
{
    QFETCH(QByteArray, json);
    QFETCH(ExpiryStatus, status);
    QFETCH(std::optional<QString>, date);
    QFETCH(std::optional<qint64>, days);
    const ExpiryBatch b = ExpiryBatch::fromJson(erpJsonObject(json));
    QCOMPARE(b.status, status);
    QCOMPARE(b.expireDate, date);
    QCOMPARE(b.daysLeft, days);

    const ExpiryBatch full = ExpiryBatch::fromJson(erpJsonObject(
        R"({"batch_id":"31","product_name":"酸奶","batch_no":"B-7","quantity":12,"cost_price":"2.5","supplier_name":"天山乳业","warehouse_name":"前仓"})"));
    QCOMPARE(full.batchId, 31);
    QCOMPARE(full.batchNo, QStringLiteral("B-7"));
    // Quantity times cost price, 12 × 2.5 = 30, with the price arriving as text.
    QCOMPARE(full.tiedCost(), 30.0);
    QCOMPARE(full.supplierName, QStringLiteral("天山乳业"));
}

void TestStockAlertRecords::daysLeftLabel_data()
{
    QTest::addColumn<std::optional<qint64>>("days");
    QTest::addColumn<QString>("label");
    // Absent days get a dash, which keeps them apart from 0, the day of expiry.
    QTest::newRow("none") << std::optional<qint64>() << "—";
    // The sign is dropped, because the wording already says that the date has passed.
    QTest::newRow("-3") << std::optional<qint64>(-3) << "已过期 3 天";
    QTest::newRow("0") << std::optional<qint64>(0) << "今天到期";
    QTest::newRow("3") << std::optional<qint64>(3) << "剩 3 天";
    QTest::newRow("4") << std::optional<qint64>(4) << "剩 4 天";
}

void TestStockAlertRecords::daysLeftLabel()
{
    QFETCH(std::optional<qint64>, days);
    QFETCH(QString, label);
    // A default batch with nothing but the days set is enough for the label.
    ExpiryBatch b;
    b.daysLeft = days;
    QCOMPARE(b.daysLeftLabel(), label);
}

void TestStockAlertRecords::expiryPagePagesByItsTotal_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("perPage");
    QTest::addColumn<qint64>("lastPage");
    // Without per_page the size is 20 and without page the number is 1. 41 batches then need three
    // pages: 20, 20 and 1.
    QTest::newRow("per_page missing, 41") << QByteArray(R"({"total":41})") << qint64(1) << qint64(20) << qint64(3);
    // Zero is treated like a missing value in both fields, which also keeps it from being used as
    // a divisor.
    QTest::newRow("per_page 0, 41") << QByteArray(R"({"total":41,"per_page":0,"page":0})") << qint64(1) << qint64(20)
                                    << qint64(3);
    // An empty list still has one page, so the last page is never below the first.
    QTest::newRow("total 0") << QByteArray(R"({"total":0,"per_page":20,"page":1})") << qint64(1) << qint64(20)
                             << qint64(1);
    // The boundary: 20 batches fill one page exactly, and the 21 of the next row spill over to a
    // second.
    QTest::newRow("total 20") << QByteArray(R"({"total":20})") << qint64(1) << qint64(20) << qint64(1);
    QTest::newRow("total 21") << QByteArray(R"({"total":21,"page":"2"})") << qint64(2) << qint64(20) << qint64(2);
    // A usable size from the answer is kept: 101 over 50, rounded up, is 3.
    QTest::newRow("per_page 50") << QByteArray(R"({"total":101,"per_page":50})") << qint64(1) << qint64(50)
                                 << qint64(3);
}

void TestStockAlertRecords::expiryPagePagesByItsTotal()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, page);
    QFETCH(qint64, perPage);
    QFETCH(qint64, lastPage);
    const ExpiryPage p = ExpiryPage::fromJson(erpJsonObject(json));
    QCOMPARE(p.page, page);
    QCOMPARE(p.perPage, perPage);
    // Worked out from total and page size; none of the answers above carries a last page of its
    // own.
    QCOMPARE(p.lastPage(), lastPage);
}

void TestStockAlertRecords::expiryPageSkipsWhatIsNoBatch()
{
    const ExpiryPage p = ExpiryPage::fromJson(erpJsonObject(R"({"items":[{"batch_id":1},7,"x",null,{"batch_id":2}]})"));
    // The number, the text and the null are skipped without spoiling the rest, and the two batches
    // keep their order.
    QCOMPARE(p.items.size(), 2);
    QCOMPARE(p.items.at(1).batchId, 2);
    // An object in place of the list gives no items, whatever the total claims.
    QVERIFY(ExpiryPage::fromJson(erpJsonObject(R"({"items":{"batch_id":1},"total":3})")).items.isEmpty());
}

void TestStockAlertRecords::summaryAndItsAlert()
{
    const ExpirySummary s = ExpirySummary::fromJson(
        erpJsonObject(R"({"near_expiry":3,"expired":"4","near_expiry_qty":"30.5","expired_qty":12})"));
    // The counts come first and the quantities after them, each accepted as a number or as text.
    QCOMPARE(s, (ExpirySummary{3, 4, 30.5, 12}));
    QVERIFY(s.hasAlert());
    QVERIFY(!ExpirySummary{}.hasAlert());
    // The alert depends on the counts: a quantity of 5 without any count does not raise it.
    QVERIFY(!ExpirySummary::fromJson(erpJsonObject(R"({"near_expiry_qty":5})")).hasAlert());
}

void TestStockAlertRecords::ruleReadsItsFlagsAndLimits_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("autoReorder");
    QTest::addColumn<std::optional<double>>("max");
    QTest::addColumn<std::optional<double>>("reorder");
    // The defaults: a rule is on unless told otherwise, does not reorder by itself and has no
    // limits.
    QTest::newRow("nothing sent") << QByteArray("{}") << true << false << std::optional<double>()
                                  << std::optional<double>();
    // An explicit null has to behave like a missing key in all of these fields.
    QTest::newRow("status null") << QByteArray(R"({"status":null,"auto_reorder":null,"max_quantity":null})") << true
                                 << false << std::optional<double>() << std::optional<double>();
    // Flags may be texts: "0" is off and "yes" is on.
    QTest::newRow("status \"0\"") << QByteArray(R"({"status":"0","auto_reorder":"yes","reorder_quantity":"20.5"})")
                                  << false << true << std::optional<double>() << std::optional<double>(20.5);
    // Flags may be numbers too. A maximum of 0 is a value that was sent and stays 0; it must not
    // be confused with no maximum.
    QTest::newRow("status 0") << QByteArray(R"({"status":0,"auto_reorder":1,"max_quantity":0})") << false << true
                              << std::optional<double>(0) << std::optional<double>();
    QTest::newRow("status false") << QByteArray(R"({"status":false,"max_quantity":"120"})") << false << false
                                  << std::optional<double>(120) << std::optional<double>();
    // "no" is off, and "active" is not among the words that turn auto_reorder on.
    QTest::newRow("status no") << QByteArray(R"({"status":"no","auto_reorder":"active"})") << false << false
                               << std::optional<double>() << std::optional<double>();
    // Blanks around the word and its case do not matter.
    QTest::newRow("status true") << QByteArray(R"({"status":" TRUE ","auto_reorder":true})") << true << true
                                 << std::optional<double>() << std::optional<double>();
}

void TestStockAlertRecords::ruleReadsItsFlagsAndLimits()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, enabled);
    QFETCH(bool, autoReorder);
    QFETCH(std::optional<double>, max);
    QFETCH(std::optional<double>, reorder);
    const StockAlertRule r = StockAlertRule::fromJson(erpJsonObject(json));
    QCOMPARE(r.enabled, enabled);
    QCOMPARE(r.autoReorder, autoReorder);
    QCOMPARE(r.maxQuantity, max);
    QCOMPARE(r.reorderQuantity, reorder);

    // The names come from nested objects, the category from inside the product, and a fractional
    // minimum such as "12.6" is not rounded.
    const StockAlertRule full = StockAlertRule::fromJson(erpJsonObject(
        R"({"id":4,"product_id":"12","min_quantity":"12.6","reorder_trigger_days":3,"product":{"name":"馕","category":{"name":"主食"}}})"));
    QCOMPARE(full.id, 4);
    QCOMPARE(full.productId, 12);
    QCOMPARE(full.minQuantity, 12.6);
    QCOMPARE(full.triggerDays, 3);
    QCOMPARE(full.productName, QStringLiteral("馕"));
    QCOMPARE(full.categoryName, QStringLiteral("主食"));
}

void TestStockAlertRecords::scopeLabel_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("product");
    // With no product name both labels fall back to the product id.
    QTest::newRow("no product") << QByteArray(R"({"product_id":12})") << "商品 #12"
                                << "商品 #12";
    // The category belongs to a named product only.
    QTest::newRow("category without a name")
        << QByteArray(R"({"product_id":12,"product":{"category":{"name":"主食"}}})") << "商品 #12"
        << "商品 #12";
    QTest::newRow("no category") << QByteArray(R"({"product_id":12,"product":{"name":"馕","category":null}})") << "馕"
                                 << "馕";
    // Only the scope label adds the category after the name; the product label stays with the name
    // alone.
    QTest::newRow("both") << QByteArray(R"({"product_id":12,"product":{"name":"馕","category":{"name":"主食"}}})")
                          << "馕 · 主食"
                          << "馕";
    // A product sent as plain text is ignored, not taken for the name.
    QTest::newRow("product a text") << QByteArray(R"({"product_id":5,"product":"馕"})") << "商品 #5"
                                    << "商品 #5";
}

void TestStockAlertRecords::scopeLabel()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, scope);
    QFETCH(QString, product);
    const StockAlertRule r = StockAlertRule::fromJson(erpJsonObject(json));
    QCOMPARE(r.scopeLabel(), scope);
    QCOMPARE(r.productLabel(), product);
}

void TestStockAlertRecords::draftBodyCarriesEveryKey()
{
    StockAlertRuleDraft d;
    d.productId = 12;
    d.minQuantity = 5;
    d.triggerDays = 0;
    // Limits that are not set are written as null and not left out. The whole object is compared,
    // so a missing or an extra key fails, as would a changed default such as the enabled flag. Key
    // order plays no part in the comparison.
    QCOMPARE(d.toJson(), erpJsonObject(R"({"product_id":12,"min_quantity":5,"max_quantity":null,"auto_reorder":false,
                                   "reorder_quantity":null,"reorder_trigger_days":0,"status":true})"));
    d.maxQuantity = 5.5;
    d.autoReorder = true;
    d.reorderQuantity = 20;
    d.triggerDays = 3;
    d.enabled = false;
    // The same draft with each optional value filled in: the set of keys stays the same and only
    // the values change.
    QCOMPARE(d.toJson(), erpJsonObject(R"({"product_id":12,"min_quantity":5,"max_quantity":5.5,"auto_reorder":true,
                                   "reorder_quantity":20,"reorder_trigger_days":3,"status":false})"));
}

void TestStockAlertRecords::productOptionKeepsANullSpecAbsent()
{
    // A fractional id is cut, not rounded, so 7.9 becomes 7.
    const ProductOption nullSpec = ProductOption::fromJson(erpJsonObject(R"({"id":7.9,"name":"馕","spec":null})"));
    QCOMPARE(nullSpec.id, 7);
    QVERIFY(!nullSpec.spec);
    // Without a spec the label is the bare name, with no empty brackets after it.
    QCOMPARE(nullSpec.label(), QStringLiteral("馕"));
    const ProductOption noId = ProductOption::fromJson(erpJsonObject(R"({"name":"奶茶","spec":"500ml"})"));
    // A missing id reads as 0, and the option keeps its name and spec.
    QCOMPARE(noId.id, 0);
    // A spec that is present follows the name in full-width brackets.
    QCOMPARE(noId.label(), QStringLiteral("奶茶（500ml）"));
}

// These tests have a main() of their own, so they build into a separate program from the
// controller tests.
QTEST_GUILESS_MAIN(TestStockAlertRecords)
#include "tst_stock_alert_records.moc"
