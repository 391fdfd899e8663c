/*
 * Checks how purchase and budget records are read from the server's JSON and what they derive from
 * it: local dates, labels, allowed actions, sums and budget levels. No server or controller is
 * involved; each case builds a record with fromJson() or by setting fields, then compares what its
 * methods return. Most cases are tables of odd input, such as numbers sent as text, missing or
 * null keys and amounts right at a threshold. The time zone is set once before all of them,
 * because the date cases depend on it.
 */
#include "app/models/purchase.h"
#include "app/models/purchase_budget.h"
#include "json_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <ctime>

// Apart from initTestCase(), which Qt Test runs once ahead of the rest, the cases share no state
// and can be reordered or run singly.
class TestPurchaseRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsAPurchase_data();
    void readsAPurchase();
    void statusLabelAndActions_data();
    void statusLabelAndActions();
    void summaryAddsEveryRow();
    void filterCodesAndLabels();
    void budgetRowLevels_data();
    void budgetRowLevels();
    void budgetRowFields();
    void statusLevels_data();
    void statusLevels();
    void statusReadsItsFlagLeniently_data();
    void statusReadsItsFlagLeniently();
};

void TestPurchaseRecords::initTestCase()
{
    qputenv("TZ", "Asia/Shanghai"); // the local clock of the business, fixed for the cases
    // Makes the C library take up the changed variable; setting it alone need not affect a zone
    // that was already read.
    tzset();
}

void TestPurchaseRecords::readsAPurchase_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // One complete record serves the plain rows below. It mixes amounts sent as text with amounts
    // sent as numbers, and a flat supplier name with a nested warehouse.
    const char *full = R"({"id": 12, "order_no": "PO-20260301-0007", "supplier_name": "天山干果合作社",
        "warehouse": {"name": "米东总仓"}, "total_amount": "1860.50", "paid_amount": 1000, "debt_amount": 860.5,
        "freight": "35", "item_count": 3, "status": "pending", "created_at": "2026-03-01T09:12:44.000000Z"})";
    QTest::newRow("id") << full << "id"
                        << "12";
    QTest::newRow("order number") << full << "orderNo"
                                  << "PO-20260301-0007";
    QTest::newRow("flat supplier") << full << "supplier"
                                   << "天山干果合作社";
    QTest::newRow("nested warehouse") << full << "warehouse"
                                      << "米东总仓";
    // Amounts are compared as QString::number() prints them, with six significant digits and no
    // trailing zeros, so 1860.50 becomes 1860.5.
    QTest::newRow("amount as text") << full << "total"
                                    << "1860.5";
    QTest::newRow("paid") << full << "paid"
                          << "1000";
    QTest::newRow("freight as text") << full << "freight"
                                     << "35";
    // 09:12 UTC is 17:12 in Shanghai, still the same day.
    QTest::newRow("date of a time") << full << "date"
                                    << "2026-03-01";
    // Eight hours ahead of UTC, 20:00 becomes 04:00 on 2 March, so cutting the text at the date
    // would give the wrong day.
    QTest::newRow("a zoned time late in the day is the next local day")
        << R"({"created_at": "2026-03-01T20:00:00.000000Z"})"
        << "date"
        << "2026-03-02";
    // No zone means no conversion. Read as UTC, this time would move to 2 March.
    QTest::newRow("a time without a zone is cut as sent") << R"({"created_at": "2026-03-01 23:59:59"})"
                                                          << "date"
                                                          << "2026-03-01";
    // An empty flat name counts as missing, just as an absent one does.
    QTest::newRow("empty flat name falls back to the nested one")
        << R"({"supplier_name": "", "supplier": {"name": "喀什果业"}})"
        << "supplier"
        << "喀什果业";
    QTest::newRow("neither name") << R"({"supplier_name": null})"
                                  << "supplier"
                                  << "";
    // A supplier sent as bare text is not taken for a name, as only an object is looked into.
    QTest::newRow("nested value not an object") << R"({"supplier": "喀什果业", "warehouse": [1]})"
                                                << "supplier"
                                                << "";
    // The presence of item_count decides, not its value: null reads as 0 and the three items are
    // not counted.
    QTest::newRow("null count beats the items") << R"({"item_count": null, "items": [{}, {}, {}]})"
                                                << "items"
                                                << "0";
    QTest::newRow("items counted without a count") << R"({"items": [{}, {}, {}]})"
                                                   << "items"
                                                   << "3";
    QTest::newRow("count as text") << R"({"item_count": "4", "items": []})"
                                   << "items"
                                   << "4";
    QTest::newRow("items not a list") << R"({"items": {"a": 1}})"
                                      << "items"
                                      << "0";
    // Only text beyond the date is cut off, so a date shorter than ten characters comes back
    // unchanged.
    QTest::newRow("short date kept whole") << R"({"created_at": "2026-3-1"})"
                                           << "date"
                                           << "2026-3-1";
    QTest::newRow("mistyped values read as nothing")
        << R"({"id": "x", "order_no": null, "total_amount": "nan", "debt_amount": true})"
        << "sums"
        << "0|0|0";
}

void TestPurchaseRecords::readsAPurchase()
{
    QFETCH(QString, json);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    const Purchase p = Purchase::fromJson(erpJsonObject(json.toUtf8().constData()));
    // A new field name in the table needs a branch here; without one this stays empty.
    QString got;
    if (field == "id")
        got = QString::number(p.id);
    else if (field == "orderNo")
        got = p.orderNo;
    else if (field == "supplier")
        got = p.supplierName;
    else if (field == "warehouse")
        got = p.warehouseName;
    else if (field == "total")
        got = QString::number(p.totalAmount);
    else if (field == "paid")
        got = QString::number(p.paidAmount);
    else if (field == "freight")
        got = QString::number(p.freight);
    else if (field == "items")
        got = QString::number(p.itemCount);
    else if (field == "date")
        got = p.dateOnly();
    else if (field == "sums")
        got = QStringLiteral("%1|%2|%3").arg(p.id).arg(p.totalAmount).arg(p.debtAmount);
    QCOMPARE(got, expected);
}

void TestPurchaseRecords::statusLabelAndActions_data()
{
    QTest::addColumn<QJsonValue>("status"); // undefined: no key
    QTest::addColumn<PurchaseStatus>("parsed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("actions"); // c: confirm, x: cancel, d: dimmed
    // An absent key and an explicit null are separate rows because JSON readers can easily treat
    // them differently; both must give a draft.
    QTest::newRow("no status is a draft") << QJsonValue(QJsonValue::Undefined) << PurchaseStatus::draft << "草稿"
                                          << "cx";
    QTest::newRow("null is a draft") << QJsonValue() << PurchaseStatus::draft << "草稿"
                                     << "cx";
    QTest::newRow("draft") << QJsonValue("draft") << PurchaseStatus::draft << "草稿"
                           << "cx";
    QTest::newRow("pending") << QJsonValue("pending") << PurchaseStatus::pending << "待入库"
                             << "cx";
    // A completed purchase can still be cancelled but not confirmed again, and it is not dimmed.
    QTest::newRow("completed") << QJsonValue("completed") << PurchaseStatus::completed << "已完成"
                               << "x";
    QTest::newRow("cancelled") << QJsonValue("cancelled") << PurchaseStatus::cancelled << "已取消"
                               << "d";
    QTest::newRow("refunded") << QJsonValue("refunded") << PurchaseStatus::refunded << "已退款"
                              << "d";
    QTest::newRow("returned") << QJsonValue("returned") << PurchaseStatus::returned << "已退货"
                              << "d";
    // Blanks are trimmed for finding the status only. The label then shows the text as sent, not
    // the translated name.
    QTest::newRow("blanks: the member, shown with its blanks")
        << QJsonValue(" pending ") << PurchaseStatus::pending << " pending "
        << "cx";
    // Matching is case-sensitive. An unknown code keeps its own text as label, offers no action
    // and is not treated as closed either.
    QTest::newRow("case counts") << QJsonValue("Pending") << PurchaseStatus::unknown << "Pending"
                                 << "";
    QTest::newRow("unknown code offers nothing") << QJsonValue("in_transit") << PurchaseStatus::unknown << "in_transit"
                                                 << "";
    QTest::newRow("a number is a code too") << QJsonValue(2) << PurchaseStatus::unknown << "2"
                                            << "";
}

void TestPurchaseRecords::statusLabelAndActions()
{
    QFETCH(QJsonValue, status);
    QFETCH(PurchaseStatus, parsed);
    QFETCH(QString, label);
    QFETCH(QString, actions);
    QJsonObject json{{"id", 1}};
    // The key is left out altogether for the undefined row, which keeps it distinct from null.
    if (!status.isUndefined())
        json.insert("status", status);
    const Purchase p = Purchase::fromJson(json);
    QCOMPARE(p.status, parsed);
    QCOMPARE(p.statusLabel(), label);
    // Letters are added in the fixed order c, x, d, so the table has to list them in that order.
    QString got;
    if (purchase_status::canConfirm(p.status))
        got += 'c';
    if (purchase_status::canCancel(p.status))
        got += 'x';
    if (purchase_status::isClosed(p.status))
        got += 'd';
    QCOMPARE(got, actions);
}

void TestPurchaseRecords::summaryAddsEveryRow()
{
    // An empty list gives zeros rather than an error.
    QCOMPARE(PurchaseSummary::of({}), PurchaseSummary{});
    QList<Purchase> rows;
    for (double t : {0.1, 0.2, 1000.0}) {
        Purchase p;
        p.totalAmount = t;
        p.paidAmount = t / 2;
        // Taken as the remainder, so paid and debt add up to the total in each row.
        p.debtAmount = t - t / 2;
        rows << p;
    }
    const PurchaseSummary s = PurchaseSummary::of(rows);
    QCOMPARE(s.count, 3);
    // QCOMPARE on doubles allows a tiny relative difference, so binary rounding in 0.1 + 0.2 does
    // not matter here.
    QCOMPARE(s.totalAmount, 0.1 + 0.2 + 1000.0); // not cut to two decimals
    QCOMPARE(s.paidAmount, 0.05 + 0.1 + 500.0);
    QCOMPARE(s.debtAmount, 0.05 + 0.1 + 500.0);
}

void TestPurchaseRecords::filterCodesAndLabels()
{
    QStringList got;
    for (PurchaseFilter f : purchase_filter::all())
        got << purchase_filter::code(f) + ":" + purchase_filter::label(f);
    // The order is checked as well as the texts. The first entry has an empty code, as no status
    // is to be sent for it, and refunded and returned have no filter of their own.
    QCOMPARE(got, (QStringList{":全部", "pending:待入库", "draft:草稿", "completed:已完成", "cancelled:已取消"}));
}

void TestPurchaseRecords::budgetRowLevels_data()
{
    QTest::addColumn<double>("budget");
    QTest::addColumn<double>("used");
    QTest::addColumn<BudgetLevel>("level");
    QTest::addColumn<bool>("overspent");
    QTest::addColumn<double>("ratio"); // -1: none
    // Without a budget the level says so, while the amount spent still counts as over it (the balance shows it).
    QTest::newRow("no budget, something spent") << 0.0 << 120.0 << BudgetLevel::unset << true << -1.0;
    QTest::newRow("no budget, nothing spent") << 0.0 << 0.0 << BudgetLevel::unset << false << -1.0;
    // A budget below zero counts as none. Used equals budget here, so nothing is overspent.
    QTest::newRow("negative budget") << -5.0 << -5.0 << BudgetLevel::unset << false << -1.0;
    // An excess of 0.005 is still accepted, which absorbs rounding in the amounts. The level is
    // then a warning, because usage is past 80 %.
    QTest::newRow("over by exactly the tolerance") << 1000.0 << 1000.005 << BudgetLevel::warning << false << 1.0;
    QTest::newRow("over by just more") << 1000.0 << 1000.006 << BudgetLevel::overspent << true << 1.0;
    // The warning threshold is inclusive: 800 / 1000 = 0.8 already warns, while 799.99 below does
    // not.
    QTest::newRow("exactly 80 %") << 1000.0 << 800.0 << BudgetLevel::warning << false << 0.8;
    // The inclusive threshold must also hold when neither amount can be stored exactly.
    QTest::newRow("80 % of an amount with no exact binary form")
        << 0.3 << 0.24 << BudgetLevel::warning << false << 0.24 / 0.3;
    QTest::newRow("just under 80 %") << 1000.0 << 799.99 << BudgetLevel::healthy << false << 0.79999;
    // 1350 / 1000 would be 1.35, but the ratio is capped at 1.
    QTest::newRow("well over") << 1000.0 << 1350.0 << BudgetLevel::overspent << true << 1.0;
    QTest::newRow("nothing used") << 500.0 << 0.0 << BudgetLevel::healthy << false << 0.0;
    // Refunds can push the used amount below zero; the ratio then stops at 0 instead of going
    // negative.
    QTest::newRow("refund below zero") << 500.0 << -20.0 << BudgetLevel::healthy << false << 0.0;
}

void TestPurchaseRecords::budgetRowLevels()
{
    QFETCH(double, budget);
    QFETCH(double, used);
    QFETCH(BudgetLevel, level);
    QFETCH(bool, overspent);
    QFETCH(double, ratio);
    PurchaseBudget b;
    b.budgetAmount = budget;
    b.usedAmount = used;
    QCOMPARE(b.level(), level);
    QCOMPARE(b.isOverspent(), overspent);
    // A negative value in the table stands for an empty result, so the ratio is dereferenced only
    // in the other branch.
    if (ratio < 0)
        QVERIFY(!b.usageRatio());
    else
        QVERIFY2(std::abs(*b.usageRatio() - ratio) < 1e-4, qPrintable(QString::number(*b.usageRatio())));
}

void TestPurchaseRecords::budgetRowFields()
{
    // The month and the budget come as text, the year and the used amount as numbers; both forms
    // must read alike. The creator's name comes from the nested object, not from created_by.
    const PurchaseBudget b = PurchaseBudget::fromJson(
        erpJsonObject(R"({"id": 4, "year": 2026, "month": "3", "budget_amount": "12000.00", "used_amount": 9150.4,
                  "creator": {"id": 7, "name": "阿依古丽"}, "created_by": 7})"));
    QCOMPARE(b.id, 4);
    QCOMPARE(b.periodLabel(), QStringLiteral("2026 年 3 月"));
    QCOMPARE(b.budgetAmount, 12000.0);
    QCOMPARE(b.usedAmount, 9150.4);
    QCOMPARE(b.creatorName, QStringLiteral("阿依古丽"));
    QVERIFY(b.isCurrentMonth(QDate(2026, 3, 31)));
    // The same month of another year must not match, so the year has to be compared too.
    QVERIFY(!b.isCurrentMonth(QDate(2025, 3, 1)));
    QVERIFY(!b.isCurrentMonth(QDate(2026, 4, 1)));

    // No creator, a null one and a bare text all leave the name empty. With no budget amount sent,
    // the level is unset.
    for (const char *json : {R"({"id": 5})", R"({"creator": null})", R"({"creator": "阿依古丽"})"}) {
        const PurchaseBudget empty = PurchaseBudget::fromJson(erpJsonObject(json));
        QCOMPARE(empty.creatorName, QString());
        QCOMPARE(empty.level(), BudgetLevel::unset);
    }
    QStringList labels;
    for (BudgetLevel l : {BudgetLevel::healthy, BudgetLevel::warning, BudgetLevel::overspent, BudgetLevel::unset})
        labels << budget_level::label(l);
    QCOMPARE(labels, (QStringList{"正常", "接近超支", "已超支", "未设预算"}));
}

void TestPurchaseRecords::statusLevels_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<BudgetLevel>("level");
    // The flag outranks the figures: 500 used of 100 would otherwise be overspent.
    QTest::newRow("no budget whatever the amounts")
        << R"({"has_budget": false, "budget_amount": 100, "used_amount": 500, "remaining": -400, "usage_rate": 500})"
        << BudgetLevel::unset;
    // Used is below the budget and the rate alone would mean a warning, yet a remaining amount of
    // -0.006 passes the 0.005 tolerance and decides.
    QTest::newRow("remaining just beyond the tolerance")
        << R"({"has_budget": true, "budget_amount": 1000, "used_amount": 900, "remaining": -0.006, "usage_rate": 90})"
        << BudgetLevel::overspent;
    QTest::newRow("remaining within the tolerance")
        << R"({"has_budget": true, "budget_amount": 1000, "used_amount": 500, "remaining": -0.004, "usage_rate": 50})"
        << BudgetLevel::healthy;
    // The opposite case: remaining is 0 and the rate low, but used exceeds the budget by 0.01.
    // Either sign is enough for overspent.
    QTest::newRow("used beyond the budget, remaining not negative")
        << R"({"has_budget": true, "budget_amount": 1000, "used_amount": 1000.01, "remaining": 0, "usage_rate": 10})"
        << BudgetLevel::overspent;
    // The server's rate is taken as sent. Working it out from the amounts would give 10 / 1000, or
    // 1 %, and no warning.
    QTest::newRow("server's rate exactly 80")
        << R"({"has_budget": true, "budget_amount": 1000, "used_amount": 10, "remaining": 990, "usage_rate": 80})"
        << BudgetLevel::warning;
    // Used and remaining are absent and must not count as overspending; the rate of 85.5 alone
    // gives the warning.
    QTest::newRow("rate as text") << R"({"has_budget": "1", "budget_amount": "1000", "usage_rate": "85.5"})"
                                  << BudgetLevel::warning;
    QTest::newRow("healthy") << R"({"has_budget": 1, "budget_amount": 1000, "used_amount": 100, "remaining": 900,
                                     "usage_rate": 10, "message": "ok"})"
                             << BudgetLevel::healthy;
}

void TestPurchaseRecords::statusLevels()
{
    QFETCH(QString, json);
    QFETCH(BudgetLevel, level);
    QCOMPARE(BudgetStatus::fromJson(erpJsonObject(json.toUtf8().constData())).level(), level);
}

void TestPurchaseRecords::statusReadsItsFlagLeniently_data()
{
    QTest::addColumn<QJsonValue>("flag");
    QTest::addColumn<bool>("has");
    QTest::newRow("true") << QJsonValue(true) << true;
    QTest::newRow("1") << QJsonValue(1) << true;
    QTest::newRow("\"1\"") << QJsonValue("1") << true;
    // Text flags are trimmed and compared without regard to case, unlike the status codes of a
    // purchase. Words outside the accepted ones, such as "active", read as false.
    QTest::newRow("\"true\"") << QJsonValue(" true ") << true;
    QTest::newRow("\"YES\"") << QJsonValue("YES") << true;
    QTest::newRow("\"active\"") << QJsonValue("active") << false;
    QTest::newRow("0") << QJsonValue(0) << false;
    QTest::newRow("null") << QJsonValue() << false;
}

void TestPurchaseRecords::statusReadsItsFlagLeniently()
{
    QFETCH(QJsonValue, flag);
    QFETCH(bool, has);
    // The same negative remaining amount goes into every row, so the overrun of 12.5 is shown not
    // to depend on the flag.
    const BudgetStatus s = BudgetStatus::fromJson(QJsonObject{{"has_budget", flag}, {"remaining", -12.5}});
    QCOMPARE(s.hasBudget, has);
    QCOMPARE(s.overrun(), 12.5);
}

// Defines main(), so these cases build as a program of their own, separate from the controller
// tests.
QTEST_GUILESS_MAIN(TestPurchaseRecords)
#include "tst_purchase_records.moc"
