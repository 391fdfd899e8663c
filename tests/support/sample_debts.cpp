// The sample business's receivables and payables: customers who still owe for sales left unpaid and suppliers
// still owed for purchases, some of them overdue, with the figures over each side and registered payments. A
// payment registered here is one of the debt's payments on its own day and books its money in the cash-flow book.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// One unpaid or paid document of either side. paid must stay equal to the sum of payments, so code
// that changes one has to change the other in the same step.
struct SampleDebt {
    qint64 id = 0;
    // Stays 0 on a payable, which has a party name but no customer behind it.
    qint64 customer = 0; // the customer list's id of a receivable
    QString party;
    QString phone;
    QString docNo;
    QString docTime;
    double amount = 0;
    double paid = 0; // the sum of the payments
    QDate due;
    QList<SampleDebtPayment> payments;

    // Rounded to the cent so that leftovers of floating-point subtraction don't keep a paid debt
    // open, and held at 0 or more. 12650.5 less 6000 leaves 6650.5.
    double remain() const { return std::max(0.0, std::round((amount - paid) * 100) / 100); }
    bool settled() const { return remain() <= 0; }
    // A debt due today isn't overdue yet; it becomes so the day after.
    bool overdue() const { return !settled() && due < sampleNow().date(); }
    QString status() const
    {
        // Settled is tested first, so a debt paid in full reads "paid" however old its due date
        // is.
        return settled() ? QStringLiteral("paid") : overdue() ? QStringLiteral("overdue") : QStringLiteral("open");
    }
};

// Both sides draw on the same two counters, so an id or a receipt's running number is not repeated
// between receivables and payables.
struct DebtBook {
    QList<SampleDebt> receivables;
    QList<SampleDebt> payables;
    qint64 nextId = 1;
    int nextReceipt = 1;
};

// A payment's receipt number: "SK" (received) or "FK" (paid out), its day and a running number.
QString receiptNo(DebtBook &b, bool receivable, const QDate &day)
{
    // The first arg() call fills the prefix and the day, the second the running number. That
    // number is padded to three digits, so the seventh receipt ends in 007, and it runs on across
    // days and sides.
    return QStringLiteral("%1%2%3")
        .arg(receivable ? QStringLiteral("SK") : QStringLiteral("FK"), day.toString(QStringLiteral("yyyyMMdd")))
        .arg(b.nextReceipt++, 3, 10, QLatin1Char('0'));
}

void seed(DebtBook &b)
{
    // Dates are counted back from the sample's own today, so the same documents stay overdue
    // whatever day that is.
    const QDate today = sampleNow().date();
    struct Row {
        const char *party;
        const char *phone;
        double amount;
        double paid;
        int daysAgo; // the sale or purchase
        int term;    // days to pay
    };
    // A receivable names its customer by id, and the name and phone are looked up when it is
    // added. As an example, 3860 with 1500 paid, 40 days ago on a 30-day term, leaves 2360 and is
    // 10 days overdue.
    struct Owed {
        qint64 customer; // the customer list's id
        double amount;
        double paid;
        int daysAgo;
        int term;
    };
    // clang-format off
    const Owed customers[] = {
        {11, 3860, 1500, 40, 30},   // 迪丽努尔餐厅, within its limit
        {13, 12650.5, 6000, 20, 30}, // 乌鲁木齐市第十中学食堂, beyond it
        {1, 486, 0, 3, 15},
        {2, 1280, 1280, 25, 30},
        {15, 5420, 2000, 65, 30},   // 天山区阳光幼儿园, beyond it
        {16, 932.8, 0, 12, 7},
        {14, 21800, 20000, 9, 30},
        {17, 2340, 340, 50, 45},
        {3, 860, 0, 18, 30},
        {6, 450, 0, 6, 15},         // 买合木提·艾买提, beyond a limit of 300
    };
    // Two of these are overdue: the one from 45 days ago, with 16450 left, and the one from 70
    // days ago, with 3432.5 left. The one paid in full falls due today and counts as settled.
    const Row suppliers[] = {
        {"若羌红枣合作社", "13899123456", 12800, 0, 14, 30},
        {"伊犁粮油贸易公司", "13779920331", 26450, 10000, 45, 30},
        {"天润乳业乌鲁木齐经销部", "0991-4638820", 3560.4, 0, 5, 15},
        {"乌鲁木齐日化批发部", "0991-2836615", 1860, 1860, 30, 30},
        {"吐鲁番葡萄干批发行", "13999451208", 6432.5, 3000, 70, 30},
    };
    // clang-format on
    int n = 0;
    // The running number n is shared by both sides: the 26 receivables take 0001 to 0026, so the
    // first purchase ends in 0027.
    auto add = [&](QList<SampleDebt> &list, const Row &r, const char *prefix) {
        const QDate day = today.addDays(-r.daysAgo);
        SampleDebt d;
        d.id = b.nextId++;
        d.party = QString::fromUtf8(r.party);
        d.phone = QString::fromUtf8(r.phone);
        d.docNo = QStringLiteral("%1%2%3")
                      .arg(QLatin1String(prefix), day.toString(QStringLiteral("yyyyMMdd")))
                      .arg(++n, 4, 10, QLatin1Char('0'));
        // The minute stays between 10 and 49, so it has two digits and the times sort correctly as
        // text. Document 26 gets 15:36.
        d.docTime = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 15:%1").arg(10 + n % 40);
        d.amount = r.amount;
        d.paid = r.paid;
        d.due = day.addDays(r.term);
        // What was paid before came in one payment a week after the document (today at the latest).
        if (r.paid > 0) {
            const QDate paidOn = std::min(day.addDays(7), today);
            // The side is told by comparing addresses, so add() must be given the book's own list
            // and not a copy. This single payment equals d.paid, which keeps the sum right.
            d.payments.append(
                {QDateTime(paidOn, QTime(10, 30)), r.paid, receiptNo(b, &list == &b.receivables, paidOn)});
        }
        list.append(d);
    };
    const auto owed = [&](const Owed &o) {
        // The result is used unchecked, so each id in the table above must exist in the sample
        // customer list.
        const SampleCustomer *c = sampleCustomer(o.customer);
        add(b.receivables, Row{c->name, c->phone, o.amount, o.paid, o.daysAgo, o.term}, "XS");
        // add() knows nothing of customer ids, so the id is set on the entry it has just appended.
        b.receivables.last().customer = o.customer;
    };
    // Enough customer debts for a second page: the university canteen buys each week.
    for (const Owed &o : customers)
        owed(o);
    // Amounts rise from 1837.5 in week 1 to 2400 in week 16. Every third week is paid in full,
    // which leaves 11 open, and those from week 5 on (35 days or more) are past the 30-day term.
    // With the ten above this makes 26 receivables, more than the default page of 20.
    for (int week = 1; week <= 16; ++week)
        owed(Owed{12, 1800.0 + week * 37.5, week % 3 == 0 ? 1800.0 + week * 37.5 : 0.0, week * 7, 30});
    for (const Row &r : suppliers)
        add(b.payables, r, "CG");
}

QJsonObject debtJson(const SampleDebt &d, bool receivable)
{
    // A percentage with one decimal: 1500 of 3860 is 0.3886, times 1000 rounds to 389, which gives
    // 38.9. A zero amount gives 0 rather than a division by zero.
    const double progress = d.amount > 0 ? std::round(d.paid / d.amount * 1000) / 10 : 0;
    // Counts from the due date to today, and is 0 for a debt that is settled or not yet past due.
    const int overdueDays = d.overdue() ? int(d.due.daysTo(sampleNow().date())) : 0;
    QJsonObject o{{"id", d.id},
                  {"amount", sampleMoney(d.amount)},
                  {"paid_amount", sampleMoney(d.paid)},
                  {"remain_amount", sampleMoney(d.remain())},
                  {"progress", progress},
                  {"status", d.status()},
                  {"is_overdue", d.overdue()},
                  {"overdue_days", overdueDays},
                  {"debt_date", d.docTime.left(10)},
                  {"due_date", d.due.toString(QStringLiteral("yyyy-MM-dd"))}};
    // The values are the same for both sides; just the key names differ.
    o.insert(receivable ? "customer_name" : "supplier_name", d.party);
    o.insert(receivable ? "customer_phone" : "supplier_phone", d.phone);
    o.insert(receivable ? "sale_no" : "purchase_no", d.docNo);
    o.insert(receivable ? "sale_time" : "purchase_time", d.docTime);
    return o;
}

QJsonObject summaryOf(const QList<SampleDebt> &list)
{
    double total = 0, paid = 0, open = 0;
    int openCount = 0, overdueCount = 0;
    // Settled debts add to the total and paid figures but not to the open amount or either count.
    for (const SampleDebt &d : list) {
        total += d.amount;
        paid += d.paid;
        open += d.remain();
        openCount += d.settled() ? 0 : 1;
        overdueCount += d.overdue() ? 1 : 0;
    }
    return QJsonObject{{"total_amount", sampleMoney(total)},
                       {"paid_amount", sampleMoney(paid)},
                       {"open_amount", sampleMoney(open)},
                       {"open_count", openCount},
                       {"overdue_count", overdueCount}};
}

FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

void installSide(FakeServer &server, std::weak_ptr<State> weak, std::shared_ptr<DebtBook> book, bool receivable)
{
    const QString path = receivable ? QStringLiteral("/customer-debts") : QStringLiteral("/supplier-debts");
    // The explicit reference return type matters: without it the lambda would return a copy, and a
    // payment would be written to that copy instead of the book.
    auto listOf = [book, receivable]() -> QList<SampleDebt> & {
        return receivable ? book->receivables : book->payables;
    };

    server.on("GET", path, signedIn(weak, [weak, listOf, receivable](const FakeRequest &r) {
                  const QString keyword = r.query.value("keyword").trimmed();
                  const QString status = r.query.value("status");
                  QList<QJsonObject> rows;
                  // A copy, because the names are replaced and the order changed below, and
                  // neither should reach the book.
                  QList<SampleDebt> shown = listOf();
                  // A customer's name and phone as the customer list has them now.
                  if (auto state = weak.lock())
                      for (SampleDebt &d : shown)
                          if (const QJsonObject c = state->customer(d.customer); !c.isEmpty()) {
                              // Replaced before the filter runs, so a keyword finds a renamed
                              // customer by the new name. Where the customer list has no such
                              // customer, the name and phone from the book stay.
                              d.party = c.value("name").toString();
                              d.phone = c.value("phone").toString();
                          }
                  // Newest documents first.
                  std::sort(shown.begin(), shown.end(),
                            [](const SampleDebt &a, const SampleDebt &b) { return a.docTime > b.docTime; });
                  // The sort above compares docTime as text, which works because year, month, day
                  // and time are written at fixed width, largest unit first.
                  for (const SampleDebt &d : shown) {
                      if (!keyword.isEmpty() && !d.party.contains(keyword, Qt::CaseInsensitive) &&
                          !d.phone.contains(keyword) && !d.docNo.contains(keyword, Qt::CaseInsensitive))
                          continue;
                      // The three states exclude each other: asking for "open" leaves out the
                      // overdue debts, though they are unpaid too.
                      if (!status.isEmpty() && d.status() != status)
                          continue;
                      rows.append(debtJson(d, receivable));
                  }
                  // Text that is no number parses as 0 and becomes 1. The 26 seeded receivables at
                  // 20 a page make two pages, the second holding six.
                  const int perPage = std::clamp(r.query.value("per_page", "20").toInt(), 1, 100);
                  const int lastPage = std::max(1, int((rows.size() + perPage - 1) / perPage));
                  const int page = std::clamp(r.query.value("page", "1").toInt(), 1, lastPage);
                  QJsonArray items;
                  for (qsizetype i = qsizetype(page - 1) * perPage;
                       i < std::min<qsizetype>(rows.size(), qsizetype(page) * perPage); ++i)
                      items.append(rows[i]);
                  // The summary is taken over the whole side, not the filtered rows, so it stays
                  // the same while the user searches; total counts the filtered ones.
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", items},
                                                                             {"summary", summaryOf(listOf())},
                                                                             {"current_page", page},
                                                                             {"last_page", lastPage},
                                                                             {"per_page", perPage},
                                                                             {"total", rows.size()}}}});
              }));

    server.on("POST", path + QStringLiteral("/*"),
              signedIn(weak, [weak, book, listOf, receivable](const FakeRequest &r) {
                  // Empty parts are skipped, so "/customer-debts/5/payment" splits into exactly
                  // three. Any other shape is answered with 404.
                  const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                  if (parts.size() != 3 || parts.at(2) != QLatin1String("payment"))
                      return refuse(QStringLiteral("不支持的操作"), 404);
                  // A part that isn't a number gives 0, and since ids start at 1 it ends as not
                  // found. So does the id of a debt on the other side, because just this side's
                  // list is searched.
                  const qint64 id = parts.at(1).toLongLong();
                  QList<SampleDebt> &list = listOf();
                  const auto it =
                      std::find_if(list.begin(), list.end(), [id](const SampleDebt &d) { return d.id == id; });
                  if (it == list.end())
                      return refuse(QStringLiteral("账款不存在"), 404);
                  // The amount must be a JSON number above zero; the text "100" is refused.
                  const QJsonValue amount = r.json().value("amount");
                  if (!amount.isDouble() || !(amount.toDouble() > 0))
                      return refuse(QStringLiteral("结算金额必须大于 0"));
                  if (it->settled())
                      return refuse(QStringLiteral("该笔账款已结清"));
                  // The cent of rounding the console allows is taken as the rest of the debt.
                  if (std::llround(amount.toDouble() * 100) > std::llround(it->remain() * 100) + 1)
                      return refuse(QStringLiteral("结算金额超过待结金额"));
                  const double before = it->paid;
                  // With 486 open, 486.01 passes the check above and 486.02 doesn't. The extra
                  // cent is cut off here, so paid never exceeds the amount and the debt closes at
                  // exactly 486.
                  it->paid = std::min(it->amount, std::round((it->paid + amount.toDouble()) * 100) / 100);
                  // What was really added, 486 in that case, and not what was asked for. The
                  // payment and the cash-flow entry both use it, so the two books agree.
                  const double taken = sampleCents(it->paid - before);
                  const QDateTime now = sampleNow();
                  it->payments.append({now, taken, receiptNo(*book, receivable, now.date())});
                  // The money itself moves through the cash-flow book, as the method the payment names.
                  if (auto state = weak.lock(); state && state->bookCash) {
                      // A code missing from this table is passed on as it came, and an empty or
                      // absent one counts as cash.
                      static const QMap<QString, QString> methods{{"cash", "现金"},
                                                                  {"wechat", "微信"},
                                                                  {"alipay", "支付宝"},
                                                                  {"bank", "银行转账"},
                                                                  {"other", "其他"}};
                      const QString method = r.json().value("payment_method").toString();
                      // The customer's present name is used when the list has one; otherwise, as
                      // for a supplier, the name in the book.
                      QString party = it->party;
                      if (const QJsonObject c = state->customer(it->customer); !c.isEmpty())
                          party = c.value("name").toString();
                      // Comes after the debt is updated. When no State or bookCash is there, this
                      // step is skipped and the payment still stands in the debt book.
                      state->bookCash(
                          receivable ? QStringLiteral("income") : QStringLiteral("expense"),
                          receivable ? QStringLiteral("销售收款") : QStringLiteral("采购付款"), taken,
                          methods.value(method, method.isEmpty() ? QStringLiteral("现金") : method),
                          QStringLiteral("%1 %2 %3")
                              .arg(party, it->docNo, receivable ? QStringLiteral("回款") : QStringLiteral("付款")));
                  }
                  return FakeResponse::json(QJsonObject{{"message", "登记成功"}});
              }));
}

} // namespace

double SampleDebtEntry::remain() const
{
    // Follows the same rule as SampleDebt::remain(), and must keep to it so that readers of
    // State::debts see the balances the debt pages show.
    return std::max(0.0, sampleCents(amount - paid));
}

bool SampleDebtEntry::overdue() const
{
    return remain() > 0 && due < sampleNow().date();
}

SampleDebtTotals sampleDebtTotals(const QList<SampleDebtEntry> &debts)
{
    SampleDebtTotals t;
    for (const SampleDebtEntry &d : debts) {
        // Settled entries are skipped, so count is the number of debts still open and overdue is a
        // part of it.
        if (d.remain() <= 0)
            continue;
        t.open += d.remain();
        ++t.count;
        t.overdue += d.overdue() ? 1 : 0;
    }
    // Adding doubles can leave a tiny fraction, so the sum goes through sampleCents once more.
    t.open = sampleCents(t.open);
    return t;
}

void installDebts(FakeServer &server, std::weak_ptr<State> weak)
{
    // One book serves both sides and the State functions. The route handlers own it; the functions
    // hold it weakly and give 0 or an empty list once it is gone.
    auto book = std::make_shared<DebtBook>();
    seed(*book);
    if (auto state = weak.lock())
        state->customerDebt = [w = std::weak_ptr<DebtBook>(book)](qint64 customer) {
            // Sums what is left on all of the customer's receivables. As seeded, customer 12 has
            // 11 unpaid weeks, which come to 23212.5; a customer with no debts gives 0.
            double open = 0;
            if (auto b = w.lock())
                for (const SampleDebt &d : b->receivables)
                    open += d.customer == customer ? d.remain() : 0;
            return std::round(open * 100) / 100;
        };
    if (auto state = weak.lock())
        state->debts = [w = std::weak_ptr<DebtBook>(book)](bool receivable) {
            // The entries are copies, so changing them leaves the book alone. Their values are
            // given by position and must follow the field order of SampleDebtEntry.
            QList<SampleDebtEntry> out;
            if (auto b = w.lock())
                for (const SampleDebt &d : receivable ? b->receivables : b->payables)
                    out.append({d.id, d.customer, d.party, d.docNo, d.docTime, d.amount, d.paid, d.due, d.payments});
            return out;
        };
    // Both calls get the same book, which keeps receipt numbers running on across the two sides.
    installSide(server, weak, book, true);
    installSide(server, weak, book, false);
}

} // namespace SampleBusiness
