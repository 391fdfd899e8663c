/*
 * Checks how money amounts become text, sign and colour. The static formatNumber() and signOf()
 * are tried on bare doubles first, then ErpMoney widgets are built to see that the same rounding
 * decides their sign and colour. Slots ending in _data fill the table for the slot they are named
 * after, which runs once per row. The last slot switches the application's theme while widgets
 * exist and ends on the light one, which the colour table also takes its expected values from.
 */
#include "erp_ui/components/erp_money.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QtTest>

#include <limits>

class TestErpMoney : public QObject
{
    Q_OBJECT
private slots:
    void formatNumber_data();
    void formatNumber();
    void signOf();
    void display_data();
    void display();
    void displayFollowsTheme();
};

void TestErpMoney::formatNumber_data()
{
    // formatNumber() must fetch these columns with exactly these types. A string literal streamed
    // into a row is stored as a QString.
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("one and a half million") << 1500000.0 << 2 << "1,500,000.00";
    QTest::newRow("rounding adds a group") << 999.999 << 2 << "1,000.00";
    // 987.5 is exact in binary, so this is a true tie; going away from zero gives -988.
    QTest::newRow("negative tie away from zero") << -987.5 << 0 << "-988";
    // The sign is the shown value's: what rounds to zero has none.
    QTest::newRow("below half a cent is zero") << -0.001 << 2 << "0.00";
    // In doubles this comes to about -2.8e-17, so a sign taken from the raw value would print
    // "-0.00".
    QTest::newRow("float noise is zero") << 0.3 - 0.1 - 0.2 << 2 << "0.00";
    QTest::newRow("salary deduction to the cent") << 3800.7 + 200.1 - 4000.8 << 2 << "0.00";
    // The double nearest 0.005 lies slightly above it, so the size rounds up to 0.01 and the minus
    // stays.
    QTest::newRow("half a cent keeps its sign") << -0.005 << 2 << "-0.01";
    QTest::newRow("below half a unit with no decimals") << -0.4 << 0 << "0";
    QTest::newRow("one decimal") << -0.04 << 1 << "0.0";
    QTest::newRow("one cent") << -0.01 << 2 << "-0.01";
    // 0.125 is exact in binary. Rounding ties to even would give 0.12, so this row pins the rule,
    // as 2.5 does below.
    QTest::newRow("binary tie 0.125") << 0.125 << 2 << "0.13";
    QTest::newRow("tie 2.5 no decimals") << 2.5 << 0 << "3";
    QTest::newRow("hundred thousand") << 100000.0 << 2 << "100,000.00";
    QTest::newRow("zero") << 0.0 << 2 << "0.00";
    QTest::newRow("negative zero is not negative") << -0.0 << 2 << "0.00";
    QTest::newRow("twelve whole") << 12.0 << 0 << "12";
    QTest::newRow("hundred") << 100.0 << 2 << "100.00";
    QTest::newRow("no comma below a thousand") << 999.0 << 0 << "999";
    QTest::newRow("thousand") << 1000.0 << 0 << "1,000";
    // The nearest double is about 1.00499999999999989, so rounding down is right for the value
    // really held.
    QTest::newRow("1.005 is below the tie in binary") << 1.005 << 2 << "1.00";
    QTest::newRow("negative million") << -1234567.891 << 2 << "-1,234,567.89";
    QTest::newRow("pi to one decimal") << 3.14159 << 1 << "3.1";
    QTest::newRow("twenty decimals") << 0.5 << 20 << "0.50000000000000000000";
    QTest::newRow("decimals above 20 clamp") << 0.5 << 25 << "0.50000000000000000000";
    QTest::newRow("negative decimals clamp to 0") << 7.6 << -1 << "8";
    QTest::newRow("beyond 1e21 stays fixed-point") << 1e21 << 0 << "1,000,000,000,000,000,000,000";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 2 << "—";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 2 << "—";
}

void TestErpMoney::formatNumber()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    QCOMPARE(ErpMoney::formatNumber(value, decimals), text);
}

void TestErpMoney::signOf()
{
    // Without a second argument the sign is judged at two decimals: 0.004 shows as 0.00 and has
    // none, 0.005 shows as 0.01 and is positive.
    QCOMPARE(ErpMoney::signOf(-0.001), 0);
    QCOMPARE(ErpMoney::signOf(0.004), 0);
    QCOMPARE(ErpMoney::signOf(0.005), 1);
    QCOMPARE(ErpMoney::signOf(-0.4, 0), 0);
    QCOMPARE(ErpMoney::signOf(-0.6, 0), -1);
    // Infinity is shown as a dash, so it has no sign either.
    QCOMPARE(ErpMoney::signOf(std::numeric_limits<double>::infinity()), 0);
}

void TestErpMoney::display_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<bool>("colorize");
    QTest::addColumn<bool>("showSign");
    QTest::addColumn<QColor>("fixed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("color");
    // display() applies no theme itself, so it relies on the light one being in force.
    const uint text = ErpTheme::light().text.rgba();
    const uint muted = ErpTheme::light().semantic.textMuted.rgba();
    // A default QColor is invalid, which display() takes to mean that no fixed colour is set.
    QTest::newRow("negative colorized") << -56.7 << true << false << QColor() << "¥-56.70" << 0xFFC62828u;
    QTest::newRow("zero colorized is muted") << 0.0 << true << false << QColor() << "¥0.00" << muted;
    QTest::newRow("positive colorized") << 1234.5 << true << false << QColor() << "¥1,234.50" << 0xFF15803Du;
    QTest::newRow("show sign") << 5.0 << false << true << QColor() << "¥+5.00" << text;
    QTest::newRow("no plus on zero") << 0.0 << false << true << QColor() << "¥0.00" << text;
    QTest::newRow("no plus on negative") << -5.0 << false << true << QColor() << "¥-5.00" << text;
    QTest::newRow("plain") << -5.0 << false << false << QColor() << "¥-5.00" << text;
    QTest::newRow("fixed colour wins over colorize")
        << -5.0 << true << false << QColor(0xFF2563EB) << "¥-5.00" << 0xFF2563EBu;
    QTest::newRow("noise below a cent colorized is muted")
        << 0.3 - 0.1 - 0.2 << true << false << QColor() << "¥0.00" << muted;
    QTest::newRow("a thousandth gets no plus") << 0.001 << false << true << QColor() << "¥0.00" << text;
    QTest::newRow("nan colorized is muted")
        << std::numeric_limits<double>::quiet_NaN() << true << false << QColor() << "¥—" << muted;
}

void TestErpMoney::display()
{
    QFETCH(double, amount);
    QFETCH(bool, colorize);
    QFETCH(bool, showSign);
    QFETCH(QColor, fixed);
    QFETCH(QString, text);
    QFETCH(uint, color);
    ErpMoney money(amount, 18, 700);
    money.setColorize(colorize);
    money.setShowSign(showSign);
    // setColor() is skipped for an invalid colour, so these rows show what the widget picks by
    // itself.
    if (fixed.isValid())
        money.setColor(fixed);
    QCOMPARE(money.text(), text);
    QCOMPARE(money.textColor().rgba(), color);
    // "¥" in the same colour at 72 %.
    QCOMPARE(money.symbolColor().rgb(), money.textColor().rgb());
    // 255 * 0.72 is 183.6, so the alpha must be 184. The line above compares rgb(), which leaves
    // alpha out.
    QCOMPARE(money.symbolColor().alpha(), qRound(255 * 0.72));
    QVERIFY(money.sizeHint().width() > 0);
    // 18 * 1.35 is 24.3, cut to 24 by the cast.
    QVERIFY(money.sizeHint().height() >= int(18 * 1.35));
}

void TestErpMoney::displayFollowsTheme()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    // The widgets are built before the theme changes, so colours read just once in the constructor
    // would fail below.
    ErpMoney plain(10, 15, 600), zero(0, 15, 600), red(-1, 15, 600);
    zero.setColorize(true);
    red.setColorize(true);
    ErpTheme::apply(*app, ErpTheme::dark());
    QCOMPARE(plain.textColor().rgba(), 0xFFF1F3F6u);
    QCOMPARE(zero.textColor().rgba(), 0xFF9AA3AFu); // textMuted of the dark theme
    QCOMPARE(red.textColor().rgba(), 0xFFC62828u);  // sign colours are fixed in both themes
    ErpTheme::apply(*app, ErpTheme::light());
    QCOMPARE(plain.textColor().rgba(), 0xFF24282Eu);
}

// QTEST_MAIN supplies the QApplication that widgets need. The .moc include is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestErpMoney)
#include "tst_erp_money.moc"
