/*
 * Feeds lists of amounts to a running total through += and compares value() exactly with the
 * expected sum, or expects NaN where no sum in cents can be given. A second total mixes -= and +=
 * and must land on zero.
 */
#include "app/utils/money_sum.h"

#include <QtTest>

#include <cmath>
#include <limits>

class TestMoneySum : public QObject
{
    Q_OBJECT
private slots:
    void sum_data();
    void sum();
};

void TestMoneySum::sum_data()
{
    QTest::addColumn<QList<double>>("amounts");
    QTest::addColumn<double>("total"); // NaN: not a number
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("nothing") << QList<double>{} << 0.0;
    // In doubles 0.3 − 0.1 − 0.2 is −2.8e-17: a "-0.00" on screen.
    QTest::newRow("cancelling amounts are exactly zero") << QList<double>{0.3, -0.1, -0.2} << 0.0;
    QTest::newRow("ten dimes are a yuan") << QList<double>(10, 0.1) << 1.0;
    // Each 0.004 rounds to 0 cents, so the total is 0; adding first would give 0.012 and round to
    // 0.01.
    QTest::newRow("each amount to the cent first") << QList<double>{0.004, 0.004, 0.004} << 0.0;
    QTest::newRow("half a cent away from zero") << QList<double>{0.005, -0.005} << 0.0;
    QTest::newRow("large amounts") << QList<double>{12345678.91, 0.09} << 12345679.0;
    QTest::newRow("not a number spoils the sum") << QList<double>{1, nan, 2} << nan;
    QTest::newRow("infinity spoils the sum") << QList<double>{std::numeric_limits<double>::infinity()} << nan;
    QTest::newRow("beyond what cents count") << QList<double>{1e300} << nan;
    // One 9e12 is 9e14 cents, below 2^53 (about 9.007e15); 1200 of them make 1.08e18, where a
    // double no longer holds every whole cent.
    QTest::newRow("overflowing by many large amounts") << QList<double>(1200, 9e12) << nan;
}

void TestMoneySum::sum()
{
    QFETCH(QList<double>, amounts);
    QFETCH(double, total);
    MoneySum s;
    for (const double a : amounts)
        s += a;
    if (std::isnan(total))
        QVERIFY(std::isnan(s.value()));
    else
        QVERIFY2(s.value() == total, qPrintable(QString::number(s.value(), 'g', 17))); // exact, not fuzzy
    MoneySum d;
    d -= 0.1;
    d -= 0.2;
    d += 0.3;
    QCOMPARE(d.value(), 0.0);
}

QTEST_GUILESS_MAIN(TestMoneySum)
#include "tst_money_sum.moc"
