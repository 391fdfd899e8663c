// The sample business's customer list (sampleCustomers(), more than one page of them) as the customers page reads
// it: "/master/customers" pages, filters and sums them the way the server does, with what each owes by the debt
// book, and takes their writes. The list it keeps is State::customers, which order entry and the sales read.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

#include <cmath>

namespace SampleBusiness {

namespace {

// A membership level that a retail customer can hold. joinLevel() copies its name and rate into
// the customer's row, so a change here reaches a row when it is seeded or next written.
struct Level {
    int id;
    const char *name;
    double rate;
};
// Rows use id 0 for "no level", so 0 must stay unused here.
const Level kLevels[] = {{1, "普通会员", 98}, {2, "黄金会员", 95}, {3, "钻石会员", 90}};

const char *const kCreditLevels[][2] = {{"A", "A 级（优质）"}, {"B", "B 级（良好）"}, {"C", "C 级（关注）"}};

// Each pair is the code kept in a row and the label shown for it. check() accepts a type by
// finding its label here, so a new type needs an entry whose label isn't empty.
const char *const kTypes[][2] = {
    {"retail", "零售"}, {"wholesale", "批发"}, {"hui_gou", "回购"}, {"vip_hui_gou", "VIP回购"}, {"h5", "线上"}};

// The list behind the four routes, which share one instance. Order is kept: seeded rows come first
// and created ones are appended.
struct Customers {
    QList<QJsonObject> rows; // without the debt, which is the debt book's
    // Raised before use, so the first customer created gets 101. A seeded id above 100 could
    // collide with a created one.
    qint64 nextId = 100;
    // Raised before use as well: the first member number given out is VIP0201.
    int nextMember = 200;
    // Weak, so that the list doesn't keep the State alive; withDebt() locks it for each read.
    std::weak_ptr<State> state;

    // A row with what the customer owes.
    QJsonObject withDebt(QJsonObject c) const
    {
        // The debt is asked for at each read because payments change it. Looking it up this late
        // also lets the debt book be installed after the customers; with no State, or no
        // customerDebt set yet, the customer owes 0.
        auto s = state.lock();
        c.insert("debt", sampleMoney(s && s->customerDebt ? s->customerDebt(c.value("id").toInteger()) : 0));
        return c;
    }
    QList<QJsonObject> listed() const
    {
        // Copies in the same order and number as rows, so an index into the result is also an
        // index into rows. The DELETE route relies on this.
        QList<QJsonObject> out;
        for (const QJsonObject &c : rows)
            out.append(withDebt(c));
        return out;
    }
};

QString typeLabel(const QString &code)
{
    // An unknown code falls through to an empty string, which check() takes as the sign of an
    // invalid type.
    for (const auto &t : kTypes)
        if (code == QLatin1String(t[0]))
            return QString::fromUtf8(t[1]);
    return QString();
}

const Level *levelOf(qint64 id)
{
    // The pointer is into the static table, so it stays valid and nobody frees it. Id 0 or an
    // unknown id gives null.
    for (const Level &l : kLevels)
        if (l.id == id)
            return &l;
    return nullptr;
}

// The level's name and rate beside its id, as the server joins them.
void joinLevel(QJsonObject &c)
{
    // A level counts for retail customers alone, so type and member_level_id must both be in the
    // row before this runs. A retail customer at level 2 who is changed to "wholesale" ends with
    // level id 0, a null level name and no rate.
    const Level *l = c.value("type").toString() == QLatin1String("retail")
                         ? levelOf(c.value("member_level_id").toInteger())
                         : nullptr;
    // All three keys are reset, since the row may still carry the level it had before the change.
    if (!l) {
        c.insert("member_level_id", 0);
        c.insert("member_level", QJsonValue());
        c.remove("member_level_rate");
        return;
    }
    c.insert("member_level", QString::fromUtf8(l->name));
    c.insert("member_level_rate", sampleMoney(l->rate));
}

// The business's one customer list, with the keys the customers page reads; the debt is the debt book's (joined
// when listed).
void seed(Customers &s)
{
    for (const SampleCustomer &r : sampleCustomers()) {
        // An empty Uyghur name becomes null, as apply() also stores it. The points are ten for
        // each sale, so 12 sales give 120, and the walk-in customer is the one row seeded as
        // locked.
        QJsonObject c{{"id", r.id},
                      {"name", QString::fromUtf8(r.name)},
                      {"name_ug", *r.nameUg ? QJsonValue(QString::fromUtf8(r.nameUg)) : QJsonValue()},
                      {"phone", QString::fromUtf8(r.phone)},
                      {"address", QString::fromUtf8(r.address)},
                      {"member_no", QString::fromUtf8(r.memberNo)},
                      {"type", QString::fromUtf8(r.type)},
                      {"type_label", typeLabel(QString::fromUtf8(r.type))},
                      {"credit_limit", sampleMoney(r.creditLimit)},
                      {"credit_level", QString::fromUtf8(r.creditLevel)},
                      {"discount_rate", sampleMoney(r.discountRate)},
                      {"member_level_id", r.memberLevel},
                      {"sale_count", r.saleCount},
                      {"sale_amount", sampleMoney(r.saleAmount)},
                      {"points", r.saleCount * 10},
                      {"remark", QString()},
                      {"status", r.enabled ? 1 : 0},
                      {"locked", r.id == kWalkInCustomer}};
        // Needs the finished row for its type and level id, and has to come before the append,
        // which stores a copy.
        joinLevel(c);
        s.rows.append(c);
    }
}

FakeResponse refused(const QString &message, const QString &field = QString())
{
    // The message goes out on its own and, when a field is named, once more as a one-element array
    // under errors, keyed by that field.
    QJsonObject body{{"message", message}};
    if (!field.isEmpty())
        body.insert("errors", QJsonObject{{field, QJsonArray{message}}});
    return FakeResponse::json(body, 422);
}

double number(const QJsonValue &v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

bool matches(const QJsonObject &c, const FakeRequest &r)
{
    // The filters are combined with "and": a row must pass each one the query names. A search of
    // nothing but spaces filters nothing.
    const QString search = r.query.value("search").trimmed();
    if (!search.isEmpty()) {
        bool hit = false;
        // One matching key is enough. A null name_ug reads as an empty string, which can't contain
        // the search text.
        for (const char *key : {"name", "phone", "member_no", "name_ug"})
            hit = hit || c.value(QLatin1String(key)).toString().contains(search, Qt::CaseInsensitive);
        if (!hit)
            return false;
    }
    if (r.query.contains("type") && c.value("type").toString() != r.query.value("type"))
        return false;
    // The row holds status as the number 1 or 0 and the query holds text, so both are compared as
    // text.
    if (r.query.contains("status") && QString::number(c.value("status").toInt()) != r.query.value("status"))
        return false;
    // Reads the joined debt, so the row passed in must come from listed(); a bare one from rows
    // has no debt and would be dropped.
    if (r.query.value("debt_only") == QLatin1String("1") && number(c.value("debt")) <= 0)
        return false;
    return true;
}

QJsonArray options()
{
    QJsonArray levels;
    // The ids go out as text ("1", "2", "3") here, while a seeded row's member_level_id is a
    // number.
    for (const Level &l : kLevels)
        levels.append(QJsonObject{{"value", QString::number(l.id)}, {"label", QString::fromUtf8(l.name)}});
    return levels;
}

FakeResponse listPage(const Customers &s, const FakeRequest &r)
{
    QList<QJsonObject> hits;
    qint64 active = 0, debtCount = 0;
    double debtTotal = 0;
    // One pass collects the matching rows and sums them, so the summary covers all the hits and
    // not just the page that is returned.
    for (const QJsonObject &c : s.listed()) {
        if (!matches(c, r))
            continue;
        hits.append(c);
        active += c.value("status").toInt() != 0 ? 1 : 0;
        const double debt = number(c.value("debt"));
        if (debt > 0) {
            ++debtCount;
            debtTotal += debt;
        }
    }
    // A per_page that isn't a number parses as 0 and is raised to 1.
    const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 500);
    // Rounds up: 45 hits at 20 a page give (45 + 19) / 20 = 3 pages. No hits still give one page,
    // which keeps the bounds for page below in order.
    const int lastPage = qMax(1, int((hits.size() + perPage - 1) / perPage));
    // A page past the end becomes the last one. With those 45 hits, page 9 turns into page 3 and
    // the loop below returns the hits at 40 to 44.
    const int page = qBound(1, r.query.value("page", "1").toInt(), lastPage);
    QJsonArray rows;
    for (qsizetype i = qsizetype(page - 1) * perPage; i < qMin(hits.size(), qsizetype(page) * perPage); ++i)
        rows.append(hits.at(i));
    QJsonArray credit;
    for (const auto &l : kCreditLevels)
        credit.append(QJsonObject{{"value", QString::fromUtf8(l[0])}, {"label", QString::fromUtf8(l[1])}});
    QJsonArray types;
    for (const auto &t : kTypes)
        types.append(QJsonObject{{"value", QString::fromUtf8(t[0])}, {"label", QString::fromUtf8(t[1])}});
    return FakeResponse::json(
        QJsonObject{{"data", QJsonObject{{"data", rows},
                                         {"meta", QJsonObject{{"current_page", page},
                                                              {"last_page", lastPage},
                                                              {"per_page", perPage},
                                                              {"total", hits.size()}}},
                                         {"summary", QJsonObject{{"total", hits.size()},
                                                                 {"active", active},
                                                                 {"debt_total", sampleMoney(debtTotal)},
                                                                 {"debt_count", debtCount}}},
                                         {"types", types},
                                         {"levels", options()},
                                         {"credit_levels", credit}}}});
}

// The checks of a new or changed customer, on the body's keys that are present.
std::optional<FakeResponse> check(const QJsonObject &body, const QJsonObject *before)
{
    // On a change, a key missing from the body falls back to the stored value, so sending just a
    // phone isn't refused for lacking a name. On creation before is null and the fallback is
    // empty.
    const QString name = body.contains("name") ? body.value("name").toString().trimmed()
                                               : (before ? before->value("name").toString() : QString());
    const QString phone = body.contains("phone") ? body.value("phone").toString().trimmed()
                                                 : (before ? before->value("phone").toString() : QString());
    if (name.isEmpty() && phone.isEmpty())
        return refused("姓名与电话至少填写一项", "name");
    // A missing type passes; one that is present must have a label in kTypes.
    if (body.contains("type") && typeLabel(body.value("type").toString()).isEmpty())
        return refused("客户类型无效", "type");
    if (body.contains("credit_limit") &&
        (body.value("credit_limit").toDouble() < 0 || body.value("credit_limit").toDouble() > 99999999))
        return refused("信用额度超出范围", "credit_limit");
    // The page may send the whole form back for a locked row: name and type are refused when they
    // differ from what is stored, not for being present.
    if (before && before->value("locked").toBool()) {
        if ((body.contains("name") && name != before->value("name").toString()) ||
            (body.contains("type") && body.value("type") != before->value("type")))
            return refused("散客是系统保留记录，姓名与类型不可修改");
    }
    return std::nullopt;
}

void apply(QJsonObject &c, const QJsonObject &body)
{
    // Merges the body into the row, leaving keys it doesn't name untouched. Callers run check()
    // first, as nothing is refused here.
    for (auto it = body.begin(); it != body.end(); ++it) {
        if (it.key() == QLatin1String("status"))
            c.insert("status", it.value().toBool() ? 1 : 0);
        else if (it.key() == QLatin1String("credit_limit"))
            c.insert("credit_limit", sampleMoney(it.value().toDouble()));
        else if (it.key() == QLatin1String("name_ug"))
            c.insert("name_ug", it.value().toString().isEmpty() ? QJsonValue() : it.value());
        else
            c.insert(it.key(), it.value());
    }
    // Both derived parts wait until all the keys are in, because they depend on the final type and
    // level. A type_label sent in the body is overwritten as well.
    c.insert("type_label", typeLabel(c.value("type").toString()));
    joinLevel(c);
}

qint64 idIn(const QString &path)
{
    // Takes the last path segment, so "/master/customers/101" gives 101. Anything that isn't a
    // number gives -1, which matches no row and ends in the caller's 404.
    bool ok = false;
    const qint64 id = path.section(QLatin1Char('/'), -1).toLongLong(&ok);
    return ok ? id : -1;
}

} // namespace

void installCustomers(FakeServer &server, std::weak_ptr<State> weak)
{
    // The route handlers own the list by shared pointer. State::customers holds it weakly and
    // returns an empty list once the handlers are gone.
    auto s = std::make_shared<Customers>();
    s->state = weak;
    seed(*s);
    if (auto state = weak.lock())
        state->customers = [w = std::weak_ptr<Customers>(s)] {
            auto c = w.lock();
            return c ? c->listed() : QList<QJsonObject>{};
        };

    // The writes depend only on the list before them (no clock), so the journal makes them again as they were.
    server.on("GET", "/master/customers", signedIn(weak, [s](const FakeRequest &r) { return listPage(*s, r); }));
    server.on("POST", "/master/customers", signedIn(weak, [s](const FakeRequest &r) {
                  QJsonObject body = r.json();
                  // Checked before any counter is raised, so a refused request uses up no id or
                  // member number.
                  if (auto no = check(body, nullptr))
                      return *no;
                  // Defaults go in first and apply() lays the body over them, so a key the body
                  // sends wins.
                  QJsonObject c{{"id", ++s->nextId}, {"member_no", QString()},
                                {"sale_count", 0},   {"sale_amount", sampleMoney(0)},
                                {"points", 0},       {"discount_rate", "100.00"},
                                {"locked", false}};
                  // A member number is given to a new retail customer who starts with a level;
                  // others keep the empty default.
                  if (body.value("type").toString() == QLatin1String("retail") &&
                      body.value("member_level_id").toInteger() > 0)
                      c.insert("member_no", QStringLiteral("VIP%1").arg(++s->nextMember, 4, 10, QLatin1Char('0')));
                  apply(c, body);
                  // The row is stored without its debt, which is joined just for the answer.
                  s->rows.append(c);
                  return FakeResponse::json(QJsonObject{{"message", "客户已创建"}, {"data", s->withDebt(c)}}, 201);
              }));
    server.on("PUT", "/master/customers/*", signedIn(weak, [s](const FakeRequest &r) {
                  const qint64 id = idIn(r.path);
                  // Iterates by reference, so that apply() changes the stored row itself. A
                  // refusal from check() returns before that and leaves the row as it was.
                  for (QJsonObject &c : s->rows) {
                      if (c.value("id").toInteger() != id)
                          continue;
                      const QJsonObject body = r.json();
                      if (auto no = check(body, &c))
                          return *no;
                      apply(c, body);
                      return FakeResponse::json(QJsonObject{{"message", "更新成功"}, {"data", s->withDebt(c)}});
                  }
                  return FakeResponse::json(QJsonObject{{"message", "客户不存在"}}, 404);
              }));
    server.on("DELETE", "/master/customers/*", signedIn(weak, [s](const FakeRequest &r) {
                  const qint64 id = idIn(r.path);
                  // The debt is needed for the refusal below, so this walks the joined copies and
                  // removes from rows by the same index.
                  const QList<QJsonObject> rows = s->listed();
                  for (qsizetype i = 0; i < rows.size(); ++i) {
                      if (rows.at(i).value("id").toInteger() != id)
                          continue;
                      if (rows.at(i).value("locked").toBool())
                          return refused("散客是系统保留记录，不能删除");
                      // The debt book names the customer.
                      if (number(rows.at(i).value("debt")) > 0)
                          return refused("该客户有未结欠款，不能删除");
                      s->rows.removeAt(i);
                      return FakeResponse::json(QJsonObject{{"message", "删除成功"}});
                  }
                  return FakeResponse::json(QJsonObject{{"message", "客户不存在"}}, 404);
              }));
}

} // namespace SampleBusiness
