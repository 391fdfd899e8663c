/*
 * Checks how JSON values are read as numbers or maps and how doubles become display text, using
 * tables of literal inputs and expected results. Each slot ending in _data fills a table, and
 * QtTest runs the slot of the same name without that suffix once per row. QFETCH finds a column by
 * its name and type, so both slots of a pair must agree on them. The JSON rows are raw text that
 * passes through parse() first, so real parser output reaches the readers. No state is shared
 * between rows.
 */
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <limits>

class TestJsonReaders : public QObject
{
    Q_OBJECT
private slots:
    void jsonNum_data();
    void jsonNum();
    void jsonIntOrNull_data();
    void jsonIntOrNull();
    void jsonDoubleAndMap();
    void wholeNumber_data();
    void wholeNumber();
    void numberText_data();
    void numberText();
    void quantityText_data();
    void quantityText();
    void fixedText_data();
    void fixedText();
};

namespace {
// Wraps the text in an array so that a bare scalar is parsed inside a proper JSON document: 7
// becomes [7], and element 0 is the value. Malformed text gives an empty array, whose at(0) is an
// undefined value.
QJsonValue parse(const QByteArray &json)
{
    return QJsonDocument::fromJson("[" + json + "]").array().at(0);
}
} // namespace

void TestJsonReaders::jsonNum_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("isInt");
    QTest::addColumn<double>("value");
    QTest::newRow("int text with blanks") << QByteArray("\" 12 \"") << true << true << 12.0;
    QTest::newRow("decimal text") << QByteArray("\"12.50\"") << true << false << 12.5;
    QTest::newRow("empty text") << QByteArray("\"\"") << false << false << 0.0;
    QTest::newRow("blanks") << QByteArray("\"   \"") << false << false << 0.0;
    // The whole text has to be a number; a numeric prefix such as 12 does not count.
    QTest::newRow("letters") << QByteArray("\"12abc\"") << false << false << 0.0;
    QTest::newRow("true") << QByteArray("true") << false << false << 0.0;
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << false << false << 0.0;
    QTest::newRow("Infinity text") << QByteArray("\"Infinity\"") << false << false << 0.0;
    QTest::newRow("nan lower") << QByteArray("\"nan\"") << false << false << 0.0;
    QTest::newRow("inf") << QByteArray("\"inf\"") << false << false << 0.0;
    QTest::newRow("null") << QByteArray("null") << false << false << 0.0;
    QTest::newRow("array") << QByteArray("[1]") << false << false << 0.0;
    QTest::newRow("object") << QByteArray("{}") << false << false << 0.0;
    QTest::newRow("number int") << QByteArray("7") << true << true << 7.0;
    QTest::newRow("number real") << QByteArray("7.25") << true << false << 7.25;
    QTest::newRow("negative text") << QByteArray("\"-3\"") << true << true << -3.0;
    QTest::newRow("hex text") << QByteArray("\"0x1F\"") << true << true << 31.0;
    // Automatic base detection would read 010 as octal, giving 8. The expected 10 fixes decimal
    // reading even though the 0x prefix above is honoured.
    QTest::newRow("leading zero is decimal") << QByteArray("\"010\"") << true << true << 10.0;
    // Exponent notation gives a double even when the value is whole.
    QTest::newRow("exponent text") << QByteArray("\"1e3\"") << true << false << 1000.0;
    // The largest qint64 is about 9.22e18, so this text cannot be an integer and falls back to a
    // double.
    QTest::newRow("huge text out of range is a double")
        << QByteArray("\"99999999999999999999\"") << true << false << 1e20;
    // The value exceeds the largest double, about 1.8e308, and must come back absent instead of
    // infinite.
    QTest::newRow("overflowing exponent") << QByteArray("\"1e999\"") << false << false << 0.0;
}

void TestJsonReaders::jsonNum()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    QFETCH(bool, isInt);
    QFETCH(double, value);
    // The leading :: is needed because this slot hides the free function of the same name.
    const auto n = ::jsonNum(parse(json));
    QCOMPARE(n.has_value(), present);
    if (!present)
        return;
    QCOMPARE(n->isInt(), isInt);
    QCOMPARE(n->toDouble(), value);
}

void TestJsonReaders::jsonIntOrNull_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("value");
    // Halves round away from zero, in both directions; rounding to even would give 2 and -2.
    QTest::newRow("2.5") << QByteArray("2.5") << true << qint64(3);
    QTest::newRow("-2.5") << QByteArray("-2.5") << true << qint64(-3);
    QTest::newRow("text 7") << QByteArray("\"7\"") << true << qint64(7);
    QTest::newRow("text 7.4") << QByteArray("\"7.4\"") << true << qint64(7);
    QTest::newRow("empty") << QByteArray("\"\"") << false << qint64(0);
    QTest::newRow("bool") << QByteArray("false") << false << qint64(0);
}

void TestJsonReaders::jsonIntOrNull()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, present);
    QFETCH(qint64, value);
    const auto n = ::jsonIntOrNull(parse(json));
    QCOMPARE(n.has_value(), present);
    if (present)
        QCOMPARE(*n, value);
}

void TestJsonReaders::wholeNumber_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<bool>("present");
    QTest::addColumn<qint64>("value");
    QTest::newRow("7.9") << 7.9 << true << qint64(7);
    // Truncation goes toward zero; flooring would give -8.
    QTest::newRow("-7.9") << -7.9 << true << qint64(-7);
    // The accepted range is half-open. -2^63 is exactly the smallest qint64, while 2^63 is one
    // more than the largest, and converting it would be undefined behaviour.
    QTest::newRow("-2^63 fits") << -9223372036854775808.0 << true << std::numeric_limits<qint64>::min();
    QTest::newRow("2^63 does not") << 9223372036854775808.0 << false << qint64(0);
    QTest::newRow("1e308") << 1e308 << false << qint64(0);
    QTest::newRow("-1e308") << -1e308 << false << qint64(0);
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << false << qint64(0);
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << qint64(0);
}

void TestJsonReaders::wholeNumber()
{
    QFETCH(double, number);
    QFETCH(bool, present);
    QFETCH(qint64, value);
    const std::optional<qint64> n = ::wholeNumber(number);
    QCOMPARE(n.has_value(), present);
    if (present)
        QCOMPARE(*n, value);
}

void TestJsonReaders::jsonDoubleAndMap()
{
    // jsonDouble turns anything unreadable into 0.0, so a caller who must tell absent from zero
    // needs jsonDoubleOrNull.
    QCOMPARE(jsonDouble(QJsonValue(QJsonValue::Null)), 0.0);
    QCOMPARE(jsonDouble(QJsonValue("abc")), 0.0);
    QCOMPARE(jsonDouble(QJsonArray{1}), 0.0);
    QCOMPARE(jsonDouble(QJsonValue(3)), 3.0);
    QCOMPARE(jsonDouble(QJsonValue()), 0.0);
    QVERIFY(!jsonDoubleOrNull(QJsonValue("x")));
    QCOMPARE(*jsonDoubleOrNull(QJsonValue("2.5")), 2.5);
    QVERIFY(!jsonMap(QJsonArray{}));
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    QCOMPARE(*jsonMap(QJsonObject{{"a", 1}}), (QJsonObject{{"a", 1}}));
}

void TestJsonReaders::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12.0";
    QTest::newRow("zero") << 0.0 << "0.0";
    QTest::newRow("fraction") << 0.125 << "0.125";
    QTest::newRow("tenth") << 0.1 << "0.1";
    QTest::newRow("million") << 1e6 << "1000000.0";
    QTest::newRow("negative") << -3.5 << "-3.5";
    // Plain notation reaches down to 0.000001 and up to 1e20; the rows at 1e-7 and 1e21 switch to
    // an exponent, written without a padding zero.
    QTest::newRow("small") << 0.000001 << "0.000001";
    QTest::newRow("tiny") << 1e-7 << "1e-7";
    QTest::newRow("big") << 1e21 << "1e+21";
    QTest::newRow("below big") << 1e20 << "100000000000000000000.0";
    QTest::newRow("third") << 1.0 / 3 << "0.3333333333333333";
    QTest::newRow("tiny mantissa") << 1.5e-7 << "1.5e-7";
}

void TestJsonReaders::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::numberText(value), text);
}

void TestJsonReaders::quantityText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 12.0 << "12";
    QTest::newRow("negative whole") << -3.0 << "-3";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("half") << 12.5 << "12.50";
    QTest::newRow("thousands without separators") << 12345.0 << "12345";
    QTest::newRow("fraction of thousands") << 1234.5 << "1234.50";
    // 0.125 is exact in binary, so this is a true tie; rounding to even would give 0.12.
    QTest::newRow("exact binary tie rounds away") << 0.125 << "0.13";
    QTest::newRow("negative fraction") << -0.5 << "-0.50";
    QTest::newRow("near whole is not whole") << 2.0000001 << "2.00";
    // The value is whole but does not fit qint64, so it takes the two-decimal form.
    QTest::newRow("beyond the integer range") << 1e20 << "100000000000000000000.00";
    QTest::newRow("below a hundredth") << 0.001 << "0.00";
    QTest::newRow("below a hundredth negative") << -0.001 << "0.00";
    // The subtraction leaves about -2.8e-17: not whole, so two decimals are shown, and the minus
    // sign is dropped because all digits round to zero.
    QTest::newRow("sum noise") << 0.3 - 0.1 - 0.2 << "0.00";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "—";
}

void TestJsonReaders::fixedText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("thousands ungrouped") << 126150.0 << 2 << "126150.00";
    QTest::newRow("negative") << -1234.5 << 2 << "-1234.50";
    QTest::newRow("deduction to the cent") << 3800.7 + 200.1 - 4000.8 << 2 << "0.00";
    QTest::newRow("small parts to the cent") << 0.7 + 0.1 - 0.8 << 2 << "0.00";
    // The sign stays here because the rounded result is not zero, unlike -0.4 with no decimals
    // below.
    QTest::newRow("half a cent keeps its sign") << -0.005 << 2 << "-0.01";
    QTest::newRow("no decimals") << -0.4 << 0 << "0";
    QTest::newRow("tie away from zero") << 0.125 << 2 << "0.13";
    // The number of decimals is capped: asking for 25 yields fewer digits.
    QTest::newRow("decimals clamp") << 0.5 << 25 << "0.50000000000000000000";
    QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << 2 << "—";
}

void TestJsonReaders::fixedText()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(::fixedText(value, decimals), text);
}

void TestJsonReaders::quantityText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(::quantityText(value), text);
}

QTEST_MAIN(TestJsonReaders)
#include "tst_json_readers.moc"
