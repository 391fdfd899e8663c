/*
 * Feeds small JSON texts to the inquiry records and checks what they read, show and send back.
 * Most tests come in pairs: a slot ending in _data fills a table, and the slot of the same name
 * runs once per row, fetching its columns by name. The records are plain values built by fromJson
 * or by hand, so the tests share nothing but the time zone fixed at the start. The last test goes
 * the other way and compares the JSON that payloads produce.
 */
#include "app/models/inquiry.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <ctime>

namespace {
// A quotation as "total/submitted/days": "100/s/3" is a submitted quotation of 100 delivered in 3 days.
QJsonObject quotation(const QString &spec)
{
    // value(i) gives an empty string past the end of the list, so a short text means no submit
    // time and 0 days. "0//4" splits into "0", "" and "4": total 0, not submitted, 4 days.
    const QStringList p = spec.split(QLatin1Char('/'));
    // The total stays text, so the tables can also hold one that is no number, such as "abc", and
    // the record has to read it.
    QJsonObject o{{"total_amount", p.value(0)}, {"delivery_days", p.value(2).toInt()}};
    if (p.value(1) == QLatin1String("s"))
        o.insert("submitted_at", "2024-11-06T10:00:00Z");
    return o;
}
} // namespace

class TestInquiryRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void status_data();
    void status();
    void rowReading();
    void dateOnly_data();
    void dateOnly();
    void detailLists();
    void supplierIdFallsBackToTheNestedObject_data();
    void supplierIdFallsBackToTheNestedObject();
    void comparison_data();
    void comparison();
    void quotationLabels_data();
    void quotationLabels();
    void optionExtra_data();
    void optionExtra();
    void payloads();
};

void TestInquiryRecords::initTestCase()
{
    // Dates of zoned times are read in the local calendar: fix it to the store's.
    qputenv("TZ", "Asia/Shanghai");
    // The C library may have read TZ already; tzset() makes it take the new value before a time is
    // converted.
    tzset();
}

// The column names and types must match the QFETCH calls in status(); a mismatch shows up when the
// test runs, not when it compiles. The last two columns hold the expected answers of
// canReceiveQuotation and canDecideInquiry.
void TestInquiryRecords::status_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("badge");
    QTest::addColumn<bool>("quotations");
    QTest::addColumn<bool>("decide");
    // The enum values go into the table as int, a type Qt Test can store and print without further
    // declarations.
    const int draft = int(InquiryStatus::draft), sent = int(InquiryStatus::sent),
              received = int(InquiryStatus::received), ordered = int(InquiryStatus::ordered),
              closed = int(InquiryStatus::closed), unknown = int(InquiryStatus::unknown);
    QTest::newRow("draft") << R"({"status":"draft"})" << draft << "草稿"
                           << "草稿" << true << true;
    // Blanks around the code are trimmed before it is matched, but letter case counts, as the row
    // with "Sent" shows.
    QTest::newRow("sent with blanks") << R"({"status":"  sent "})" << sent << "已发送"
                                      << "已发送" << true << true;
    QTest::newRow("received") << R"({"status":"received"})" << received << "已收报价"
                              << "已收报价" << true << true;
    QTest::newRow("ordered") << R"({"status":"ordered"})" << ordered << "已转采购"
                             << "已转采购" << false << false;
    QTest::newRow("closed") << R"({"status":"closed"})" << closed << "已关闭"
                            << "已关闭" << false << false;
    // A code the client does not know shows itself and allows nothing irreversible.
    QTest::newRow("capital letter") << R"({"status":"Sent"})" << unknown << "未知"
                                    << "Sent" << true << false;
    // Here label and badge part: the label is the general one for unknown, the badge is the
    // trimmed code itself.
    QTest::newRow("unknown word") << R"({"status":" expired "})" << unknown << "未知"
                                  << "expired" << true << false;
    // With no code to show, the badge falls back to the label.
    QTest::newRow("empty") << R"({"status":""})" << unknown << "未知"
                           << "未知" << true << false;
    QTest::newRow("missing") << R"({})" << unknown << "未知"
                             << "未知" << true << false;
    // A number is read as its text, so 3 becomes the unknown code "3" and not a missing one.
    QTest::newRow("number") << R"({"status":3})" << unknown << "未知"
                            << "3" << true << false;
}

// The same object is read as a list row and as a detail, and the row is also converted to a
// detail; all three must agree on status and badge.
void TestInquiryRecords::status()
{
    QFETCH(QString, json);
    QFETCH(int, status);
    QFETCH(QString, label);
    QFETCH(QString, badge);
    QFETCH(bool, quotations);
    QFETCH(bool, decide);
    const QJsonObject o = erpJsonObject(json.toUtf8());
    const InquiryRow row = InquiryRow::fromJson(o);
    const InquiryDetail detail = InquiryDetail::fromJson(o);
    QCOMPARE(int(row.status), status);
    QCOMPARE(int(detail.status), status);
    QCOMPARE(int(row.toDetail().status), status);
    QCOMPARE(inquiryStatusLabel(row.status), label);
    QCOMPARE(inquiryStatusBadgeText(row.status, row.statusCode), badge);
    QCOMPARE(inquiryStatusBadgeText(detail.status, detail.statusCode), badge);
    QCOMPARE(inquiryStatusBadgeText(row.toDetail().status, row.toDetail().statusCode), badge);
    QCOMPARE(canReceiveQuotation(row.status), quotations);
    QCOMPARE(canDecideInquiry(row.status), decide);
    // A known status must survive the trip to its code and back. Unknown is left out because many
    // different texts lead to it.
    if (row.status != InquiryStatus::unknown)
        QCOMPARE(parseInquiryStatus(inquiryStatusCode(row.status)), row.status);
}

void TestInquiryRecords::rowReading()
{
    // Numbers arrive as text here and as plain numbers there: "12" must read as 12 and "220" as
    // 220.0, just as 12345.5 does.
    const InquiryRow full = InquiryRow::fromJson(erpJsonObject(R"({
        "id": "12", "inquiry_no": "XJ20241105001", "title": "11 月干果补货询价", "expected_date": "2024-11-15",
        "status": "ordered", "quantity": "220", "amount": 12345.5, "notes": "整箱发货",
        "supplier": {"id": 2, "name": "喀什丝路干果批发"}, "created_at": "2024-11-05 09:41:00"})"));
    QCOMPARE(full.id, 12);
    QCOMPARE(full.inquiryNo, QStringLiteral("XJ20241105001"));
    QCOMPARE(full.expectedDate, std::optional<QString>(QStringLiteral("2024-11-15")));
    QCOMPARE(full.quantity, 220.0);
    QCOMPARE(full.amount, 12345.5);
    QCOMPARE(full.supplierName, QStringLiteral("喀什丝路干果批发"));
    // A row holds no lines or quotations, so the converted detail has both lists empty while the
    // head fields carry over.
    const InquiryDetail shown = full.toDetail();
    QCOMPARE(shown.title, full.title);
    QCOMPARE(shown.inquiryNo, full.inquiryNo);
    QCOMPARE(shown.expectedDate, full.expectedDate);
    QCOMPARE(shown.notes, full.notes);
    QVERIFY(shown.items.isEmpty() && shown.quotations.isEmpty());

    // Missing, null and mistyped values read as nothing; a supplier that is not an object counts as absent.
    const InquiryRow bare = InquiryRow::fromJson(
        erpJsonObject(R"({"expected_date": "", "quantity": "abc", "supplier": "喀什", "amount": null})"));
    QCOMPARE(bare.id, 0);
    // An empty date text becomes nullopt and not an optional holding an empty string, so
    // has_value() alone tells whether there is a date.
    QCOMPARE(bare.expectedDate, std::nullopt);
    QCOMPARE(bare.quantity, 0.0);
    QCOMPARE(bare.amount, 0.0);
    QCOMPARE(bare.supplierName, QString());
    QCOMPARE(bare.title, QString());
}

// A time with a zone gives its day in the local calendar; other text gives its first ten
// characters, or all of it when it is shorter.
void TestInquiryRecords::dateOnly_data()
{
    QTest::addColumn<QString>("createdAt");
    QTest::addColumn<QString>("date");
    QTest::newRow("nineteen characters") << "2024-11-05 23:41:09"
                                         << "2024-11-05";
    QTest::newRow("shorter than ten") << "2024-11"
                                      << "2024-11";
    QTest::newRow("empty") << ""
                           << "";
    // 20:30 UTC is already the next morning in Urumqi's business time.
    QTest::newRow("utc evening") << "2024-11-05T20:30:00.000000Z"
                                 << "2024-11-06";
    QTest::newRow("utc morning") << "2024-11-05T03:30:00Z"
                                 << "2024-11-05";
    // 23:30 at +08:00 is 15:30 UTC and 23:30 again in the zone set for the tests, so the day stays
    // the 5th.
    QTest::newRow("own offset") << "2024-11-05T23:30:00+08:00"
                                << "2024-11-05";
    // The cut falls after ten characters whatever they are: nine letters and the blank behind
    // them.
    QTest::newRow("not a time") << "yesterday afternoon"
                                << "yesterday ";
}

void TestInquiryRecords::dateOnly()
{
    QFETCH(QString, createdAt);
    QFETCH(QString, date);
    InquiryRow row;
    row.createdAt = createdAt;
    QCOMPARE(row.dateOnly(), date);
}

void TestInquiryRecords::detailLists()
{
    // An object, a number, null and a missing key in place of the list all give no items. The JSON
    // text doubles as the failure message, so a failing case names itself.
    for (const char *items : {R"({"items": {"product_id": 1}})", R"({"items": 3})", R"({"items": null})", "{}"})
        QVERIFY2(InquiryDetail::fromJson(erpJsonObject(items)).items.isEmpty(), items);

    // List entries that are not objects are dropped, not read as blank records: 3 goes, leaving
    // two items, and null and "x" go, leaving one quotation. Indexes count the kept entries, so
    // items.at(1) is the third entry of the JSON.
    const InquiryDetail d = InquiryDetail::fromJson(erpJsonObject(R"({
        "items": [{"product_id": 1, "quantity": "100", "unit_price": "17.20",
                   "product": {"name": "若羌灰枣", "spec": "500g", "unit": "袋"}},
                  3,
                  {"product_id": "3", "quantity": 40.5, "product": null}],
        "quotations": [null, {"id": 5, "status": "accepted"}, "x"]})"));
    QCOMPARE(d.items.size(), 2);
    QCOMPARE(d.items.at(0).productName, QStringLiteral("若羌灰枣"));
    QCOMPARE(d.items.at(0).spec, QStringLiteral("500g"));
    QCOMPARE(d.items.at(0).unit, QStringLiteral("袋"));
    QCOMPARE(d.items.at(0).unitPrice, 17.2);
    QCOMPARE(d.items.at(1).productId, 3);
    // A null product costs the line its name but not its place: its 40.5 still counts in the total
    // below, 100 + 40.5 = 140.5.
    QCOMPARE(d.items.at(1).productName, QString());
    QCOMPARE(d.totalQuantity(), 140.5);
    QCOMPARE(d.quotations.size(), 1);
    QVERIFY(d.quotations.at(0).isAccepted());
}

// A supplier_id of 0 counts as unset, like a missing one, and the nested supplier's id is used.
// With neither, the result is 0.
void TestInquiryRecords::supplierIdFallsBackToTheNestedObject_data()
{
    QTest::addColumn<QString>("json");
    // A cell must have exactly its column's type. A bare 7 would be an int, hence the qint64()
    // around the values.
    QTest::addColumn<qint64>("id");
    QTest::newRow("zero id, nested 7") << R"({"supplier_id": 0, "supplier": {"id": 7, "name": "甲"}})" << qint64(7);
    QTest::newRow("missing id, nested 7") << R"({"supplier": {"id": "7"}})" << qint64(7);
    QTest::newRow("own id wins") << R"({"supplier_id": 5, "supplier": {"id": 7}})" << qint64(5);
    QTest::newRow("text id") << R"({"supplier_id": "5"})" << qint64(5);
    QTest::newRow("neither") << R"({"supplier": null})" << qint64(0);
}

void TestInquiryRecords::supplierIdFallsBackToTheNestedObject()
{
    QFETCH(QString, json);
    QFETCH(qint64, id);
    QCOMPARE(InquiryQuotation::fromJson(erpJsonObject(json.toUtf8())).supplierId, id);
}

void TestInquiryRecords::comparison_data()
{
    QTest::addColumn<QStringList>("quotations");
    QTest::addColumn<int>("filled");
    // lowest and fastest are indexes into the full list of quotations, not into the filled ones.
    QTest::addColumn<int>("lowest"); // -1: none
    QTest::addColumn<int>("fastest");
    // 100 stands at 1 and 2, and the first wins. Delivery in 0 days does not compete, so there is
    // no fastest.
    QTest::newRow("equal totals: the earlier") << QStringList{"120/s/0", "100/s/0", "100/s/0"} << 3 << 1 << -1;
    QTest::newRow("nothing submitted, all 0") << QStringList{"0//0", "0//4"} << 0 << -1 << -1;
    // A total above 0 fills a quotation without a submit time. Entry 0 has days but is not filled,
    // entry 1 is filled but has 0 days, so neither is the fastest.
    QTest::newRow("a total alone fills") << QStringList{"0//2", "80//0"} << 1 << 1 << -1;
    // The 0 is passed over, 3 at index 2 beats 5, and the equal 3 at index 3 comes too late. All
    // totals are 10, so the lowest is index 0.
    QTest::newRow("days 0, 5, 3, 3") << QStringList{"10/s/0", "10/s/5", "10/s/3", "10/s/3"} << 4 << 0 << 2;
    QTest::newRow("unfilled days do not count") << QStringList{"0//1", "50/s/6"} << 1 << 1 << 1;
    // Submitted without a total: filled, but no price to be the cheapest with.
    QTest::newRow("submitted at 0 is no bargain") << QStringList{"0/s/2", "100/s/5", "120/s/4"} << 3 << 1 << 0;
    QTest::newRow("only unpriced") << QStringList{"0/s/2", "0/s/1"} << 2 << -1 << 1;
    // "abc" reads as 0: the submit time still fills the quotation, but it cannot be the lowest.
    QTest::newRow("unreadable total") << QStringList{"abc/s/0", "90/s/0"} << 2 << 1 << -1;
}

void TestInquiryRecords::comparison()
{
    QFETCH(QStringList, quotations);
    QFETCH(int, filled);
    QFETCH(int, lowest);
    QFETCH(int, fastest);
    QJsonArray list;
    for (const QString &q : quotations)
        list.append(quotation(q));
    const InquiryDetail d = InquiryDetail::fromJson(QJsonObject{{"quotations", list}});
    QCOMPARE(d.filledQuotations().size(), filled);
    // -1 takes the place of an empty optional, so one int column covers both outcomes.
    QCOMPARE(d.lowestIndex().value_or(-1), lowest);
    QCOMPARE(d.fastestIndex().value_or(-1), fastest);
    QCOMPARE(d.lowestQuotation().has_value(), lowest >= 0);
    // Without this guard a lowest of -1 would be used as a list index and the empty optional would
    // be dereferenced.
    if (lowest >= 0)
        QCOMPARE(d.lowestQuotation()->totalAmount, d.quotations.at(lowest).totalAmount);
    if (fastest >= 0)
        QCOMPARE(d.fastestQuotation()->deliveryDays, d.quotations.at(fastest).deliveryDays);
}

// Acceptance decides the label first, even at a total of 0. After that a submit time or a total
// above 0 gives 待定, and neither gives 等报价.
void TestInquiryRecords::quotationLabels_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("filled");
    QTest::newRow("accepted at 0") << R"({"status": "accepted", "total_amount": 0})"
                                   << "已选定" << false;
    // "0.00" is text that is present but reads as 0, so the quotation is still awaited.
    QTest::newRow("waiting") << R"({"status": "pending", "total_amount": "0.00"})"
                             << "等报价" << false;
    QTest::newRow("submitted") << R"({"submitted_at": "2024-11-06 10:00:00"})"
                               << "待定" << true;
    QTest::newRow("priced") << R"({"total_amount": "12.50"})"
                            << "待定" << true;
    QTest::newRow("Accepted is not accepted") << R"({"status": "Accepted", "total_amount": 3})"
                                              << "待定" << true;
    QTest::newRow("empty submit time") << R"({"submitted_at": ""})"
                                       << "等报价" << false;
}

void TestInquiryRecords::quotationLabels()
{
    QFETCH(QString, json);
    QFETCH(QString, label);
    QFETCH(bool, filled);
    const InquiryQuotation q = InquiryQuotation::fromJson(erpJsonObject(json.toUtf8()));
    QCOMPARE(q.statusLabel(), label);
    QCOMPARE(q.isFilled(), filled);
}

// The brackets take the spec first, then the contact person, then the phone. A spec that is empty
// or the text "null" is passed over.
void TestInquiryRecords::optionExtra_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("label");
    QTest::newRow("product spec") << R"({"id": 3, "name": "阿克苏纸皮核桃", "spec": "1kg"})" << qint64(3)
                                  << "阿克苏纸皮核桃（1kg）";
    QTest::newRow("spec null text, contact set")
        << R"({"id": 1, "name": "天山果业", "spec": "null", "contact_person": "买买提"})" << qint64(1)
        << "天山果业（买买提）";
    // An empty contact ends the search without brackets, while the null contact of the next row
    // lets the phone through.
    QTest::newRow("empty contact hides phone")
        << R"({"id": 2, "name": "古丽商行", "contact_person": "", "phone": "135"})" << qint64(2) << "古丽商行";
    // The id 4.9 is cut to 4, not rounded to 5, and a phone given as a number is shown as text.
    QTest::newRow("null contact, phone") << R"({"id": 4.9, "name": "伊犁乳业", "contact_person": null, "phone": 999})"
                                         << qint64(4) << "伊犁乳业（999）";
    QTest::newRow("empty spec, contact") << R"({"id": 5, "name": "米东总仓", "spec": "", "contact_person": "艾尔肯"})"
                                         << qint64(5) << "米东总仓（艾尔肯）";
    QTest::newRow("nothing") << R"({"name": "旗舰店前仓"})" << qint64(0) << "旗舰店前仓";
    QTest::newRow("number name") << R"({"id": 6, "name": 6})" << qint64(6) << "6";
}

void TestInquiryRecords::optionExtra()
{
    QFETCH(QString, json);
    QFETCH(qint64, id);
    QFETCH(QString, label);
    const InquiryOptionItem o = InquiryOptionItem::fromJson(erpJsonObject(json.toUtf8()));
    QCOMPARE(o.id, id);
    QCOMPARE(o.label(), label);
}

void TestInquiryRecords::payloads()
{
    InquiryPayload bare;
    bare.title = QStringLiteral("  冬季乳品备货 ");
    bare.notes = QStringLiteral("   ");
    bare.items = {{17, 240}, {18, 1.5}};
    // Whole objects are compared, so an extra key would fail too: blank notes are sent as empty
    // text and no suppliers as an empty list, but an unset date has no key.
    QCOMPARE(bare.toJson(), erpJsonObject(R"({"title": "冬季乳品备货", "notes": "", "supplier_ids": [],
        "items": [{"product_id": 17, "quantity": 240}, {"product_id": 18, "quantity": 1.5}]})"));

    InquiryPayload full = bare;
    full.expectedDate = QStringLiteral("2024-12-01");
    full.notes = QStringLiteral(" 冷链配送 ");
    // Deliberately unsorted: the ids must be sent in the order given.
    full.supplierIds = {3, 1, 2};
    const QJsonObject json = full.toJson();
    QCOMPARE(json.value("expected_date").toString(), QStringLiteral("2024-12-01"));
    QCOMPARE(json.value("notes").toString(), QStringLiteral("冷链配送"));
    QCOMPARE(json.value("supplier_ids").toArray(), (QJsonArray{3, 1, 2}));

    // Emptying the date drops the key again, as if it had not been set.
    full.expectedDate = QString();
    QVERIFY(!full.toJson().contains("expected_date"));

    // Prices are rounded to cents when sent: 3.14159 becomes 3.14, and 0.125, which a double holds
    // exactly, goes up to 0.13. A price of 0 is sent as 0, not left out.
    for (const auto &[price, sent] : {std::pair{3.14159, 3.14}, {2.5, 2.5}, {0.125, 0.13}, {12.0, 12.0}, {0.0, 0.0}})
        QCOMPARE((QuotationLineInput{7, price}.toJson()), (QJsonObject{{"product_id", 7}, {"unit_price", sent}}));
}

// No widgets are used, so a main function without a GUI is enough. The moc include is needed
// because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestInquiryRecords)
#include "tst_inquiry_records.moc"
