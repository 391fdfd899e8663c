// The sample business's deposits and its tax book. Deposits: crates of bottled water and a cold cabinet lent to
// the wholesale customers, the beer kegs and the yoghurt cabinet the business has paid its suppliers for; some
// partly used against goods, some used up or returned. Using a deposit lowers its balance, and one used up is
// "used". Taxes: the input invoices of the purchases and the output invoices issued to the wholesale customers over
// the last two months, and the summary of this month.
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace SampleBusiness {

namespace {

// A row keeps its id, party and amount as seeded. A use changes used, and may change status and
// notes, so the balance is worked out on request instead of being stored beside them.
struct DepositRow {
    qint64 id = 0;
    QString type; // "customer", "supplier"
    // The id of a customer or of a supplier, depending on type. The two lists are looked up
    // separately, so this number means nothing without the type.
    qint64 party = 0;
    double amount = 0;
    double used = 0;
    // One of "active", "used" and "returned", and only an active deposit can be used. Active does
    // not promise money left: the seeded row of 450 with 450 used is active at a balance of 0.
    QString status;
    QString notes;
    QDateTime at;

    // A returned deposit has gone back to whoever paid it: nothing is left to use.
    double balance() const { return status == QLatin1String("returned") ? 0 : sampleCents(amount - used); }
};

// The amount is before tax, and the tax is derived from it: 18600 at a rate of 13 gives a tax of
// 2418 and a total of 21018.
struct Invoice {
    qint64 id = 0;
    QString no;
    QString code;
    QString type; // "input", "output"
    qint64 party = 0;
    double amount = 0;
    // A percentage, not a fraction, which is why tax() divides by 100.
    double rate = 13;
    QDate day;
    QString remarks;

    double tax() const { return sampleCents(amount * rate / 100); }
};

// The state behind the deposit and tax routes. Nothing here sorts the lists, so the newest-first
// order rests on the order of the seed tables, and a new seed row has to go in at its place by
// daysAgo.
struct TaxBook {
    QList<DepositRow> deposits; // newest first
    QList<Invoice> invoices;    // newest first
};

// Dates are counted back from sampleNow(), so the rows keep their age relative to the sample's
// clock.
void seedDeposits(TaxBook &b)
{
    const QDate today = sampleNow().date();
    struct Row {
        const char *type;
        qint64 party;
        double amount;
        double used;
        const char *status;
        const char *notes;
        int daysAgo;
    };
    // clang-format off
    const Row rows[] = {
        {"customer", 11, 600, 0, "active", "桶装水押金 20 桶，每桶 30 元", 3},
        {"customer", 12, 3000, 1150, "active", "冷柜押金（学校食堂借用一台双门冷柜）", 12},
        {"supplier", 5, 1800, 0, "active", "乌苏啤酒扎啤桶押金 12 个", 16},
        {"customer", 14, 450, 450, "active", "桶装水押金，已全部抵扣货款", 23},
        {"supplier", 3, 2000, 600, "active", "天润酸奶展示柜押金", 30},
        {"customer", 16, 240, 240, "used", "桶装水押金 8 桶", 41},
        {"customer", 15, 300, 0, "returned", "幼儿园退还水桶，押金已退", 47},
        {"supplier", 4, 500, 0, "active", "伊犁粮油周转筐押金 50 个", 52},
        {"customer", 17, 900, 320, "active", "社区超市借用货架押金", 58},
    };
    // clang-format on
    qint64 id = 1;
    // Ids are handed out in table order from 1, so the newest deposit is 1 and the oldest 9.
    // Putting a row in the middle renumbers the ones after it, and with them the ids that
    // "/deposits/<id>/use" takes.
    for (const Row &r : rows)
        b.deposits.append(DepositRow{id++, QString::fromUtf8(r.type), r.party, r.amount, r.used,
                                     QString::fromUtf8(r.status), QString::fromUtf8(r.notes),
                                     QDateTime(today.addDays(-r.daysAgo), QTime(10, 20))});
}

// Looks up the short form of a customer or supplier at the time of the request, so a changed name
// shows in old rows too. Any kind other than "customer" is taken as a supplier. An id with no
// record gives an empty object, not null.
QJsonObject partyOf(const State &s, const QString &kind, qint64 id)
{
    const QJsonObject record = kind == QLatin1String("customer") ? s.customer(id) : s.supplier(id);
    if (record.isEmpty())
        return {};
    return QJsonObject{{"id", id}, {"name", record.value("name")}, {"name_ug", record.value("name_ug")}};
}

// Both pairs of party keys are present in the reply: the pair that fits the type is filled and the
// other is null. A supplier deposit thus has customer_id and customer null, and a client can tell
// the sides apart without reading type.
QJsonObject depositJson(const State &s, const DepositRow &d)
{
    const bool customer = d.type == QLatin1String("customer");
    const QJsonObject party = partyOf(s, d.type, d.party);
    return QJsonObject{{"id", d.id},
                       {"type", d.type},
                       {"customer_id", customer ? QJsonValue(d.party) : QJsonValue()},
                       {"supplier_id", customer ? QJsonValue() : QJsonValue(d.party)},
                       {"customer", customer ? QJsonValue(party) : QJsonValue()},
                       {"supplier", customer ? QJsonValue() : QJsonValue(party)},
                       {"amount", sampleMoney(d.amount)},
                       {"used_amount", sampleMoney(d.used)},
                       {"balance", sampleMoney(d.balance())},
                       {"status", d.status},
                       {"notes", d.notes},
                       {"created_at", d.at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
}

// Builds the invoices of both directions in one pass, since they share one table and one run of
// ids. The document numbers are made from two counters, so they come out the same on every run.
void seedInvoices(TaxBook &b)
{
    const QDate today = sampleNow().date();
    struct Row {
        const char *type;
        qint64 party;
        double amount;
        double rate;
        int daysAgo;
        const char *remarks;
    };
    // clang-format off
    // Newest first. Dried fruit and grain are farm produce (9 %), dairy, drinks and daily goods 13 %, the
    // cooperatives' small-scale invoices 3 %.
    const Row rows[] = {
        {"output", 12, 18600, 13, 1, "十二月上旬食堂配送"},
        {"input", 3, 8420.50, 13, 2, "酸奶、牛奶"},
        {"output", 11, 6240, 13, 4, "餐厅饮料、调料"},
        {"input", 1, 12800, 3, 5, "灰枣 / 骏枣（合作社代开）"},
        {"output", 13, 9860, 9, 7, "学校食堂米面油"},
        {"input", 4, 15230, 9, 9, "面粉、大米、清油"},
        {"output", 14, 3480, 13, 11, "宾馆客房饮品"},
        {"input", 5, 6600, 13, 13, "乌苏啤酒、卡瓦斯"},
        {"output", 17, 2750.80, 13, 15, "社区超市补货"},
        {"input", 8, 1860, 13, 18, "香皂、洗衣粉、纸品"},
        {"output", 12, 21400, 13, 33, "十一月下旬食堂配送"},
        {"input", 2, 6432.05, 9, 36, "葡萄干"},
        {"output", 15, 2640, 13, 40, "幼儿园牛奶"},
        {"input", 3, 9350, 13, 44, "酸奶、牛奶"},
        {"output", 11, 5980, 13, 49, ""},
        {"input", 4, 13900, 9, 55, "面粉、大米"},
    };
    // clang-format on
    qint64 id = 1;
    // The position in the table, counted over both directions. It spreads the input numbers: the
    // row at n = 1 gets 40000000 + 731 * 4 * 97 = 40283628.
    int n = 0;
    // Counts the output invoices only, as the increment sits in the output branch of the
    // conditional. The numbers run downwards because the table is newest first: the latest gets
    // 28051216, the next 28051215, and the eighth and oldest 28051209.
    int issued = 0;
    for (const Row &r : rows) {
        const QDate day = today.addDays(-r.daysAgo);
        const bool input = QLatin1String(r.type) == QLatin1String("input");
        Invoice inv;
        inv.id = id++;
        // Input invoices carry the suppliers' numbers, output ones the business's own run.
        inv.no = input ? QStringLiteral("%1").arg(40000000 + 731 * (n + 3) * 97, 8, 10, QLatin1Char('0'))
                       : QStringLiteral("%1").arg(28051200 + 16 - issued++, 8, 10, QLatin1Char('0'));
        // Input codes change with the row, for example 065002300133 at n = 3, while the output
        // invoices share one code and differ by number.
        inv.code = input ? QStringLiteral("06500%1").arg(2300100 + 11 * n) : QStringLiteral("065002300111");
        inv.type = QString::fromUtf8(r.type);
        inv.party = r.party;
        inv.amount = r.amount;
        inv.rate = r.rate;
        inv.day = day;
        inv.remarks = QString::fromUtf8(r.remarks);
        b.invoices.append(inv);
        ++n;
    }
}

// The direction decides which list the party is looked up in: an input invoice comes from a
// supplier, an output one goes to a customer. The key of the other side is null.
QJsonObject invoiceJson(const State &s, const Invoice &i)
{
    const bool input = i.type == QLatin1String("input");
    const QJsonObject party = partyOf(s, input ? QStringLiteral("supplier") : QStringLiteral("customer"), i.party);
    return QJsonObject{{"id", i.id},
                       {"invoice_no", i.no},
                       {"invoice_code", i.code},
                       {"type", i.type},
                       {"supplier", input ? QJsonValue(party) : QJsonValue()},
                       {"customer", input ? QJsonValue() : QJsonValue(party)},
                       {"amount", sampleMoney(i.amount)},
                       {"tax_rate", sampleMoney(i.rate)},
                       {"tax_amount", sampleMoney(i.tax())},
                       {"total_amount", sampleMoney(sampleCents(i.amount + i.tax()))},
                       {"invoice_date", i.day.toString(QStringLiteral("yyyy-MM-dd"))},
                       {"status", "issued"},
                       {"remarks", i.remarks}};
}

// Sums the invoices of the sample clock's calendar month, not of the last 30 days. On the 15th, an
// invoice 13 days old counts and one 15 days old belongs to the month before.
QJsonObject summaryJson(const TaxBook &b)
{
    const QDate today = sampleNow().date();
    double inputTax = 0, outputTax = 0, inputAmount = 0, outputAmount = 0;
    int inputCount = 0, outputCount = 0;
    for (const Invoice &i : b.invoices) {
        // The year is compared as well as the month, so the same month of another year stays out.
        if (i.day.year() != today.year() || i.day.month() != today.month())
            continue;
        if (i.type == QLatin1String("input")) {
            // The tax is rounded for each invoice before it is added, so the sum agrees with the
            // tax_amount values that the invoice list shows.
            inputTax += i.tax();
            inputAmount += i.amount;
            ++inputCount;
        } else {
            outputTax += i.tax();
            outputAmount += i.amount;
            ++outputCount;
        }
    }
    // The net is output tax less input tax, and is negative in a month whose purchases carry more
    // tax than its sales.
    return QJsonObject{{"year", today.year()},
                       {"month", today.month()},
                       {"input_tax", sampleMoney(sampleCents(inputTax))},
                       {"output_tax", sampleMoney(sampleCents(outputTax))},
                       {"input_amount", sampleMoney(sampleCents(inputAmount))},
                       {"output_amount", sampleMoney(sampleCents(outputAmount))},
                       {"input_count", inputCount},
                       {"output_count", outputCount},
                       {"net_payable", sampleMoney(sampleCents(outputTax - inputTax))}};
}

// A refusal carries only a message. The default of 422 is for a request that is understood but not
// allowed; an unknown action or deposit passes 404.
FakeResponse refuse(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// Text that is not a number reads as 0 and is then raised to 1, so "abc" gives one row, a missing
// value 20 and 500 gives 200.
int perPageOf(const FakeRequest &r)
{
    return std::clamp(r.query.value("per_page", "20").toInt(), 1, 200);
}

} // namespace

void installDepositsAndTaxes(FakeServer &server, std::weak_ptr<State> weak)
{
    // The handlers capture this pointer by value and so share one book that lives as long as they
    // do. That is how a use posted to one route shows in the next deposit list. The State is held
    // weakly and locked per request.
    auto book = std::make_shared<TaxBook>();
    seedDeposits(*book);
    seedInvoices(*book);
    server.on("GET", "/deposits", signedIn(weak, [weak, book](const FakeRequest &r) {
                  auto s = weak.lock();
                  QJsonArray items;
                  const int perPage = perPageOf(r);
                  // The list is cut to per_page rows from the newest on, while total counts the
                  // whole book: per_page=5 gives 5 items and a total of 9.
                  for (qsizetype i = 0; i < std::min<qsizetype>(book->deposits.size(), perPage); ++i)
                      items.append(depositJson(*s, book->deposits[i]));
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", items},
                                                                             {"current_page", 1},
                                                                             {"last_page", 1},
                                                                             {"total", book->deposits.size()}}}});
              }));
    // All checks come before the first change, so a refused use leaves the deposit as it was. The
    // handler works on the book's own row through the iterator, not on a copy.
    server.on("POST", "/deposits/*", signedIn(weak, [weak, book](const FakeRequest &r) {
                  const QStringList parts = r.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
                  // The path "/deposits/4/use" splits into "deposits", "4" and "use"; any other
                  // count or last word is an unknown action.
                  if (parts.size() != 3 || parts.at(2) != QLatin1String("use"))
                      return refuse(QStringLiteral("不支持的操作"), 404);
                  // An id that is not a number reads as 0, which matches no deposit as ids start
                  // at 1, and ends in the 404 below.
                  const qint64 id = parts.at(1).toLongLong();
                  const auto it = std::find_if(book->deposits.begin(), book->deposits.end(),
                                               [id](const DepositRow &d) { return d.id == id; });
                  if (it == book->deposits.end())
                      return refuse(QStringLiteral("押金记录不存在"), 404);
                  if (it->status != QLatin1String("active"))
                      return refuse(QStringLiteral("该押金不能再抵扣"));
                  const QJsonValue amount = r.json().value("amount");
                  // The amount has to be a JSON number; a string such as "50" or a missing key is
                  // refused. It is checked after sampleCents, the form in which it is compared
                  // with the balance.
                  if (!amount.isDouble() || !(sampleCents(amount.toDouble()) > 0))
                      return refuse(QStringLiteral("抵扣金额必须大于 0"));
                  // The whole balance may be used but no more: with 3000 paid and 1150 used, 1850
                  // is accepted and 1850.01 refused.
                  if (sampleCents(amount.toDouble()) > it->balance())
                      return refuse(QStringLiteral("抵扣金额超过押金余额"));
                  it->used = sampleCents(it->used + amount.toDouble());
                  // This has to follow the change of used, since balance() is worked out from it.
                  // Using the last 1850 of that deposit brings it to 0 and closes it to further
                  // use.
                  if (it->balance() <= 0)
                      it->status = QStringLiteral("used");
                  // Notes are optional here: a missing or empty text keeps the old notes instead
                  // of wiping them.
                  const QString notes = r.json().value("notes").toString();
                  if (!notes.isEmpty())
                      it->notes = notes;
                  // The reply is built after the changes, so it shows the new balance, status and
                  // notes.
                  auto s = weak.lock();
                  return FakeResponse::json(QJsonObject{{"message", "已抵扣"}, {"data", depositJson(*s, *it)}});
              }));
    // Same paging as the deposit list: the newest per_page invoices, with total counting the whole
    // book.
    server.on("GET", "/taxes", signedIn(weak, [weak, book](const FakeRequest &r) {
                  auto s = weak.lock();
                  QJsonArray items;
                  const int perPage = perPageOf(r);
                  for (qsizetype i = 0; i < std::min<qsizetype>(book->invoices.size(), perPage); ++i)
                      items.append(invoiceJson(*s, book->invoices[i]));
                  return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"items", items},
                                                                             {"current_page", 1},
                                                                             {"last_page", 1},
                                                                             {"total", book->invoices.size()}}}});
              }));
    // The summary needs no party names, so only the book is captured.
    server.on("GET", "/taxes/summary", signedIn(weak, [book](const FakeRequest &) {
                  return FakeResponse::json(QJsonObject{{"data", summaryJson(*book)}});
              }));
}

} // namespace SampleBusiness
