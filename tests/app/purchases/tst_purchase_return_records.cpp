/*
 * Checks how purchase return records are read from JSON, what they work out from their fields, and
 * what body a new return sends. Most tests come in pairs: the slot ending in _data fills a table,
 * and Qt Test runs the slot of the same name once per row, fetching the columns by name. Every
 * case builds its own record, so no state passes between them and their order doesn't matter. The
 * reading cases mostly pin down what missing, null, blank or wrongly typed values turn into.
 */
#include "app/models/purchase_return.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestPurchaseReturnRecords : public QObject
{
    Q_OBJECT
private slots:
    void rowReadsNamesAndStatus_data();
    void rowReadsNamesAndStatus();
    void supplierIdIsADecimalIntegerText_data();
    void supplierIdIsADecimalIntegerText();
    void eligibilityOptionalsAndItems();
    void itemFallbacksOnlyWhenAbsentOrNull_data();
    void itemFallbacksOnlyWhenAbsentOrNull();
    void maxUnits_data();
    void maxUnits();
    void capReason_data();
    void capReason();
    void fmt_data();
    void fmt();
    void payloadKeepsFreightOutOfTheAmount();
};

void TestPurchaseReturnRecords::rowReadsNamesAndStatus_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("supplier");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("status");
    QTest::newRow("flat") << QByteArray(R"({"id":3,"order_no":"TH01","supplier_name":"若羌红枣","status":"completed"})")
                          << "若羌红枣"
                          << "TH01" << int(PurchaseReturnStatus::completed);
    // A blank supplier_name gives way to the name in the nested supplier object. Without an
    // order_no the shown number is "#" and the id, so id 4 shows as #4. A status of spaces alone
    // reads as unknown.
    QTest::newRow("nested supplier, blank status")
        << QByteArray(R"({"id":4,"supplier_name":"","supplier":{"name":"喀什干果"},"status":"  "})") << "喀什干果"
        << "#4" << int(PurchaseReturnStatus::unknown);
    QTest::newRow("trimmed code") << QByteArray(R"({"id":5,"status":" cancelled "})") << ""
                                  << "#5" << int(PurchaseReturnStatus::cancelled);
    // Codes are trimmed, as the row above shows, but their case must match, so "Draft" isn't the
    // draft status. A supplier given as plain text instead of an object yields an empty name.
    QTest::newRow("case counts") << QByteArray(R"({"id":6,"status":"Draft","supplier":"x"})") << ""
                                 << "#6" << int(PurchaseReturnStatus::unknown);
    QTest::newRow("missing status") << QByteArray(R"({"id":7})") << ""
                                    << "#7" << int(PurchaseReturnStatus::unknown);
}

void TestPurchaseReturnRecords::rowReadsNamesAndStatus()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, supplier);
    QFETCH(QString, number);
    QFETCH(int, status);
    const PurchaseReturnRow r = PurchaseReturnRow::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(r.supplierName, supplier);
    QCOMPARE(r.shownNumber(), number);
    // The status column is an int, so the enum is cast on both sides of the comparison.
    QCOMPARE(int(r.status), status);
    // An unknown status still has a label to show, but its code is empty: the text that came in
    // can't be got back from it.
    if (r.status == PurchaseReturnStatus::unknown) {
        QCOMPARE(purchase_return_status::label(r.status), QStringLiteral("未知"));
        QVERIFY(purchase_return_status::code(r.status).isEmpty());
    }
}

void TestPurchaseReturnRecords::supplierIdIsADecimalIntegerText_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::newRow("integer") << QByteArray(R"({"id":12,"name":"a"})") << qint64(12);
    QTest::newRow("text") << QByteArray(R"({"id":" 12 "})") << qint64(12);
    // A fraction is refused outright and gives 0. Cutting it to 5 would point at some other
    // supplier.
    QTest::newRow("fraction") << QByteArray(R"({"id":5.5})") << qint64(0);
    // As text, the decimal point alone rules it out, even though 5.0 is a whole number.
    QTest::newRow("fraction text") << QByteArray(R"({"id":"5.0"})") << qint64(0);
    // The base is fixed at 10. With the base taken from the prefix, as in C, "010" would be octal
    // and give 8.
    QTest::newRow("leading zero is decimal") << QByteArray(R"({"id":"010"})") << qint64(10);
    QTest::newRow("absent") << QByteArray(R"({"name":"a"})") << qint64(0);
}

void TestPurchaseReturnRecords::supplierIdIsADecimalIntegerText()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QCOMPARE(SupplierOption::fromJson(QJsonDocument::fromJson(json).object()).id, id);
}

void TestPurchaseReturnRecords::eligibilityOptionalsAndItems()
{
    // The text "yes" counts as true. An empty deadline and a null days_left leave their optionals
    // unset, items given as an object reads as no items, and without a purchase key the purchase
    // keeps its defaults.
    const ReturnEligibility none = ReturnEligibility::fromJson(
        erpJsonObject(R"({"can_return":"yes","deadline":"","days_left":null,"items":{"a":1}})"));
    QVERIFY(none.canReturn);
    QVERIFY(!none.deadline);
    QVERIFY(!none.daysLeft);
    QVERIFY(none.items.isEmpty());
    QCOMPARE(none.purchase.id, qint64(0));
    QCOMPARE(none.purchase.totalAmount, 0.0);

    const ReturnEligibility some = ReturnEligibility::fromJson(erpJsonObject(R"({
        "purchase": {"id": 9, "order_no": "CG9", "warehouse_id": "2", "supplier_id": 4, "supplier_name": "伊犁粮油",
                     "total_amount": "1234.50"},
        "can_return": 0, "deadline": "2026-12-31", "days_left": "soon", "reason": "已过退货期",
        "items": [{"purchase_item_id": 1, "cap_pieces": 0}, 7, "x", {"purchase_item_id": 2, "cap_pieces": 3}]})"));
    QVERIFY(!some.canReturn);
    QCOMPARE(some.deadline, std::optional<QString>(QStringLiteral("2026-12-31")));
    // Unlike the null above, unreadable text still sets the optional, with 0 in it. Code that only
    // asks whether daysLeft is set will therefore see a count of zero days.
    QCOMPARE(some.daysLeft, std::optional<qint64>(0));
    QCOMPARE(some.reason, QStringLiteral("已过退货期"));
    QCOMPARE(some.purchase.warehouseId, qint64(2));
    QCOMPARE(some.purchase.totalAmount, 1234.5);
    // The 7 and the "x" are no objects and are dropped, so four entries leave two items, in the
    // order they came.
    QCOMPARE(some.items.size(), 2);
    QCOMPARE(some.items.at(0).purchaseItemId, qint64(1));
    QCOMPARE(some.items.at(1).purchaseItemId, qint64(2));
    // Item 1 has a cap of 0 and falls out, item 2 with a cap of 3 stays. canReturn is false here
    // and still doesn't empty the list, so callers have to check both.
    QCOMPARE(some.returnableItems().size(), 1);
    QCOMPARE(some.returnableItems().at(0).purchaseItemId, qint64(2));

    // A purchase that is no object reads as defaults.
    QCOMPARE(ReturnEligibility::fromJson(erpJsonObject(R"({"purchase":"CG9"})")).purchase.orderNo, QString());
}

void TestPurchaseReturnRecords::itemFallbacksOnlyWhenAbsentOrNull_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("onHand");
    QTest::addColumn<double>("cap");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("pieces");
    // With both keys present the first one wins: stock is 4 and not 9, the cap 2 and not 8.
    QTest::newRow("first keys") << QByteArray(R"({"on_hand_pieces":4,"on_hand":9,"cap_pieces":2,"returnable_pieces":8,
                                                  "unit_rate":6,"purchased_quantity":2,"purchased_pieces":12})")
                                << 4.0 << 2.0 << 6.0 << 12.0;
    // Null counts as absent, so stock comes from on_hand and the cap from returnable_pieces. The
    // missing purchased_pieces is worked out as 3 units × 12 = 36.
    QTest::newRow("null and absent") << QByteArray(R"({"on_hand_pieces":null,"on_hand":7,"returnable_pieces":12,
                                                       "purchased_quantity":3,"unit_rate":12})")
                                     << 7.0 << 12.0 << 12.0 << 36.0;
    // A first key that is present but unreadable gives 0 and still blocks the fallback: stock is 0
    // and not 7, the cap 0 and not 5. The missing rate becomes 1, so the pieces are 2 × 1 = 2.
    QTest::newRow("unreadable first key wins") << QByteArray(R"({"on_hand_pieces":"n/a","on_hand":7,"cap_pieces":"",
                                                                 "returnable_pieces":5,"purchased_quantity":2})")
                                               << 0.0 << 0.0 << 1.0 << 2.0;
    // A rate of -3 is replaced by 1. A purchased_pieces of 0 is treated as not given and worked
    // out instead, 4 × 1 = 4.
    QTest::newRow("rate zero or negative")
        << QByteArray(R"({"unit_rate":-3,"purchased_quantity":4,"purchased_pieces":0})") << 0.0 << 0.0 << 1.0 << 4.0;
}

void TestPurchaseReturnRecords::itemFallbacksOnlyWhenAbsentOrNull()
{
    QFETCH(QByteArray, json);
    QFETCH(double, onHand);
    QFETCH(double, cap);
    QFETCH(double, rate);
    QFETCH(double, pieces);
    const ReturnableItem i = ReturnableItem::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(i.onHandPieces, onHand);
    QCOMPARE(i.capPieces, cap);
    QCOMPARE(i.unitRate, rate);
    QCOMPARE(i.purchasedPieces, pieces);
    QCOMPARE(i.variantId, qint64(0));
}

void TestPurchaseReturnRecords::maxUnits_data()
{
    QTest::addColumn<double>("cap");
    QTest::addColumn<double>("rate");
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("returnable");
    QTest::newRow("24 of 12") << 24.0 << 12.0 << 2 << true;
    QTest::newRow("23 of 12") << 23.0 << 12.0 << 1 << true;
    // 11.99 / 12 is about 0.999, which a plain floor would turn into 0 units. A small shortfall is
    // forgiven, but not as much as in the row above, where 23 / 12 = 1.92 stays at 1.
    QTest::newRow("11.99 of 12 is one") << 11.99 << 12.0 << 1 << true;
    // The two answers are separate: five loose pieces may go back although they don't fill a
    // single unit of 12.
    QTest::newRow("5 of 12: returnable, no unit") << 5.0 << 12.0 << 0 << true;
    QTest::newRow("pieces") << 7.0 << 1.0 << 7 << true;
    // A cap this close to zero counts as nothing, so returnable() is more than a test for above
    // zero.
    QTest::newRow("nothing") << 0.00005 << 1.0 << 0 << false;
    QTest::newRow("negative cap") << -4.0 << 1.0 << 0 << false;
}

void TestPurchaseReturnRecords::maxUnits()
{
    QFETCH(double, cap);
    QFETCH(double, rate);
    QFETCH(int, units);
    QFETCH(bool, returnable);
    // The fields are set directly and not through fromJson(), whose fallbacks could change the
    // inputs.
    ReturnableItem i;
    i.capPieces = cap;
    i.unitRate = rate;
    QCOMPARE(i.maxUnits(), units);
    QCOMPARE(i.returnable(), returnable);
}

void TestPurchaseReturnRecords::capReason_data()
{
    QTest::addColumn<double>("cap");
    QTest::addColumn<double>("onHand");
    QTest::addColumn<double>("returned");
    QTest::addColumn<QString>("reason");
    // 24 pieces bought in every case.
    QTest::newRow("held back by stock") << 10.0 << 10.0 << 0.0 << QStringLiteral("受现存 10 个 限制");
    // Stock of 30 is above the cap of 10, so stock isn't the limit and there is no reason to show.
    // In the row above both are 10, and the stock is named.
    QTest::newRow("stock is plenty") << 10.0 << 30.0 << 0.0 << QString();
    // A cap of 0 has three explanations, told apart by the other fields: all 24 pieces returned,
    // stock left but nothing allowed, or no stock at all.
    QTest::newRow("all returned") << 0.0 << 30.0 << 24.0 << QStringLiteral("已全部退货");
    QTest::newRow("refused") << 0.0 << 3.0 << 0.0 << QStringLiteral("不可退");
    QTest::newRow("no stock") << 0.0 << 0.0 << 0.0 << QStringLiteral("仓库已无库存");
    QTest::newRow("stock in fractions") << 2.5 << 2.5 << 0.0 << QStringLiteral("受现存 2.50 个 限制");
}

void TestPurchaseReturnRecords::capReason()
{
    QFETCH(double, cap);
    QFETCH(double, onHand);
    QFETCH(double, returned);
    QFETCH(QString, reason);
    ReturnableItem i;
    i.unit = QStringLiteral("个");
    i.purchasedPieces = 24;
    i.capPieces = cap;
    i.onHandPieces = onHand;
    i.returnedPieces = returned;
    QCOMPARE(i.capReason(), reason);
}

void TestPurchaseReturnRecords::fmt_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("3") << 3.0 << "3";
    // Whole numbers carry no decimals, all others shown here get exactly two, so 2.5 is padded to
    // 2.50 and a third is cut to 0.33.
    QTest::newRow("2.5") << 2.5 << "2.50";
    QTest::newRow("third") << 1.0 / 3 << "0.33";
    QTest::newRow("0") << 0.0 << "0";
    QTest::newRow("-2") << -2.0 << "-2";
    QTest::newRow("no separators") << 12345.0 << "12345";
}

void TestPurchaseReturnRecords::fmt()
{
    QFETCH(double, x);
    QFETCH(QString, text);
    QCOMPARE(ReturnableItem::fmt(x), text);
}

void TestPurchaseReturnRecords::payloadKeepsFreightOutOfTheAmount()
{
    PurchaseReturnPayload p;
    p.warehouseId = 1;
    p.supplierId = 4;
    p.originalPurchaseId = 9;
    p.freight = 8;
    p.notes = QStringLiteral("  外包装破损 ");
    // The values go in by position: product, variant, quantity, unit price, unit name, unit rate.
    // The total is 2 × 10.5 + 1 × 4 = 25, so the price is per unit and the rate of 12 doesn't
    // multiply it.
    p.items = {{5, 0, 2, 10.5, QStringLiteral("箱"), 12}, {6, 3, 1, 4, QStringLiteral("袋"), 1}};
    QCOMPARE(p.itemsTotal(), 25.0);
    const QJsonObject body = p.toJson();
    // Counting the keys makes the test fail when a field is added to the body as well as when one
    // is lost.
    QCOMPARE(body.keys().size(), 7);
    QCOMPARE(body.value("warehouse_id").toInteger(), 1);
    QCOMPARE(body.value("supplier_id").toInteger(), 4);
    QCOMPARE(body.value("original_purchase_id").toInteger(), 9);
    // 25 and not 33: the freight of 8 travels only in its own field.
    QCOMPARE(body.value("total_amount").toDouble(), 25.0);
    QCOMPARE(body.value("freight").toDouble(), 8.0);
    QCOMPARE(body.value("notes").toString(), QStringLiteral("外包装破损"));
    const QJsonObject first = body.value("items").toArray().at(0).toObject();
    // Comparing the whole object also catches surplus keys. A variant of 0 is sent and not left
    // out, and the subtotal is 2 × 10.5 = 21. The outer parentheses are needed because the macro
    // would otherwise split its arguments at the commas inside the braces.
    QCOMPARE(first, (QJsonObject{{"product_id", 5},
                                 {"variant_id", 0},
                                 {"quantity", 2},
                                 {"unit_price", 10.5},
                                 {"subtotal", 21},
                                 {"unit_name", "箱"},
                                 {"unit_rate", 12}}));
    QCOMPARE(body.value("items").toArray().at(1).toObject().value("variant_id").toInteger(), 3);

    // Notes of spaces alone come out empty. This check would also accept a missing key, since
    // toString() then gives an empty string too.
    p.notes = QStringLiteral("   ");
    QCOMPARE(p.toJson().value("notes").toString(), QString());
}

QTEST_GUILESS_MAIN(TestPurchaseReturnRecords)
#include "tst_purchase_return_records.moc"
