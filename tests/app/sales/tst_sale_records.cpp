/*
 * Feeds JSON as the server would send it to the fromJson readers of the sale models and compares
 * the fields, labels, sums and time texts that come out. Most tests come in pairs: a _data method
 * fills a table, and Qt runs the method of the same name once per row, with QFETCH reading the
 * columns by name. Many rows exercise the lenient side of the reading, such as absent keys, nulls
 * and numbers sent as text. The tests share no data, only the time zone set before main, and need
 * neither a server nor a window.
 */
#include "app/models/sale.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {
// Before main: local time is China's (UTC+8, no summer time), so zone conversions are checked to the hour.
[[maybe_unused]] const bool kZoneSet = [] {
    // POSIX counts the offset westwards from Greenwich, so a zone eight hours east is written with
    // a minus sign.
    qputenv("TZ", "CST-8");
    return true;
}();

} // namespace

// Qt Test finds the tests through the meta-object, so a new one has to be a private slot. A slot
// ending in _data is not a test itself; it runs before its namesake.
class TestSaleRecords : public QObject
{
    Q_OBJECT
private slots:
    void codesAndLabels_data();
    void codesAndLabels();
    void customerBlock_data();
    void customerBlock();
    void lineNamesAndProfit_data();
    void lineNamesAndProfit();
    void discountsAboveHalfCent_data();
    void discountsAboveHalfCent();
    void saleFieldsAndFallbacks();
    void lineCountPrefersLines();
    void timesWithZoneShownLocal_data();
    void timesWithZoneShownLocal();
    void summaryAndReturnLines();
};

void TestSaleRecords::codesAndLabels_data()
{
    QTest::addColumn<QByteArray>("json");
    // Enums are carried as int, so the columns need no metatype of their own and a failed
    // comparison prints a number.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typeLabel");
    QTest::newRow("draft retail") << QByteArray(R"({"status":"draft","sale_type":"retail"})") << int(SaleStatus::draft)
                                  << "草稿" << int(SaleType::retail) << "零售";
    QTest::newRow("completed wholesale") << QByteArray(R"({"status":"completed","sale_type":"wholesale"})")
                                         << int(SaleStatus::completed) << "已完成" << int(SaleType::wholesale)
                                         << "批发";
    QTest::newRow("returned pos") << QByteArray(R"({"status":"returned","sale_type":"pos"})")
                                  << int(SaleStatus::returned) << "已退货" << int(SaleType::pos) << "收银";
    QTest::newRow("cancelled other") << QByteArray(R"({"status":"cancelled","sale_type":"other"})")
                                     << int(SaleStatus::cancelled) << "已作废" << int(SaleType::other) << "其他";
    // An unknown code keeps the code itself for the badge.
    QTest::newRow("unlisted status and type")
        << QByteArray(R"({"status":"void","sale_type":"online"})") << int(SaleStatus::unknown) << "未知（void）"
        << int(SaleType::other) << "其他";
    // With no code to show, the status text drops its brackets altogether.
    QTest::newRow("absent") << QByteArray("{}") << int(SaleStatus::unknown) << "未知" << int(SaleType::other) << "其他";
    QTest::newRow("case matters") << QByteArray(R"({"status":"Draft","sale_type":"POS"})") << int(SaleStatus::unknown)
                                  << "未知（Draft）" << int(SaleType::other) << "其他";
    // A number where text is expected becomes its digits, so 3 is shown in the brackets. It is not
    // taken as an index into the enum, and neither is the type 1.
    QTest::newRow("number status") << QByteArray(R"({"status":3,"sale_type":1})") << int(SaleStatus::unknown)
                                   << "未知（3）" << int(SaleType::other) << "其他";
}

void TestSaleRecords::codesAndLabels()
{
    QFETCH(QByteArray, json);
    QFETCH(int, status);
    QFETCH(QString, statusText);
    QFETCH(int, type);
    QFETCH(QString, typeLabel);
    // Text that does not parse gives a null document whose object() is empty, so a mistyped row is
    // read like {} and not rejected here.
    const Sale s = Sale::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(int(s.status), status);
    QCOMPARE(s.statusText(), statusText);
    QCOMPARE(int(s.saleType), type);
    QCOMPARE(saleLabel(s.saleType), typeLabel);
    // The way from enum to code and back has to hold for unknown too, so its code must not be one
    // that stands for a listed status.
    QCOMPARE(saleStatusFromCode(saleCode(s.status)), s.status);
}

void TestSaleRecords::customerBlock_data()
{
    QTest::addColumn<QByteArray>("json");
    // The name alone cannot tell a missing customer from one without a name, since both read 散客;
    // this column can.
    QTest::addColumn<bool>("hasBlock");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone"); // "-" for none
    QTest::addColumn<QString>("memberNo");
    QTest::newRow("no block") << QByteArray("{}") << false << "散客"
                              << "-"
                              << "-";
    // A bare text is not taken as the name: anything but an object counts as no customer.
    QTest::newRow("not an object") << QByteArray(R"({"customer":"艾力"})") << false << "散客"
                                   << "-"
                                   << "-";
    QTest::newRow("block without name") << QByteArray(R"({"customer":{"id":4,"phone":"13899001122"}})") << true
                                        << "散客"
                                        << "13899001122"
                                        << "-";
    QTest::newRow("null name") << QByteArray(R"({"customer":{"name":null}})") << true << "散客"
                               << "-"
                               << "-";
    QTest::newRow("full")
        << QByteArray(R"({"customer":{"id":4,"name":"艾力·买买提","phone":"13899001122","member_no":"VIP0088"}})")
        << true << "艾力·买买提"
        << "13899001122"
        << "VIP0088";
    // 13899001122 is beyond a 32-bit int, and a double printed with the default six digits would
    // come out as 1.3899e+10, so the conversion has to keep all eleven digits.
    QTest::newRow("phone as number keeps its digits")
        << QByteArray(R"({"customer":{"name":"古丽","phone":13899001122}})") << true << "古丽"
        << "13899001122"
        << "-";
}

void TestSaleRecords::customerBlock()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, hasBlock);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, memberNo);
    const Sale s = Sale::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(s.customer.has_value(), hasBlock);
    QCOMPARE(s.customerName(), name);
    // Without a customer there is nothing to dereference, so the "-" in the last two columns is
    // not compared for those rows.
    if (s.customer) {
        QCOMPARE(s.customer->phone.value_or("-"), phone);
        QCOMPARE(s.customer->memberNo.value_or("-"), memberNo);
    }
}

void TestSaleRecords::lineNamesAndProfit_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("profit");
    QTest::newRow("product name") << QByteArray(R"({"product":{"name":"若羌灰枣","barcode":"6971234500011"},)"
                                                R"("subtotal":59.8,"cost_price":18.5,"quantity":2,"unit_rate":1})")
                                  << "若羌灰枣" << 22.8;
    // A product object is present here, but its null name counts as no name, so combo_name is
    // used. Cost is 30 × 2, leaving 100 - 60 = 40.
    QTest::newRow("null product name falls back to the combo")
        << QByteArray(
               R"({"product":{"name":null},"combo_name":"干果礼盒","subtotal":100,"cost_price":30,"quantity":2})")
        << "干果礼盒" << 40.0;
    // A unit_rate of 0 works as 1, as do the absent rate above and the -3 below; otherwise the
    // cost would vanish or turn into a gain. All three rows give 100 - 30 × 2 = 40.
    QTest::newRow("nothing named") << QByteArray(R"({"subtotal":100,"cost_price":30,"quantity":2,"unit_rate":0})")
                                   << "未知商品" << 40.0;
    QTest::newRow("product not an object")
        << QByteArray(R"({"product":"乌苏","subtotal":100,"cost_price":30,"quantity":2,"unit_rate":-3})") << "未知商品"
        << 40.0;
    // cost_price is per base unit, so the quantity is multiplied by unit_rate: 192.00 - 4.80 × 2 ×
    // 12 = 76.8. The money comes as text here and is read like a number.
    QTest::newRow("case of twelve") << QByteArray(
                                           R"({"product":{"name":"乌苏啤酒"},"unit_name":"箱",)"
                                           R"("subtotal":"192.00","cost_price":"4.80","quantity":2,"unit_rate":12})")
                                    << "乌苏啤酒" << 76.8;
    // Only the unreadable amount falls to 0, the cost still counts: 0 - 2.5 × 2 = -5.
    QTest::newRow("unreadable money reads 0")
        << QByteArray(R"({"product":{"name":"馕"},"subtotal":"abc","cost_price":2.5,"quantity":2})") << "馕" << -5.0;
}

void TestSaleRecords::lineNamesAndProfit()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(double, profit);
    const SaleItem item = SaleItem::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(item.name, name);
    // The profit is a product and a difference of binary fractions, so it is compared within a
    // small bound; the message shows the value that QVERIFY2 would not print by itself.
    QVERIFY2(qAbs(item.profit() - profit) < 1e-9, qPrintable(QString::number(item.profit())));
}

void TestSaleRecords::discountsAboveHalfCent_data()
{
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("coupon");
    QTest::addColumn<double>("member");
    QTest::addColumn<bool>("has");
    QTest::newRow("none") << 0.0 << 0.0 << 0.0 << false;
    // The limit is strict: 0.005 itself is not a discount yet.
    QTest::newRow("exactly half a cent") << 0.005 << 0.0 << 0.0 << false;
    QTest::newRow("just above") << 0.006 << 0.0 << 0.0 << true;
    // The limit applies to the sum and not to the single parts: neither 0.003 passes it, but 0.006
    // does.
    QTest::newRow("two small ones") << 0.0 << 0.003 << 0.003 << true;
    QTest::newRow("half a cent in three parts") << 0.001 << 0.002 << 0.002 << false;
    QTest::newRow("a real discount") << 5.0 << 0.0 << 0.0 << true;
}

void TestSaleRecords::discountsAboveHalfCent()
{
    QFETCH(double, discount);
    QFETCH(double, coupon);
    QFETCH(double, member);
    QFETCH(bool, has);
    const Sale s =
        Sale::fromJson(QJsonObject{{"discount", discount}, {"coupon_discount", coupon}, {"member_discount", member}});
    QCOMPARE(s.hasDiscount(), has);
}

void TestSaleRecords::saleFieldsAndFallbacks()
{
    // Amounts are mixed on purpose between text and numbers, with one unreadable text, and the
    // items list holds two elements that are not objects.
    const Sale s = Sale::fromJson(erpJsonObject(R"({
        "id": 1042, "order_no": "XS20240305-0042", "status": "completed",
        "total_amount": "12.50", "received_amount": 10, "debt_amount": "2.5",
        "warehouse": {"id": 1, "name": "米东总仓"}, "discount": "1.00", "coupon_discount": 2,
        "coupon_code": "", "member_discount": "x", "profit": -3.25, "notes": "送货上门",
        "cancel_reason": null, "items": [{"product_id": 7}, 5, "x", {"product_id": 9}], "items_count": 3})"));
    QCOMPARE(s.id, 1042);
    QCOMPARE(s.orderNo, QStringLiteral("XS20240305-0042"));
    QCOMPARE(s.totalAmount, 12.5);
    QCOMPARE(s.receivedAmount, 10.0);
    QCOMPARE(s.debtAmount, 2.5);
    QCOMPARE(s.warehouseName, std::optional<QString>("米东总仓"));
    QCOMPARE(s.discount, 1.0);
    QCOMPARE(s.couponDiscount, 2.0);
    // An empty text stays a value of its own, while the null cancel_reason further down reads as
    // absent.
    QCOMPARE(s.couponCode, std::optional<QString>(""));
    QCOMPARE(s.memberDiscount, 0.0);
    // Discount, coupon and member parts add up to 1 + 2 + 0, the unreadable "x" giving the 0.
    QCOMPARE(s.discountTotal(), 3.0);
    QCOMPARE(s.profit, -3.25);
    QCOMPARE(s.notes, std::optional<QString>("送货上门"));
    QVERIFY(!s.cancelReason);
    QCOMPARE(s.items.size(), 2); // elements that are not objects are skipped
    QCOMPARE(s.items.at(1).productId, 9);

    // A warehouse object without a name is an empty name; a warehouse that is not an object is none.
    QCOMPARE(Sale::fromJson(erpJsonObject(R"({"warehouse": {"id": 2}})")).warehouseName, std::optional<QString>(""));
    QVERIFY(!Sale::fromJson(erpJsonObject(R"({"warehouse": "米东总仓"})")).warehouseName);
    // An empty object is accepted and leaves the defaults: zero numbers, empty texts, absent
    // optionals and no lines.
    const Sale empty = Sale::fromJson(QJsonObject{});
    QCOMPARE(empty.id, 0);
    QCOMPARE(empty.orderNo, QString());
    QCOMPARE(empty.itemsCount, 0);
    QVERIFY(!empty.createdAt && !empty.customer && empty.items.isEmpty());
}

void TestSaleRecords::lineCountPrefersLines()
{
    // Lines that are held win over the count sent along, even where they disagree (2 against 7).
    // An absent or empty list falls back to items_count, and {} still counts as a line.
    QCOMPARE(Sale::fromJson(erpJsonObject(R"({"items_count": 3})")).lineCount(), 3);
    QCOMPARE(Sale::fromJson(erpJsonObject(R"({"items_count": 3, "items": []})")).lineCount(), 3);
    QCOMPARE(Sale::fromJson(erpJsonObject(R"({"items_count": 7, "items": [{}, {}]})")).lineCount(), 2);
}

void TestSaleRecords::timesWithZoneShownLocal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // local, "-" for none
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("detail");
    // clang-format off
    QTest::newRow("UTC with fraction") << "2024-03-05T02:20:30.000000Z" << "2024-03-05 10:20:30" << "03-05 10:20" << "2024-03-05 10:20";
    QTest::newRow("offset") << "2024-03-05T10:20:30+08:00" << "2024-03-05 10:20:30" << "03-05 10:20" << "2024-03-05 10:20";
    // 04:20:30 at +02:00 is 02:20:30 UTC, which is 10:20:30 local, the same moment as in the two
    // rows above.
    QTest::newRow("other offset") << "2024-03-05T04:20:30+02:00" << "2024-03-05 10:20:30" << "03-05 10:20" << "2024-03-05 10:20";
    // A time without a zone is taken as local already, so no hours are added.
    QTest::newRow("no zone, space: as written") << "2024-03-05 10:20:30" << "2024-03-05 10:20:30" << "03-05 10:20" << "2024-03-05 10:20";
    // Adding eight hours to 20:05:09 passes midnight, so the day, month and year all have to
    // follow.
    QTest::newRow("across midnight and year") << "2023-12-31T20:05:09Z" << "2024-01-01 04:05:09" << "01-01 04:05" << "2024-01-01 04:05";
    QTest::newRow("unreadable") << "昨天" << "-" << "—" << "—";
    QTest::newRow("empty") << "" << "-" << "—" << "—";
    // clang-format on
}

void TestSaleRecords::timesWithZoneShownLocal()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, table);
    QFETCH(QString, detail);
    // The same text goes into all three time fields, so a field read by another rule would show
    // up.
    const Sale s = Sale::fromJson(QJsonObject{{"created_at", text}, {"shipped_at", text}, {"cancelled_at", text}});
    for (const auto &at : {s.createdAt, s.shippedAt, s.cancelledAt}) {
        const QString got =
            at ? Sale::localTime(*at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QStringLiteral("-");
        QCOMPARE(got, shown);
        // For an absent time the export leaves the cell empty, while the two screen formats below
        // print a dash.
        QCOMPARE(Sale::exportTime(at), shown == "-" ? QString() : shown);
        QCOMPARE(Sale::shortTime(at), table);
        QCOMPARE(Sale::fullTime(at), detail);
    }
}

void TestSaleRecords::summaryAndReturnLines()
{
    // One amount is a number and the other a text, and the second sale is at a loss: 100.1 + 0.2 =
    // 100.3 and 30.05 - 50 = -19.95.
    const QList<Sale> sales{
        Sale::fromJson(erpJsonObject(R"({"total_amount": 100.1, "debt_amount": 20, "profit": 30.05})")),
        Sale::fromJson(erpJsonObject(R"({"total_amount": "0.2", "debt_amount": 0, "profit": -50})"))};
    const SaleSummary sum = SaleSummary::of(sales);
    QVERIFY(qAbs(sum.salesAmount - 100.3) < 1e-9);
    QCOMPARE(sum.debt, 20.0);
    QVERIFY(qAbs(sum.profit + 19.95) < 1e-9);
    const SaleSummary none = SaleSummary::of({});
    QCOMPARE(none.salesAmount + none.debt + none.profit, 0.0);

    // A missing unit is sent as an explicit null; leaving the key out would make the objects
    // unequal. The extra parentheses keep the macro from splitting its arguments at the commas
    // inside the braces.
    QCOMPARE((SaleReturnLine{7, 1.5, std::nullopt, 1}.toJson()),
             (QJsonObject{{"product_id", 7}, {"quantity", 1.5}, {"unit_name", QJsonValue()}, {"unit_rate", 1}}));
    QCOMPARE((SaleReturnLine{20, 2, QStringLiteral("箱"), 12}.toJson()),
             (QJsonObject{{"product_id", 20}, {"quantity", 2}, {"unit_name", "箱"}, {"unit_rate", 12}}));
}

// The models need no widgets, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestSaleRecords)
#include "tst_sale_records.moc"
