/*
 * Checks how an order draft turns product objects, edits and payments into lines, totals and a
 * request body, and how it loads its choices and is saved over HTTP. Each test builds its own
 * controller on the shared client, which talks to a fake server set up anew for every run. The
 * calculation tests only call the controller and read its getters. The loading, search and save
 * tests first register canned answers on the server, await the call, then look at both the
 * controller's state and the requests the server logged. Order matters inside a test: lines come
 * before the discount, and the payment method before a collected payment.
 */
#include "app/state/orders/order_draft_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/scan/erp_barcode_api.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

// The test tables store their cells through Qt's meta-type system, so the optional columns used
// below have to be known to it.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestOrderDraftController : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init and cleanup around every test function and, for a table, around every
    // single row, so no row sees the routes or requests of another.
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: it calls the one ending in _data first to fill the table,
    // then runs its partner once per row. Renaming one of a pair without the other leaves QFETCH
    // without its columns.
    void rounding_data();
    void rounding();
    void totalsChangeAndShortfall_data();
    void totalsChangeAndShortfall();
    void addProductReadsTheObject_data();
    void addProductReadsTheObject();
    void productsWithoutIdAddNothing_data();
    void productsWithoutIdAddNothing();
    void linesAreKeyedByProductAndUnit();
    void editsOfLines();
    void discountIsClampedWhenLinesChange();
    void validationOrder_data();
    void validationOrder();
    void itemsPayloadPerLine();
    void requestBodyPerKind_data();
    void requestBodyPerKind();
    void collectedPaymentStays();

    void optionsLoadTogetherAndPickTheFirst();
    void failedOptionListStaysEmptyAndIsSaid();
    void searchQueryAndFailure();
    void saveIsSentOnce_data();
    void saveIsSentOnce();

private:
    // Members are destroyed in reverse order of declaration, so with the server first the client
    // goes before it, the same order cleanup keeps.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

namespace {
// A product with its own unit, prices given as text and stock split over two entries, 96 + 36 =
// 132 pieces. The pack and stock checks below rest on these figures.
QJsonObject beer()
{
    return QJsonObject{{"id", 20},
                       {"name", "乌苏啤酒"},
                       {"barcode", "6971234500219"},
                       {"unit", "瓶"},
                       {"cost_price", "4.80"},
                       {"retail_price", "8.00"},
                       {"stock", QJsonArray{QJsonObject{{"quantity", 96}}, QJsonObject{{"quantity", 36}}}}};
}

// Has no unit, barcode, stock or cost price. Its lines therefore get the default unit "件", and a
// purchase of it falls back to the retail price.
QJsonObject product(qint64 id, double retail)
{
    return QJsonObject{{"id", id}, {"name", QStringLiteral("商品%1").arg(id)}, {"retail_price", retail}};
}

// A draft ready to save: warehouse 1, partner 2, the given lines added as sales.
void fill(OrderDraftController &d, const QList<QJsonObject> &products)
{
    d.warehouseId = 1;
    d.partnerId = 2;
    for (const QJsonObject &p : products)
        d.addProduct(p, false);
}
} // namespace

// A new server per run starts with no routes and an empty log, which the tests that count requests
// or look at the first one depend on.
void TestOrderDraftController::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(1000, 20);
}

// The client is dropped while the server it was made from still exists; the reverse would leave it
// pointing at a server that is gone.
void TestOrderDraftController::cleanup()
{
    m_api.reset();
    m_server.reset();
}

void TestOrderDraftController::rounding_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("subtotal");
    // In binary 3 × 0.1 gives 0.30000000000000004, so the product has to be rounded to come out as
    // the double 0.3.
    QTest::newRow("0.1 x 3 is 0.3, not just above") << 3.0 << 0.1 << 0.3;
    QTest::newRow("no rounding needed") << 2.0 << 4.25 << 8.5;
    // The double nearest to 1.005 is slightly less than 1.005, so rounding to two decimals goes
    // down to 1.00, not up to 1.01.
    QTest::newRow("1.005 lies below its half") << 1.0 << 1.005 << 1.0;
    // 0.125 is exact in binary, so this is a true tie: 12.5 hundredths go to 13. Rounding ties to
    // even would give 0.12.
    QTest::newRow("exact binary half away from zero") << 1.0 << 0.125 << 0.13;
    QTest::newRow("fractional quantity") << 2.5 << 6.8 << 17.0;
    QTest::newRow("many lines' worth") << 12.0 << 29.9 << 358.8;
}

void TestOrderDraftController::rounding()
{
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, subtotal);
    OrderLine line;
    line.quantity = quantity;
    line.unitPrice = price;
    // Compared exactly (QCOMPARE of doubles is fuzzy): the rounded value is the double its text reads as.
    QVERIFY2(line.subtotal() == subtotal, qPrintable(QString::number(line.subtotal(), 'g', 17)));
    // The free function has to agree with the line's own subtotal to the last bit, or sums built
    // from one would drift from those built from the other.
    QVERIFY(orderRound2(quantity * price) == subtotal);
}

void TestOrderDraftController::totalsChangeAndShortfall_data()
{
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("received");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("change");
    QTest::addColumn<double>("shortfall");
    // Lines worth 100 (4 × 25).
    QTest::newRow("87.5 with 100 received") << 12.5 << 100.0 << 87.5 << 12.5 << 0.0;
    QTest::newRow("87.5 with 50 received") << 12.5 << 50.0 << 87.5 << 0.0 << 37.5;
    QTest::newRow("nothing received") << 0.0 << 0.0 << 100.0 << 0.0 << 100.0;
    // The discount is cut to the 100 the lines are worth, so the total stops at 0 instead of
    // becoming -50, and nothing is left to pay.
    QTest::newRow("discount above the goods") << 150.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("negative received counts as 0") << 0.0 << -5.0 << 100.0 << 0.0 << 100.0;
    // 100.004 is taken as 100.00. Without that rounding the change would be 0.004, and the
    // comparison with 0 would fail.
    QTest::newRow("received to 2 decimals") << 0.0 << 100.004 << 100.0 << 0.0 << 0.0;
}

void TestOrderDraftController::totalsChangeAndShortfall()
{
    QFETCH(double, discount);
    QFETCH(double, received);
    QFETCH(double, total);
    QFETCH(double, change);
    QFETCH(double, shortfall);
    OrderDraftController d(*m_api);
    fill(d, {product(1, 25)});
    // The quantity goes up before the discount is set because the discount is limited by the lines
    // at that moment. Set at quantity 1, the 150 would be cut to 25 and stay there, and the total
    // would end at 75 instead of 0.
    d.setQuantity(d.lines().first().key(), 4);
    d.setDiscount(discount);
    d.setReceived(received);
    QCOMPARE(d.subtotal(), 100.0);
    QCOMPARE(d.total(), total);
    QCOMPARE(d.change(), change);
    QCOMPARE(d.shortfall(), shortfall);
}

void TestOrderDraftController::addProductReadsTheObject_data()
{
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<double>("price");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<std::optional<double>>("stock");
    QTest::addColumn<std::optional<QString>>("barcode");

    const QJsonObject base{{"id", 7}, {"name", "若羌灰枣"}};
    // Returns a copy of the base object with the extra fields put in, so a row names just what it
    // is about and the base stays unchanged for the next one.
    auto with = [&](std::initializer_list<std::pair<QString, QJsonValue>> extra) {
        QJsonObject o = base;
        for (const auto &[k, v] : extra)
            o.insert(k, v);
        return o;
    };
    // Typed empty values, because a table cell must have exactly the type of its column; a bare
    // std::nullopt would not match.
    const std::optional<double> none;
    const std::optional<QString> noCode;

    // The price arrives as text and is read as a number. The wholesale price is present as well
    // but is not used while a retail price can be read.
    QTest::newRow("sale takes retail") << with({{"retail_price", "29.90"}, {"wholesale_price", 25}}) << false << 29.9
                                       << "件" << none << noCode;
    QTest::newRow("sale falls back to wholesale")
        << with({{"wholesale_price", 8}}) << false << 8.0 << "件" << none << noCode;
    // For a purchase the cost comes first, so the 29.9 retail price is passed over; the next
    // purchase row shows retail serving when there is no cost.
    QTest::newRow("purchase takes cost") << with({{"cost_price", "18.5"}, {"retail_price", 29.9}}) << true << 18.5
                                         << "件" << none << noCode;
    QTest::newRow("purchase falls back to retail")
        << with({{"retail_price", 29.9}, {"wholesale_price", 25}}) << true << 29.9 << "件" << none << noCode;
    // A missing price does not stop the product from being added: the line is there at price 0.
    QTest::newRow("no price at all") << base << false << 0.0 << "件" << none << noCode;
    // The fallback depends on whether the value can be read, not on whether the key is there:
    // "abc" is passed over and the wholesale "5" is used.
    QTest::newRow("unreadable retail falls back")
        << with({{"retail_price", "abc"}, {"wholesale_price", "5"}}) << false << 5.0 << "件" << none << noCode;
    QTest::newRow("own unit") << with({{"unit", "袋"}}) << false << 0.0 << "袋" << none << noCode;
    // An empty unit is treated like a missing one and gives the default "件".
    QTest::newRow("empty unit") << with({{"unit", ""}}) << false << 0.0 << "件" << none << noCode;
    // The single figure wins over the list: stock is 12, not the 1 that the list would add up to.
    QTest::newRow("instock as text") << with({{"instock", "12"}, {"stock", QJsonArray{QJsonObject{{"quantity", 1}}}}})
                                     << false << 0.0 << "件" << std::optional(12.0) << noCode;
    // Text quantities count too, so 2 + 3.5 = 5.5. The bare "7" is not an object with a quantity
    // and adds nothing.
    QTest::newRow("stock list summed, bare entries skipped")
        << with({{"stock", QJsonArray{QJsonObject{{"quantity", 2}}, QJsonObject{{"quantity", "3.5"}}, "7"}}}) << false
        << 0.0 << "件" << std::optional(5.5) << noCode;
    // 0.1 + 0.2 is 0.30000000000000004 in binary. Optionals are compared with plain ==, without
    // the tolerance QCOMPARE gives bare doubles, so the sum must be rounded to match 0.3.
    QTest::newRow("stock list to 4 decimals")
        << with({{"stock", QJsonArray{QJsonObject{{"quantity", 0.1}}, QJsonObject{{"quantity", 0.2}}}}}) << false << 0.0
        << "件" << std::optional(0.3) << noCode;
    QTest::newRow("purchase keeps no stock") << with({{"instock", 4}}) << true << 0.0 << "件" << none << noCode;
    QTest::newRow("barcode carried") << with({{"barcode", "6971234500011"}}) << false << 0.0 << "件" << none
                                     << std::optional<QString>("6971234500011");
}

void TestOrderDraftController::addProductReadsTheObject()
{
    QFETCH(QJsonObject, object);
    QFETCH(bool, purchase);
    QFETCH(double, price);
    QFETCH(QString, unit);
    QFETCH(std::optional<double>, stock);
    QFETCH(std::optional<QString>, barcode);
    OrderDraftController d(*m_api);
    // The spy has to exist before the product is added to catch the signal; one addition must
    // report exactly one change.
    QSignalSpy changes(&d, &OrderDraftController::changed);
    d.addProduct(object, purchase);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(d.lines().size(), 1);
    const OrderLine l = d.lines().first();
    QCOMPARE(l.productId, 7);
    QCOMPARE(l.name, QStringLiteral("若羌灰枣"));
    QCOMPARE(l.unitPrice, price);
    QCOMPARE(l.unit, unit);
    QCOMPARE(l.quantity, 1.0);
    QCOMPARE(l.stock, stock);
    QCOMPARE(l.barcode, barcode);
}

void TestOrderDraftController::productsWithoutIdAddNothing_data()
{
    // The expected number of lines also serves as the expected number of change signals: a product
    // that is turned away must not announce a change.
    QTest::addColumn<QJsonObject>("object");
    QTest::addColumn<int>("lines");
    QTest::newRow("id 0") << QJsonObject{{"id", 0}, {"name", "x"}} << 0;
    // A JSON null, which is a different input from the missing key in the next row; both have to
    // end without a line.
    QTest::newRow("id null") << QJsonObject{{"id", QJsonValue()}, {"name", "x"}} << 0;
    QTest::newRow("no id") << QJsonObject{{"name", "x"}} << 0;
    QTest::newRow("negative id") << QJsonObject{{"id", -3}} << 0;
    QTest::newRow("id as a word") << QJsonObject{{"id", "abc"}} << 0;
    // Numbers arrive as texts elsewhere too: a decimal text names the product.
    QTest::newRow("id as decimal text") << QJsonObject{{"id", "12"}} << 1;
    // The fraction is cut off, not rounded: 12.7 names product 12, not 13.
    QTest::newRow("fraction dropped") << QJsonObject{{"id", 12.7}} << 1;
}

void TestOrderDraftController::productsWithoutIdAddNothing()
{
    QFETCH(QJsonObject, object);
    QFETCH(int, lines);
    OrderDraftController d(*m_api);
    QSignalSpy changes(&d, &OrderDraftController::changed);
    d.addProduct(object, false);
    QCOMPARE(d.lines().size(), lines);
    QCOMPARE(changes.count(), lines);
    if (lines)
        QCOMPARE(d.lines().first().productId, 12);
}

void TestOrderDraftController::linesAreKeyedByProductAndUnit()
{
    OrderDraftController d(*m_api);
    // The same product twice: one line of 2 at the price of the first addition.
    d.addProduct(beer(), false);
    QJsonObject dearer = beer();
    // The second addition brings a price of 9, yet the line stays at 8. Adding a product that is
    // already there raises its quantity and leaves a price the line already has.
    dearer.insert("retail_price", 9);
    d.addProduct(dearer, false);
    QCOMPARE(d.lines().size(), 1);
    QCOMPARE(d.lines().first().quantity, 2.0);
    QCOMPARE(d.lines().first().unitPrice, 8.0);

    // A case of 12 is its own line, in "箱" at 12 × the piece price; the piece line is untouched.
    ErpScanHit hit;
    hit.matched = true;
    hit.unitName = QStringLiteral("箱");
    hit.unitRate = 12;
    // The result is optional: a hit that describes no pack gives nothing, and addProduct then adds
    // the plain piece. That is why it can be passed on unchecked further down.
    const auto pack = OrderDraftController::packOf(hit);
    QVERIFY(pack);
    d.addProduct(beer(), false, pack);
    QCOMPARE(d.lines().size(), 2);
    const OrderLine box = d.lines().at(1);
    QCOMPARE(box.unit, QStringLiteral("箱"));
    QCOMPARE(box.unitRate, 12.0);
    // 12 pieces at 8.00 make the price of one case 96. The quantity counts cases, so the rate goes
    // into the price and not into the quantity.
    QCOMPARE(box.unitPrice, 96.0);
    QCOMPARE(box.quantity, 1.0);
    QCOMPARE(d.lines().at(0).quantity, 2.0);

    // Scanned again: that line becomes 2 cases.
    d.addProduct(beer(), false, pack);
    QCOMPARE(d.lines().size(), 2);
    QCOMPARE(d.lines().at(1).quantity, 2.0);
    QCOMPARE(d.subtotal(), 16.0 + 192.0);

    // Stock counts pieces: 132 on hand, 2 cases and 2 bottles are 26; 11 cases are 132 + 2 bottles.
    QVERIFY(!d.lines().at(1).exceedsStock());
    // The key taken from the earlier copy still finds the line, since it is made of product, unit
    // and rate and not of quantity or price. 11 × 12 = 132 equals the stock, and only more than
    // the stock counts as exceeding; the bottles on the other line are not added in.
    d.setQuantity(box.key(), 11);
    QVERIFY(!d.lines().at(1).exceedsStock());
    // 12 × 12 = 144 pieces are above the 132 on hand.
    d.setQuantity(box.key(), 12);
    QVERIFY(d.lines().at(1).exceedsStock());

    // A purchase of the case is at 12 × the cost.
    OrderDraftController p(*m_api);
    p.addProduct(beer(), true, pack);
    // The cost is the text "4.80", and 12 × 4.80 = 57.6.
    QCOMPARE(p.lines().first().unitPrice, 57.6);
    QVERIFY(!p.lines().first().stock);

    // A rate of 1 (the product's own code), none, or a rate without a name.
    hit.unitRate = 1;
    QVERIFY(!OrderDraftController::packOf(hit));
    hit.unitRate.reset();
    QVERIFY(!OrderDraftController::packOf(hit));
    hit.unitRate = 6;
    hit.unitName.reset();
    OrderDraftController q(*m_api);
    q.addProduct(beer(), false, OrderDraftController::packOf(hit));
    // With a rate but no unit name the line keeps the product's own unit, while the rate still
    // multiplies the price: 6 × 8.00 = 48.
    QCOMPARE(q.lines().first().unit, QStringLiteral("瓶"));
    QCOMPARE(q.lines().first().unitPrice, 48.0);
}

void TestOrderDraftController::editsOfLines()
{
    OrderDraftController d(*m_api);
    fill(d, {product(1, 10), product(2, 5)});
    const OrderLineKey first = d.lines().at(0).key();
    QSignalSpy changes(&d, &OrderDraftController::changed);

    // A negative price is refused altogether: the old price stays and no change is reported, so
    // views are not refreshed for nothing.
    d.setPrice(first, -1);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(d.lines().at(0).unitPrice, 10.0);

    d.setPrice(first, 12.5);
    QCOMPARE(d.lines().at(0).unitPrice, 12.5);
    d.setQuantity(first, 0.5);
    QCOMPARE(d.lines().at(0).quantity, 0.5);
    QCOMPARE(d.lines().at(0).subtotal(), 6.25);
    // One signal for the accepted price and one for the quantity; the refused price before them
    // added none.
    QCOMPARE(changes.count(), 2);

    // An edit of a line that is not there changes nothing.
    d.setQuantity(OrderLineKey{1, QStringLiteral("箱"), 12}, 3);
    // The key names product 1, but in another unit and at another rate, so it must not fall back
    // to the piece line of that product.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(d.lines().at(0).quantity, 0.5);

    // Setting a quantity of 0 removes the line instead of keeping an empty one, so product 2 moves
    // up to the first place.
    d.setQuantity(first, 0);
    QCOMPARE(d.lines().size(), 1);
    QCOMPARE(d.lines().first().productId, 2);
    d.remove(d.lines().first().key());
    QVERIFY(d.isEmpty());
}

void TestOrderDraftController::discountIsClampedWhenLinesChange()
{
    OrderDraftController d(*m_api);
    fill(d, {product(1, 10)});
    const OrderLineKey key = d.lines().first().key();
    d.setQuantity(key, 3); // 30
    // The lines are worth 3 × 10 = 30, so a discount of 50 is held at 30 and a negative one at 0.
    // What is stored is the limited value, not the one typed.
    d.setDiscount(50);
    QCOMPARE(d.discount(), 30.0);
    d.setDiscount(-4);
    QCOMPARE(d.discount(), 0.0);
    d.setDiscount(12.345);
    QCOMPARE(d.discount(), 12.35);
    d.setDiscount(30);
    // The price keeps its full precision and only the subtotal is rounded: 3 × 6.666… gives 20.00.
    // A price rounded first to 6.67 would give 20.01, and the discount would be held at that
    // instead of 20.
    d.setPrice(key, 20.0 / 3); // the lines drop to 20
    QCOMPARE(d.discount(), 20.0);
    d.setDiscount(5);
    d.setPrice(key, 10); // rising lines leave the discount
    QCOMPARE(d.discount(), 5.0);
    // With the last line gone the goods are worth 0, so the discount of 5 has to go to 0 with them
    // or the total would be negative.
    d.remove(key);
    QCOMPARE(d.discount(), 0.0);
    QCOMPARE(d.total(), 0.0);
}

void TestOrderDraftController::validationOrder_data()
{
    QTest::addColumn<int>("warehouse"); // -1 none
    QTest::addColumn<int>("partner");
    QTest::addColumn<bool>("lines");
    QTest::addColumn<QString>("message");
    // Everything is missing here, yet only the warehouse is named: the checks run warehouse,
    // partner, lines, and the first failure is the one reported.
    QTest::newRow("nothing") << -1 << -1 << false << "请选择仓库";
    QTest::newRow("warehouse 0") << 0 << 2 << true << "请选择仓库";
    QTest::newRow("no partner") << 1 << -1 << true << "请选择往来单位";
    QTest::newRow("partner 0") << 1 << 0 << true << "请选择往来单位";
    QTest::newRow("no lines") << 1 << 2 << false << "请至少添加一个商品";
    // Validation returns no value for a complete draft. The empty text stands for that, as the
    // test replaces a missing message with an empty string.
    QTest::newRow("complete") << 1 << 2 << true << "";
}

void TestOrderDraftController::validationOrder()
{
    QFETCH(int, warehouse);
    QFETCH(int, partner);
    QFETCH(bool, lines);
    QFETCH(QString, message);
    OrderDraftController d(*m_api);
    // -1 leaves the choice unset while 0 is really assigned, so the table covers both an absent id
    // and an id that is not usable.
    if (warehouse >= 0)
        d.warehouseId = warehouse;
    if (partner >= 0)
        d.partnerId = partner;
    if (lines)
        d.addProduct(product(1, 10), false);
    QCOMPARE(d.validate().value_or(QString()), message);
}

void TestOrderDraftController::itemsPayloadPerLine()
{
    OrderDraftController d(*m_api);
    d.addProduct(product(1, 0.1), false);
    d.setQuantity(d.lines().first().key(), 3);
    QJsonObject bag = product(2, 29.9);
    bag.insert("unit", "袋");
    d.addProduct(bag, false);
    ErpScanHit hit;
    hit.unitName = QStringLiteral("箱");
    hit.unitRate = 12;
    d.addProduct(beer(), false, OrderDraftController::packOf(hit));

    // The objects must match as a whole, so extra keys fail as well. A unit name is sent when the
    // product or pack supplied one; the first line shows "件" by default and sends none. The pack's
    // rate is not sent, only its unit and the price per case.
    const QJsonArray expected{
        QJsonObject{{"product_id", 1}, {"quantity", 3}, {"unit_price", 0.1}, {"subtotal", 0.3}},
        QJsonObject{{"product_id", 2}, {"quantity", 1}, {"unit_price", 29.9}, {"subtotal", 29.9}, {"unit_name", "袋"}},
        QJsonObject{{"product_id", 20}, {"quantity", 1}, {"unit_price", 96}, {"subtotal", 96}, {"unit_name", "箱"}}};
    QCOMPARE(d.itemsPayload(), expected);
}

void TestOrderDraftController::requestBodyPerKind_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("received");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("collected");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QJsonObject>("tail"); // the body beyond warehouse, partner and items

    // A discount of 0 leaves its key out, whereas notes are sent even when trimming leaves them
    // empty.
    QTest::newRow("sale, no discount, empty notes") << false << 0.0 << 0.0 << "cash" << false << "   "
                                                    << QJsonObject{{"total_amount", 300},
                                                                   {"notes", ""},
                                                                   {"sale_type", "retail"},
                                                                   {"payment_method", "cash"},
                                                                   {"received_amount", 0}};
    // 300 − 12.5 = 287.5. A sale sends the full 300 received although it is above the total,
    // unlike a purchase, which is capped.
    QTest::newRow("sale with discount and trimmed notes")
        << false << 12.5 << 300.0 << "alipay" << false << "  送货上门 \n"
        << QJsonObject{{"total_amount", 287.5}, {"discount", 12.5},           {"notes", "送货上门"},
                       {"sale_type", "retail"}, {"payment_method", "alipay"}, {"received_amount", 300}};
    // Received is entered as 0, but the collected payment brings its own amount of 300 and the two
    // trade numbers. The next row has the same method without a collection: 0 received and no
    // trade numbers.
    QTest::newRow("sale by WeChat, collected")
        << false << 0.0 << 0.0 << "wechat" << true << ""
        << QJsonObject{{"total_amount", 300},           {"notes", ""},
                       {"sale_type", "retail"},         {"payment_method", "wechat"},
                       {"received_amount", 300},        {"out_trade_no", "POSAPP17000000000001234567890"},
                       {"transaction_id", "4200002024"}};
    QTest::newRow("sale by WeChat, nothing received") << false << 0.0 << 0.0 << "wechat" << false << ""
                                                      << QJsonObject{{"total_amount", 300},
                                                                     {"notes", ""},
                                                                     {"sale_type", "retail"},
                                                                     {"payment_method", "wechat"},
                                                                     {"received_amount", 0}};
    // The 500 paid is cut to the total of 300. A purchase body also has no sale type, payment
    // method or received amount.
    QTest::newRow("purchase paid above the total")
        << true << 0.0 << 500.0 << "cash" << false << "到货验收"
        << QJsonObject{{"total_amount", 300}, {"notes", "到货验收"}, {"paid_amount", 300}};
    QTest::newRow("purchase part paid") << true << 20.0 << 100.0 << "cash" << false << ""
                                        << QJsonObject{{"total_amount", 280},
                                                       {"discount", 20},
                                                       {"notes", ""},
                                                       {"paid_amount", 100}};
}

void TestOrderDraftController::requestBodyPerKind()
{
    QFETCH(bool, purchase);
    QFETCH(double, discount);
    QFETCH(double, received);
    QFETCH(QString, method);
    QFETCH(bool, collected);
    QFETCH(QString, notes);
    QFETCH(QJsonObject, tail);

    OrderDraftController d(*m_api);
    d.warehouseId = 2;
    d.partnerId = 5;
    d.addProduct(product(3, 100), purchase);
    d.setQuantity(d.lines().first().key(), 3);
    d.setDiscount(discount);
    d.setReceived(received);
    // No value means the method was accepted. It has to be chosen before the collected payment is
    // set, because from then on a different method is refused.
    QCOMPARE(d.setPayMethod(method), std::nullopt);
    if (collected)
        d.setCollectedPayment({QStringLiteral("POSAPP17000000000001234567890"), QStringLiteral("4200002024"), 300});

    QJsonObject expected = tail;
    expected.insert("warehouse_id", 2);
    expected.insert(purchase ? "supplier_id" : "customer_id", 5);
    // The items are taken from the controller itself, so this test says nothing about their
    // content; itemsPayloadPerLine checks that against written-out values.
    expected.insert("items", d.itemsPayload());
    const QJsonObject body = d.requestBody(purchase ? OrderKind::purchase : OrderKind::sale, notes);
    QCOMPARE(body, expected);
}

void TestOrderDraftController::collectedPaymentStays()
{
    OrderDraftController d(*m_api);
    fill(d, {product(1, 30)});
    QCOMPARE(d.setPayMethod("wechat"), std::nullopt);
    // Without a payment the method may change freely, and forgetting is a no-op.
    QCOMPARE(d.forgetPayment(), std::nullopt);
    // Shows that choosing WeChat does not lock the method; the lock begins with a collected
    // payment. The draft goes back to WeChat before one is set.
    QCOMPARE(d.setPayMethod("cash"), std::nullopt);
    QCOMPARE(d.setPayMethod("wechat"), std::nullopt);

    QSignalSpy changes(&d, &OrderDraftController::changed);
    d.setCollectedPayment({QStringLiteral("POSAPP1"), std::nullopt, 30});
    QCOMPARE(changes.count(), 1);
    // Setting the payment also fills in the received amount, without a call to setReceived.
    QCOMPARE(d.receivedAmount(), 30.0);

    // Neither another method nor a new collection drops it; the reason is given.
    for (const QString &code : {QStringLiteral("cash"), QStringLiteral("mixed")}) {
        // A returned text means the change was refused, and it is the reason to show. The money
        // has already been taken, so the draft must not lose the trade number that proves it.
        const auto refused = d.setPayMethod(code);
        QVERIFY(refused && refused->contains(QStringLiteral("微信已收款")));
    }
    QVERIFY(d.forgetPayment());
    QCOMPARE(d.payMethod(), QStringLiteral("wechat"));
    QCOMPARE(d.collectedPayment()->outTradeNo, QStringLiteral("POSAPP1"));
    // Still the one signal from setting the payment: the refused method changes and the refused
    // forgetting report nothing.
    QCOMPARE(changes.count(), 1);
    // Choosing the method it already has is no change.
    QCOMPARE(d.setPayMethod("wechat"), std::nullopt);

    const QJsonObject body = d.requestBody(OrderKind::sale, QString());
    QCOMPARE(body.value("out_trade_no").toString(), QStringLiteral("POSAPP1"));
    // The payment was given no transaction id, so the key is left out of the body instead of being
    // sent empty.
    QVERIFY(!body.contains("transaction_id"));
}

void TestOrderDraftController::optionsLoadTogetherAndPickTheFirst()
{
    // The slow answer shows whether the two lists are requested side by side. The entry with id 0
    // must be dropped, and the one without a name is kept with an empty name.
    m_server->on("GET", "/warehouses", [](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 0}, {"name", "无效"}},
                                                                  QJsonObject{{"id", 3}, {"name", "米东总仓"}},
                                                                  QJsonObject{{"id", 4}}}}})
            .delayed(300);
    });
    // Here the list sits under "items" inside "data", while the warehouses have it directly in
    // "data"; both shapes must be read. The bare text among the entries is skipped.
    m_server->onJson(
        "GET", "/customers",
        QJsonObject{{"data", QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 9}, {"name", "散客"}},
                                                              QJsonObject{{"id", 2}, {"name", "艾力"}}, "junk"}}}}});
    OrderDraftController d(*m_api);
    QSignalSpy changes(&d, &OrderDraftController::changed);
    ERP_AWAIT(d.loadOptions("/customers"));

    QCOMPARE(changes.count(), 2);
    const auto log = m_server->requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).path, QStringLiteral("/warehouses"));
    QCOMPARE(log.at(1).path, QStringLiteral("/customers"));
    for (const FakeRequest &r : log)
        QCOMPARE(r.query, (QMap<QString, QString>{{"per_page", "200"}}));
    // The second was sent before the first (held back 300 ms) had answered.
    QVERIFY(log.at(1).atMs - log.at(0).atMs < 300);

    QCOMPARE(d.warehouses(), (QList<OrderOption>{{3, "米东总仓"}, {4, ""}}));
    QCOMPARE(d.partners(), (QList<OrderOption>{{9, "散客"}, {2, "艾力"}}));
    // The first usable entry is chosen, so 3 and not the dropped 0.
    QCOMPARE(d.warehouseId, std::optional<qint64>(3));
    QCOMPARE(d.partnerId, std::optional<qint64>(9));
    QCOMPARE(d.optionsError(), std::nullopt);

    // A choice made stays through a further load, even one the new list lacks.
    d.warehouseId = 4;
    d.partnerId = 77;
    ERP_AWAIT(d.loadOptions("/customers"));
    QCOMPARE(d.warehouseId, std::optional<qint64>(4));
    QCOMPARE(d.partnerId, std::optional<qint64>(77));
}

void TestOrderDraftController::failedOptionListStaysEmptyAndIsSaid()
{
    // The text of a 500 answer is not shown to the user: a general message replaces "boom". The
    // 403 further down does pass its own message on.
    m_server->onJson("GET", "/warehouses", QJsonObject{{"message", "boom"}}, 500);
    m_server->onJson("GET", "/suppliers",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 5}, {"name", "天润乳业"}}}}});
    OrderDraftController d(*m_api);
    ERP_AWAIT(d.loadOptions("/suppliers"));
    QVERIFY(d.warehouses().isEmpty());
    QCOMPARE(d.warehouseId, std::nullopt);
    // The lists fail independently: the partner list still loads and its first entry is chosen
    // although the warehouses failed.
    QCOMPARE(d.partnerId, std::optional<qint64>(5));
    QCOMPARE(d.optionsError(), std::optional<QString>("仓库加载失败：服务暂时不可用，请稍后重试"));
    d.addProduct(product(1, 3), true);
    QCOMPARE(d.validate(), std::optional<QString>("请选择仓库"));

    m_server->onJson("GET", "/warehouses", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "总仓"}}}}});
    m_server->onJson("GET", "/suppliers", QJsonObject{{"message", "没有权限"}}, 403);
    ERP_AWAIT(d.loadOptions("/suppliers"));
    // The error describes the latest load only; the warehouse failure is gone now that its list
    // has arrived.
    QCOMPARE(d.optionsError(), std::optional<QString>("往来单位加载失败：没有权限"));
    QVERIFY(d.partners().isEmpty());
    // The failed load empties the list of partners but not the choice made earlier. The warehouse
    // had no choice yet, so it takes the first entry of the new list.
    QCOMPARE(d.partnerId, std::optional<qint64>(5));
    QCOMPARE(d.warehouseId, std::optional<qint64>(1));
}

void TestOrderDraftController::searchQueryAndFailure()
{
    m_server->onJson("GET", "/products",
                     QJsonObject{{"data", QJsonArray{product(1, 3), product(2, 4)}}, {"meta", QJsonObject{}}});
    OrderDraftController d(*m_api);
    // The plus signs and the space have to be escaped in the URL. A raw "+" is commonly read as a
    // space, and the server would then search for something else.
    QList<QJsonObject> found = ERP_AWAIT(d.searchProducts("C++ 枣"));
    QCOMPARE(found.size(), 2);
    QCOMPARE(m_server->requests().last().query, (QMap<QString, QString>{{"search", "C++ 枣"}, {"per_page", "30"}}));

    // The warehouse is added to the query only once one is chosen; the first search above had none
    // and sent no such key.
    d.warehouseId = 12;
    ERP_AWAIT(d.searchProducts("枣"));
    QCOMPARE(m_server->requests().last().query,
             (QMap<QString, QString>{{"search", "枣"}, {"per_page", "30"}, {"warehouse_id", "12"}}));

    // A failed search gives an empty list, so a caller cannot tell it from a search without
    // matches by the result alone.
    m_server->onJson("GET", "/products", QJsonObject{{"message", "boom"}}, 422);
    found = ERP_AWAIT(d.searchProducts("枣"));
    QVERIFY(found.isEmpty());
}

void TestOrderDraftController::saveIsSentOnce_data()
{
    QTest::addColumn<bool>("purchase");
    QTest::addColumn<int>("status");
    QTest::newRow("sale accepted") << false << 201;
    QTest::newRow("purchase accepted") << true << 201;
    // The failure rows show that a save is not repeated on its own: the server may already have
    // booked the order before failing, and a second POST could book it twice.
    QTest::newRow("sale meets a server failure") << false << 503;
    QTest::newRow("purchase meets a server failure") << true << 500;
}

void TestOrderDraftController::saveIsSentOnce()
{
    QFETCH(bool, purchase);
    QFETCH(int, status);
    const QString path = purchase ? "/purchases" : "/sales";
    m_server->onJson("POST", path, QJsonObject{{"data", QJsonObject{{"id", 1}}}}, status);
    OrderDraftController d(*m_api);
    fill(d, {product(1, 10)});
    // The notes go in with blanks around them and are compared below without, so the trimming is
    // checked on what was really sent.
    const ApiResult r = ERP_AWAIT(d.save(purchase ? OrderKind::purchase : OrderKind::sale, " 备注 "));
    QCOMPARE(r.ok(), status < 300);
    QCOMPARE(m_server->count(path, "POST"), 1);
    // The expected body is built after the save, so this also shows that saving leaves the draft
    // as it was, on success as on failure. The first request is the POST because nothing else was
    // sent in this run.
    QCOMPARE(m_server->requests().first().json(),
             d.requestBody(purchase ? OrderKind::purchase : OrderKind::sale, "备注"));
}

// The macro provides main with an application object, which the network calls need for their event
// loop. The generated moc source has to be included after the class, because a Q_OBJECT class
// defined in a .cpp file is visible nowhere else.
QTEST_MAIN(TestOrderDraftController)
#include "tst_order_draft_controller.moc"
