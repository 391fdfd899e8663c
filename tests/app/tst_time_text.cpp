/*
 * Checks that localTimeText turns times carrying a zone into local time and hands back text
 * without one, or text it cannot read, unchanged.
 */
#include "app/utils/time_text.h"

#include <QtTest>

#include <ctime>

class TestTimeText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void text_data();
    void text();
};

void TestTimeText::initTestCase()
{
    // Urumqi is UTC+8 by the official clock (Asia/Shanghai); a fixed zone keeps the cases stable.
    qputenv("TZ", "Asia/Shanghai");
    // Makes the C library take up the TZ value set just above, before any row is converted.
    tzset();
}

void TestTimeText::text_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("utc with fraction") << "2025-06-03T06:22:05.000000Z"
                                       << "2025-06-03 14:22:05";
    QTest::newRow("utc across midnight") << "2025-06-03T19:05:00Z"
                                         << "2025-06-04 03:05:00";
    // 14:22:05 at +06:00 is 06:22:05 plus two hours, 08:22:05 UTC, hence 16:22:05 at UTC+8.
    QTest::newRow("offset") << "2025-06-03 14:22:05+06:00"
                            << "2025-06-03 16:22:05";
    QTest::newRow("no zone stays as sent") << "2025-06-03 14:22:05"
                                           << "2025-06-03 14:22:05";
    QTest::newRow("date only") << "2025-06-03"
                               << "2025-06-03";
    QTest::newRow("unreadable") << "昨天 14:22"
                                << "昨天 14:22";
    QTest::newRow("empty") << ""
                           << "";
}

// Runs once per row. Rows whose two columns match must ignore the format as well; for the others,
// dropping the last three characters turns "14:22:05" into "14:22", as the shorter format gives.
void TestTimeText::text()
{
    QFETCH(QString, sent);
    QFETCH(QString, shown);
    QCOMPARE(localTimeText(sent), shown);
    // A shorter format applies to zoned times only.
    QCOMPARE(localTimeText(sent, QStringLiteral("yyyy-MM-dd HH:mm")), shown == sent ? sent : shown.chopped(3));
}

QTEST_GUILESS_MAIN(TestTimeText)
#include "tst_time_text.moc"
