/*
 * Checks how a quote read from JSON becomes a SalesQuote and what the quote table then makes of
 * it, without a server or a window. SalesQuote::fromJson is the way in for the quote tests; its
 * result is compared field by field or handed to static functions of QuoteTable. Slots with a
 * _data partner run once for each row that partner adds. No state is shared between tests, so
 * their order does not matter.
 */
#include "app/models/sales_quote.h"
#include "app/screens/sales/quote_table.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

class TestQuoteRecords : public QObject
{
    Q_OBJECT
private slots:
    void statusParse_data();
    void statusParse();
    void cancelOnlyFromJsonTrue_data();
    void cancelOnlyFromJsonTrue();
    void quoteReadsLeniently();
    void itemRequestKeepsNullsAndRates();
    void pastDueAgainstLocalMidnight_data();
    void pastDueAgainstLocalMidnight();
    void validityCellColours();
    void unknownStateOffersNoCancel();
};

void TestQuoteRecords::statusParse_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QJsonValue>("label");
    QTest::addColumn<QuoteStatus>("expected");
    // A default QJsonValue is JSON null, not undefined, so this row still sends a status_label
    // key, with null in it.
    QTest::newRow("trimmed and any case") << "OPEN " << QJsonValue() << QuoteStatus::open;
    QTest::newRow("converted") << "converted" << QJsonValue("报价中") << QuoteStatus::converted;
    // The label here means expired, yet the code decides: a label is consulted only when the code
    // is not a known one.
    QTest::newRow("known code wins over the label") << "cancelled" << QJsonValue("已过期") << QuoteStatus::cancelled;
    QTest::newRow("unknown code by its label") << "pending" << QJsonValue(" 已过期 ") << QuoteStatus::expired;
    QTest::newRow("unknown code without label") << "pending" << QJsonValue() << QuoteStatus::unknown;
    QTest::newRow("blank label") << "pending" << QJsonValue("  ") << QuoteStatus::unknown;
    QTest::newRow("未知 never matches") << "x" << QJsonValue("未知") << QuoteStatus::unknown;
    // Codes ignore case, labels do not: "Open" is no label the parser knows, and with an empty
    // code nothing else is left to go by.
    QTest::newRow("label compared exactly") << "" << QJsonValue("Open") << QuoteStatus::unknown;
    QTest::newRow("nothing at all") << "" << QJsonValue() << QuoteStatus::unknown;
}

void TestQuoteRecords::statusParse()
{
    QFETCH(QString, code);
    QFETCH(QJsonValue, label);
    QFETCH(QuoteStatus, expected);
    QJsonObject o{{"id", 1}, {"status", code}};
    if (!label.isUndefined())
        o.insert("status_label", label);
    const SalesQuote q = SalesQuote::fromJson(o);
    QCOMPARE(q.status, expected);
    // Only the blanks go: "OPEN " is kept as "OPEN", not lowered, although it parses as open.
    QCOMPARE(q.statusCode, code.trimmed());
    // Code "pending" must read 未知（pending）; an empty code leaves the bare 未知 without brackets.
    if (expected == QuoteStatus::unknown) // the neutral badge names the code it came with
        QCOMPARE(QuoteTable::statusText(q),
                 code.trimmed().isEmpty() ? QStringLiteral("未知") : QStringLiteral("未知（%1）").arg(code.trimmed()));
}

void TestQuoteRecords::cancelOnlyFromJsonTrue_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("false") << QJsonValue(false) << false;
    // A truthy number or the word "true" must not unlock an irreversible action, so only the JSON
    // boolean counts.
    QTest::newRow("1") << QJsonValue(1) << false;
    QTest::newRow("\"true\"") << QJsonValue("true") << false;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestQuoteRecords::cancelOnlyFromJsonTrue()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, expected);
    QJsonObject o{{"id", 1}, {"status", "open"}};
    // The absent row leaves the key out altogether, which has to read as false too.
    if (!value.isUndefined())
        o.insert("can_cancel", value);
    QCOMPARE(SalesQuote::fromJson(o).canCancel, expected);
}

void TestQuoteRecords::quoteReadsLeniently()
{
    // Numbers arrive as strings, names as blanks, and two of the four items are no objects. None
    // of this may make the whole quote fail.
    const QJsonObject o = QJsonDocument::fromJson(R"({
        "id": "12", "quote_no": "BJ-12", "customer_id": 0, "customer_name": "  ",
        "valid_until": "  ", "total_amount": "1234.5", "status": "open", "created_at": "2024-03-05 10:00",
        "note": "月结", "items": [ {"product_id": "7", "product_name": "哈密瓜", "spec": "5kg", "unit_name": "箱",
        "unit_rate": "6", "quantity": 2, "unit_price": "88.5", "subtotal": 177}, 3, "x",
        {"product_id": null, "quantity": "abc"} ] })")
                              .object();
    const SalesQuote q = SalesQuote::fromJson(o);
    QCOMPARE(q.id, 12);
    QCOMPARE(q.quoteNo, QStringLiteral("BJ-12"));
    QCOMPARE(q.customerId, std::nullopt); // 0 is no customer
    QCOMPARE(q.displayCustomer(), QStringLiteral("散客"));
    // Blanks count as no date, so the quote has no limit rather than an unreadable one.
    QCOMPARE(q.validUntil, std::nullopt);
    QCOMPARE(q.totalAmount, 1234.5);
    QCOMPARE(q.createdAt, QStringLiteral("2024-03-05 10:00"));
    // Elements that are no objects are skipped.
    QCOMPARE(q.items.size(), 2);
    QCOMPARE(q.items.at(0), (QuoteItem{7, "哈密瓜", "5kg", "箱", 6, 2, 88.5}));
    // Unreadable fields take their fallbacks: rate 1, quantity and price 0.
    QCOMPARE(q.items.at(1), (QuoteItem{std::nullopt, "", "", "", 1, 0, 0}));
    // Without a quote number the id stands in, as #3.
    QCOMPARE(SalesQuote::fromJson({{"id", 3}}).shownNumber(), QStringLiteral("#3"));
    QCOMPARE(SalesQuote::fromJson({{"customer_name", " 艾力 "}, {"customer_id", 5}}).displayCustomer(),
             QStringLiteral("艾力"));
    // Items that are no list give none.
    QVERIFY(SalesQuote::fromJson({{"items", "many"}}).items.isEmpty());
}

void TestQuoteRecords::itemRequestKeepsNullsAndRates()
{
    // A line typed by hand has no product id; the name alone says what is quoted.
    const QuoteItem free{std::nullopt, "定制礼盒", "", "盒", 1, 3, 12.5};
    const QJsonObject body = free.toRequest();
    // Pins the number of keys, so a field added to or dropped from the request fails here. The
    // null product_id is sent, not left out.
    QCOMPARE(body.keys().size(), 7);
    QVERIFY(body.value("product_id").isNull());
    QCOMPARE(body.value("product_name").toString(), QStringLiteral("定制礼盒"));
    QCOMPARE(body.value("unit_rate").toDouble(), 1.0);
    QCOMPARE(body.value("quantity").toDouble(), 3.0);
    QCOMPARE(body.value("unit_price").toDouble(), 12.5);
    QCOMPARE(QuoteItem({7, "哈密瓜", "5kg", "箱", 6, 2, 88.5}).toRequest().value("product_id").toInteger(), 7);
}

void TestQuoteRecords::pastDueAgainstLocalMidnight_data()
{
    QTest::addColumn<QString>("validUntil");
    QTest::addColumn<bool>("pastDue");
    // Today is 2024-03-05 here.
    QTest::newRow("today") << "2024-03-05" << false;
    QTest::newRow("yesterday") << "2024-03-04" << true;
    // One minute before midnight still belongs to the fourth, so on the fifth it is past due.
    QTest::newRow("yesterday evening") << "2024-03-04T23:59:00" << true;
    QTest::newRow("tomorrow") << "2024-03-06" << false;
    // Text that is no date can never be past due, the same as a blank.
    QTest::newRow("not a date") << "下月底" << false;
    QTest::newRow("blank") << "   " << false;
}

void TestQuoteRecords::pastDueAgainstLocalMidnight()
{
    QFETCH(QString, validUntil);
    QFETCH(bool, pastDue);
    // The status is open in all rows, so only the date can change the result.
    const SalesQuote q = SalesQuote::fromJson({{"valid_until", validUntil}, {"status", "open"}});
    QCOMPARE(q.isPastDueOn(QDate(2024, 3, 5)), pastDue);
}

void TestQuoteRecords::validityCellColours()
{
    // Read once and used both for the dates and as the argument, so a midnight passing during the
    // test cannot pull them apart.
    const QDate today = QDate::currentDate();
    const QString yesterday = today.addDays(-1).toString(Qt::ISODate);
    auto cell = [&](const QString &date, const char *status) {
        return QuoteTable::validUntilCell(SalesQuote::fromJson({{"valid_until", date}, {"status", status}}), today);
    };
    const ErpSemanticColors &c = ErpTheme::semantic();
    QCOMPARE(cell(" ", "open").text, QStringLiteral("不限"));
    QCOMPARE(cell(" ", "open").color, c.textFaint);
    // Past due is red and bold only while the quote is open; the same date on a converted quote
    // stays muted at normal weight.
    QCOMPARE(cell(yesterday, "open").color, QColor::fromRgba(0xFFC62828));
    QCOMPARE(cell(yesterday, "open").weight, 600);
    QCOMPARE(cell(yesterday, "converted").color, c.textMuted);
    QCOMPARE(cell(yesterday, "converted").weight, 400);
    QCOMPARE(cell(today.toString(Qt::ISODate), "open").color, c.textMuted);
    // An unreadable date keeps the plain colour, not the faint one of a missing date.
    QCOMPARE(cell("过期了", "open").color, c.textMuted);
}

void TestQuoteRecords::unknownStateOffersNoCancel()
{
    const auto columns =
        QuoteTable::columns([](const SalesQuote &) {}, [](const SalesQuote &) {}, [](qint64 id) { return id == 2; });
    const auto steps = [&columns](const QJsonObject &o) {
        return columns.at(QuoteTable::Steps).cell(SalesQuote::fromJson(o)).actions;
    };
    // An open quote that may be cancelled offers two steps: quoting again first, cancelling
    // second.
    QCOMPARE(steps({{"id", 1}, {"status", "open"}, {"can_cancel", true}}).size(), 2);
    // A cancellation that runs keeps its button, disabled.
    QVERIFY(!steps({{"id", 2}, {"status", "open"}, {"can_cancel", true}}).at(1).enabled);
    // A state the console does not know gets no irreversible step, whatever the flag says.
    const auto unknown = steps({{"id", 3}, {"status", "pending"}, {"can_cancel", true}});
    QCOMPARE(unknown.size(), 1);
    QCOMPARE(unknown.at(0).toolTip, QStringLiteral("按此报价再报一次"));
}

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestQuoteRecords)
#include "tst_quote_records.moc"
