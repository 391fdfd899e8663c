/*
 * Checks how JSON from the cloud market becomes typed values: number and flag readers, product,
 * cart, order and favourite records, payment answers, page counts and QR codes. Most tests are
 * table-driven: a slot ending in _data fills rows of input and expected result, and Qt Test runs
 * the slot of the same name without that ending once per row. The JSON is built in place and
 * handed straight to the parsers, with no request in between. Flags come in two kinds that must
 * not be mixed up: tolerant ones that accept 1 or "1", and strict ones that need a JSON true.
 */
#include "app/models/cloud_market.h"
#include "app/models/cloud_market_extra.h"
#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/list/qr_code_view.h"
#include "app/state/cloud/cloud_list_controller.h"
#include "cloud_test_support.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QtTest>

namespace {
// Small but valid, so the three SVG rows of qrCodes_data can wrap the same picture in different
// ways: raw, base64 and percent-escaped.
QString svgText()
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 4 4\"><rect width=\"2\" "
                          "height=\"2\"/></svg>");
}
} // namespace

class TestCloudRecords : public QObject
{
    Q_OBJECT
private slots:
    void intReader_data();
    void intReader();
    void boolReader_data();
    void boolReader();
    void doubleReader_data();
    void doubleReader();
    void statusColours_data();
    void statusColours();
    void productDefaults();
    void cartLinesAndTheirBlocks_data();
    void cartLinesAndTheirBlocks();
    void cartTotalAndOrders();
    void favourites();
    void payAnswers_data();
    void payAnswers();
    void payCodes();
    void lastPage_data();
    void lastPage();
    void qrCodes_data();
    void qrCodes();
};

void TestCloudRecords::intReader_data()
{
    // QFETCH finds a column by this string and type, so both must match the test slot; a mismatch
    // shows up at run time, not when compiling.
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("expected");
    // Fractions are cut toward zero, not floored: -7.9 gives -7, where flooring would give -8.
    QTest::newRow("7.9") << QJsonValue(7.9) << qint64(7);
    QTest::newRow("-7.9") << QJsonValue(-7.9) << qint64(-7);
    QTest::newRow("text 12 between blanks") << QJsonValue(" 12 ") << qint64(12);
    // Text has to be a whole number after trimming. "12.0" gives 0 although the JSON number 7.9 is
    // accepted and cut.
    QTest::newRow("text 12.0") << QJsonValue("12.0") << qint64(0);
    QTest::newRow("text 3.5") << QJsonValue("3.5") << qint64(0);
    // Base 10 is fixed; with the base taken from the prefix, 010 would be octal and give 8.
    QTest::newRow("text 010 is decimal") << QJsonValue("010") << qint64(10);
    QTest::newRow("true") << QJsonValue(true) << qint64(0);
    QTest::newRow("null") << QJsonValue() << qint64(0);
    QTest::newRow("letters") << QJsonValue("abc") << qint64(0);
    // A qint64 ends near 9.2e18, and casting a larger double is undefined in C++, so the range has
    // to be checked before the cast.
    QTest::newRow("1e30 is no id") << QJsonValue(1e30) << qint64(0);
}

void TestCloudRecords::intReader()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint64, expected);
    QCOMPARE(cloud::_i(value), expected);
}

void TestCloudRecords::boolReader_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("1.0") << QJsonValue(1.0) << true;
    // The text match is exact: no trimming and no change of case, unlike the integer reader, which
    // takes " 12 ".
    QTest::newRow("text 1") << QJsonValue("1") << true;
    QTest::newRow("text true") << QJsonValue("true") << true;
    QTest::newRow("text yes") << QJsonValue("yes") << false;
    QTest::newRow("text true with a blank") << QJsonValue(" true") << false;
    QTest::newRow("text TRUE") << QJsonValue("TRUE") << false;
    // One is the sole number tested that counts as true; being non-zero is not enough.
    QTest::newRow("2") << QJsonValue(2) << false;
    QTest::newRow("null") << QJsonValue() << false;
}

void TestCloudRecords::boolReader()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);
    QCOMPARE(cloud::_b(value), expected);
}

void TestCloudRecords::doubleReader_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("fallback");
    QTest::addColumn<double>("expected");
    // The fallback stands in for null, missing and unreadable values. A real zero is a value, so 0
    // with a fallback of 1.0 stays 0.0.
    QTest::newRow("none gives the fallback") << QJsonValue() << 1.0 << 1.0;
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << 1.0 << 1.0;
    QTest::newRow("zero stays") << QJsonValue(0) << 1.0 << 0.0;
    QTest::newRow("text 2.50") << QJsonValue("2.50") << 0.0 << 2.5;
    QTest::newRow("text with blanks") << QJsonValue(" 18.5 ") << 0.0 << 18.5;
    QTest::newRow("letters") << QJsonValue("abc") << 0.0 << 0.0;
    QTest::newRow("letters with a fallback") << QJsonValue("abc") << 1.0 << 1.0;
    // QString's own number parsing accepts "nan", so the reader has to reject it itself or it
    // would spread through later sums.
    QTest::newRow("nan is unreadable") << QJsonValue("nan") << 0.0 << 0.0;
    QTest::newRow("true") << QJsonValue(true) << 0.0 << 0.0;
}

void TestCloudRecords::doubleReader()
{
    QFETCH(QJsonValue, value);
    QFETCH(double, fallback);
    QFETCH(double, expected);
    QCOMPARE(cloud::_dbl(value, fallback), expected);
}

void TestCloudRecords::statusColours_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QRgb>("colour");
    for (const char *s : {"pending", "awaiting_pay"})
        QTest::newRow(s) << QString(s) << QRgb(0xFFB45309);
    for (const char *s : {"replied", "paid", "accepted", "shipped", "received", "completed"})
        QTest::newRow(s) << QString(s) << QRgb(0xFF15803D);
    for (const char *s : {"rejected", "cancelled", "closed", "expired", "draft", "inactive"})
        QTest::newRow(s) << QString(s) << QRgb(0xFF9AA3AF);
    // Codes are compared case-sensitively, and whatever is not listed, the empty status included,
    // shares one default colour.
    QTest::newRow("PENDING is no code of ours") << QStringLiteral("PENDING") << QRgb(0xFF0E7C6B);
    QTest::newRow("empty") << QString() << QRgb(0xFF0E7C6B);
    QTest::newRow("unknown") << QStringLiteral("refunding") << QRgb(0xFF0E7C6B);
}

void TestCloudRecords::statusColours()
{
    QFETCH(QString, status);
    QFETCH(QRgb, colour);
    QCOMPARE(cloudStatusColor(status).rgba(), colour);
}

void TestCloudRecords::productDefaults()
{
    // An empty object must still give a usable record: a placeholder name, a minimum of 1 and
    // nothing available, which counts as sold out.
    const CloudProductItem bare = CloudProductItem::fromJson({});
    QCOMPARE(bare.name, QStringLiteral("未命名商品"));
    QCOMPARE(bare.minOrderQty, 1.0);
    QCOMPARE(bare.availableQty, 0.0);
    QVERIFY(bare.soldOut());
    QVERIFY(!bare.unit && !bare.imageUrl && !bare.seller && !bare.spec);
    const CloudProductItem p = CloudProductItem::fromJson(QJsonObject{{"id", 9.0},
                                                                      {"name", "库尔勒香梨"},
                                                                      {"wholesale_price", "1234.5"},
                                                                      {"min_order_qty", 2.5},
                                                                      {"available_qty", "96"},
                                                                      {"unit", "箱"}});
    QCOMPARE(p.id, qint64(9));
    QCOMPARE(p.priceText(), QStringLiteral("¥1234.50")); // no group separators
    // Whole quantities print without decimals and others with two: 10.0 becomes "10" and 2.5
    // becomes "2.50".
    QCOMPARE(cloud::quantityText(p.minOrderQty), QStringLiteral("2.50"));
    QCOMPARE(cloud::quantityText(10.0), QStringLiteral("10"));
    QVERIFY(!p.soldOut());
}

void TestCloudRecords::cartLinesAndTheirBlocks_data()
{
    QTest::addColumn<QJsonObject>("line");
    QTest::addColumn<QString>("reason");
    const QJsonObject ok{{"on_sale", true}};
    QTest::newRow("offered") << ok << QString();
    QTest::newRow("no on_sale") << QJsonObject{} << QStringLiteral("商品已下架");
    // Both cart flags need a JSON true, with opposite effects: an on_sale of 1 or "1" blocks the
    // line, while an is_sold_out of "true" does not.
    QTest::newRow("on_sale 1") << QJsonObject{{"on_sale", 1}} << QStringLiteral("商品已下架");
    QTest::newRow("on_sale text 1") << QJsonObject{{"on_sale", "1"}} << QStringLiteral("商品已下架");
    QTest::newRow("sold out") << QJsonObject{{"on_sale", true}, {"is_sold_out", true}} << QStringLiteral("已售罄");
    QTest::newRow("below the minimum") << QJsonObject{{"on_sale", true}, {"below_min", true}}
                                       << QStringLiteral("低于起订量");
    // One reason is given even if several apply; being off sale is checked ahead of the other two.
    QTest::newRow("off sale before sold out")
        << QJsonObject{{"on_sale", false}, {"is_sold_out", true}, {"below_min", true}} << QStringLiteral("商品已下架");
    QTest::newRow("sold out text true is not") << QJsonObject{{"on_sale", true}, {"is_sold_out", "true"}} << QString();
}

void TestCloudRecords::cartLinesAndTheirBlocks()
{
    QFETCH(QJsonObject, line);
    QFETCH(QString, reason);
    const CloudCartItem item = CloudCartItem::fromJson(line);
    QCOMPARE(item.blockReason(), reason);
    // The reason doubles as the flag: an empty text means the line can be ordered.
    QCOMPARE(item.blocked(), !reason.isEmpty());
}

void TestCloudRecords::cartTotalAndOrders()
{
    const CloudCart cart = CloudCart::fromBody(
        QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 3}, {"quantity", "2.5"}}, 7}}, {"total_amount", "88.20"}});
    QCOMPARE(cart.items.size(), qsizetype(1)); // not an object: skipped
    QCOMPARE(cart.items.first().name, QStringLiteral("商品"));
    QCOMPARE(cart.items.first().quantity, 2.5);
    QCOMPARE(cart.totalAmount, 88.2);
    // A missing total reads as 0.0 even though the cart has a line.
    QCOMPARE(CloudCart::fromBody(QJsonObject{{"items", QJsonArray{QJsonObject{}}}}).totalAmount, 0.0);

    const CloudOrderItem bare = CloudOrderItem::fromJson({});
    QCOMPARE(bare.orderNo, QStringLiteral("-"));
    QCOMPARE(bare.statusLabel, QString());
    QVERIFY(!bare.canPay);
    // Payment is offered on a JSON true alone; 1 is not enough, unlike the favourite's "available"
    // flag below.
    QVERIFY(!CloudOrderItem::fromJson(QJsonObject{{"can_pay", 1}}).canPay);
    QVERIFY(CloudOrderItem::fromJson(QJsonObject{{"can_pay", true}}).canPay);
}

void TestCloudRecords::favourites()
{
    const CloudFavoriteItem bare = CloudFavoriteItem::fromJson({});
    QCOMPARE(bare.minOrderQty, 1.0);
    QCOMPARE(bare.cartQuantity(), 1.0);
    QVERIFY(!bare.available);
    QCOMPARE(bare.name, QString());
    // The record keeps the 0 it was sent, but cartQuantity() raises it to 1 so that a favourite
    // never goes into the cart with nothing.
    const CloudFavoriteItem zero = CloudFavoriteItem::fromJson(QJsonObject{{"min_order_qty", 0}, {"name", 12}});
    QCOMPARE(zero.minOrderQty, 0.0);
    QCOMPARE(zero.cartQuantity(), 1.0);
    QCOMPARE(zero.name, QStringLiteral("12"));
    // Numbers may come as text here, and "1" is enough for "available". Name and spec differ: a
    // numeric name was turned into "12" above, a numeric spec is dropped.
    const CloudFavoriteItem f = CloudFavoriteItem::fromJson(
        QJsonObject{{"id", "5"}, {"cloud_product_id", 101}, {"available", "1"}, {"spec", 3}, {"min_order_qty", "2.5"}});
    QCOMPARE(f.id, qint64(5));
    QCOMPARE(f.cloudProductId, qint64(101));
    QVERIFY(f.available);
    QVERIFY(!f.spec); // a text key of another type is taken as absent
    QCOMPARE(f.cartQuantity(), 2.5);
}

void TestCloudRecords::payAnswers_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<bool>("paid");
    // Either key is enough: "paid" as a JSON true, or a "status" text of success in lower or upper
    // case.
    QTest::newRow("paid true") << QJsonObject{{"paid", true}} << true;
    QTest::newRow("status success") << QJsonObject{{"status", "success"}} << true;
    QTest::newRow("status SUCCESS") << QJsonObject{{"status", "SUCCESS"}} << true;
    QTest::newRow("paid 1") << QJsonObject{{"paid", 1}} << false;
    QTest::newRow("paid text true") << QJsonObject{{"paid", "true"}} << false;
    QTest::newRow("not paid") << QJsonObject{{"paid", false}, {"status", "NOTPAY"}} << false;
    QTest::newRow("status not a text") << QJsonObject{{"status", 1}} << false;
}

void TestCloudRecords::payAnswers()
{
    QFETCH(QJsonObject, answer);
    QFETCH(bool, paid);
    QCOMPARE(cloud::isPaidAnswer(answer), paid);
}

void TestCloudRecords::payCodes()
{
    // With both keys present the SVG wins; with neither there is no value at all, rather than an
    // empty text.
    QCOMPARE(cloud::payCodeOf(QJsonObject{{"qr_svg", "<svg/>"}, {"qr_data_url", "data:x"}}), QStringLiteral("<svg/>"));
    QCOMPARE(cloud::payCodeOf(QJsonObject{{"qr_data_url", "data:x"}}), QStringLiteral("data:x"));
    QCOMPARE(cloud::payCodeOf(QJsonObject{}), std::nullopt);
    QCOMPARE(cloud::cartCountOf(QJsonObject{{"cart_count", 3}}), 3);
    QCOMPARE(cloud::cartCountOf(QJsonObject{}), 0);
    QCOMPARE(cloud::cartCountOf(QJsonObject{{"cart_count", -2}}), 0);
}

void TestCloudRecords::lastPage_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("last");
    QTest::newRow("number") << QJsonObject{{"last_page", 3}} << 3;
    QTest::newRow("fraction") << QJsonObject{{"last_page", 2.7}} << 2;
    QTest::newRow("absent") << QJsonObject{} << 1;
    QTest::newRow("numeric text") << QJsonObject{{"last_page", "4"}} << 4;
    QTest::newRow("unreadable text") << QJsonObject{{"last_page", "many"}} << 1;
    // The figure is capped at 1000000000, which fits an int; 1e300 could not be converted. At the
    // low end, absent or unreadable values give page 1.
    QTest::newRow("huge") << QJsonObject{{"last_page", 1e300}} << 1000000000;
}

void TestCloudRecords::lastPage()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, last);
    QCOMPARE(CloudListBase::lastPageOf(body), last);
}

void TestCloudRecords::qrCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("drawable");
    QTest::newRow("svg") << svgText() << true;
    QTest::newRow("png data address") << pngDataUrl() << true;
    QTest::newRow("svg data address, base64")
        << QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svgText().toUtf8().toBase64()) << true;
    // Escaping is needed because the SVG holds blanks, quotes and angle brackets, which may not
    // stand as they are in a data address.
    QTest::newRow("svg data address, escaped")
        << QStringLiteral("data:image/svg+xml;charset=utf-8,") + QString::fromLatin1(QUrl::toPercentEncoding(svgText()))
        << true;
    // The declared type is not enough: the bytes after the comma must decode as a picture.
    QTest::newRow("png data address that is no picture") << QStringLiteral("data:image/png;base64,AAAA") << false;
    QTest::newRow("data address without a comma") << QStringLiteral("data:image/png;base64") << false;
    QTest::newRow("an address is not fetched") << QStringLiteral("https://example.com/qr.png") << false;
}

void TestCloudRecords::qrCodes()
{
    QFETCH(QString, code);
    QFETCH(bool, drawable);
    QCOMPARE(QrCodeView::drawable(code), drawable);
    QrCodeView view;
    view.setCode(code);
    QCOMPARE(view.isDrawable(), drawable);
    // Grabbing paints the widget, so this also runs the paint code for rows whose code cannot be
    // drawn.
    QVERIFY(!view.grab().isNull());
}

// Supplies main() with the application object that the QrCodeView widget needs. The .moc include
// follows because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCloudRecords)
#include "tst_cloud_records.moc"
