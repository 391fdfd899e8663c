/*
 * Checks how the membership records are read from the server's JSON and which text they give for
 * display. The JSON is deliberately uneven: fields are missing, null, sent as strings or of the
 * wrong type, and each case fixes the fallback that applies. A slot ending in _data fills a table,
 * and Qt Test runs the slot of the same name once for each row. The cases share no state and need
 * no server, so they can run in any order.
 */
#include "app/models/membership.h"
#include "app/models/product_option.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestMembershipRecords : public QObject
{
    Q_OBJECT
private slots:
    void levelReadsAndLabels_data();
    void levelReadsAndLabels();
    void trimZero_data();
    void trimZero();
    void pointProductReads();
    void costValueLabel_data();
    void costValueLabel();
    void priceText();
    void productOptionReadsTheRetailPrice();
    void logAndExchangeRows();
    void payloadAndIntegers();
};

void TestMembershipRecords::levelReadsAndLabels_data()
{
    // QFETCH finds a column by its name and type, so both have to match the variables fetched in
    // levelReadsAndLabels().
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("status");
    // A missing or null rate reads as 100, the full price, and a missing or null status as
    // enabled.
    QTest::newRow("no rate") << QByteArray(R"({"id":1})") << 100.0 << "原价" << true;
    QTest::newRow("null rate") << QByteArray(R"({"discount_rate":null,"status":null})") << 100.0 << "原价" << true;
    // 99.99 already counts as the full price, while 99.98 further down still gets a discount
    // label.
    QTest::newRow("99.99") << QByteArray(R"({"discount_rate":99.99})") << 99.99 << "原价" << true;
    QTest::newRow("85") << QByteArray(R"({"discount_rate":85,"status":"0"})") << 85.0 << "8.5 折" << false;
    QTest::newRow("80") << QByteArray(R"({"discount_rate":"80","status":false})") << 80.0 << "8 折" << false;
    // A rate of 0 that was really sent is kept and not taken for a missing one.
    QTest::newRow("0") << QByteArray(R"({"discount_rate":0,"status":1})") << 0.0 << "0 折" << true;
    // 99.98 / 10 is 9.998, which is not whole, so it is shown with one decimal and rounds to
    // "10.0". A whole value such as 80 / 10 drops its decimal and gives "8".
    QTest::newRow("99.98") << QByteArray(R"({"discount_rate":99.98})") << 99.98 << "10.0 折" << true;
    QTest::newRow("87.5") << QByteArray(R"({"discount_rate":87.5})") << 87.5 << "8.8 折" << true;
    // A string that is no number reads as 0, not as the default 100, and a status text that is not
    // recognised leaves the level enabled.
    QTest::newRow("mistyped") << QByteArray(R"({"discount_rate":"abc","status":"yes"})") << 0.0 << "0 折" << true;
}

void TestMembershipRecords::levelReadsAndLabels()
{
    QFETCH(QByteArray, json);
    QFETCH(double, rate);
    QFETCH(QString, label);
    QFETCH(bool, status);
    const MemberLevel l = MemberLevel::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(l.discountRate, rate);
    QCOMPARE(l.discountLabel(), label);
    QCOMPARE(l.status, status);
}

void TestMembershipRecords::trimZero_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("text");
    QTest::newRow("10") << 10.0 << "10";
    QTest::newRow("8.5") << 8.5 << "8.5";
    QTest::newRow("8.75 goes up") << 8.75 << "8.8";
    QTest::newRow("0.05") << 0.05 << "0.1";
    // This row tells the rounding rule: 9.25 is exact in binary, and rounding halves to even would
    // give 9.2. The 8.75 above gives 8.8 under either rule.
    QTest::newRow("9.25 goes up") << 9.25 << "9.3";
}

void TestMembershipRecords::trimZero()
{
    QFETCH(double, x);
    QFETCH(QString, text);
    QCOMPARE(memberTrimZero(x), text);
}

void TestMembershipRecords::pointProductReads()
{
    // The name at the top is empty, so the one in the nested product is used. Numbers sent as
    // strings are read as numbers.
    const PointProduct inner =
        PointProduct::fromJson(erpJsonObject(R"({"id":3,"product_id":17,"name":"","product":{"name":"天润浓缩酸奶"},
                                         "points_required":"120","price":"6.00","stock":0})"));
    QCOMPARE(inner.name, QStringLiteral("天润浓缩酸奶"));
    QCOMPARE(inner.pointsRequired, 120);
    QCOMPARE(inner.price, 6.0);
    QVERIFY(inner.soldOut());
    QVERIFY(inner.status); // absent: on the shelf
    // Here product is a string, so it holds no nested name, and the shown name falls back to
    // product_id 9, not to the record's own id 4.
    const PointProduct bare =
        PointProduct::fromJson(erpJsonObject(R"({"id":4,"product_id":9,"product":"x","status":"0"})"));
    QCOMPARE(bare.shownName(), QStringLiteral("商品 #9"));
    QVERIFY(!bare.status);
}

void TestMembershipRecords::costValueLabel_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("label");
    // The missing price decides first, whatever the points are.
    QTest::newRow("no price") << 0.0 << 500 << "未设售价";
    // Zero points must not be divided by; the value is given as 0.000.
    QTest::newRow("no points") << 10.0 << 0 << "每积分 ≈ ¥0.000";
    // 10 / 500 = 0.020 for each point, with three decimals.
    QTest::newRow("10 for 500") << 10.0 << 500 << "每积分 ≈ ¥0.020";
}

void TestMembershipRecords::costValueLabel()
{
    QFETCH(double, price);
    QFETCH(int, points);
    QFETCH(QString, label);
    PointProduct p;
    p.price = price;
    p.pointsRequired = points;
    QCOMPARE(p.costValueLabel(), label);
}

void TestMembershipRecords::priceText()
{
    // A whole price keeps one decimal, and a price of 0 gives an empty text.
    QCOMPARE(pointPriceText(35), QStringLiteral("35.0"));
    QCOMPARE(pointPriceText(12.5), QStringLiteral("12.5"));
    QCOMPARE(pointPriceText(0), QString());
}

void TestMembershipRecords::productOptionReadsTheRetailPrice()
{
    const ProductOption withSpec = ProductOption::fromJson(
        erpJsonObject(R"({"id":3,"name":"阿克苏纸皮核桃","spec":"1kg","retail_price":"49.90"})"));
    QCOMPARE(withSpec.label(), QStringLiteral("阿克苏纸皮核桃（1kg）"));
    QCOMPARE(withSpec.retailPrice, 49.9);
    // Without a spec the label has no brackets, and a missing price reads as 0.
    const ProductOption bare = ProductOption::fromJson(erpJsonObject(R"({"id":4,"name":"哈密瓜"})"));
    QCOMPARE(bare.label(), QStringLiteral("哈密瓜"));
    QCOMPARE(bare.retailPrice, 0.0);
}

void TestMembershipRecords::logAndExchangeRows()
{
    // Zero carries a plus sign, and without a name the member is shown by number.
    const PointLogRow zero = PointLogRow::fromJson(erpJsonObject(R"({"member_id":7,"points":0,"remark":""})"));
    QCOMPARE(zero.shownMember(), QStringLiteral("会员 #7"));
    QCOMPARE(zero.pointsText(), QStringLiteral("+0"));
    // The fraction is cut off towards zero: -30.7 becomes -30, not -31.
    const PointLogRow minus = PointLogRow::fromJson(
        erpJsonObject(R"({"member_id":1,"member_name":"艾力·买买提","points":-30.7,"balance_after":"120"})"));
    QCOMPARE(minus.pointsText(), QStringLiteral("-30"));
    QCOMPARE(minus.balanceAfter, 120);
    QCOMPARE(minus.shownMember(), QStringLiteral("艾力·买买提"));

    const PointExchangeRow noNames =
        PointExchangeRow::fromJson(erpJsonObject(R"({"id":12,"quantity":2,"points_spent":120})"));
    QCOMPARE(noNames.shownProduct(), QStringLiteral("兑换商品 #12"));
    // A missing member name drops out together with its separator, but the exchange number and the
    // time keep theirs when they are empty.
    QCOMPARE(noNames.detailLine(), QStringLiteral("×2 ·  · "));
    const PointExchangeRow full = PointExchangeRow::fromJson(erpJsonObject(
        R"({"id":1,"exchange_no":"EX1","member_name":"王建国","product_name":"孜然粉","quantity":1,"created_at":"2026-10-01 10:00"})"));
    QCOMPARE(full.detailLine(), QStringLiteral("王建国 · ×1 · EX1 · 2026-10-01 10:00"));
}

void TestMembershipRecords::payloadAndIntegers()
{
    QCOMPARE(memberCenterPayload(erpJsonObject(R"({"data":{"items":[]}})")).contains("items"), true);
    // "data" is unwrapped only when it is an object. Here it is an array, so the outer object
    // itself serves as the payload.
    QCOMPARE(memberCenterPayload(erpJsonObject(R"({"data":[1],"items":[]})")).contains("items"), true);
    QCOMPARE(memberCenterInt(QJsonValue(3.9)), 3);
    QCOMPARE(memberCenterInt(QJsonValue("12")), 12);
    // The second argument is the fallback, used for text that is no number and for a null value.
    QCOMPARE(memberCenterInt(QJsonValue("x"), 1), 1);
    QCOMPARE(memberCenterInt(QJsonValue(), 1), 1);
}

QTEST_GUILESS_MAIN(TestMembershipRecords)
#include "tst_membership_records.moc"
