/*
 * Checks how a stock row is read from JSON: which value wins when both the row and its nested
 * product or warehouse give one, and how ids and numbers in unusual forms convert. fields() runs
 * once per entry of fields_data() and compares one joined text; fullRow() covers the ids and
 * amounts which that text leaves out.
 */
#include "app/screens/shared/stock_adjust_dialog.h"
#include "json_fixture.h"

#include <QJsonDocument>
#include <QtTest>

class TestStockRow : public QObject
{
    Q_OBJECT
private slots:
    void fields_data();
    void fields();
    void fullRow();
};

namespace {
// The fields a case looks at, as one text.
QString describe(const StockRow &r)
{
    // The order must match the expected texts in fields_data(). QString::number() drops trailing
    // zeros, so a price of 0 reads "0".
    return QStringList{
        r.productName,  r.sku, r.warehouseName, QString::number(r.purchasePrice), QString::number(r.salePrice),
        r.categoryName, r.unit}
        .join(QLatin1Char('|'));
}
} // namespace

void TestStockRow::fields_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // name|sku|warehouse|purchase|sale|category|unit
    QTest::newRow("empty row") << QByteArray("{}") << "|||0|0||";
    QTest::newRow("row texts win") << QByteArray(R"({"product_name":"灰枣","product_sku":"SKU1","warehouse_name":"总仓",
                       "product":{"name":"别名","spec":"500g"},"warehouse":{"name":"别仓"}})")
                                   << "灰枣|SKU1|总仓|0|0||";
    QTest::newRow("empty row texts fall to the objects")
        << QByteArray(R"({"product_name":"","product_sku":"","warehouse_name":"",
                       "product":{"name":"灰枣","spec":"500g"},"warehouse":{"name":"总仓"}})")
        << "灰枣|500g|总仓|0|0||";
    // A 0 in the row is a real price and beats the product's 5; only an absent or null price falls
    // back.
    QTest::newRow("prices from the row, even 0")
        << QByteArray(R"({"purchase_price":0,"sale_price":"9.5","product":{"cost_price":5,"retail_price":8}})")
        << "|||0|9.5||";
    QTest::newRow("absent or null prices from the product")
        << QByteArray(R"({"purchase_price":null,"product":{"cost_price":"5.25","retail_price":8}})") << "|||5.25|8||";
    // The unit goes the other way round: the product's wins over the row's.
    QTest::newRow("category and unit of the product")
        << QByteArray(R"({"unit":"箱","product":{"unit":"袋","category":{"name":"干果"}}})") << "|||0|0|干果|袋";
    QTest::newRow("row unit when the product has none")
        << QByteArray(R"({"unit":"箱","product":{"name":"x"}})") << "x|||0|0||箱";
    QTest::newRow("objects of the wrong type count as empty")
        << QByteArray(R"({"product":"灰枣","warehouse":[1],"product_name":"","unit":"个"})") << "|||0|0||个";
    QTest::newRow("category not an object") << QByteArray(R"({"product":{"category":"干果"}})") << "|||0|0||";
}

void TestStockRow::fields()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QCOMPARE(describe(StockRow::fromJson(erpJsonObject(json))), expected);
}

void TestStockRow::fullRow()
{
    // Numbers given as text are read, and 2.9 is truncated to warehouse 2, not rounded to 3.
    const StockRow r = StockRow::fromJson(erpJsonObject(R"({"id":"501","product_id":5,"warehouse_id":2.9,
        "quantity":"-3.5","total_value":"-91.00","product_name":"和田骏枣"})"));
    QCOMPARE(r.id, 501);
    QCOMPARE(r.productId, 5);
    QCOMPARE(r.warehouseId, 2);
    QCOMPARE(r.quantity, -3.5);
    QCOMPARE(r.totalValue, -91.0);
    QCOMPARE(r.productName, QStringLiteral("和田骏枣"));
}

QTEST_GUILESS_MAIN(TestStockRow)
#include "tst_stock_row.moc"
