/*
 * Checks how the records for held orders and staff shifts are read from JSON and what they compute
 * from it, without server or controllers. Each test builds a record with fromJson and compares its
 * fields or derived values. The inputs mix numbers written as text, nulls, wrong types and missing
 * keys, because reading must fall back to a defined value and not fail. Ages are measured against
 * a fixed time passed in, so the results do not depend on the clock.
 */
#include "app/models/pos_ops.h"

#include <QJsonArray>
#include <QtTest>

class TestPosRecords : public QObject
{
    Q_OBJECT
private slots:
    void heldMinutes_data();
    void heldMinutes();
    void holdReadsItsLines();
    void displayNames();
    void openShiftFlagOnlyFromJsonTrue_data();
    void openShiftFlagOnlyFromJsonTrue();
    void shiftReadsNestedNamesAndOptionals();
    void cashDifference_data();
    void cashDifference();
    void sumsAreInCents();
};

void TestPosRecords::heldMinutes_data()
{
    QTest::addColumn<QString>("heldAt");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("stale");
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0, 0));
    const auto ago = [&now](int secs) { return now.addSecs(-secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); };
    // The limit is one full hour: 3599 s rounds down to 59 minutes and is fresh, 3600 s gives 60
    // and is stale.
    QTest::newRow("59m59s") << ago(3599) << 59 << false;
    QTest::newRow("60m") << ago(3600) << 60 << true;
    QTest::newRow("135m, ISO T") << now.addSecs(-135 * 60).toString(Qt::ISODate) << 135 << true;
    // A time ahead of now, as from a clock that differs, counts as 0 minutes. That is distinct
    // from -1, which stands for an empty or unreadable time; neither is ever stale.
    QTest::newRow("future") << ago(-600) << 0 << false;
    QTest::newRow("empty") << QString() << -1 << false;
    QTest::newRow("unreadable") << QStringLiteral("昨天下午") << -1 << false;
    // This text ends in "Z" and has to be converted from UTC. Read as local time, the age would be
    // off by the machine's offset.
    QTest::newRow("zone") << now.toUTC().addSecs(-90 * 60).toString(Qt::ISODate) << 90 << true;
}

void TestPosRecords::heldMinutes()
{
    QFETCH(QString, heldAt);
    QFETCH(int, minutes);
    QFETCH(bool, stale);
    // Must be the same moment as in the data function, since the ages there are counted back from
    // it.
    const QDateTime now(QDate(2024, 5, 1), QTime(12, 0, 0));
    const PosHold hold = PosHold::fromJson(QJsonObject{{"hold_key", "H1"}, {"held_at", heldAt}});
    QCOMPARE(hold.heldMinutesAt(now), minutes);
    QCOMPARE(hold.isStaleAt(now), stale);
}

void TestPosRecords::holdReadsItsLines()
{
    // The key is a number and the amount is text, yet both are read. Of the four elements in
    // "cart_items" the bare 7 is skipped, so three lines remain and the tea moves up to index 2.
    const PosHold hold = PosHold::fromJson(
        QJsonObject{{"hold_key", 1024},
                    {"total_amount", "36.50"},
                    {"customer_id", 0},
                    {"cart_items", QJsonArray{QJsonObject{{"name", "馕"}, {"qty", 3}, {"price", "2.5"}},
                                              QJsonObject{{"product_name", "酸奶"}, {"name", "x"}, {"quantity", 1.5}},
                                              7, QJsonObject{{"product_name", QJsonValue()}, {"name", "茶"}}}}});
    QCOMPARE(hold.holdKey, QStringLiteral("1024"));
    QCOMPARE(hold.totalAmount, 36.5);
    QVERIFY(!hold.customerId); // 0 reads as none
    QCOMPARE(hold.items.size(), 3);
    QCOMPARE(hold.items[0].productName, QStringLiteral("馕"));
    QCOMPARE(hold.items[0].quantity, 3.0); // "qty" when there is no "quantity"
    QCOMPARE(hold.items[0].unitPrice, 2.5);
    // When both names are present "product_name" wins, and "name" is used only if the first is
    // missing or null.
    QCOMPARE(hold.items[1].productName, QStringLiteral("酸奶"));
    QCOMPARE(hold.items[1].quantity, 1.5);
    QCOMPARE(hold.items[2].productName, QStringLiteral("茶")); // a null name falls back

    QVERIFY(PosHold::fromJson(QJsonObject{{"hold_key", "A"}}).items.isEmpty());
    QVERIFY(PosHold::fromJson(QJsonObject{{"cart_items", "not a list"}}).items.isEmpty());
    QCOMPARE(PosHold::fromJson(QJsonObject{{"total_amount", "abc"}}).totalAmount, 0.0);
}

void TestPosRecords::displayNames()
{
    // Blank counts as missing, so three spaces give the walk-in label. A real name is only trimmed
    // at both ends.
    QCOMPARE(PosHold::fromJson(QJsonObject{{"customer_name", "   "}}).displayCustomer(), QStringLiteral("散客"));
    QCOMPARE(PosHold::fromJson(QJsonObject{{"customer_name", " 艾力 "}}).displayCustomer(), QStringLiteral("艾力"));
    QCOMPARE(StaffShift::fromJson(QJsonObject{{"warehouse_name", ""}}).displayWarehouse(),
             QStringLiteral("未指定仓库"));
    QCOMPARE(StaffShift::fromJson(QJsonObject{{"warehouse", QJsonObject{{"name", "米东总仓"}}}}).displayWarehouse(),
             QStringLiteral("米东总仓"));
}

void TestPosRecords::openShiftFlagOnlyFromJsonTrue_data()
{
    QTest::addColumn<QJsonValue>("flag");
    QTest::addColumn<bool>("open");
    QTest::newRow("true") << QJsonValue(true) << true;
    // The flag is strict, unlike the amounts, which accept text: "true" and 1 do not open a shift.
    QTest::newRow("text true") << QJsonValue("true") << false;
    QTest::newRow("number 1") << QJsonValue(1) << false;
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
}

void TestPosRecords::openShiftFlagOnlyFromJsonTrue()
{
    QFETCH(QJsonValue, flag);
    QFETCH(bool, open);
    QJsonObject map{{"shift", "not an object"}};
    // Leaves the key out for the "absent" row, so that case really tests a missing flag.
    if (!flag.isUndefined())
        map.insert("has_open_shift", flag);
    const ShiftStatus status = ShiftStatus::fromJson(map);
    QCOMPARE(status.hasOpenShift, open);
    QVERIFY(!status.shift);
}

void TestPosRecords::shiftReadsNestedNamesAndOptionals()
{
    const StaffShift s = StaffShift::fromJson(QJsonObject{{"warehouse", "米东总仓"},
                                                          {"warehouse_name", "旗舰店前仓"},
                                                          {"user", QJsonObject{{"name", QJsonValue()}}},
                                                          {"user_name", "阿依古丽"},
                                                          {"start_time", "  "},
                                                          {"end_time", QJsonValue()},
                                                          {"total_sales_count", "12"},
                                                          {"live_sales_count", 14},
                                                          {"live_sales_amount", QJsonValue()},
                                                          {"total_sales_amount", 320.5}});
    QCOMPARE(s.warehouseName, QStringLiteral("旗舰店前仓")); // a text in "warehouse" is no object
    QCOMPARE(s.userName, QStringLiteral("阿依古丽"));        // a null inner name falls back
    QVERIFY(!s.startTime);                                   // blank gives nothing
    QVERIFY(!s.isClosed());
    // The live count 14 is preferred to the stored 12. Count and amount fall back separately: the
    // live amount is null, so 320.5 comes from the total while the count stays live.
    QCOMPARE(s.effectiveSalesCount(), qint64(14));
    QCOMPARE(s.effectiveSalesAmount(), 320.5); // no live amount: the total
}

void TestPosRecords::cashDifference_data()
{
    QTest::addColumn<QJsonObject>("shift");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("difference");
    const QJsonObject closed{
        {"end_time", "2024-05-01 22:00:00"}, {"total_sales_amount", 100}, {"total_debt_created", 20}};
    // Without a net figure from the server it is sales minus new debt: 100 - 20 = 80. The
    // difference is the net minus what the sales should have brought in, 80 - (100 - 20) = 0.
    QTest::newRow("closed, derived net") << closed << 80.0 << 0.0;
    QJsonObject withNet = closed;
    withNet.insert("total_net_received", 75);
    // The server's figure takes precedence over the derived one: 75 - (100 - 20) = -5, so a
    // negative value means too little was received.
    QTest::newRow("closed, server net 75") << withNet << 75.0 << -5.0;
    QJsonObject live = closed;
    live.insert("live_sales_amount", 90);
    // The derived net still uses the stored total, 100 - 20 = 80, while the expected side uses the
    // live amount, 90 - 20 = 70. The difference is 10.
    QTest::newRow("closed, live amount") << live << 80.0 << 10.0;
    QJsonObject open = withNet;
    open.remove("end_time");
    // The same figures would give -5, but a shift without "end_time" is not settled yet and
    // reports 0.
    QTest::newRow("open") << open << 75.0 << 0.0;
}

void TestPosRecords::cashDifference()
{
    QFETCH(QJsonObject, shift);
    QFETCH(double, net);
    QFETCH(double, difference);
    const StaffShift s = StaffShift::fromJson(shift);
    QCOMPARE(s.netReceived(), net);
    QCOMPARE(s.cashDifference(), difference);
}

void TestPosRecords::sumsAreInCents()
{
    const StaffShift s = StaffShift::fromJson(QJsonObject{{"start_cash", 0.1},
                                                          {"start_wechat", 0.2},
                                                          {"start_alipay", "0"},
                                                          {"total_cash", 0.1},
                                                          {"total_wechat", 0.2},
                                                          {"total_alipay", 0.005},
                                                          {"total_bank", 0}});
    QCOMPARE(s.totalStartCash(), 0.3);
    // The half cent is rounded up, not cut off: 0.1 + 0.2 + 0.005 + 0 ends as 31 cents.
    QCOMPARE(s.totalReceived(), 0.31); // 0.305 written with two decimals
}

// Reading records needs neither display nor widgets, so the run without a GUI application
// suffices.
QTEST_GUILESS_MAIN(TestPosRecords)
#include "tst_pos_records.moc"
