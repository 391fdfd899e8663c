// The sample business's cash book and the money it pays its people: the cash-flow entries of the last weeks
// (sales collected and purchases paid booked by themselves, transfers between the till and the bank, rent and
// the like entered by hand; more than one request of 200 holds), the employees' expense claims in every status
// the console knows, and the salary records of both stores over several months. Paying a salary books its cash
// expense; a debt settled on the debt pages books its money through State::bookCash.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// One movement of money in the cash-flow book. No balance is stored with it: entryRows works the
// balance out on each read, so an entry can be added or erased without touching the others.
struct Entry {
    qint64 id = 0;
    // "income", "expense" or "transfer". Only "income" raises the balance in entryRows; the other
    // two lower it.
    QString type;
    QString category;
    double amount = 0;
    QString method;
    QString notes;
    // True for entries booked by the business itself; the DELETE route refuses those, so this flag
    // decides whether an entry can be removed.
    bool automatic = false;
    QDateTime at;
};

// An expense claim. New ones start as "pending", and the action route moves them from there to
// "approved" or "rejected"; "paid" comes from the seed.
struct Claim {
    qint64 id = 0;
    QString employee;
    QString department;
    QString type;
    double amount = 0;
    QString notes;
    QString status;
    QDateTime at;
};

// One person's pay for one month. The status moves one step at a time, "draft" to "approved" to
// "paid", and the defaults below are what a newly created salary starts with.
struct Salary {
    qint64 id = 0;
    qint64 store = 1;
    QString employee;
    QString department;
    QString period;
    double basic = 0;
    double subsidy = 0;
    double deduction = 0;
    QString method = QStringLiteral("cash");
    QString status = QStringLiteral("draft");
    // Empty until the salary is paid; salaryJson then sends null in its place.
    QString paidAt;

    // Derived on each call rather than stored, so it follows its three parts: 4000 basic + 300
    // subsidy - 100 deduction gives 4200.
    double amount() const { return sampleCents(basic + subsidy - deduction); }
};

// The state shared by all the routes of this area and by State::bookCash. The three counters only
// grow, so the id of an erased entry is not handed out again.
struct Cashbook {
    QList<Entry> entries; // oldest first
    qint64 nextEntry = 9000001; // above every seeded id
    QList<Claim> claims;
    qint64 nextClaim = 1;
    QList<Salary> salaries;
    qint64 nextSalary = 1;
    // The balance before the oldest entry; every balance_after is counted up from here, so
    // changing it shifts them all by the same amount.
    double opening = 23650.00;
};

// A steady figure for a day and a salt, so that every run shows the same book.
double wobble(const QDate &day, int salt)
{
    // The result lies in 0 to 0.999 and depends on nothing but the day and the salt. For 1 January
    // 2025 (Julian day 2460677) and salt 1, the last three digits of n are 892, which gives 0.892.
    // A different salt for each kind of entry keeps the figures of one day from moving together.
    const qint64 n = day.toJulianDay() * 7919 + salt * 104729;
    return double(std::abs(n % 1000)) / 1000.0;
}

// Fills the book by walking the days from the oldest to today and offering each day's entries to
// add, which numbers them and drops those still in the future. The order of the add calls within a
// day is part of the ids, so inserting a call in the middle renumbers the entries after it.
void seedEntries(Cashbook &b)
{
    const QDate today = sampleNow().date();
    const QDateTime started = sampleNow();
    int slot = 0;
    QDate slotDay;
    // A seeded entry's id follows from its day and its place in the day, so that a kept write names the same
    // entry on a later day; what is later today than the start is not there yet.
    auto add = [&](const QString &type, const char *category, double amount, const char *method, const QString &notes,
                   bool automatic, const QDateTime &at) {
        // Slots count from 0 again on each new day, which works because the loop below finishes
        // one day before it starts the next.
        if (at.date() != slotDay) {
            slotDay = at.date();
            slot = 0;
        }
        // Ten ids are reserved per day, so a day must not make more than ten calls; the rules
        // below reach at most six, on a Saturday that is also the 1st or the 5th. On 1 January
        // 2025 the first entry gets (2460677 - 2400000) * 10 + 0 = 606770, and the rent, the
        // fourth call that day, gets 606773.
        const qint64 id = (at.date().toJulianDay() - 2400000) * 10 + slot++;
        // Tested after the slot is taken: an entry dropped for being later than the start still
        // uses up its number, so the day's other entries have the same ids whatever the hour of
        // the start.
        if (at > started)
            return;
        b.entries.append(Entry{id, type, QString::fromUtf8(category), sampleCents(amount), QString::fromUtf8(method), notes,
                               automatic, at});
    };
    const QList<SampleCustomer> &customers = sampleCustomers();
    // Ten weeks of days: the takings and the documents booked by themselves, a transfer to the bank on
    // Saturdays, the costs entered by hand now and then.
    for (int age = 69; age >= 0; --age) {
        // Age 69 down to 0 makes seventy days, today included. seedDebtPayments uses the same 69
        // for its first day, so the two must change together.
        const QDate day = today.addDays(-age);
        // Qt numbers the days of the week from Monday as 1 to Sunday as 7, which is how the tests
        // below are to be read.
        if (day.dayOfWeek() == 1)
            continue; // shut on Mondays
        const QDateTime open(day, QTime(9, 30));
        // With a wobble of 0.892 the takings are 900 + 1400 * 0.892 = 2148.80; add rounds each
        // amount to cents.
        add(QStringLiteral("income"), "POS 收银", 900 + 1400 * wobble(day, 1), "微信", QString(), true,
            open.addSecs(3600 * 2));
        // Index 0 is the walk-in customer, who has no document to settle, so the remainder is
        // taken over the others and moved up by one. The list must hold at least two customers, or
        // the divisor would be 0.
        const SampleCustomer &c = customers.at(1 + int(day.toJulianDay() % (customers.size() - 1)));
        add(QStringLiteral("income"), "销售收款", 600 + 2600 * wobble(day, 2), "银行转账",
            QStringLiteral("%1 销售单回款").arg(QString::fromUtf8(c.name)), true, open.addSecs(3600 * 4));
        // Even days of the week: Tuesday, Thursday and Saturday.
        if (day.dayOfWeek() % 2 == 0)
            add(QStringLiteral("expense"), "采购付款", 1200 + 3000 * wobble(day, 3), "银行转账",
                QStringLiteral("采购单付款"), true, open.addSecs(3600 * 5));
        add(QStringLiteral("income"), "POS 收银", 700 + 1100 * wobble(day, 4), "现金", QString(), true,
            open.addSecs(3600 * 8));
        if (day.dayOfWeek() == 6)
            add(QStringLiteral("transfer"), "存入银行", 3000 + 2000 * wobble(day, 5), "银行转账",
                QStringLiteral("门店现金存入建设银行"), false, open.addSecs(3600 * 9));
        if (day.day() == 1)
            add(QStringLiteral("expense"), "房租", 6800, "银行转账", QStringLiteral("旗舰店本月房租"), false,
                open.addSecs(1800));
        if (day.day() == 5)
            add(QStringLiteral("expense"), "水电费", 860 + 300 * wobble(day, 6), "微信", QStringLiteral("上月水电"),
                false, open.addSecs(2400));
        if (day.dayOfWeek() == 3)
            add(QStringLiteral("expense"), "运费", 120 + 160 * wobble(day, 7), "现金",
                QStringLiteral("米东总仓送货到店"), false, open.addSecs(3600 * 6));
        if (day.dayOfWeek() == 7 && age % 14 == 0)
            add(QStringLiteral("income"), "其它收入", 80 + 60 * wobble(day, 8), "现金", QStringLiteral("废纸箱回收"),
                false, open.addSecs(3600 * 7));
    }
    // Calls within a day do not follow the clock: the rent is added after the evening takings but
    // timed at 10:00. A stable sort puts the times in order and leaves entries of the same minute
    // as they were added.
    std::stable_sort(b.entries.begin(), b.entries.end(), [](const Entry &x, const Entry &y) { return x.at < y.at; });
}

// The payments the debt book holds from before (a customer's settlement, a supplier paid) within the book's ten
// weeks, booked by themselves as the debt pages' payments are, so that a statement's payment is one of the book's.
void seedDebtPayments(Cashbook &b, const State &state)
{
    // The debts are read once, while the book is being set up, so State::debts has to be filled
    // before installCashbook runs; otherwise the book simply starts without these payments.
    if (!state.debts)
        return;
    const QDateTime started = sampleNow();
    const QDate first = started.date().addDays(-69);
    // These ids are counted along the walk, receivables first, and do not follow from the day as
    // those of seedEntries do. The entries are automatic, so the DELETE route will not remove one
    // by its id.
    qint64 id = 8000001; // below the book's next entry, above every day's own
    for (const bool receivable : {true, false})
        for (const SampleDebtEntry &d : state.debts(receivable))
            for (const SampleDebtPayment &p : d.payments) {
                // Payments before the book's first day are left out, as are those later than the
                // start, the same limit that seedEntries keeps.
                if (p.at.date() < first || p.at > started)
                    continue;
                // The three texts go to one arg call, which fills all places at once; chained
                // calls could take a "%1" inside a party's name for a place to fill.
                b.entries.append(
                    Entry{id++, receivable ? QStringLiteral("income") : QStringLiteral("expense"),
                          receivable ? QStringLiteral("销售收款") : QStringLiteral("采购付款"), p.amount,
                          QStringLiteral("银行转账"),
                          QStringLiteral("%1 %2 %3")
                              .arg(d.party, d.docNo, receivable ? QStringLiteral("回款") : QStringLiteral("付款")),
                          true, p.at});
            }
    // Sorted again because the payments were appended behind the seeded days. At equal times the
    // seeded entry stays first.
    std::stable_sort(b.entries.begin(), b.entries.end(), [](const Entry &x, const Entry &y) { return x.at < y.at; });
}

// Turns the whole book into rows, newest first, each with the balance after it. It works on a
// copy, so reading never reorders the book itself.
QList<QJsonObject> entryRows(const Cashbook &b)
{
    // The balance as the server computes it, oldest first; transfers leave the till for the bank.
    QList<Entry> entries = b.entries;
    // The book need not be in order here: entries are appended as they are booked, and a write
    // made again at start-up carries its first time, which can be earlier than seeded entries
    // already in the list.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &x, const Entry &y) { return x.at < y.at; });
    QList<QJsonObject> rows;
    double balance = b.opening;
    for (const Entry &e : entries) {
        // Rounded at each step so that cents do not drift over a long book. From 23650.00, an
        // income of 2148.80 gives 25798.80, and an expense or transfer of 6800 then leaves
        // 18998.80.
        balance = sampleCents(balance + (e.type == QLatin1String("income") ? e.amount : -e.amount));
        rows.append(QJsonObject{{"id", e.id},
                                {"type", e.type},
                                {"category", e.category},
                                {"amount", sampleMoney(e.amount)},
                                {"payment_method", e.method},
                                {"notes", e.notes.isEmpty() ? QJsonValue() : QJsonValue(e.notes)},
                                {"balance_after", sampleMoney(balance)},
                                {"is_auto", e.automatic ? 1 : 0},
                                {"created_at", e.at.toString(QStringLiteral("yyyy-MM-dd HH:mm"))}});
    }
    // The balance has to be summed from the oldest entry on, so the order is turned round only
    // once all rows are made.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

// Seeds the claims from a fixed table with days counted back from today, so the list looks recent
// at any start.
void seedClaims(Cashbook &b)
{
    const QDate today = sampleNow().date();
    struct Row {
        const char *employee;
        const char *department;
        const char *type;
        double amount;
        const char *notes;
        const char *status;
        int daysAgo;
    };
    // clang-format off
    // Newest first; entered in the reverse order.
    const Row rows[] = {
        {"买买提江", "配送部", "fuel", 300, "送货到迪丽努尔餐厅，加油 300 元", "pending", 0},
        {"阿依努尔", "门店", "material", 86.5, "收银台打印纸、胶带", "pending", 1},
        {"热依拉", "采购部", "travel", 1260, "去喀什看干果货源，往返车票和住宿", "pending", 2},
        {"艾尔肯", "配送部", "parking", 45, "", "pending", 3},
        {"古丽扎尔", "门店", "meal", 240, "周末加班工作餐", "approved", 5},
        {"买买提江", "配送部", "highway", 135, "乌鲁木齐—昌吉往返过路费", "approved", 6},
        {"努尔兰", "", "repair", 380, "冷柜压缩机维修", "paid", 9},
        {"阿依努尔", "门店", "electricity", 520.8, "门店电费预存", "paid", 12},
        {"热依拉", "采购部", "advertising", 1800, "开业周年海报和易拉宝", "paid", 15},
        {"艾尔肯", "配送部", "fuel", 420, "没有发票", "rejected", 8},
        {"迪力夏提", "财务部", "tax", 96, "印花税", "rejected", 20},
        {"古丽扎尔", "门店", "garbage", 150, "", "paid", 25},
        {"努尔兰", "", "maintenance", 680, "送货车保养", "pending", 4},
    };
    // clang-format on
    for (qsizetype i = qsizetype(std::size(rows)) - 1; i >= 0; --i) {
        // Walking from the last row up gives that row id 1 and the first row the highest id. The
        // index is signed so that the loop can end below 0.
        const Row &r = rows[i];
        b.claims.append(Claim{b.nextClaim++, QString::fromUtf8(r.employee), QString::fromUtf8(r.department),
                              QString::fromUtf8(r.type), r.amount, QString::fromUtf8(r.notes),
                              QString::fromUtf8(r.status), QDateTime(today.addDays(-r.daysAgo), QTime(8, 15))});
    }
}

// The one form of a claim for both the list and the answer to a new claim. The creator is the same
// for every claim, and no receipt images are kept.
QJsonObject claimJson(const Claim &c)
{
    return QJsonObject{{"id", c.id},
                       {"employee_name", c.employee},
                       {"department", c.department},
                       {"type", c.type},
                       {"amount", sampleMoney(c.amount)},
                       {"notes", c.notes},
                       {"status", c.status},
                       {"receipt_images", QJsonArray{}},
                       {"creator", QJsonObject{{"name", "阿依古丽"}}},
                       {"created_at", c.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
}

// Gives every person in the table one salary for each of three months, oldest month first, so ids
// grow with the months. The position in the table decides the deduction, the payment method and
// the state of this month's salary.
void seedSalaries(Cashbook &b)
{
    const QDate today = sampleNow().date();
    struct Person {
        qint64 store;
        const char *name;
        const char *department;
        double basic;
        double subsidy;
    };
    // clang-format off
    const Person people[] = {
        {1, "阿依努尔", "门店", 4200, 300},
        {1, "古丽扎尔", "门店", 4000, 300},
        {1, "买买提江", "配送部", 4500, 600},
        {1, "艾尔肯", "配送部", 4300, 600},
        {1, "热依拉", "采购部", 5200, 400},
        {1, "迪力夏提", "财务部", 5600, 200},
        {2, "努尔兰", "", 3900, 200},
        {2, "帕提古丽", "门店", 3800, 200},
        {2, "阿卜杜拉", "门店", 3800, 150},
    };
    // clang-format on
    // Three months: the two before this one paid, this one waiting for approval or payment.
    for (int back = 2; back >= 0; --back) {
        // Counting from the 1st keeps addMonths from shortening a date such as the 31st, and the
        // year follows by itself: two months back from January 2025 is November 2024.
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-back);
        // The month is padded to two digits ("2025-03"), which the salary list relies on when it
        // sorts periods as text.
        const QString period = QStringLiteral("%1-%2").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
        int i = 0;
        for (const Person &p : people) {
            Salary s;
            s.id = b.nextSalary++;
            s.store = p.store;
            s.employee = QString::fromUtf8(p.name);
            s.department = QString::fromUtf8(p.department);
            s.period = period;
            s.basic = p.basic;
            s.subsidy = p.subsidy;
            // Positions 1 and 5 get the deduction; positions 0, 3 and 6 below are paid by bank.
            s.deduction = (i % 4 == 1) ? 100 : 0;
            s.method = i % 3 == 0 ? QStringLiteral("bank") : QStringLiteral("cash");
            if (back > 0) {
                s.status = QStringLiteral("paid");
                // Paid on the 5th of the following month: the salary of November 2024 shows
                // 2024-12-05 11:00.
                s.paidAt = month.addMonths(1).addDays(4).toString(QStringLiteral("yyyy-MM-dd")) + " 11:00";
            } else {
                // Every third person (positions 2, 5 and 8) is ready to be paid and the rest wait
                // for approval, so both actions have salaries to work on.
                s.status = i % 3 == 2 ? QStringLiteral("approved") : QStringLiteral("draft");
            }
            b.salaries.append(s);
            ++i;
        }
    }
}

// The name of a store by id, empty when there is no such store; the route for new salaries uses
// the empty answer to refuse an unknown store.
QString storeName(qint64 id)
{
    for (const QJsonValue &s : sampleStores())
        if (s.toObject().value("id").toInteger() == id)
            return s.toObject().value("name").toString();
    return QString();
}

QJsonObject salaryJson(const Salary &s)
{
    // Built once and kept; a status without a label is shown as it stands.
    static const QMap<QString, QString> labels{{"draft", "待审批"}, {"approved", "已审批"}, {"paid", "已发放"}};
    return QJsonObject{{"id", s.id},
                       {"employee_name", s.employee},
                       {"department", s.department},
                       {"store_id", s.store},
                       {"store_name", storeName(s.store)},
                       {"pay_period", s.period},
                       {"basic", sampleMoney(s.basic)},
                       {"subsidy", sampleMoney(s.subsidy)},
                       {"deduction", sampleMoney(s.deduction)},
                       {"amount", sampleMoney(s.amount())},
                       {"payment_method", s.method},
                       {"status", s.status},
                       {"status_label", labels.value(s.status, s.status)},
                       {"paid_at", s.paidAt.isEmpty() ? QJsonValue() : QJsonValue(s.paidAt)},
                       {"notes", QJsonValue()},
                       {"can_approve", s.status == QLatin1String("draft")},
                       {"can_pay", s.status == QLatin1String("approved")}};
}

// The answer of a refused request: 422 for input or a state that does not allow the action, 404
// passed by callers for an unknown record or action.
FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// The page size asked for, held between 1 and most. Without the parameter it is the fallback; with
// a most of 200, "500" becomes 200, and a text that is no number reads as 0 and becomes 1.
int perPageOf(const FakeRequest &r, int fallback, int most)
{
    return std::clamp(r.query.value("per_page", QString::number(fallback)).toInt(), 1, most);
}

// "/<resource>/<id>/<action>": the id and the action, or none.
std::pair<qint64, QString> idAndAction(const FakeRequest &r)
{
    // Empty parts are skipped, so the leading slash does not count: "/salaries/12/pay" gives the
    // parts "salaries", "12" and "pay", hence 12 and "pay".
    const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return {0, QString()};
    // An id that is no number becomes 0, which matches no record because ids start at 1 or above,
    // so callers answer it as not found.
    return {parts.at(1).toLongLong(), parts.size() > 2 ? parts.at(2) : QString()};
}

// Each handler holds a share of the book, which keeps it alive as long as the routes are.
void installCashFlows(FakeServer &server, std::weak_ptr<State> weak, std::shared_ptr<Cashbook> book)
{
    server.on("GET", "/cash-flows", signedIn(weak, [book](const FakeRequest &r) {
                  // All rows are made before the page is cut out, since a balance depends on every
                  // older entry and not just those on the page.
                  const QList<QJsonObject> rows = entryRows(*book);
                  const int perPage = perPageOf(r, 20, 200);
                  // Division rounded up: 401 rows at 200 a page give (401 + 199) / 200 = 3 pages.
                  // An empty book still has one page, which keeps the clamp below valid.
                  const int lastPage = std::max(1, int((rows.size() + perPage - 1) / perPage));
                  // A page beyond the last one answers the last one, and a page that is no number
                  // answers the first.
                  const int page = std::clamp(r.query.value("page", "1").toInt(), 1, lastPage);
                  QJsonArray items;
                  for (qsizetype i = qsizetype(page - 1) * perPage;
                       i < std::min<qsizetype>(rows.size(), qsizetype(page) * perPage); ++i)
                      items.append(rows[i]);
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", items},
                                                                             {"current_page", page},
                                                                             {"last_page", lastPage},
                                                                             {"per_page", perPage},
                                                                             {"total", rows.size()}}}});
              }));
    server.on("POST", "/cash-flows", signedIn(weak, [book](const FakeRequest &r) {
                  const QJsonObject body = r.json();
                  const QString type = body.value("type").toString();
                  // Transfers exist in the book but cannot be entered through this route.
                  if (type != QLatin1String("income") && type != QLatin1String("expense"))
                      return refuse(QStringLiteral("只能补记收入或支出"));
                  const QJsonValue amount = body.value("amount");
                  // The amount must be a JSON number; one sent as text is refused like a missing
                  // one.
                  if (!amount.isDouble() || !(amount.toDouble() > 0))
                      return refuse(QStringLiteral("金额必须大于 0"));
                  const QString category = body.value("category").toString().trimmed();
                  if (category.isEmpty())
                      return refuse(QStringLiteral("请填写分类"));
                  // The id is taken only after all checks, so a refused request uses none. The
                  // counter is shared with paid salaries and State::bookCash, so writes made again
                  // in their first order get their first ids.
                  Entry e{book->nextEntry++,
                          type,
                          category,
                          sampleCents(amount.toDouble()),
                          body.value("payment_method").toString(),
                          body.value("notes").toString(),
                          false,
                          sampleNow()};
                  book->entries.append(e);
                  return FakeResponse::json(QJsonObject{{"message", "已记账"}, {"data", QJsonObject{{"id", e.id}}}});
              }));
    server.on("DELETE", "/cash-flows/*", signedIn(weak, [book](const FakeRequest &r) {
                  const qint64 id = idAndAction(r).first;
                  const auto it = std::find_if(book->entries.begin(), book->entries.end(),
                                               [id](const Entry &e) { return e.id == id; });
                  if (it == book->entries.end())
                      return refuse(QStringLiteral("流水不存在"), 404);
                  // Entries typed in by hand can go, and so can seeded ones such as the rent.
                  // Later balances adjust at the next read because none are stored.
                  if (it->automatic)
                      return refuse(QStringLiteral("自动生成的流水不能删除"));
                  book->entries.erase(it);
                  return FakeResponse::json(QJsonObject{{"message", "已删除"}});
              }));
}

void installClaims(FakeServer &server, std::weak_ptr<State> weak, std::shared_ptr<Cashbook> book)
{
    server.on("GET", "/reimbursements", signedIn(weak, [book](const FakeRequest &r) {
                  QList<Claim> claims = book->claims;
                  // Newest first on a copy; of claims made at the same moment the higher id comes
                  // first, so the order is the same on every request.
                  std::sort(claims.begin(), claims.end(),
                            [](const Claim &a, const Claim &b) { return a.at != b.at ? a.at > b.at : a.id > b.id; });
                  const int perPage = perPageOf(r, 20, 200);
                  QJsonArray items;
                  // Answers the first per_page claims as page 1, while the total counts all of
                  // them.
                  for (qsizetype i = 0; i < std::min<qsizetype>(claims.size(), perPage); ++i)
                      items.append(claimJson(claims[i]));
                  return FakeResponse::json(QJsonObject{
                      {"data", QJsonObject{{"items", items}, {"total", claims.size()}, {"current_page", 1}}}});
              }));
    server.on("POST", "/reimbursements", signedIn(weak, [book](const FakeRequest &r) {
                  const QJsonObject body = r.json();
                  const QString employee = body.value("employee_name").toString().trimmed();
                  if (employee.isEmpty())
                      return refuse(QStringLiteral("请填写报销人"));
                  const QJsonValue amount = body.value("amount");
                  if (!amount.isDouble() || !(amount.toDouble() > 0))
                      return refuse(QStringLiteral("金额必须大于 0"));
                  // A claim without a type is kept as "other", and every new claim waits as
                  // "pending" whatever the body says.
                  Claim c{book->nextClaim++,
                          employee,
                          body.value("department").toString(),
                          body.value("type").toString(QStringLiteral("other")),
                          sampleCents(amount.toDouble()),
                          body.value("notes").toString(),
                          QStringLiteral("pending"),
                          sampleNow()};
                  book->claims.append(c);
                  return FakeResponse::json(QJsonObject{{"message", "已提交"}, {"data", claimJson(c)}});
              }));
    server.on("POST", "/reimbursements/*", signedIn(weak, [book](const FakeRequest &r) {
                  const auto [id, action] = idAndAction(r);
                  // The id is copied into the lambda under its own name because C++17 does not let
                  // a structured binding be captured directly.
                  const auto it = std::find_if(book->claims.begin(), book->claims.end(),
                                               [id = id](const Claim &c) { return c.id == id; });
                  if (it == book->claims.end())
                      return refuse(QStringLiteral("报销单不存在"), 404);
                  if (action != QLatin1String("approve") && action != QLatin1String("reject"))
                      return refuse(QStringLiteral("不支持的操作"), 404);
                  // A claim is decided once: after an approval or a rejection, either action is
                  // refused.
                  if (it->status != QLatin1String("pending"))
                      return refuse(QStringLiteral("该报销单已处理"));
                  if (action == QLatin1String("reject")) {
                      // The reason must be given but is only checked; the claim keeps no record of
                      // it.
                      if (r.json().value("reason").toString().trimmed().isEmpty())
                          return refuse(QStringLiteral("请填写驳回原因"));
                      it->status = QStringLiteral("rejected");
                  } else {
                      it->status = QStringLiteral("approved");
                  }
                  return FakeResponse::json(QJsonObject{{"message", "ok"}});
              }));
}

void installSalaries(FakeServer &server, std::weak_ptr<State> weak, std::shared_ptr<Cashbook> book)
{
    server.on("GET", "/stores", signedIn(weak, [](const FakeRequest &) {
                  return FakeResponse::json(QJsonObject{{"data", sampleStores()}});
              }));
    server.on("GET", "/salaries", signedIn(weak, [book](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  QList<Salary> shown;
                  for (const Salary &s : book->salaries)
                      if (status.isEmpty() || s.status == status)
                          shown.append(s);
                  // Newest month first, then by store and id.
                  std::sort(shown.begin(), shown.end(), [](const Salary &a, const Salary &b) {
                      // Periods compare as text, which agrees with time because they are written
                      // as year, then two-digit month. The id settles the last ties, so the order
                      // does not depend on the sort being stable.
                      if (a.period != b.period)
                          return a.period > b.period;
                      return a.store != b.store ? a.store < b.store : a.id < b.id;
                  });
                  // Summed over everything the filter lets through, not just the page, so the
                  // figures stay the same while paging. Drafts and approved salaries both count as
                  // unpaid.
                  double total = 0, unpaid = 0;
                  int unpaidCount = 0;
                  for (const Salary &s : shown) {
                      total += s.amount();
                      if (s.status != QLatin1String("paid")) {
                          unpaid += s.amount();
                          ++unpaidCount;
                      }
                  }
                  const int perPage = perPageOf(r, 20, 100);
                  const int lastPage = std::max(1, int((shown.size() + perPage - 1) / perPage));
                  const int page = std::clamp(r.query.value("page", "1").toInt(), 1, lastPage);
                  QJsonArray items;
                  for (qsizetype i = qsizetype(page - 1) * perPage;
                       i < std::min<qsizetype>(shown.size(), qsizetype(page) * perPage); ++i)
                      items.append(salaryJson(shown[i]));
                  // These fields stand at the top level instead of under "data", and the sums
                  // travel as numbers, whereas the amounts inside the items go through
                  // sampleMoney.
                  return FakeResponse::json(QJsonObject{{"items", items},
                                                        {"current_page", page},
                                                        {"last_page", lastPage},
                                                        {"count", shown.size()},
                                                        {"total_amount", sampleCents(total)},
                                                        {"unpaid_amount", sampleCents(unpaid)},
                                                        {"unpaid_count", unpaidCount}});
              }));
    server.on("POST", "/salaries", signedIn(weak, [book](const FakeRequest &r) {
                  const QJsonObject body = r.json();
                  const qint64 store = body.value("store_id").toInteger();
                  // A missing store_id reads as 0 and is refused here like any other unknown
                  // store.
                  if (storeName(store).isEmpty())
                      return refuse(QStringLiteral("请选择门店"));
                  const QString employee = body.value("employee_name").toString().trimmed();
                  if (employee.isEmpty())
                      return refuse(QStringLiteral("请填写姓名"));
                  const QString period = body.value("pay_period").toString();
                  // Adding a day lets the date parser check the month: "2025-13" becomes
                  // "2025-13-01", which is no date.
                  if (!QDate::fromString(period + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd")).isValid())
                      return refuse(QStringLiteral("工资月份格式不正确"));
                  Salary s;
                  s.id = book->nextSalary++;
                  s.store = store;
                  s.employee = employee;
                  s.department = body.value("department").toString();
                  s.period = period;
                  s.basic = body.value("basic").toDouble();
                  s.subsidy = body.value("subsidy").toDouble();
                  s.deduction = body.value("deduction").toDouble();
                  // Missing amounts read as 0 and are allowed. The last test catches a deduction
                  // larger than the pay: 100 + 0 - 150 would give -50.
                  if (s.basic < 0 || s.subsidy < 0 || s.deduction < 0 || s.amount() < 0)
                      return refuse(QStringLiteral("金额不正确"));
                  s.method = body.value("payment_method").toString(QStringLiteral("cash"));
                  book->salaries.append(s);
                  return FakeResponse::json(QJsonObject{{"message", "已创建"}, {"data", salaryJson(s)}});
              }));
    server.on("POST", "/salaries/*", signedIn(weak, [book](const FakeRequest &r) {
                  const auto [id, action] = idAndAction(r);
                  const auto it = std::find_if(book->salaries.begin(), book->salaries.end(),
                                               [id = id](const Salary &s) { return s.id == id; });
                  if (it == book->salaries.end())
                      return refuse(QStringLiteral("工资条不存在"), 404);
                  if (action == QLatin1String("approve")) {
                      // Each action accepts exactly one status, so a salary cannot be approved
                      // twice, paid before approval or paid again, which would book its expense a
                      // second time.
                      if (it->status != QLatin1String("draft"))
                          return refuse(QStringLiteral("该工资条已审批"));
                      it->status = QStringLiteral("approved");
                  } else if (action == QLatin1String("pay")) {
                      if (it->status != QLatin1String("approved"))
                          return refuse(QStringLiteral("该工资条还不能发放"));
                      it->status = QStringLiteral("paid");
                      // Taken once, so that the salary's paid_at and its entry in the book show
                      // the same time. The entry is automatic and therefore cannot be deleted
                      // through the cash-flow route.
                      const QDateTime now = sampleNow();
                      it->paidAt = now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
                      // Paying books the cash expense.
                      book->entries.append(Entry{book->nextEntry++, QStringLiteral("expense"), QStringLiteral("工资"),
                                                 it->amount(), QStringLiteral("现金"),
                                                 QStringLiteral("%1 %2 工资").arg(it->employee, it->period), true,
                                                 now});
                  } else {
                      return refuse(QStringLiteral("不支持的操作"), 404);
                  }
                  return FakeResponse::json(QJsonObject{{"message", "ok"}});
              }));
}

} // namespace

// Builds and seeds one book, then hands it to the routes. Seeding comes first so that new claims
// and salaries are numbered after the seeded ones.
void installCashbook(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Cashbook>();
    seedEntries(*book);
    if (auto state = weak.lock())
        seedDebtPayments(*book, *state);
    seedClaims(*book);
    seedSalaries(*book);
    // The hook holds the book weakly: the routes own it, and once they are gone a booking does
    // nothing. Its entries are marked automatic and take their time from sampleNow(), so a booking
    // made again at start-up keeps its first time.
    if (auto state = weak.lock())
        state->bookCash = [w = std::weak_ptr<Cashbook>(book)](const QString &type, const QString &category,
                                                              double amount, const QString &method,
                                                              const QString &notes) {
            if (auto b = w.lock())
                b->entries.append(
                    Entry{b->nextEntry++, type, category, sampleCents(amount), method, notes, true, sampleNow()});
        };
    installCashFlows(server, weak, book);
    installClaims(server, weak, book);
    installSalaries(server, weak, book);
}

} // namespace SampleBusiness
