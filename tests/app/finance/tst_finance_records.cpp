// The finance records as read from the server's answers: the overview, the day book's day and the day-closing
// ledger's day, each with its own reading rules.
#include "app/models/finance_day_book.h"
#include "app/models/finance_day_closing.h"
#include "app/models/finance_overview.h"

#include <QJsonArray>
#include <QtTest>

// Feeds JSON literals built in memory to the records' fromJson readers and compares the resulting
// fields, so no server and no window takes part. Qt Test calls the private slots in the order of
// their declaration, and runs a test once for each row of the slot that has the same name plus
// _data. The tests share no state. The two ledgers are read by different rules: an entry without a
// type is income in the day book but not in the day-closing ledger, so a change to one reader must
// not be copied to the other.
class TestFinanceRecords : public QObject
{
    Q_OBJECT
private slots:
    void overviewReadsEveryGroup();
    void overviewMissingGroupsReadAsZero_data();
    void overviewMissingGroupsReadAsZero();
    void listsKeepObjectsInOrder();
    void todayIncomeAndExpense();
    void topDebtName_data();
    void topDebtName();

    void dayBookEntryType_data();
    void dayBookEntryType();
    void dayBookBreakdownRowsInTableOrder();
    void dayBookDayKeepsTheAnswersCount();

    void closingItemFlagsAndType_data();
    void closingItemFlagsAndType();
    void closingItemDescription_data();
    void closingItemDescription();
    void closingBreakdownShowsNonZeroSumsUnderTheirLabels();
};

// Numbers arrive here both as JSON numbers and as numeric strings, for sums ("48620.35", 35820)
// and for counts ("14", 3). Both forms must end up as the same kind of value in the record.
void TestFinanceRecords::overviewReadsEveryGroup()
{
    const FinanceOverview o = FinanceOverview::fromJson(QJsonObject{
        {"balance", "48620.35"},
        {"receivable", QJsonObject{{"open_amount", 35820}, {"count", "14"}, {"overdue_count", 3}}},
        {"payable", QJsonObject{{"open_amount", "21460.80"}, {"count", 6}, {"overdue_count", 0}}},
        {"period", QJsonObject{{"days", 30},
                               {"from", "2024-10-07"},
                               {"to", "2024-11-05"},
                               {"income", 200},
                               {"expense", 150},
                               {"net", 49}}}, // as sent, not income − expense
        {"month", QJsonObject{{"sale_amount", "412870.35"}, {"purchase_amount", 186420}}},
    });
    QCOMPARE(o.balance, 48620.35);
    QCOMPARE(o.receivableOpen, 35820.0);
    QCOMPARE(o.receivableCount, 14);
    QCOMPARE(o.receivableOverdue, 3);
    QCOMPARE(o.payableOpen, 21460.8);
    QCOMPARE(o.payableCount, 6);
    QCOMPARE(o.periodDays, 30);
    QCOMPARE(o.periodFrom, QStringLiteral("2024-10-07"));
    QCOMPARE(o.periodTo, QStringLiteral("2024-11-05"));
    // Income less expense would be 200 - 150 = 50, so a reader that worked the net out for itself
    // would fail here.
    QCOMPARE(o.periodNet, 49.0);
    QCOMPARE(o.monthSales, 412870.35);
    QCOMPARE(o.monthPurchases, 186420.0);
}

// Three ways for a group to be unusable: its key is missing, it is null, or it has the wrong JSON
// type. The balance is good in each row, so a bad group must not spoil the fields beside it.
void TestFinanceRecords::overviewMissingGroupsReadAsZero_data()
{
    QTest::addColumn<QJsonObject>("answer");
    QTest::newRow("absent") << QJsonObject{{"balance", 10}};
    QTest::newRow("null") << QJsonObject{{"balance", 10}, {"receivable", QJsonValue()}, {"period", QJsonValue()}};
    // The stray values resemble real data on purpose: "35820" in place of the receivable object
    // must not become its open amount, and a single object in place of the trend array must not
    // become a list of one.
    QTest::newRow("not objects") << QJsonObject{{"balance", 10},
                                                {"receivable", "35820"},
                                                {"payable", QJsonArray{1, 2}},
                                                {"period", 30},
                                                {"month", true},
                                                {"trend", QJsonObject{{"date", "2024-11-05"}}},
                                                {"today_methods", "none"},
                                                {"top_debts", QJsonValue()}};
}

void TestFinanceRecords::overviewMissingGroupsReadAsZero()
{
    QFETCH(QJsonObject, answer);
    const FinanceOverview o = FinanceOverview::fromJson(answer);
    QCOMPARE(o.balance, 10.0);
    QCOMPARE(o.receivableOpen, 0.0);
    QCOMPARE(o.receivableCount, 0);
    QCOMPARE(o.payableOpen, 0.0);
    QCOMPARE(o.payableOverdue, 0);
    QCOMPARE(o.periodDays, 0);
    // Dates have no zero to fall back on, so a missing period leaves both strings empty.
    QVERIFY(o.periodFrom.isEmpty() && o.periodTo.isEmpty());
    QCOMPARE(o.periodIncome, 0.0);
    QCOMPARE(o.monthSales, 0.0);
    QVERIFY(o.trend.isEmpty() && o.todayMethods.isEmpty() && o.topDebts.isEmpty());
}

// List elements that are not objects are dropped without leaving a gap, and the remaining ones
// keep the order they were sent in.
void TestFinanceRecords::listsKeepObjectsInOrder()
{
    const FinanceOverview o = FinanceOverview::fromJson(QJsonObject{
        {"trend", QJsonArray{QJsonObject{{"date", "2024-11-04"}, {"income", "12.5"}, {"expense", 3}}, 7, "x",
                             QJsonObject{{"date", "2024-11-05"}, {"income", "oops"}}}},
        {"top_debts", QJsonArray{QJsonValue(), QJsonObject{{"customer_name", "迪丽努尔餐厅"}, {"open_amount", 100}}}},
    });
    // Four elements are sent, but 7 and "x" are not objects, so two remain and the day of
    // 2024-11-05 moves from index 3 to index 1.
    QCOMPARE(o.trend.size(), 2);
    QCOMPARE(o.trend[0].date, QStringLiteral("2024-11-04"));
    QCOMPARE(o.trend[0].income, 12.5);
    QCOMPARE(o.trend[0].expense, 3.0);
    QCOMPARE(o.trend[1].date, QStringLiteral("2024-11-05"));
    QCOMPARE(o.trend[1].income, 0.0); // unreadable: 0, never a failure
    // The leading null is dropped, so the only real debt stands at index 0.
    QCOMPARE(o.topDebts.size(), 1);
    QCOMPARE(o.topDebts[0].openAmount, 100.0);
}

// Both totals are summed from todayMethods by the type of each row, so each row lands in one total
// or the other.
void TestFinanceRecords::todayIncomeAndExpense()
{
    const FinanceOverview o = FinanceOverview::fromJson(
        QJsonObject{{"today_methods", QJsonArray{QJsonObject{{"type", "income"}, {"method", "cash"}, {"amount", 100}},
                                                 QJsonObject{{"type", "expense"}, {"method", "bank"}, {"amount", 30}},
                                                 QJsonObject{{"type", ""}, {"amount", "5"}},
                                                 QJsonObject{{"type", "Income"}, {"amount", 1}}}}});
    QCOMPARE(o.todayIncome(), 100.0);
    // The sum is 30 for the expense row, 5 for the empty type, sent as a string, and 1 for
    // "Income", whose capital letter keeps it from matching: 36.
    QCOMPARE(o.todayExpense(), 36.0); // every type but exactly "income" counts as expense
    QVERIFY(o.todayMethods[0].isIncome());
    QVERIFY(!o.todayMethods[3].isIncome());
}

// The customer's name comes first and the supplier's is the fallback. The fallback depends on
// whether a customer name was sent, not on whether it has any text.
void TestFinanceRecords::topDebtName_data()
{
    QTest::addColumn<QJsonObject>("debt");
    QTest::addColumn<QString>("name");
    QTest::newRow("customer") << QJsonObject{{"customer_name", "艾力"}, {"supplier_name", "丝路"}} << "艾力";
    QTest::newRow("supplier only") << QJsonObject{{"supplier_name", "喀什丝路干果批发"}} << "喀什丝路干果批发";
    QTest::newRow("customer null") << QJsonObject{{"customer_name", QJsonValue()}, {"supplier_name", "丝路"}} << "丝路";
    // An empty string is still a name that was sent, so the supplier does not replace it. Testing
    // for emptiness instead of for null would turn this row into "丝路".
    QTest::newRow("customer empty") << QJsonObject{{"customer_name", ""}, {"supplier_name", "丝路"}} << "";
    // With neither name the result is empty; the phone number is not used in its place.
    QTest::newRow("neither") << QJsonObject{{"id", 4}, {"customer_phone", "138"}} << "";
}

void TestFinanceRecords::topDebtName()
{
    QFETCH(QJsonObject, debt);
    QFETCH(QString, name);
    QCOMPARE(FinanceTopDebt::fromJson(debt).name, name);
}

// In the day book an entry counts as income unless its type says "expense", so a missing, empty or
// unfamiliar type is income. closingItemFlagsAndType_data holds the opposite rule for the
// day-closing ledger.
void TestFinanceRecords::dayBookEntryType_data()
{
    QTest::addColumn<QJsonValue>("type");
    QTest::addColumn<bool>("income");
    // Undefined cannot be stored in a JSON object, so it serves here as the mark for "send no type
    // key at all".
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true;
    QTest::newRow("empty") << QJsonValue("") << true;
    QTest::newRow("income") << QJsonValue("income") << true;
    QTest::newRow("transfer") << QJsonValue("transfer") << true;
    QTest::newRow("expense") << QJsonValue("expense") << false;
}

void TestFinanceRecords::dayBookEntryType()
{
    QFETCH(QJsonValue, type);
    QFETCH(bool, income);
    QJsonObject map{{"amount", "30"}, {"category", "采购付款"}};
    // The key is added only for a real value, which keeps the "missing" row different from the
    // "empty" one.
    if (!type.isUndefined())
        map.insert("type", type);
    const day_book::LedgerEntry e = day_book::LedgerEntry::fromJson(map);
    QCOMPARE(e.isIncome(), income);
    QCOMPARE(e.amount, 30.0);
}

// The rows come out in a fixed order with fixed labels, whatever order the answer has, and zero
// sums are left out.
void TestFinanceRecords::dayBookBreakdownRowsInTableOrder()
{
    using Row = day_book::LedgerBreakdown::Row;
    const day_book::LedgerBreakdown b = day_book::LedgerBreakdown::fromJson(
        QJsonObject{{"refund_expense", -5}, {"pos_income", "120"}, {"cloud_income", 0}, {"unknown", 9}});
    // A negative sum is not zero, so -5 stays and keeps its sign, cloud_income at 0 goes, and the
    // key "unknown" is ignored. The parentheses around the list keep the macro from splitting its
    // arguments at the commas inside the braces.
    QCOMPARE(b.nonZeroRows(),
             (QList<Row>{{QStringLiteral("POS 零售"), 120, true}, {QStringLiteral("退款"), -5, false}}));

    // Each known key gets a sum other than zero, so no row is hidden and the whole order can be
    // checked.
    const day_book::LedgerBreakdown all = day_book::LedgerBreakdown::fromJson(QJsonObject{{"pos_income", 1},
                                                                                          {"normal_income", 2},
                                                                                          {"cloud_income", 3},
                                                                                          {"other_income", 4},
                                                                                          {"purchase_expense", 5},
                                                                                          {"reimburse_expense", 6},
                                                                                          {"refund_expense", 7},
                                                                                          {"other_expense", 8}});
    QStringList labels;
    for (const Row &r : all.nonZeroRows())
        labels << r.label;
    // Income rows come before expense rows. QJsonObject keeps its keys sorted, which would put
    // cloud_income first, so this order can only come from the reader's own table.
    QCOMPARE(labels,
             (QStringList{"POS 零售", "普通销售", "云市场", "其它收入", "采购付款", "费用报销", "退款", "其它支出"}));
}

// The count is a figure of its own and may differ from the length of the list. Of the three items
// the string is dropped, which leaves two entries beside a count of 5.
void TestFinanceRecords::dayBookDayKeepsTheAnswersCount()
{
    const day_book::DailyLedger d = day_book::DailyLedger::fromJson(QJsonObject{
        {"opening_balance", "1000"},
        {"closing_balance", 1200},
        {"net", 200},
        {"count", 5},
        {"items", QJsonArray{QJsonObject{{"type", "expense"}, {"amount", 1}}, "skip", QJsonObject{{"amount", 2}}}},
        {"breakdown", "none"}});
    QCOMPARE(d.count, 5); // as sent, not the number of entries
    QCOMPARE(d.entries.size(), 2);
    QVERIFY(!d.entries[0].isIncome());
    QVERIFY(d.entries[1].isIncome());
    // A breakdown that is not an object reads as one with all sums zero, so it has no rows to
    // show.
    QVERIFY(d.breakdown.nonZeroRows().isEmpty());
    QCOMPARE(d.openingBalance, 1000.0);
    QCOMPARE(d.closingBalance, 1200.0);
}

// An item is automatic unless is_auto is sent as false, 0 or "0"; a missing flag means automatic.
// Its type must be exactly "income" to count as income, so a missing or empty type does not.
void TestFinanceRecords::closingItemFlagsAndType_data()
{
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<bool>("income");
    QTest::newRow("no is_auto") << QJsonObject{{"type", "income"}} << true << true;
    QTest::newRow("false") << QJsonObject{{"type", "income"}, {"is_auto", false}} << false << true;
    QTest::newRow("0") << QJsonObject{{"is_auto", 0}} << false << false;
    QTest::newRow("\"0\"") << QJsonObject{{"is_auto", "0"}, {"type", ""}} << false << false;
    // Text other than "0" does not switch the flag off, so "yes" reads as true.
    QTest::newRow("\"yes\"") << QJsonObject{{"is_auto", "yes"}, {"type", "expense"}} << true << false;
    QTest::newRow("transfer") << QJsonObject{{"type", "transfer"}} << true << false; // only "income" is income
}

void TestFinanceRecords::closingItemFlagsAndType()
{
    QFETCH(QJsonObject, item);
    QFETCH(bool, automatic);
    QFETCH(bool, income);
    const day_closing::LedgerItem i = day_closing::LedgerItem::fromJson(item);
    QCOMPARE(i.isAuto, automatic);
    QCOMPARE(i.isIncome(), income);
}

// The reference and the party are joined by " · " when both are there, and either one stands alone
// without the separator. The notes are used only when both are missing, which is why "n" does not
// appear in the first three results.
void TestFinanceRecords::closingItemDescription_data()
{
    QTest::addColumn<QJsonObject>("item");
    QTest::addColumn<QString>("description");
    QTest::newRow("ref and party") << QJsonObject{{"ref", "SO-8"}, {"party", "艾力"}, {"notes", "n"}} << "SO-8 · 艾力";
    QTest::newRow("ref") << QJsonObject{{"ref", "SO-8"}, {"notes", "n"}} << "SO-8";
    QTest::newRow("party") << QJsonObject{{"party", "艾力"}, {"notes", "n"}} << "艾力";
    QTest::newRow("notes") << QJsonObject{{"notes", "废纸箱回收"}} << "废纸箱回收";
    QTest::newRow("nothing") << QJsonObject{} << "";
}

void TestFinanceRecords::closingItemDescription()
{
    QFETCH(QJsonObject, item);
    QFETCH(QString, description);
    QCOMPARE(day_closing::LedgerItem::fromJson(item).description(), description);
}

// The day-closing ledger keeps its breakdown as an open set of keys, where the day book has a
// fixed table. The filtering happens in visibleBreakdown, not while reading.
void TestFinanceRecords::closingBreakdownShowsNonZeroSumsUnderTheirLabels()
{
    const day_closing::DailyLedger d =
        day_closing::DailyLedger::fromJson(QJsonObject{{"breakdown", QJsonObject{{"refund_expense", "-5"},
                                                                                 {"pos_income", 120},
                                                                                 {"cloud_income", 0},
                                                                                 {"deposit_income", 30},
                                                                                 {"normal_income", "x"}}}});
    // The five include cloud_income at 0 and normal_income, whose "x" cannot be read as a number.
    QCOMPARE(d.breakdown.size(), 5); // every key is taken
    using Sum = QPair<QString, double>;
    // The string "-5" becomes a number, and the zero and the unreadable sum are left out. The
    // unfamiliar deposit_income comes after the known keys, although it would sort before
    // pos_income by name.
    QCOMPARE(d.visibleBreakdown(), (QList<Sum>{{"pos_income", 120}, {"refund_expense", -5}, {"deposit_income", 30}}));
    QCOMPARE(day_closing::DailyLedger::labelOf("pos_income"), QStringLiteral("POS 收银")); // the day book: "POS 零售"
    QCOMPARE(day_closing::DailyLedger::labelOf("refund_expense"), QStringLiteral("退款支出"));
    // A key without a label of its own is shown as it is, so a new kind of sum from the server
    // still appears.
    QCOMPARE(day_closing::DailyLedger::labelOf("deposit_income"), QStringLiteral("deposit_income"));
    QVERIFY(day_closing::DailyLedger::fromJson(QJsonObject{{"breakdown", QJsonArray{1}}}).breakdown.isEmpty());
}

// The records need no widgets, so the tests run on a core application without a display. The moc
// file is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestFinanceRecords)
#include "tst_finance_records.moc"
