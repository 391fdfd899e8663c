/*
 * Checks how warehouses, stock rows and stock movements are read from JSON, and what is worked out
 * from them: view filters, page totals, signed quantities, labels and the net change. Most cases
 * are tables: a slot ending in _data fills rows, and Qt Test runs the slot of the same name once
 * per row, so column names and types have to agree with the QFETCH calls. Reading tests parse
 * their JSON through object(), while the calculation tests build rows by hand with stock() and
 * movement(). No state passes from one case to the next.
 */
#include "app/models/stock_log.h"
#include "app/models/stock_overview.h"
#include "app/models/stock_warehouse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestStockRecords : public QObject
{
    Q_OBJECT
private slots:
    void warehouse_data();
    void warehouse();
    void quantityReadable_data();
    void quantityReadable();
    void viewsAndSummary();
    void logType_data();
    void logType();
    void logRow_data();
    void logRow();
    void signedQuantity_data();
    void signedQuantity();
    void referenceLabel_data();
    void referenceLabel();
    void logSummary_data();
    void logSummary();
};

namespace {
// Aborts the whole run on malformed JSON. Returning an empty object instead would let a mistyped
// fixture pass wherever a row expects defaults such as id 0 and an empty name.
QJsonObject object(const QByteArray &json)
{
    QJsonParseError err;
    const auto doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", json.constData());
    // Valid JSON whose top level is a list also gets here and gives an empty object, so fixtures
    // must be objects.
    return doc.object();
}

// Bypasses StockRow::fromJson, so the readable flag has to be given by hand; stock(0, 0, false)
// stands for a row whose quantity could not be read.
StockRow stock(double quantity, double value = 0, bool readable = true)
{
    StockRow r;
    r.quantity = quantity;
    r.totalValue = value;
    r.quantityReadable = readable;
    return r;
}

// Sets just the two fields that the sign and summary cases vary; the rest stay at their defaults.
StockLogRow movement(StockLogType type, double quantity)
{
    StockLogRow r;
    r.type = type;
    r.quantity = quantity;
    return r;
}
} // namespace

void TestStockRecords::warehouse_data()
{
    // The streamed types must match these columns exactly. A bare literal is stored as a QString,
    // which is why the JSON is wrapped in QByteArray and the ids in qint64.
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << QByteArray(R"({"id":2,"name":"旗舰店前仓"})") << qint64(2) << "旗舰店前仓";
    QTest::newRow("id as text") << QByteArray(R"({"id":" 7 ","name":"米东总仓"})") << qint64(7) << "米东总仓";
    // The fraction is cut, not rounded: 3.9 gives 3.
    QTest::newRow("real id truncated") << QByteArray(R"({"id":3.9})") << qint64(3) << "";
    // Text that is no number gives id 0, the same as a missing id, while a numeric name is turned
    // into text.
    QTest::newRow("unreadable id") << QByteArray(R"({"id":"WH-1","name":5})") << qint64(0) << "5";
    QTest::newRow("nothing") << QByteArray("{}") << qint64(0) << "";
}

void TestStockRecords::warehouse()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, name);
    const StockWarehouse w = StockWarehouse::fromJson(object(json));
    QCOMPARE(w.id, id);
    QCOMPARE(w.name, name);
}

// A quantity of 0 has two meanings: a real, absent or null quantity is readable, whereas a value
// that cannot be read also leaves 0 but clears the flag. Code that looks at the number alone would
// mix the two.
void TestStockRecords::quantityReadable_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<double>("quantity");
    QTest::newRow("number") << QByteArray(R"({"quantity":-2})") << true << -2.0;
    QTest::newRow("numeric text") << QByteArray(R"({"quantity":" 2.5 "})") << true << 2.5;
    QTest::newRow("absent reads as 0") << QByteArray("{}") << true << 0.0;
    QTest::newRow("null reads as 0") << QByteArray(R"({"quantity":null})") << true << 0.0;
    QTest::newRow("word") << QByteArray(R"({"quantity":"abc"})") << false << 0.0;
    // NaN compares false with everything, so it is reported as an unreadable 0 and not kept as the
    // quantity.
    QTest::newRow("NaN text") << QByteArray(R"({"quantity":"NaN"})") << false << 0.0;
    QTest::newRow("empty text") << QByteArray(R"({"quantity":""})") << false << 0.0;
    QTest::newRow("object") << QByteArray(R"({"quantity":{"v":1}})") << false << 0.0;
}

void TestStockRecords::quantityReadable()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(double, quantity);
    const StockRow r = StockRow::fromJson(object(json));
    QCOMPARE(r.quantityReadable, readable);
    QCOMPARE(r.quantity, quantity);
    // For "abc" the quantity is 0 but the flag is false, so the zero view must turn the row down.
    // The view of all rows still takes it, so unreadable stock does not vanish from the list.
    QCOMPARE(stockViewAccepts(StockViewFilter::zero, r), readable && quantity == 0);
    QCOMPARE(stockViewAccepts(StockViewFilter::all, r), true);
}

void TestStockRecords::viewsAndSummary()
{
    // The order counts here as well as the content, and the labels below are compared in the same
    // order.
    QCOMPARE(stockViewFilters(),
             (QList<StockViewFilter>{StockViewFilter::all, StockViewFilter::negative, StockViewFilter::zero}));
    QStringList labels;
    for (StockViewFilter v : stockViewFilters())
        labels << stockViewFilterLabel(v);
    QCOMPARE(labels, (QStringList{"全部", "负库存", "零库存"}));

    // The stock value is the server's, summed as sent (not quantity × price), negative values included.
    const QList<StockRow> rows{stock(5, 92.5),     stock(0, 0),         stock(-0.5, -9.25), stock(-2, -37),
                               stock(0, 0, false), stock(0.0001, 0.01), stock(12, 0)};
    // By hand: −0.5 and −2 are the two negatives, and the value is 92.5 − 9.25 − 37 + 0.01 =
    // 46.26.
    const StockPageSummary s = StockPageSummary::of(rows);
    QCOMPARE(s.rows, 7);
    QCOMPARE(s.negativeCount, 2);
    QCOMPARE(s.zeroCount, 1); // the unreadable quantity counts in neither, a tiny positive is not zero
    // Compared in whole hundredths, so binary rounding in the sum cannot fail the test.
    QCOMPARE(qRound(s.stockValue * 100), 4626);
    QCOMPARE(StockPageSummary::of({}), StockPageSummary{});
}

void TestStockRecords::logType_data()
{
    // The type is carried as an int and cast where needed, so a failed comparison prints plain
    // numbers.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::newRow("in") << "in" << int(StockLogType::stockIn);
    QTest::newRow("IN with blanks") << "  IN " << int(StockLogType::stockIn);
    QTest::newRow("Out") << "Out" << int(StockLogType::out);
    QTest::newRow("transfer") << "transfer" << int(StockLogType::transfer);
    QTest::newRow("adjust is unknown") << "adjust" << int(StockLogType::unknown);
    // Blanks are dropped at the ends only; one inside the word makes it unknown.
    QTest::newRow("inner blank") << "tr ansfer" << int(StockLogType::unknown);
    QTest::newRow("empty") << "" << int(StockLogType::unknown);
}

void TestStockRecords::logType()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QCOMPARE(int(stockLogTypeParse(text)), type);
    // These checks do not depend on the row. Unknown is not offered as a filter and has an empty
    // code, yet it has a label, so such a movement can still be shown.
    QCOMPARE(stockLogFilterTypes(),
             (QList<StockLogType>{StockLogType::stockIn, StockLogType::out, StockLogType::transfer}));
    QCOMPARE(stockLogTypeLabel(StockLogType::unknown), QStringLiteral("其他"));
    QCOMPARE(stockLogTypeCode(StockLogType::unknown), QString());
}

void TestStockRecords::logRow_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected"); // id|type code|quantity|product|sku|warehouse|reference|notes|created
    QTest::newRow("flat row") << QByteArray(R"({"id":"31","type":"out","quantity":"5","product_name":"若羌灰枣",
        "product_sku":"500g","warehouse_name":"米东总仓","reference_type":"sale","notes":"整箱","created_at":"2025-06-01 10:00:00"})")
                              << "31|out|5|若羌灰枣|500g|米东总仓|sale|整箱|2025-06-01 10:00:00";
    // An empty product_name counts as missing, just like the absent product_sku, so the name and
    // spec come from the nested product. The warehouse name falls back the same way.
    QTest::newRow("empty texts fall to the objects")
        << QByteArray(
               R"({"id":2,"type":"in","quantity":2.5,"product_name":"","product":{"name":"哈密瓜","spec":"约 3kg"},
            "warehouse":{"name":"旗舰店前仓"}})")
        << "2|in|2.5|哈密瓜|约 3kg|旗舰店前仓|||";
    QTest::newRow("row texts win over the objects")
        << QByteArray(R"({"product_name":"甲","product_sku":"A","warehouse_name":"仓一",
            "product":{"name":"乙","spec":"B"},"warehouse":{"name":"仓二"}})")
        << "0||0|甲|A|仓一|||";
    // A text or a list in place of a nested object gives no name and no error. The numeric type
    // becomes unknown, which shows as nothing between the first two bars.
    QTest::newRow("objects of the wrong type count as none")
        << QByteArray(R"({"type":5,"product":"哈密瓜","warehouse":[1],"quantity":"x"})") << "0||0||||||";
    QTest::newRow("null objects") << QByteArray(R"({"product":null,"warehouse":null,"notes":null})") << "0||0||||||";
}

void TestStockRecords::logRow()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    const StockLogRow r = StockLogRow::fromJson(object(json));
    // Joining the fields lets one comparison cover the row and print it whole on failure. Fixture
    // texts must not contain a bar, and quantities should stay short, as QString::number keeps six
    // significant digits by default.
    const QString got = QStringList{QString::number(r.id),
                                    stockLogTypeCode(r.type),
                                    QString::number(r.quantity),
                                    r.productName,
                                    r.productSku,
                                    r.warehouseName,
                                    r.referenceType,
                                    r.notes,
                                    r.createdAt}
                            .join(QLatin1Char('|'));
    QCOMPARE(got, expected);
}

void TestStockRecords::signedQuantity_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("text");
    // The expected sign is U+2212, not the ASCII hyphen, so the two are not equal in a comparison.
    // The "sign as sent" row contains both, one after the other.
    const QString minus(QChar(0x2212));
    QTest::newRow("out whole") << int(StockLogType::out) << 5.0 << minus + "5";
    // Whole amounts print without decimals and others with two: 5 gives "5", 2.5 gives "2.50".
    QTest::newRow("in fraction") << int(StockLogType::stockIn) << 2.5 << "+2.50";
    QTest::newRow("transfer bare") << int(StockLogType::transfer) << 3.0 << "3";
    QTest::newRow("unknown bare") << int(StockLogType::unknown) << 1.25 << "1.25";
    QTest::newRow("thousands without separators") << int(StockLogType::stockIn) << 2400.0 << "+2400";
    // The sign is the kind's: a negative amount sent for an out movement is not turned around.
    QTest::newRow("sign as sent") << int(StockLogType::out) << -2.0 << minus + "-2";
}

void TestStockRecords::signedQuantity()
{
    QFETCH(int, type);
    QFETCH(double, quantity);
    QFETCH(QString, text);
    QCOMPARE(movement(StockLogType(type), quantity).signedQuantity(), text);
}

// Codes are matched exactly, including case and blanks. A code without a label comes back as it
// was sent, so a new kind of reference stays visible instead of turning blank.
void TestStockRecords::referenceLabel_data()
{
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("label");
    QTest::newRow("purchase") << "purchase"
                              << "采购单";
    QTest::newRow("sale") << "sale"
                          << "销售单";
    QTest::newRow("adjustment") << "adjustment"
                                << "手工调整";
    QTest::newRow("stock_check") << "stock_check"
                                 << "盘点";
    // Two codes share this label, so a label cannot be turned back into its code.
    QTest::newRow("check") << "check"
                           << "盘点";
    QTest::newRow("transfer") << "transfer"
                              << "调拨";
    QTest::newRow("return") << "return"
                            << "退货";
    QTest::newRow("sale_return") << "sale_return"
                                 << "销售退货";
    QTest::newRow("pos") << "pos"
                         << "POS 收银";
    QTest::newRow("h5") << "h5"
                        << "H5 订单";
    QTest::newRow("capital letter unchanged") << "Sale"
                                              << "Sale";
    QTest::newRow("blanks unchanged") << " sale"
                                      << " sale";
    QTest::newRow("empty") << ""
                           << "";
}

void TestStockRecords::referenceLabel()
{
    QFETCH(QString, reference);
    QFETCH(QString, label);
    StockLogRow r;
    r.referenceType = reference;
    QCOMPARE(r.referenceLabel(), label);
}

void TestStockRecords::logSummary_data()
{
    QTest::addColumn<QList<StockLogRow>>("rows");
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::addColumn<int>("other");
    QTest::addColumn<double>("net");
    const auto in = StockLogType::stockIn, out = StockLogType::out;
    QList<StockLogRow> mixed;
    // In adds up to 1 + 2 + 3 + 2 + 2 = 10 and out to 1 + 1 + 2 = 4, so the net is 6. The transfer
    // of 7 and the unknown 9 raise the count of others but leave the net alone.
    for (double q : {1.0, 2.0, 3.0, 2.0, 2.0})
        mixed << movement(in, q);
    for (double q : {1.0, 1.0, 2.0})
        mixed << movement(out, q);
    mixed << movement(StockLogType::transfer, 7) << movement(StockLogType::unknown, 9);
    QTest::newRow("5 in, 3 out, 2 others") << mixed << 5 << 3 << 2 << 6.0;
    QTest::newRow("net below 0") << QList<StockLogRow>{movement(in, 1), movement(out, 3.5)} << 1 << 1 << 0 << -2.5;
    QTest::newRow("nothing") << QList<StockLogRow>{} << 0 << 0 << 0 << 0.0;
    // 0.3 − 0.1 − 0.2 is −2.8e-17 in binary: it balances and is not shown as -0.00.
    QTest::newRow("drift balances to 0") << QList<StockLogRow>{movement(in, 0.3), movement(out, 0.1),
                                                               movement(out, 0.2)}
                                         << 1 << 2 << 0 << 0.0;
}

void TestStockRecords::logSummary()
{
    QFETCH(QList<StockLogRow>, rows);
    QFETCH(int, in);
    QFETCH(int, out);
    QFETCH(int, other);
    QFETCH(double, net);
    const StockLogSummary s = StockLogSummary::of(rows);
    QCOMPARE(s.inCount, in);
    QCOMPARE(s.outCount, out);
    QCOMPARE(s.otherCount, other);
    // QCOMPARE allows a relative difference for doubles, which shrinks to nothing at 0. A leftover
    // of −2.8e-17 would therefore fail against 0.0.
    QCOMPARE(s.netChange, net);
    // −0.0 equals 0.0 in the comparison above, so the sign bit is looked at separately. A net that
    // is really below 0, such as −2.5, may carry it.
    QVERIFY(!std::signbit(s.netChange) || s.netChange < 0);
}

// Runs on a QCoreApplication, so no display is needed. The moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestStockRecords)
#include "tst_stock_records.moc"
