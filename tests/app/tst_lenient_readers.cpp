/*
 * Runs one table of JSON values, from plain numbers to nested objects, through the lenient readers
 * and pins what each reader makes of the same value. Every row goes through parse() to become a
 * QJsonValue, which readers() then hands to the integer, real, text, flag and relation readers in
 * turn, so a change in one reader shows beside the others. Two smaller groups check the text form
 * and equality of date ranges, and the reading of warehouse options from objects.
 */
#include "app/models/biz_extra.h"
#include "app/models/customer.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace lenient;

class TestLenientReaders : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its table by the _data suffix: the table is filled first, then
    // readers() runs once per row. Renaming one of the two breaks the pairing.
    void readers_data();
    void readers();
    void dateRange();
    void warehouseOption_data();
    void warehouseOption();
};

namespace {
// "absent" stands for a key that is not in the object.
QJsonValue parse(const QByteArray &json)
{
    // Looking up a missing key yields an undefined value, which differs from JSON null and cannot
    // be written as JSON text, hence the marker word.
    if (json == "absent")
        return QJsonObject().value(QStringLiteral("x"));
    return erpJsonValue(json);
}
} // namespace

void TestLenientReaders::readers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("asInt");
    QTest::addColumn<double>("asDbl");
    QTest::addColumn<QString>("asStr");
    QTest::addColumn<bool>("asBool");
    QTest::addColumn<bool>("asCustBool");
    QTest::addColumn<QString>("relName");

    // The values are streamed in the order of the addColumn calls above, and their types must
    // match those columns. Rows without a relation name leave rel out; the null string it defaults
    // to compares equal to an empty one.
    auto row = [](const char *name, const QByteArray &json, qint64 i, double d, const QString &s, bool b, bool cb,
                  const QString &rel = QString()) { QTest::newRow(name) << json << i << d << s << b << cb << rel; };
    // Integers and texts of integers.
    row("text 42 with blanks", "\" 42 \"", 42, 42.0, " 42 ", false, false);
    row("text -7", "\"-7\"", -7, -7.0, "-7", false, false);
    row("text 42abc", "\"42abc\"", 0, 0.0, "42abc", false, false);
    row("text 3", "\"3\"", 3, 3.0, "3", false, false);
    // Automatic base detection would take the leading zero as octal and give 8.
    row("text 010 is decimal", "\"010\"", 10, 10.0, "010", false, false);
    // Only the integer reader knows the hex prefix: 1 * 16 + 15 = 31, while the real reader gives
    // 0.
    row("text hex", "\"0x1F\"", 31, 0.0, "0x1F", false, false);
    // Above the qint64 limit of 9223372036854775807 the integer reader falls back to 0 and does
    // not clamp; the real reader still gets 1e20.
    row("text beyond 64 bits", "\"99999999999999999999\"", 0, 1e20, "99999999999999999999", false, false);
    row("number 7", "7", 7, 7.0, "7", true, true);
    // Qt reads a whole real as the integer: 7.0 and 12.0 give "7" and "12", not "7.0".
    row("number 7.0", "7.0", 7, 7.0, "7", true, true);
    row("number 12.0", "12.0", 12, 12.0, "12", true, true);
    // A text with a decimal point is no integer text, so _int gives 0 here although the number
    // 12.0 gives 12.
    row("text 12.0", "\"12.0\"", 0, 12.0, "12.0", false, false);
    // Reals: truncated toward zero by _int, their text form by _str.
    row("number 42.9", "42.9", 42, 42.9, "42.9", true, true);
    row("number -42.9", "-42.9", -42, -42.9, "-42.9", true, true);
    row("number 0.125", "0.125", 0, 0.125, "0.125", true, true);
    // Truncation applies only within the 64-bit range; a real outside it reads as 0.
    row("number 1e300", "1e300", 0, 1e300, "1e+300", true, true);
    row("number 1e-7", "1e-7", 0, 1e-7, "1e-7", true, true);
    row("text 3.5", "\"3.5\"", 0, 3.5, "3.5", false, false);
    row("text 1e3", "\"1e3\"", 0, 1000.0, "1e3", false, false);
    row("text 2.5e2 with blanks", "\" 2.5e2 \"", 0, 250.0, " 2.5e2 ", false, false);
    row("text 12.50", "\"12.50\"", 0, 12.5, "12.50", false, false);
    row("text abc", "\"abc\"", 0, 0.0, "abc", false, false);
    row("text nan", "\"nan\"", 0, 0.0, "nan", false, false);
    row("text Infinity", "\"Infinity\"", 0, 0.0, "Infinity", false, false);
    // Blanks, nulls, absent keys.
    row("empty text", "\"\"", 0, 0.0, "", false, false);
    row("blanks", "\"   \"", 0, 0.0, "   ", false, false);
    row("null", "null", 0, 0.0, "", false, false);
    row("absent", "absent", 0, 0.0, "", false, false);
    // Flags.
    row("true", "true", 0, 0.0, "true", true, true);
    row("false", "false", 0, 0.0, "false", false, false);
    row("number 2", "2", 2, 2.0, "2", true, true);
    row("number 0", "0", 0, 0.0, "0", false, false);
    // A number is true when it is not zero as a real; testing the truncated integer would give
    // false here.
    row("number -0.5", "-0.5", 0, -0.5, "-0.5", true, true);
    row("text 0", "\"0\"", 0, 0.0, "0", false, false);
    // Among number texts only "1" counts as true: "3" and "42" above are false, while the number 2
    // is true.
    row("text 1", "\"1\"", 1, 1.0, "1", true, true);
    // The one row where the two flag readers part: _bool accepts this word, custBool does not.
    row("text Active", "\"Active\"", 0, 0.0, "Active", true, false);
    row("text YES with blanks", "\" YES \"", 0, 0.0, " YES ", true, true);
    row("text TRUE", "\"TRUE\"", 0, 0.0, "TRUE", true, true);
    row("text no", "\"no\"", 0, 0.0, "no", false, false);
    row("text inactive", "\"inactive\"", 0, 0.0, "inactive", false, false);
    // Nested values: only _relName reads into an object.
    row("object name number", "{\"name\":5}", 0, 0.0, "{\"name\":5}", false, false, "5");
    // _str gives a nested value as compact JSON, so the expected text has no blanks between its
    // parts.
    row("object name text", "{\"id\":3,\"name\":\"总仓\"}", 0, 0.0, "{\"id\":3,\"name\":\"总仓\"}", false, false,
        "总仓");
    row("object without name", "{\"id\":3}", 0, 0.0, "{\"id\":3}", false, false, "");
    row("object name null", "{\"name\":null}", 0, 0.0, "{\"name\":null}", false, false, "");
    row("plain text is no relation", "\"总仓\"", 0, 0.0, "总仓", false, false, "");
    row("list", "[1,2]", 0, 0.0, "[1,2]", false, false, "");
}

void TestLenientReaders::readers()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, asInt);
    QFETCH(double, asDbl);
    QFETCH(QString, asStr);
    QFETCH(bool, asBool);
    QFETCH(bool, asCustBool);
    QFETCH(QString, relName);
    const QJsonValue v = parse(json);
    // Without this check a mistyped fixture could pass as a row that expects zeros and empty text.
    QVERIFY2(json == "absent" || !v.isUndefined(), "fixture JSON must parse");
    QCOMPARE(_int(v), asInt);
    QCOMPARE(_dbl(v), asDbl);
    QCOMPARE(_str(v), asStr);
    QCOMPARE(_bool(v), asBool);
    QCOMPARE(custBool(v), asCustBool);
    QCOMPARE(_relName(v), relName);
    // A related record's fields come from an object only; a row's own text wins over it unless empty.
    QCOMPARE(_obj(v).isEmpty(), !v.isObject() || v.toObject().isEmpty());
    // Only a truly empty text gives way to the fallback: the row of three blanks keeps its blanks.
    QCOMPARE(_strOr(v, QJsonValue(QStringLiteral("备用"))), asStr.isEmpty() ? QStringLiteral("备用") : asStr);
    QCOMPARE(_strOr(QJsonValue(QString()), v), asStr);
}

void TestLenientReaders::dateRange()
{
    QCOMPARE(DateTimeRangeValue::fmt(QDate(2025, 3, 7)), QStringLiteral("2025-03-07"));
    // Years are padded to four digits but not cut, so 12345 below keeps all five.
    QCOMPARE(DateTimeRangeValue::fmt(QDate(999, 12, 31)), QStringLiteral("0999-12-31"));
    QCOMPARE(DateTimeRangeValue::fmt(QDate(12345, 1, 2)), QStringLiteral("12345-01-02"));

    const auto march = DateTimeRangeValue::of(QDate(2025, 3, 1), QDate(2025, 3, 31));
    QCOMPARE(march.from, QStringLiteral("2025-03-01"));
    QCOMPARE(march.to, QStringLiteral("2025-03-31"));
    QCOMPARE(march.label(), QStringLiteral("2025-03-01 ~ 2025-03-31"));

    QVERIFY(march == DateTimeRangeValue::of(QDate(2025, 3, 1), QDate(2025, 3, 31)));
    QVERIFY(march == DateTimeRangeValue(QStringLiteral("2025-03-01"), QStringLiteral("2025-03-31")));
    QVERIFY(!(march == DateTimeRangeValue::of(QDate(2025, 3, 1), QDate(2025, 3, 30))));
    QVERIFY(!(march == DateTimeRangeValue::of(QDate(2025, 3, 2), QDate(2025, 3, 31))));
    // An empty optional differs from any filled one, so "no range chosen" never equals a range.
    std::optional<DateTimeRangeValue> none;
    QVERIFY(none != std::optional(march));
}

void TestLenientReaders::warehouseOption_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("text id") << QByteArray(R"({"id":"8","name":"总仓"})") << qint64(8) << "总仓";
    QTest::newRow("text id with blanks") << QByteArray(R"({"id":" 8 ","name":"总仓"})") << qint64(8) << "总仓";
    QTest::newRow("integer id") << QByteArray(R"({"id":3,"name":"门店仓"})") << qint64(3) << "门店仓";
    // A fractional id is refused and not truncated: _int would make 3 of 3.5, which could be the
    // id of another warehouse.
    QTest::newRow("real id") << QByteArray(R"({"id":3.5,"name":"x"})") << qint64(0) << "x";
    QTest::newRow("unreadable id") << QByteArray(R"({"id":"A1","name":"x"})") << qint64(0) << "x";
    QTest::newRow("null id, number name") << QByteArray(R"({"id":null,"name":12})") << qint64(0) << "12";
    QTest::newRow("empty object") << QByteArray("{}") << qint64(0) << "";
}

void TestLenientReaders::warehouseOption()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, name);
    // object() is empty when the text does not parse, so a mistyped row reads like the empty
    // object: id 0 and no name.
    const StockWarehouseOption o = StockWarehouseOption::fromJson(QJsonDocument::fromJson(json).object());
    QCOMPARE(o.id, id);
    QCOMPARE(o.name, name);
}

QTEST_GUILESS_MAIN(TestLenientReaders)
#include "tst_lenient_readers.moc"
