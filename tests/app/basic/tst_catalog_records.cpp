/*
 * Checks how JSON from the server becomes catalogue records and how these become labels, colours
 * and request bodies, without a server or a window. Most tests are table driven: a _data slot adds
 * named rows, and the slot of the same name runs once per row and fetches the columns by name. The
 * inputs mix numbers, numeric texts, nulls and absent keys, because the readers must accept them
 * without failing. Moments in time are passed in, so results do not depend on the day of the run.
 */
#include "app/models/barcode_combo.h"
#include "app/models/equipment.h"
#include "app/models/product_review.h"
#include "app/models/product_tag.h"

#include <QJsonArray>
#include <QtTest>

using namespace product_reviews;

// Qt Test pairs a slot with its _data slot by name alone, so the two must be renamed together.
// Values are streamed in the order of the addColumn calls, and their types must match the columns.
class TestCatalogRecords : public QObject
{
    Q_OBJECT
private slots:
    void readers_data();
    void readers();
    void coverage_data();
    void coverage();
    void barcodeRow();
    void comboFigures_data();
    void comboFigures();
    void comboOnSale_data();
    void comboOnSale();
    void comboLines();
    void tagColour_data();
    void tagColour();
    void review();
    void reviewPage_data();
    void reviewPage();
    void equipmentStatus_data();
    void equipmentStatus();
    void warranty_data();
    void warranty();
    void equipmentValidation_data();
    void equipmentValidation();
    void equipmentBody();
};

// One input is read in three ways. The rows fix how far each reader goes: text is trimmed, and
// what cannot be read gives 0 or no value, not an error.
void TestCatalogRecords::readers_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asDouble");
    QTest::addColumn<QString>("strOrNull"); // "<none>" for none
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << qint64(0) << 0.0 << "<none>";
    QTest::newRow("null") << QJsonValue() << qint64(0) << 0.0 << "<none>";
    QTest::newRow("spaces only") << QJsonValue("   ") << qint64(0) << 0.0 << "<none>";
    QTest::newRow("padded number text") << QJsonValue(" 42 ") << qint64(42) << 42.0 << "42";
    // The integer reader does not cut a decimal text down to 3; the text is not a whole number, so
    // it gives 0. A JSON number is treated differently: -7.9 in the next row is cut towards zero
    // to -7.
    QTest::newRow("decimal text") << QJsonValue("3.5") << qint64(0) << 3.5 << "3.5";
    QTest::newRow("real") << QJsonValue(-7.9) << qint64(-7) << -7.9 << "-7.9";
    // A boolean is not a number here and gives 0, yet as text it becomes "true".
    QTest::newRow("true") << QJsonValue(true) << qint64(0) << 0.0 << "true";
    QTest::newRow("word") << QJsonValue("abc") << qint64(0) << 0.0 << "abc";
}

void TestCatalogRecords::readers()
{
    QFETCH(QJsonValue, value);
    QFETCH(qint64, asInt);
    QFETCH(double, asDouble);
    QFETCH(QString, strOrNull);
    QCOMPARE(catalog_readers::_int(value), asInt);
    QCOMPARE(catalog_readers::_double(value), asDouble);
    // The marker stands in for a missing value, so that "no value" can be compared in a plain
    // string column. No row may use it as real input.
    QCOMPARE(catalog_readers::_strOrNull(value).value_or(QStringLiteral("<none>")), strOrNull);
}

// Coverage is with / products * 100 as a whole number. The rows cover rounding in both directions
// and the divisors that must not be used.
void TestCatalogRecords::coverage_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("with");
    QTest::addColumn<qint64>("coverage");
    QTest::newRow("no products") << 0 << 0 << qint64(0);
    // 3 / 8 is 37.5 and goes up to 38; 1 / 3 in the next row is 33.3 and goes down to 33.
    QTest::newRow("3 of 8, half up") << 8 << 3 << qint64(38);
    QTest::newRow("1 of 3") << 3 << 1 << qint64(33);
    QTest::newRow("all") << 5 << 5 << qint64(100);
    // 5 / 4 gives 125. The figure is passed on as it is, so inconsistent server counts stay
    // visible.
    QTest::newRow("more than all, not clamped") << 4 << 5 << qint64(125);
    // A negative count is handled like zero products: the result is 0, not -50.
    QTest::newRow("negative products") << -2 << 1 << qint64(0);
}

void TestCatalogRecords::coverage()
{
    QFETCH(int, products);
    QFETCH(int, with);
    QFETCH(qint64, coverage);
    const BarcodeStats s = BarcodeStats::fromJson(QJsonObject{{"products", products}, {"products_with_barcode", with}});
    QCOMPARE(s.coverage(), coverage);
}

// Reads one product with id and stock sent as texts and a list that holds a stray string. The
// order of the valid codes is kept, since the first of them is the primary one.
void TestCatalogRecords::barcodeRow()
{
    const BarcodeProductRow r = BarcodeProductRow::fromJson(QJsonObject{
        {"id", "31"},
        {"name", "乌苏啤酒"},
        {"stock", "5"},
        {"unit", "件"},
        {"barcodes", QJsonArray{QJsonObject{{"barcode", "6971234500219"}, {"type", "EAN-13"}, {"kind", "unit"}},
                                "26971234500219", QJsonObject{{"barcode", "26971234500219"}, {"inner_count", "12"}}}}});
    QCOMPARE(r.id, 31);
    QCOMPARE(r.stock, 5.0);
    QCOMPARE(r.barcodes.size(), 2); // the bare text is skipped
    QCOMPARE(r.primaryBarcode(), QStringLiteral("6971234500219"));
    // Index 1 is the third JSON entry, because the bare text between the two objects was dropped.
    // Its inner count was text, and its absent type reads as an empty string.
    QCOMPARE(r.barcodes.at(1).innerCount, 12.0);
    QCOMPARE(r.barcodes.at(1).type, QString());
    QVERIFY(r.hasBarcode());

    // Null, an absent key and a text instead of a list all mean no codes. Undefined stands for the
    // absent key: QJsonObject does not store a key with that value.
    for (const QJsonValue &none : {QJsonValue(), QJsonValue(QJsonValue::Undefined), QJsonValue("6971")}) {
        const BarcodeProductRow bare = BarcodeProductRow::fromJson(QJsonObject{{"id", 1}, {"barcodes", none}});
        QVERIFY(!bare.hasBarcode());
        QCOMPARE(bare.primaryBarcode(), QString());
    }
}

// The rate is combo / total, held between 0 and 1, and the label is the rate times ten with one
// decimal: 96 / 120 is 0.8, shown as 8.0.
void TestCatalogRecords::comboFigures_data()
{
    QTest::addColumn<QJsonValue>("total");
    QTest::addColumn<QJsonValue>("combo");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("label");
    // Without a total there is nothing to divide by. The rate is then 1, meaning no discount, and
    // the label is a dash, which sets it apart from a real rate of 1 that reads 10.0.
    QTest::newRow("no total") << QJsonValue(0) << QJsonValue(50) << 1.0 << "—";
    QTest::newRow("85 of 100") << QJsonValue(100) << QJsonValue(85) << 0.85 << "8.5 折";
    QTest::newRow("as texts") << QJsonValue("120.00") << QJsonValue("96.00") << 0.8 << "8.0 折";
    // 130 / 100 would be 1.3 and is held at 1. In the next row -5 / 100 is held at 0.
    QTest::newRow("above the total") << QJsonValue(100) << QJsonValue(130) << 1.0 << "10.0 折";
    QTest::newRow("negative combo price") << QJsonValue(100) << QJsonValue(-5) << 0.0 << "0.0 折";
}

void TestCatalogRecords::comboFigures()
{
    QFETCH(QJsonValue, total);
    QFETCH(QJsonValue, combo);
    QFETCH(double, rate);
    QFETCH(QString, label);
    const ProductCombo c = ProductCombo::fromJson(QJsonObject{{"total_price", total}, {"combo_price", combo}});
    // QCOMPARE allows doubles a small relative difference, so 0.85 need not match to the last bit.
    // Against an expected 0.0 the result must be exactly zero.
    QCOMPARE(c.discountRate(), rate);
    QCOMPARE(c.discountLabel(), label);
}

// Lists the four forms that count as on sale: true, 1, "1" and "active". The rest, among them 2
// and "on", must read as off sale.
void TestCatalogRecords::comboOnSale_data()
{
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<bool>("active");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("1") << QJsonValue(1) << true;
    QTest::newRow("text 1") << QJsonValue("1") << true;
    QTest::newRow("active") << QJsonValue("active") << true;
    QTest::newRow("false") << QJsonValue(false) << false;
    QTest::newRow("0") << QJsonValue(0) << false;
    QTest::newRow("2") << QJsonValue(2) << false;
    QTest::newRow("text 0") << QJsonValue("0") << false;
    QTest::newRow("other text") << QJsonValue("on") << false;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestCatalogRecords::comboOnSale()
{
    QFETCH(QJsonValue, status);
    QFETCH(bool, active);
    QJsonObject o{{"id", 1}};
    // For the absent row the key is left out, so the reader meets an object without status and not
    // one with a null.
    if (!status.isUndefined())
        o.insert("status", status);
    QCOMPARE(ProductCombo::fromJson(o).active, active);
}

// Covers the lines of a combo and its purchase limit, again with numbers sent as texts.
void TestCatalogRecords::comboLines()
{
    const ProductCombo c = ProductCombo::fromJson(QJsonObject{
        {"name", "早餐套餐"},
        {"limit_qty", "2"},
        {"items", QJsonArray{QJsonObject{{"product_name", "玫瑰花馕"}, {"quantity", 2}, {"active_price", "4.50"}}, 7,
                             QJsonObject{{"product_name", "天润浓缩酸奶"}, {"spec", "180g"}}}}});
    QCOMPARE(c.limitLabel(), QStringLiteral("限购 2 份"));
    // Three entries go in and two come out: the bare 7 is not an object and is skipped, so index 1
    // below is the yoghurt line.
    QCOMPARE(c.items.size(), 2);
    QCOMPARE(c.items.at(0).quantity, 2);
    QCOMPARE(c.items.at(0).activePrice, 4.5);
    QCOMPARE(c.items.at(1).spec, QStringLiteral("180g"));
    // A missing limit and a limit of 0 both mean unlimited.
    QCOMPARE(ProductCombo::fromJson({}).limitLabel(), QStringLiteral("不限购"));
    QCOMPARE(ProductCombo::fromJson(QJsonObject{{"limit_qty", 0}}).limitLabel(), QStringLiteral("不限购"));
    QVERIFY(ProductCombo::fromJson(QJsonObject{{"items", QJsonValue()}}).items.isEmpty());
}

// Accepted are six hex digits in either case, with or without #, after trimming. Other forms give
// no colour, including some that QColor itself could read, such as three digits or a colour word.
void TestCatalogRecords::tagColour_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour"); // "" for the info colour
    QTest::newRow("with #") << "#E11D48"
                            << "#ffe11d48";
    QTest::newRow("without #") << "E11D48"
                               << "#ffe11d48";
    QTest::newRow("spaces around") << "  #E11D48 "
                                   << "#ffe11d48";
    QTest::newRow("lower case") << "#e11d48"
                                << "#ffe11d48";
    QTest::newRow("three digits") << "#E1D"
                                  << "";
    QTest::newRow("eight digits") << "#80E11D48"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("a colour word") << "orange"
                                   << "";
    QTest::newRow("six letters, not hex") << "#GGHHII"
                                          << "";
    // Six characters long, with a minus sign in front. Checking the length and then parsing a
    // signed number could let it through, so each character has to be a hex digit.
    QTest::newRow("signed") << "-E11D4"
                            << "";
}

void TestCatalogRecords::tagColour()
{
    QFETCH(QString, text);
    QFETCH(QString, colour);
    const auto c = productTagColor(text);
    // A missing colour is compared as an empty string. HexArgb puts the alpha first, hence the ff
    // before the six digits of an opaque colour.
    QCOMPARE(c ? c->name(QColor::HexArgb) : QString(), colour);
    // The record is read with the same colour text in every row, to show that a bad colour does
    // not spoil the other fields.
    const ProductTag t = ProductTag::fromJson(QJsonObject{{"name", "热销"}, {"color", text}, {"products_count", "3"}});
    QCOMPARE(t.productsCount, 3);
}

// Separates optional fields from plain ones: a null product name and an absent content have no
// value, while an absent status label is an empty string. The id 12.7 is cut to 12.
void TestCatalogRecords::review()
{
    const ReviewRow r = ReviewRow::fromJson(QJsonObject{{"id", 12.7},
                                                        {"product_name", QJsonValue()},
                                                        {"customer_name", "古丽"},
                                                        {"rating", 4},
                                                        {"status", "approved"},
                                                        {"created_at", "2025-03-07 10:00"},
                                                        {"can_toggle", true}});
    QCOMPARE(r.id, 12);
    QVERIFY(!r.productName);
    QCOMPARE(r.customerName.value_or(QString()), QStringLiteral("古丽"));
    QVERIFY(!r.content);
    QCOMPARE(r.statusLabel, QString());
    QVERIFY(r.canToggle);
    // Only the JSON true allows a toggle.
    for (const QJsonValue &v :
         {QJsonValue(QJsonValue::Undefined), QJsonValue(false), QJsonValue(1), QJsonValue("true")})
        QVERIFY(!ReviewRow::fromJson(QJsonObject{{"can_toggle", v}}).canToggle);
}

// The page fields may sit under data or directly in the body. The rows try both places and a body
// that has neither.
void TestCatalogRecords::reviewPage_data()
{
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<int>("items");
    QTest::addColumn<qint64>("lastPage");
    QTest::addColumn<double>("avg");
    QTest::addColumn<qint64>("count");
    // Holds two objects and a bare text; the text is skipped, so both rows that use this list
    // expect 2 items.
    const QJsonArray two{QJsonObject{{"id", 1}}, "x", QJsonObject{{"id", 2}}};
    QTest::newRow("under data")
        << QJsonObject{{"data",
                        QJsonObject{{"items", two}, {"last_page", 3}, {"avg_rating", "4.26"}, {"review_count", 45}}}}
        << 2 << qint64(3) << 4.26 << qint64(45);
    QTest::newRow("beside") << QJsonObject{{"items", two}, {"last_page", 2.0}} << 2 << qint64(2) << 0.0 << qint64(0);
    // data is a list here, not an object with items. The last page still comes out as 1, not 0,
    // while the rating and the count are 0.
    QTest::newRow("nothing") << QJsonObject{{"data", QJsonArray{}}} << 0 << qint64(1) << 0.0 << qint64(0);
}

void TestCatalogRecords::reviewPage()
{
    QFETCH(QJsonObject, body);
    QFETCH(int, items);
    QFETCH(qint64, lastPage);
    QFETCH(double, avg);
    QFETCH(qint64, count);
    const ReviewPage p = ReviewPage::fromBody(body);
    QCOMPARE(p.items.size(), items);
    QCOMPARE(p.lastPage, lastPage);
    QCOMPARE(p.avgRating, avg);
    QCOMPARE(p.reviewCount, count);
}

// Three statuses have a label and a colour of their own. Others show their raw text in one shared
// colour, and the editor maps them to one of the three it offers.
void TestCatalogRecords::equipmentStatus_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label"); // "" for no tag
    QTest::addColumn<QString>("colour");
    QTest::addColumn<QString>("inEditor");
    QTest::newRow("active") << "active"
                            << "使用中"
                            << "#ff15803d"
                            << "active";
    QTest::newRow("maintenance") << "maintenance"
                                 << "维修中"
                                 << "#ffb45309"
                                 << "maintenance";
    QTest::newRow("retired") << "retired"
                             << "已报废"
                             << "#ffc62828"
                             << "retired";
    // The tag and the editor differ from here on: the tag keeps in_use as text, the editor takes
    // active. idle also becomes active, repairing becomes maintenance and scrapped becomes
    // retired.
    QTest::newRow("in_use") << "in_use"
                            << "in_use"
                            << "#ff0369a1"
                            << "active";
    QTest::newRow("idle") << "idle"
                          << "idle"
                          << "#ff0369a1"
                          << "active";
    QTest::newRow("repairing") << "repairing"
                               << "repairing"
                               << "#ff0369a1"
                               << "maintenance";
    QTest::newRow("scrapped") << "scrapped"
                              << "scrapped"
                              << "#ff0369a1"
                              << "retired";
    // An empty status shows no tag, but the editor still needs a choice and starts at active.
    QTest::newRow("none") << ""
                          << ""
                          << ""
                          << "active";
}

void TestCatalogRecords::equipmentStatus()
{
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    QFETCH(QString, inEditor);
    const auto tag = equipment::statusTag(status);
    QCOMPARE(tag ? tag->label : QString(), label);
    QCOMPARE(tag ? tag->color.name(QColor::HexArgb) : QString(), colour);
    QCOMPARE(equipment::editorStatus(status), inEditor);
    // The form must take its status through the same mapping; saving an untouched in_use record
    // therefore sends active.
    QCOMPARE(equipment::Form::of(QJsonObject{{"status", status}}).status, inEditor);
}

// The label depends on whole days between now and the end, cut towards zero: below 0 is expired, 0
// to 30 counts down in amber, and more than 30 names the date in green.
void TestCatalogRecords::warranty_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("label"); // "" for no tag
    QTest::addColumn<QString>("colour");
    // Seen at 2025-03-07 15:00 local time.
    QTest::newRow("later today") << "2025-03-07 23:00:00"
                                 << "0 天后过保"
                                 << "#ffb45309";
    // A date without a time means midnight, 15 hours before now. That is less than a full day, so
    // it counts as 0 and not as expired.
    QTest::newRow("today's midnight, passed") << "2025-03-07"
                                              << "0 天后过保"
                                              << "#ffb45309";
    QTest::newRow("yesterday, under a day ago") << "2025-03-06 16:00"
                                                << "0 天后过保"
                                                << "#ffb45309";
    // Midnight of the day before lies 39 hours back, which is -1 whole day and the first case here
    // to read as expired. The row above, at 23 hours back, is still 0.
    QTest::newRow("a full day ago") << "2025-03-06"
                                    << "已过保"
                                    << "#ff9aa3af";
    // One hour more than 30 days, cut to 30 and so still inside the countdown. The next row is 31
    // days and 9 hours away and falls outside.
    QTest::newRow("in 30 days") << "2025-04-06 16:00"
                                << "30 天后过保"
                                << "#ffb45309";
    QTest::newRow("beyond 30 days") << "2025-04-08"
                                    << "保至 2025-04-08"
                                    << "#ff15803d";
    // The label must show the date as written in the text, here with an offset of +08:00.
    QTest::newRow("with time and zone") << "2026-01-31T00:00:00+08:00"
                                        << "保至 2026-01-31"
                                        << "#ff15803d";
    QTest::newRow("unparsable") << "明年"
                                << ""
                                << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestCatalogRecords::warranty()
{
    QFETCH(QString, end);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    // A fixed local time takes the place of the clock, and the expected day counts above are
    // worked out from it.
    const QDateTime now(QDate(2025, 3, 7), QTime(15, 0));
    const auto tag = equipment::warrantyTag(end, now);
    QCOMPARE(tag ? tag->label : QString(), label);
    QCOMPARE(tag ? tag->color.name(QColor::HexArgb) : QString(), colour);
}

// Name and price are checked separately, and an empty string means no error. A blank price is
// allowed, while a name of spaces counts as missing.
void TestCatalogRecords::equipmentValidation_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("nameError");
    QTest::addColumn<QString>("priceError");
    QTest::newRow("valid") << "收银机"
                           << "3280.50"
                           << ""
                           << "";
    QTest::newRow("blank name, blank price") << "   "
                                             << "  "
                                             << "请填写设备名称"
                                             << "";
    QTest::newRow("not a number") << "a"
                                  << "12元"
                                  << ""
                                  << "请输入数字";
    QTest::newRow("nan") << "a"
                         << "nan"
                         << ""
                         << "请输入数字";
    QTest::newRow("negative") << "a"
                              << "-1"
                              << ""
                              << "金额不能为负";
}

void TestCatalogRecords::equipmentValidation()
{
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, nameError);
    QFETCH(QString, priceError);
    equipment::Form f;
    f.name = name;
    f.price = price;
    QCOMPARE(f.nameError(), nameError);
    QCOMPARE(f.priceError(), priceError);
}

// Takes a form from a record to the request body, once for an edit and once for a new device. The
// two differ in how they treat empty fields.
void TestCatalogRecords::equipmentBody()
{
    const QJsonObject record{{"id", "EQ-7"},
                             {"name", "前台收银机"},
                             {"brand", "商米"},
                             {"model", "T2s"},
                             {"purchase_price", 3280},
                             {"purchase_date", "2023-05-12 09:30:00"},
                             {"warranty_end", "2026-05-12"},
                             {"status", "in_use"}};
    equipment::Form f = equipment::Form::of(record);
    // The price is held as the text the user edits, so the number 3280 becomes "3280" without
    // decimals. The purchase date drops its time of day.
    QCOMPARE(f.price, QStringLiteral("3280"));
    QCOMPARE(f.purchaseDate, QDate(2023, 5, 12));
    QCOMPARE(f.status, QStringLiteral("active"));

    // An edit that empties the brand and removes the warranty date sends both as cleared.
    f.brand = "  ";
    f.warrantyEnd.reset();
    f.notes = " 放在前台 ";
    // The flag true asks for the body of an edit. Fields the record never had, such as category,
    // are sent as empty text, a removed date as null, and the price as a number again. Objects are
    // compared whole, so an extra key such as id would fail.
    QCOMPARE(f.body(true), (QJsonObject{{"name", "前台收银机"},
                                        {"category", ""},
                                        {"brand", ""},
                                        {"model", "T2s"},
                                        {"serial_no", ""},
                                        {"location", ""},
                                        {"status", "active"},
                                        {"purchase_price", 3280},
                                        {"purchase_date", "2023-05-12"},
                                        {"warranty_end", QJsonValue()},
                                        {"notes", "放在前台"}}));

    // A new device leaves what is empty out; an empty price is 0.
    equipment::Form added = equipment::Form::of(std::nullopt);
    // Starting from no record gives a blank form. The spaces around the name are trimmed in the
    // body, not here.
    added.name = " 扫码枪 ";
    added.status = "maintenance";
    // Just three keys are left: the dates and the empty texts are absent, not null or "".
    QCOMPARE(added.body(false), (QJsonObject{{"name", "扫码枪"}, {"status", "maintenance"}, {"purchase_price", 0}}));
}

// Runs with a QCoreApplication: the records and QColor need no window system, so this test works
// without a display.
QTEST_GUILESS_MAIN(TestCatalogRecords)
#include "tst_catalog_records.moc"
