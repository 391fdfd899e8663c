// The sample business's money as the server sums it: the finance summary of the last 1 to 90 days (cash, the open
// debts and the largest of them as the debt book holds them, a daily trend, today's takings by payment method, the
// month), and the day book of any
// day: today and the six days before it with their movements, other days quiet with only their balances. Each day opens
// with the day before's closing balance.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>
#include <QList>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

constexpr int kBusyDays = 7; // today and the six days before it carry movements

struct Movement {
    const char *type; // "income" or "expense"
    const char *category;
    const char *source; // the breakdown key
    double amount;
    const char *ref;
    const char *party;
    const char *notes;
    const char *at;
    bool automatic;
};

// clang-format off
// A document number's "%1" is the day it was made (yyyyMMdd).
const Movement kMovements[] = {
    {"income", "POS 收银", "pos_income", 1286.5, "POS%1-0031", "", "", "09:42", true},
    {"income", "POS 收银", "pos_income", 864.0, "POS%1-0047", "", "", "11:15", true},
    {"income", "销售收款", "normal_income", 3260.0, "SO%1-008", "迪丽努尔餐厅", "", "13:08", true},
    {"expense", "采购付款", "purchase_expense", 4820.0, "PO%1-002", "喀什丝路干果批发", "", "14:20", true},
    {"income", "云市场订单", "cloud_income", 598.0, "CM%1-117", "和田玉枣专营店", "", "15:02", true},
    {"expense", "费用报销", "reimburse_expense", 186.0, "BX%1-03", "买买提江", "送货油费", "16:45", true},
    {"expense", "退款", "refund_expense", 59.8, "RT%1-001", "古丽娜尔·吐尔逊", "", "17:30", true},
    {"income", "其他收入", "other_income", 120.0, "", "", "废纸箱回收", "18:05", false},
    {"expense", "其他支出", "other_expense", 45.0, "", "", "门店电费预存", "19:20", false},
};
// clang-format on

// A steady figure for a day and a salt, so that every run shows the same book.
double wobble(const QDate &day, int salt)
{
    const qint64 n = day.toJulianDay() * 7919 + salt * 104729;
    return double(std::abs(n % 1000)) / 1000.0; // 0 .. 0.999
}

struct Day {
    QDate date;
    QList<QJsonObject> items;
    QJsonObject breakdown;
    double income = 0;
    double expense = 0;
};

// The movements of a day: a share of the list, their amounts moved a little by the day.
Day dayOf(const QDate &date)
{
    Day d;
    d.date = date;
    for (const char *key : {"pos_income", "normal_income", "cloud_income", "other_income", "purchase_expense",
                            "reimburse_expense", "refund_expense", "other_expense"})
        d.breakdown.insert(QLatin1String(key), sampleMoney(0));
    const int age = int(date.daysTo(sampleNow().date()));
    if (age < 0 || age >= kBusyDays)
        return d;
    const int count = int(std::size(kMovements));
    const int shown = age == 0 ? count : std::max(3, count - age);
    QMap<QString, double> sums;
    for (int i = 0; i < shown; ++i) {
        const Movement &m = kMovements[(i + age) % count];
        const double amount = sampleCents(m.amount * (0.7 + 0.6 * wobble(date, i)));
        const bool income = QLatin1String(m.type) == QLatin1String("income");
        (income ? d.income : d.expense) += amount;
        sums[QLatin1String(m.source)] += amount;
        QJsonObject item{{"type", m.type},
                         {"category", m.category},
                         {"amount", sampleMoney(amount)},
                         {"ref", QString::fromUtf8(m.ref).replace("%1", date.toString("yyyyMMdd"))},
                         {"party", m.party},
                         {"notes", m.notes},
                         {"at", m.at}};
        if (!m.automatic)
            item.insert("is_auto", false);
        d.items.append(item);
    }
    std::sort(d.items.begin(), d.items.end(), [](const QJsonObject &a, const QJsonObject &b) {
        return a.value("at").toString() < b.value("at").toString();
    });
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        d.breakdown.insert(it.key(), sampleMoney(sampleCents(it.value())));
    d.income = sampleCents(d.income);
    d.expense = sampleCents(d.expense);
    return d;
}

// The balance at the start of a day: the cash a week ago, moved by every busy day since.
double openingOf(const QDate &date)
{
    const QDate today = sampleNow().date();
    double balance = 48620.35;
    for (QDate d = today.addDays(-kBusyDays + 1); d < date && d <= today; d = d.addDays(1)) {
        const Day day = dayOf(d);
        balance += day.income - day.expense;
    }
    return sampleCents(balance);
}

QJsonObject ledgerOf(const QDate &date)
{
    const Day d = dayOf(date);
    const double opening = openingOf(date);
    QJsonArray items;
    for (const QJsonObject &i : d.items)
        items.append(i);
    return QJsonObject{{"date", date.toString(Qt::ISODate)},
                       {"opening_balance", sampleMoney(opening)},
                       {"income", sampleMoney(d.income)},
                       {"expense", sampleMoney(d.expense)},
                       {"net", sampleMoney(sampleCents(d.income - d.expense))},
                       {"closing_balance", sampleMoney(sampleCents(opening + d.income - d.expense))},
                       {"count", int(d.items.size())},
                       {"items", items},
                       {"breakdown", d.breakdown}};
}

// One side of the debt book as the summary sums it.
QJsonObject debtFigures(const QList<SampleDebtEntry> &debts)
{
    const SampleDebtTotals t = sampleDebtTotals(debts);
    return QJsonObject{{"open_amount", sampleMoney(t.open)}, {"count", t.count}, {"overdue_count", t.overdue}};
}

// The largest open debts of both sides, the customers' by their names in the customer list now.
QJsonArray topDebtsOf(const State &s, int most)
{
    struct Open {
        qint64 id;
        QString key;
        QString name;
        double open;
    };
    QList<Open> all;
    for (const bool receivable : {true, false})
        for (const SampleDebtEntry &d : s.debts ? s.debts(receivable) : QList<SampleDebtEntry>{}) {
            if (d.remain() <= 0)
                continue;
            const QJsonObject customer = receivable ? s.customer(d.customer) : QJsonObject{};
            all.append({d.id, receivable ? QStringLiteral("customer_name") : QStringLiteral("supplier_name"),
                        customer.isEmpty() ? d.party : customer.value("name").toString(), d.remain()});
        }
    std::stable_sort(all.begin(), all.end(), [](const Open &a, const Open &b) { return a.open > b.open; });
    QJsonArray out;
    for (const Open &o : all.mid(0, most))
        out.append(QJsonObject{{"id", o.id}, {o.key, o.name}, {"open_amount", sampleMoney(o.open)}});
    return out;
}

QJsonObject summaryOf(const State &s, int days)
{
    const QDate today = sampleNow().date();
    const QDate from = today.addDays(-(days - 1));
    QJsonArray trend;
    double income = 0;
    double expense = 0;
    for (QDate d = from; d <= today; d = d.addDays(1)) {
        double in = 0;
        double out = 0;
        if (d.daysTo(today) < kBusyDays) {
            const Day day = dayOf(d);
            in = day.income;
            out = day.expense;
        } else if (d.dayOfWeek() != 1) { // the shop is shut on Mondays
            in = sampleCents(3800 + 4200 * wobble(d, 1));
            out = sampleCents(1500 + 3900 * wobble(d, 2));
        }
        income += in;
        expense += out;
        trend.append(
            QJsonObject{{"date", d.toString(Qt::ISODate)}, {"income", sampleMoney(in)}, {"expense", sampleMoney(out)}});
    }
    const Day now = dayOf(today);
    // Today's takings by direction and payment method, income first.
    const auto methodOf = [](const QString &ref) {
        if (ref.startsWith("POS"))
            return QStringLiteral("wechat");
        if (ref.startsWith("SO") || ref.startsWith("PO"))
            return QStringLiteral("bank");
        if (ref.startsWith("CM"))
            return QStringLiteral("alipay");
        if (ref.startsWith("RT"))
            return QStringLiteral("card");
        return ref.isEmpty() ? QStringLiteral("cash") : QString();
    };
    QJsonArray todayMethods;
    for (const char *type : {"income", "expense"}) {
        QMap<QString, double> sums;
        for (const QJsonObject &i : now.items)
            if (i.value("type").toString() == QLatin1String(type))
                sums[methodOf(i.value("ref").toString())] += i.value("amount").toString().toDouble();
        for (auto it = sums.cbegin(); it != sums.cend(); ++it)
            todayMethods.append(
                QJsonObject{{"type", type}, {"method", it.key()}, {"amount", sampleMoney(sampleCents(it.value()))}});
    }
    const double net = sampleCents(income - expense);
    return QJsonObject{
        {"balance", sampleMoney(openingOf(today) + now.income - now.expense)},
        {"receivable", debtFigures(s.debts ? s.debts(true) : QList<SampleDebtEntry>{})},
        {"payable", debtFigures(s.debts ? s.debts(false) : QList<SampleDebtEntry>{})},
        {"period", QJsonObject{{"days", days},
                               {"from", from.toString(Qt::ISODate)},
                               {"to", today.toString(Qt::ISODate)},
                               {"income", sampleMoney(sampleCents(income))},
                               {"expense", sampleMoney(sampleCents(expense))},
                               {"net", sampleMoney(net)}}},
        {"trend", trend},
        {"today_methods", todayMethods},
        {"top_debts", topDebtsOf(s, 7)},
        {"month", QJsonObject{{"sale_amount", sampleMoney(412870.35)}, {"purchase_amount", sampleMoney(186420)}}},
    };
}

FakeResponse refusal(const QString &message)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, 422);
}

} // namespace

void installFinance(FakeServer &server, std::weak_ptr<State> weak)
{
    server.on("GET", "/finance/summary", signedIn(weak, [weak](const FakeRequest &r) {
                  bool ok = false;
                  const int days = r.query.value("days", "30").toInt(&ok);
                  if (!ok)
                      return refusal(QStringLiteral("统计天数格式不正确"));
                  const auto state = weak.lock();
                  if (!state)
                      return unauthorized();
                  return FakeResponse::json(QJsonObject{{"data", summaryOf(*state, std::clamp(days, 1, 90))}});
              }));
    server.on("GET", "/finance/daily-ledger", signedIn(weak, [](const FakeRequest &r) {
                  const QDate day = QDate::fromString(r.query.value("date"), Qt::ISODate);
                  if (!day.isValid())
                      return refusal(QStringLiteral("日期格式不正确"));
                  return FakeResponse::json(QJsonObject{{"data", ledgerOf(day)}});
              }));
}

} // namespace SampleBusiness
