#include "app/models/product.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestProductRecords : public QObject
{
    Q_OBJECT
private slots:
    void topLevelNumReads_data();
    void topLevelNumReads();
    void stockPrecedence_data();
    void stockPrecedence();
    void tagForms_data();
    void tagForms();
    void firstImage_data();
    void firstImage();
    void summaryBands_data();
    void summaryBands();
    void categoryAndStatus_data();
    void categoryAndStatus();
    void marginAndBarcode();
    void createdAt_data();
    void createdAt();
    void mistypedFieldsDoNotBreakTheRecord();
};

namespace {
// Flattens the lines to text such as "主仓=5;门店仓=2.5", so one comparison covers names, quantities
// and order. QString::number keeps six significant digits by default, so test quantities should
// stay short.
QString linesText(const QList<ProductStockLine> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.warehouseName + QLatin1Char('=') + QString::number(l.quantity);
    return out.join(QLatin1Char(';'));
}
} // namespace

// Numbers and plain decimal texts are read; anything else gives 0 rather than an error.
void TestProductRecords::topLevelNumReads_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("expected");
    QTest::newRow("absent") << QByteArray("null") << 0.0;
    QTest::newRow("number") << QByteArray("12.5") << 12.5;
    QTest::newRow("negative") << QByteArray("-3") << -3.0;
    QTest::newRow("text 12.5") << QByteArray("\"12.5\"") << 12.5;
    QTest::newRow("decimal text as Laravel sends") << QByteArray("\"0.125\"") << 0.125;
    QTest::newRow("text no number") << QByteArray("\"abc\"") << 0.0;
    QTest::newRow("empty text") << QByteArray("\"\"") << 0.0;
    QTest::newRow("boolean") << QByteArray("true") << 0.0;
    // Non-finite values must become 0, since one NaN would spread through any total it is added
    // to.
    QTest::newRow("nan text refused") << QByteArray("\"NaN\"") << 0.0;
    QTest::newRow("infinity text refused") << QByteArray("\"Infinity\"") << 0.0;
    QTest::newRow("hex is no decimal") << QByteArray("\"0x10\"") << 0.0;
    QTest::newRow("list") << QByteArray("[1]") << 0.0;
}

void TestProductRecords::topLevelNumReads()
{
    QFETCH(QByteArray, json);
    QFETCH(double, expected);
    QCOMPARE(topLevelNum(erpJsonValue(json)), expected);
    // Undefined is what looking up a missing key yields. It is a different type from the JSON null
    // in the "absent" row, and both must give 0.
    QCOMPARE(topLevelNum(QJsonValue(QJsonValue::Undefined)), 0.0);
}

// A stock value that is a list or an object decides the result even when it yields no lines. With
// any other type, or no stock at all, multi_warehouse_data is read instead, provided it is an
// object.
void TestProductRecords::stockPrecedence_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<double>("total");
    // The bare 7 is dropped and the second line takes its quantity from the text under "stock", so
    // the total is 5 + 2.5 = 7.5.
    QTest::newRow("list of lines in order, non-objects skipped")
        << QByteArray(
               R"({"stock":[{"warehouse":{"name":"主仓"},"quantity":5},7,{"warehouse_name":"门店仓","stock":"2.5"}]})")
        << "主仓=5;门店仓=2.5" << 7.5;
    // An empty list means that there is no stock, so the 5 in the map must not be counted.
    QTest::newRow("empty list wins over the map")
        << QByteArray(R"({"stock":[],"multi_warehouse_data":{"1":5}})") << "" << 0.0;
    QTest::newRow("one object") << QByteArray(R"({"stock":{"warehouse":{"name":"北仓"},"qty":"3"}})") << "北仓=3"
                                << 3.0;
    // Lines from the map are named after the warehouse id, and negative quantities are kept: 2.5 -
    // 1 = 1.5.
    QTest::newRow("bare number ignored, map read")
        << QByteArray(R"({"stock":12,"multi_warehouse_data":{"5":"2.5","7":-1}})") << "仓 5=2.5;仓 7=-1" << 1.5;
    QTest::newRow("bare number and no map") << QByteArray(R"({"stock":12})") << "" << 0.0;
    QTest::newRow("text under stock ignored")
        << QByteArray(R"({"stock":"9","multi_warehouse_data":{"2":4}})") << "仓 2=4" << 4.0;
    // QJsonObject orders its keys as text, which puts "10" before "9", so the ids need a numeric
    // sort.
    QTest::newRow("warehouse ids in numeric order")
        << QByteArray(R"({"multi_warehouse_data":{"10":1,"9":2}})") << "仓 9=2;仓 10=1" << 3.0;
    QTest::newRow("empty map") << QByteArray(R"({"multi_warehouse_data":{}})") << "" << 0.0;
    QTest::newRow("map as a list is no map") << QByteArray(R"({"multi_warehouse_data":[1,2]})") << "" << 0.0;
    QTest::newRow("default name and quantity 0") << QByteArray(R"({"stock":[{}]})") << "默认仓=0" << 0.0;
    QTest::newRow("warehouse object without name falls to warehouse_name")
        << QByteArray(R"({"stock":[{"warehouse":{"id":1},"warehouse_name":"西仓","quantity":1}]})") << "西仓=1" << 1.0;
    QTest::newRow("null warehouse_name is the default")
        << QByteArray(R"({"stock":[{"warehouse_name":null,"quantity":1}]})") << "默认仓=1" << 1.0;
    // A null quantity counts as missing, so reading moves on to "stock" and stops there with 4.
    QTest::newRow("quantity before stock before qty")
        << QByteArray(R"({"stock":[{"quantity":null,"stock":4,"qty":9}]})") << "默认仓=4" << 4.0;
    // Unlike null, a value that is present but unreadable ends the search, so the 9 under "qty" is
    // not used.
    QTest::newRow("unreadable quantity is 0, not the next key")
        << QByteArray(R"({"stock":[{"quantity":"x","qty":9}]})") << "默认仓=0" << 0.0;
}

void TestProductRecords::stockPrecedence()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, lines);
    QFETCH(double, total);
    const Product p = Product::fromJson(erpJsonObject(json));
    QCOMPARE(linesText(p.stock), lines);
    QCOMPARE(p.totalStock(), total);
}

// Text is split at commas and its parts trimmed, while list elements are kept as they stand. Empty
// entries are dropped in both forms.
void TestProductRecords::tagForms_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("tags");
    QTest::newRow("absent") << QByteArray("null") << QStringList{};
    QTest::newRow("comma text") << QByteArray("\"a, b,,c\"") << QStringList{"a", "b", "c"};
    QTest::newRow("bracketed text") << QByteArray(R"("[\"热销\", \"新品\"]")") << QStringList{"热销", "新品"};
    // The doubled comma makes this invalid JSON, so bracketed text cannot depend on a strict JSON
    // parse.
    QTest::newRow("bracketed with blanks around") << QByteArray(R"("  [\"a\",,\"b\"]  ")") << QStringList{"a", "b"};
    QTest::newRow("list keeps blanks, drops empty")
        << QByteArray(R"([" 清真 ", "", "进口"])") << QStringList{" 清真 ", "进口"};
    // Numbers become their shortest text, 1 and not 1.0.
    QTest::newRow("list of numbers") << QByteArray("[1, 2.5]") << QStringList{"1", "2.5"};
    QTest::newRow("blank text") << QByteArray("\"   \"") << QStringList{};
    QTest::newRow("one word") << QByteArray("\" 特价 \"") << QStringList{"特价"};
}

void TestProductRecords::tagForms()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, tags);
    QCOMPARE(Product::parseTags(erpJsonValue(json)), tags);
    // The same value also goes through the full record, so parseTags() and fromJson() cannot drift
    // apart.
    QJsonObject o{{"tags", erpJsonValue(json)}};
    QCOMPARE(Product::fromJson(o).tags, tags);
}

// The first element alone is looked at, trying "url", then "path", then "image_path".
void TestProductRecords::firstImage_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("url"); // empty: none
    QTest::newRow("no images") << QByteArray("{}") << QString();
    QTest::newRow("empty list") << QByteArray(R"({"images":[]})") << QString();
    QTest::newRow("url first") << QByteArray(R"({"images":[{"url":"http://a/1.png","path":"p"}]})") << "http://a/1.png";
    QTest::newRow("null url falls to path")
        << QByteArray(R"({"images":[{"url":null,"path":"http://a/p.png"}]})") << "http://a/p.png";
    QTest::newRow("image_path last") << QByteArray(R"({"images":[{"image_path":"http://a/i.png"}]})")
                                     << "http://a/i.png";
    // The second image has a usable url, yet the result is none: reading does not move on to later
    // elements.
    QTest::newRow("only the first element counts")
        << QByteArray(R"({"images":[{"alt":"x"},{"url":"http://a/2.png"}]})") << QString();
    QTest::newRow("images not a list") << QByteArray(R"({"images":{"url":"http://a/1.png"}})") << QString();
    QTest::newRow("first element a text") << QByteArray(R"({"images":["http://a/t.png"]})") << "http://a/t.png";
    QTest::newRow("first element a number") << QByteArray(R"({"images":[3]})") << QString();
}

void TestProductRecords::firstImage()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, url);
    const Product p = Product::fromJson(erpJsonObject(json));
    // An empty url must be an empty optional; an optional holding an empty text fails here.
    QCOMPARE(p.imageUrl.has_value(), !url.isEmpty());
    if (p.imageUrl)
        QCOMPARE(*p.imageUrl, url);
}

// A total of 0 or less is out, a total above 0 up to and including the alert is low, and anything
// higher is normal.
void TestProductRecords::summaryBands_data()
{
    QTest::addColumn<QByteArray>("stock");
    QTest::addColumn<double>("alert");
    QTest::addColumn<int>("band"); // 0 normal, 1 low, 2 out
    QTest::newRow("equal to alert is low") << QByteArray("[{\"quantity\":3}]") << 3.0 << 1;
    QTest::newRow("zero is out") << QByteArray("[{\"quantity\":0}]") << 3.0 << 2;
    // Out is decided before the alert is considered, so an alert of 0 does not matter here.
    QTest::newRow("negative is out") << QByteArray("[{\"quantity\":-2}]") << 0.0 << 2;
    QTest::newRow("alert 0 with stock is normal") << QByteArray("[{\"quantity\":5}]") << 0.0 << 0;
    QTest::newRow("above alert is normal") << QByteArray("[{\"quantity\":3.5}]") << 3.0 << 0;
    QTest::newRow("no lines is out") << QByteArray("[]") << 0.0 << 2;
    // Each line alone would be low at 2, but the sum 2 + 2 = 4 is above the alert of 3.
    QTest::newRow("lines summed before banding") << QByteArray("[{\"quantity\":2},{\"quantity\":2}]") << 3.0 << 0;
}

void TestProductRecords::summaryBands()
{
    QFETCH(QByteArray, stock);
    QFETCH(double, alert);
    QFETCH(int, band);
    QJsonObject o{{"stock", erpJsonValue(stock)}, {"alert_quantity", alert}};
    const Product p = Product::fromJson(o);
    const ProductSummary s = ProductSummary::of({p});
    // With a single product exactly one counter is 1, at the position given by the band.
    QCOMPARE(s, (ProductSummary{band == 0 ? 1 : 0, band == 1 ? 1 : 0, band == 2 ? 1 : 0}));
    // This ties the enum's numeric values to 0 normal, 1 low and 2 out, so reordering the enum
    // breaks the test.
    QCOMPARE(int(productStockLevel(p.totalStock(), p.alertQuantity)), band);
}

void TestProductRecords::categoryAndStatus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("categoryId");    // -1: absent
    QTest::addColumn<QString>("categoryName"); // "<none>": absent
    QTest::addColumn<bool>("active");
    // A record without a status counts as on sale, and so does a null one in the last row.
    QTest::newRow("nothing") << QByteArray("{}") << qint64(-1) << "<none>" << true;
    QTest::newRow("category object") << QByteArray(R"({"category":{"id":4,"name":"干果"}})") << qint64(4) << "干果"
                                     << true;
    // Id and name are resolved separately: the id 9 comes from the top level while the name still
    // comes from the object.
    QTest::newRow("category_id wins") << QByteArray(R"({"category_id":9,"category":{"id":4,"name":"干果"}})")
                                      << qint64(9) << "干果" << true;
    QTest::newRow("fraction truncated") << QByteArray(R"({"category_id":3.9})") << qint64(3) << "<none>" << true;
    // A category object without a name gives a present but empty name, not an absent one.
    QTest::newRow("category without name") << QByteArray(R"({"category":{"id":2}})") << qint64(2) << "" << true;
    QTest::newRow("category not an object") << QByteArray(R"({"category":"干果"})") << qint64(-1) << "<none>" << true;
    QTest::newRow("status false") << QByteArray(R"({"status":false})") << qint64(-1) << "<none>" << false;
    QTest::newRow("status true") << QByteArray(R"({"status":true})") << qint64(-1) << "<none>" << true;
    // The number 0 is read as false, so both ways of sending the flag work.
    QTest::newRow("status 0") << QByteArray(R"({"status":0})") << qint64(-1) << "<none>" << false;
    QTest::newRow("status null") << QByteArray(R"({"status":null})") << qint64(-1) << "<none>" << true;
}

void TestProductRecords::categoryAndStatus()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, categoryId);
    QFETCH(QString, categoryName);
    QFETCH(bool, active);
    const Product p = Product::fromJson(erpJsonObject(json));
    QCOMPARE(p.categoryId.value_or(-1), categoryId);
    QCOMPARE(p.categoryName.value_or(QStringLiteral("<none>")), categoryName);
    QCOMPARE(p.status == ProductStatus::active, active);
    QCOMPARE(productStatusLabel(p.status), active ? QStringLiteral("在售") : QStringLiteral("下架"));
}

void TestProductRecords::marginAndBarcode()
{
    auto product = [](const QByteArray &json) { return Product::fromJson(erpJsonObject(json)); };
    // The rate is absent unless both prices are set: a zero retail price cannot be divided by, and
    // a zero cost would otherwise show as a 100% margin.
    QVERIFY(!product(R"({"retail_price":10,"cost_price":0})").grossMarginRate());
    QVERIFY(!product(R"({"retail_price":0,"cost_price":5})").grossMarginRate());
    // (10 - 12) / 10 * 100 = -20, so selling below cost gives a negative rate. The next line works
    // from price texts: (10 - 8) / 10 * 100 = 20.
    QCOMPARE(*product(R"({"retail_price":10,"cost_price":12})").grossMarginRate(), -20.0);
    QCOMPARE(*product(R"({"retail_price":"10.00","cost_price":"8.00"})").grossMarginRate(), 20.0);

    // The product code does not stand in for a missing barcode; the dash is shown instead.
    QCOMPARE(product(R"({"product_code":"P1"})").displayBarcode(), QStringLiteral("—"));
    QCOMPARE(product(R"({"barcode":""})").displayBarcode(), QStringLiteral("—"));
    QCOMPARE(product(R"({"barcode":"6901234567892"})").displayBarcode(), QStringLiteral("6901234567892"));
    // A barcode sent as a number keeps its digits.
    QCOMPARE(product(R"({"barcode":6901234567892})").displayBarcode(), QStringLiteral("6901234567892"));

    // A complete record that mixes prices sent as numbers and as texts, with a null barcode and no
    // product code, to show that each key lands in its own field.
    const Product full = product(R"({"id":12,"name":"雪菊","name_ug":"قار چېچىكى","barcode":null,"spec":"100g",
        "unit":"盒","desc_cn":"昆仑雪菊","cost_price":"12.50","retail_price":28,"wholesale_price":"20",
        "labor_price":0,"hui_gou_price":"25.5","vip_hui_gou_price":24,"alert_quantity":"5"})");
    QCOMPARE(full.id, 12);
    QCOMPARE(full.name, QStringLiteral("雪菊"));
    QCOMPARE(full.nameUg.value_or(QString()), QStringLiteral("قار چېچىكى"));
    QVERIFY(!full.barcode);
    QCOMPARE(full.spec.value_or(QString()), QStringLiteral("100g"));
    QCOMPARE(full.unit.value_or(QString()), QStringLiteral("盒"));
    QCOMPARE(full.descCn.value_or(QString()), QStringLiteral("昆仑雪菊"));
    QCOMPARE(full.costPrice, 12.5);
    QCOMPARE(full.retailPrice, 28.0);
    QCOMPARE(full.wholesalePrice, 20.0);
    QCOMPARE(full.huiGouPrice, 25.5);
    QCOMPARE(full.vipHuiGouPrice, 24.0);
    QCOMPARE(full.alertQuantity, 5.0);
    QVERIFY(!full.productCode);

    const ProductCategory c = ProductCategory::fromJson(erpJsonObject(R"({"id":3.7,"name":"饮料","parent_id":1})"));
    QCOMPARE(c.id, 3);
    QCOMPARE(c.name, QStringLiteral("饮料"));
    // An empty object still gives a category, with id 0, rather than a failure.
    QCOMPARE(ProductCategory::fromJson(QJsonObject{}).id, 0);
    QCOMPARE(ProductSummary::of({}), (ProductSummary{0, 0, 0}));
}

void TestProductRecords::createdAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: absent
    // Text without a zone is taken as local time, which is why these expected values are built
    // without a time spec.
    QTest::newRow("T separated") << "2024-03-05T08:07:00" << QDateTime(QDate(2024, 3, 5), QTime(8, 7));
    QTest::newRow("blank separated") << "2024-03-05 08:07:09" << QDateTime(QDate(2024, 3, 5), QTime(8, 7, 9));
    QTest::newRow("date only") << "2024-03-05" << QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    QTest::newRow("utc with microseconds")
        << "2024-03-05T00:07:00.000000Z" << QDateTime(QDate(2024, 3, 5), QTime(0, 7), Qt::UTC);
    // 08:07 at +08:00 is 00:07 UTC, the same instant as in the row above.
    QTest::newRow("offset") << "2024-03-05T08:07:00+08:00" << QDateTime(QDate(2024, 3, 5), QTime(0, 7), Qt::UTC);
    QTest::newRow("garbage") << "yesterday" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    // An impossible day is refused, not rolled over into March.
    QTest::newRow("no such day") << "2024-02-30 10:00" << QDateTime();
}

void TestProductRecords::createdAt()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const Product p = Product::fromJson(QJsonObject{{"created_at", text}});
    QCOMPARE(p.createdAt.has_value(), expected.isValid());
    // Comparing instants ignores how the time zone is stored, so the test does not depend on the
    // zone of the machine.
    if (p.createdAt)
        QCOMPARE(p.createdAt->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    QVERIFY(!Product::fromJson(QJsonObject{}).createdAt);
}

// Nearly all fields here have an unexpected type. Scalars that can be converted are, such as the
// id "15" and the name 42; lists and objects where text is expected leave the field absent.
void TestProductRecords::mistypedFieldsDoNotBreakTheRecord()
{
    // One odd record must not keep the rest of a list from being read.
    const Product p = Product::fromJson(erpJsonObject(R"({"id":"15","name":42,"name_ug":{"x":1},"category_id":"abc",
        "barcode":[1],"status":"0","stock":[{"warehouse":"主仓","quantity":"2"}],"tags":{"a":1},
        "images":[null],"created_at":12})"));
    QCOMPARE(p.id, 15);
    QCOMPARE(p.name, QStringLiteral("42"));
    QVERIFY(!p.nameUg);
    // An unreadable category id is absent rather than 0, so it cannot be mistaken for a real id.
    QVERIFY(!p.categoryId);
    QVERIFY(!p.barcode);
    QCOMPARE(p.status, ProductStatus::inactive);
    // The warehouse is a text and not an object, so the default name is used, but the quantity on
    // that line is still read.
    QCOMPARE(linesText(p.stock), QStringLiteral("默认仓=2"));
    QVERIFY(p.tags.isEmpty());
    QVERIFY(!p.imageUrl);
    // A bare number is not taken as a timestamp.
    QVERIFY(!p.createdAt);
}

QTEST_GUILESS_MAIN(TestProductRecords)
#include "tst_product_records.moc"
