// The sample business's membership: the member levels (the three the customer list names, a fractional one and a
// switched-off one), the points shop over products of the catalogue (two sold out, one off the shelf), and the
// members' points: several pages of movements (purchases, redemptions, exchanges, adjustments) with the balances
// they leave, and several pages of exchanges at the till. The members are the business's customers.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>
#include <QList>
#include <QMap>

#include <algorithm>
#include <optional>

namespace SampleBusiness {

namespace {

// Serves the membership routes of the fake server from one in-memory Book. installMembers()
// creates the Book, has seed() fill it and registers handlers that share it, so a change made
// through one route shows in the next read. Points move through addLog(), which updates the
// member's balance and writes the movement together; seed() and adjust() both use it. Products,
// movements and exchanges are kept newest first, and the handlers filter and page them without
// sorting, so an insertion has to keep that order. Refusals answer 422 by default, and 404 where
// the id in the path finds nothing.
struct Level {
    qint64 id;
    QString name;
    qint64 level;
    qint64 minPoints;
    double rate;
    bool isDefault;
    bool status;
};

// Holds the state behind the member routes. The id counters start above the seeded ids (levels 1
// to 5, products 1 to 7), so a created row cannot take a seeded row's id. Levels stay in the order
// they were added, unlike the newest-first lists.
struct Book {
    QList<Level> levels;
    qint64 nextLevel = 10;
    QList<QJsonObject> products; // newest first
    qint64 nextProduct = 20;
    QList<QJsonObject> logs; // newest first
    qint64 nextLog = 1;
    QMap<qint64, qint64> balances; // member -> points
    QList<QJsonObject> exchanges;  // newest first
};

const QMap<QString, QString> &typeLabels()
{
    static const QMap<QString, QString> labels{
        {"earn", "消费获得"}, {"spend", "积分抵现"}, {"adjust", "手工调整"}, {"exchange", "积分兑换"}};
    return labels;
}

QString timeText(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Takes the text after the last "/", so "/member-levels/4" gives 4. Text that is not a number
// gives 0, which matches no seeded or newly numbered row.
qint64 idOf(const FakeRequest &r)
{
    return r.path.section(QLatin1Char('/'), -1).toLongLong();
}

FakeResponse refusal(const QString &message, int status = 422)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, status);
}

// The members of a level: the customers the customer list puts at it.
qint64 membersAt(qint64 levelId)
{
    // Counted afresh for each levelJson() call, so there is no stored count to keep in step.
    qint64 n = 0;
    for (const SampleCustomer &c : sampleCustomers())
        n += c.memberLevel == levelId ? 1 : 0;
    return n;
}

// The status goes out as the number 1 or 0, while is_default stays a JSON boolean.
QJsonObject levelJson(const Level &l)
{
    return QJsonObject{{"id", l.id},
                       {"name", l.name},
                       {"level", l.level},
                       {"min_points", l.minPoints},
                       {"discount_rate", l.rate},
                       {"is_default", l.isDefault},
                       {"status", l.status ? 1 : 0},
                       {"members_count", membersAt(l.id)}};
}

// An unknown id gives an empty object, and writeProduct() relies on that to refuse a product that
// is not in the catalogue.
QJsonObject catalogueProduct(qint64 id)
{
    for (const QJsonObject &p : sampleCatalogue())
        if (p.value("id").toInteger() == id)
            return p;
    return {};
}

// The product's name is looked up in the catalogue and nested under "product"; the row's own
// "name" stays empty. The list's search therefore has to read the nested name. The price is passed
// through as given, either decimal text or null.
QJsonObject pointProductJson(qint64 id, qint64 productId, qint64 points, qint64 stock, const QJsonValue &price,
                             bool status)
{
    const QJsonObject product = catalogueProduct(productId);
    return QJsonObject{{"id", id},
                       {"product_id", productId},
                       {"name", ""},
                       {"product", QJsonObject{{"id", productId}, {"name", product.value("name")}}},
                       {"points_required", points},
                       {"price", price},
                       {"stock", stock},
                       {"status", status}};
}

QString memberName(qint64 id)
{
    const SampleCustomer *c = sampleCustomer(id);
    return c ? QString::fromUtf8(c->name) : QString();
}

// One movement: the member's balance moves and the row is written as the ledger lists it (newest first).
void addLog(Book &book, qint64 member, const QString &type, qint64 points, const QString &remark, const QDateTime &at)
{
    // A member with no entry yet counts as 0, so a first movement of 180 leaves 180. Nothing here
    // stops a balance from going below zero: the spend and exchange branches of seed() and the
    // check in adjust() test it before calling.
    const qint64 balance = book.balances.value(member) + points;
    book.balances[member] = balance;
    QJsonObject row{{"id", book.nextLog++},
                    {"member_id", member},
                    {"member_name", memberName(member)},
                    {"type", type},
                    {"type_label", typeLabels().value(type)},
                    {"points", points},
                    {"balance_after", balance},
                    {"created_at", timeText(at)}};
    // An empty remark is stored as JSON null rather than as empty text.
    row.insert("remark", remark.isEmpty() ? QJsonValue() : QJsonValue(remark));
    // Prepending keeps the ledger newest first provided that movements are added in order of time,
    // as the seeding loop does.
    book.logs.prepend(row);
}

// Fills an empty Book without random values. The movements depend on the loop index and on the
// balances built up so far, so reordering the steps or changing an amount can turn later rows into
// another type.
void seed(Book &book)
{
    // The ids, names and rates the customer list names; the level numbers, points and the rest are this list's.
    book.levels = {{1, "普通会员", 1, 0, 98, true, true},
                   {2, "黄金会员", 2, 2000, 95, false, true},
                   {3, "钻石会员", 4, 10000, 90, false, true},
                   {4, "铂金会员", 3, 5000, 92.5, false, true},
                   {5, "员工内购", 9, 0, 85, false, false}};

    // Written in id order for reading and reversed afterwards, so that product 7 comes first, as a
    // newly created product would.
    book.products = {
        pointProductJson(1, 1, 1500, 12, "29.90", true), pointProductJson(2, 15, 300, 40, "12.00", true),
        pointProductJson(3, 17, 120, 0, "6.00", true),   pointProductJson(4, 19, 450, 8, "9.50", false),
        pointProductJson(5, 6, 1800, 0, "35.00", true),  pointProductJson(6, 10, 80, 100, QJsonValue(), true),
        pointProductJson(7, 3, 2600, 5, "49.90", true)};
    std::reverse(book.products.begin(), book.products.end());

    // Three months of the till, oldest first: what members earned, spent and exchanged, and a few corrections.
    // The members: the customers the customer list gives a level.
    QList<qint64> members;
    // Takes the first six customers that have a level, in the customer list's order.
    for (const SampleCustomer &c : sampleCustomers())
        if (c.memberLevel > 0 && members.size() < 6)
            members.append(c.id);
    // Keeps the list from being empty, since the loops below take an index modulo its size and
    // would otherwise divide by zero.
    if (members.isEmpty())
        members.append(1);
    const QDateTime start(QDate(2026, 9, 1), QTime(9, 30));
    const QStringList gifts{"若羌灰枣", "孜然粉", "天润浓缩酸奶", "卡瓦斯", "精河枸杞"};
    // Runs parallel to the gift names: the same index picks the name and its points, so both lists
    // must keep the same length and order. The values match points_required of products 1 to 5.
    const QList<qint64> giftPoints{1500, 300, 120, 450, 1800};
    qint64 exchangeNo = 1;
    for (int i = 0; i < 64; ++i) {
        const qint64 member = members[i % members.size()];
        // Steps are 31 hours apart plus 0 to 40 minutes, so times rise with i and fall at varied
        // hours. The last one, i = 63, lands 81 days and 9.5 hours after the start, on 21 November
        // at 19:00.
        const QDateTime at = start.addSecs(qint64(i) * 31 * 3600 + (i % 5) * 600);
        // The branches are tried in order, and one whose balance test fails falls through to the
        // next, so each pass writes exactly one movement, 64 in total. With six members, i = 4 is
        // the fifth member's first turn: the balance is 0, so instead of spending the member earns
        // 180 + 148 = 328.
        if (i % 9 == 4 && book.balances.value(member) > 200) {
            addLog(book, member, "spend", -200, "抵现 ¥2.00", at);
        } else if (i % 11 == 7) {
            // An odd i gives 50 points and an even one takes 30: i = 7 adds, i = 18 deducts.
            addLog(book, member, "adjust", i % 2 ? 50 : -30, i % 2 ? "生日赠送" : "退货扣回", at);
        } else if (i % 7 == 6 && book.balances.value(member) >= giftPoints[i % 5]) {
            const int g = i % 5;
            const qint64 quantity = 1;
            const QString status = i % 3 == 0 ? "pending" : "done";
            // The ledger row and the exchange row below share the gift, the points and the time,
            // so the two lists agree. The ledger holds the points as a negative change, the
            // exchange as a positive amount spent.
            addLog(book, member, "exchange", -giftPoints[g], QStringLiteral("兑换 %1").arg(gifts[g]), at);
            book.exchanges.prepend(
                QJsonObject{{"id", exchangeNo},
                            {"exchange_no", QStringLiteral("EX2026%1").arg(exchangeNo, 4, 10, QLatin1Char('0'))},
                            {"member_name", memberName(member)},
                            {"product_name", gifts[g]},
                            {"quantity", quantity},
                            {"points_spent", giftPoints[g]},
                            {"status", status},
                            {"status_label", status == "pending" ? "待发放" : "已完成"},
                            {"created_at", timeText(at)}});
            ++exchangeNo;
        } else {
            // Earnings range from 180 to 1079. For i = 30, 1110 % 900 is 210, which gives 390.
            addLog(book, member, "earn", 180 + (i * 37) % 900, QString(), at);
        }
    }
    // Older exchanges, gone through long ago: enough for a second page of them.
    for (int i = 0; i < 26; ++i) {
        // These rows bypass addLog(), so they leave no movement in the ledger and do not touch the
        // balances.
        const qint64 member = members[(i + 2) % members.size()];
        const int g = i % 5;
        // Cancelled for i = 5, 11, 17 and 23, returned for i = 13 and done for the rest, so the
        // status filter has rows to find for each of them.
        const QString status = i % 6 == 5 ? "cancelled" : i == 13 ? "returned" : "done";
        const QString label = status == "cancelled" ? "已取消" : status == "returned" ? "已退回" : "已完成";
        // Appended, not prepended: the dates run backwards in steps of two days from 28 August
        // 2026, before the first movement above, so the list stays newest first. Ids start at 100,
        // clear of those counted from 1 above. Points follow the quantity: i = 4 takes 2 of the
        // 1800-point gift, 3600 in total. The row for i = 8 has a null member name.
        book.exchanges.append(
            QJsonObject{{"id", 100 + i},
                        {"exchange_no", QStringLiteral("EX2025%1").arg(100 + i, 4, 10, QLatin1Char('0'))},
                        {"member_name", i == 8 ? QJsonValue() : QJsonValue(memberName(member))},
                        {"product_name", gifts[g]},
                        {"quantity", 1 + i % 3},
                        {"points_spent", giftPoints[g] * (1 + i % 3)},
                        {"status", status},
                        {"status_label", label},
                        {"created_at", timeText(QDateTime(QDate(2026, 8, 28), QTime(18, 0)).addDays(-2 * i))}});
    }
}

// A page of a member-centre list: the rows under "data"."items", the paging beside them.
QJsonObject centrePage(const FakeRequest &r, const QList<QJsonObject> &rows, QJsonObject extra = {})
{
    // A missing per_page means 20. Text that is not a number reads as 0 and is raised to 1, which
    // also keeps the division below from dividing by zero.
    const int perPage = std::clamp(r.query.value("per_page", "20").toInt(), 1, 100);
    const int total = int(rows.size());
    // Rounds up: 64 rows at 20 a page give 83 / 20 = 4 pages. An empty list still has one page,
    // which keeps the bounds of the clamp below in order.
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    // A page past the end is answered with the last page rather than with an empty one.
    const int page = std::clamp(r.query.value("page", "1").toInt(), 1, lastPage);
    QJsonArray items;
    // Page 4 of 64 rows at 20 covers indexes 60 to 63; the smaller of the two bounds cuts the last
    // page short.
    for (int i = (page - 1) * perPage; i < std::min(total, page * perPage); ++i)
        items.append(rows[i]);
    // The paging joins whatever figures the caller passed in extra, and replaces an entry of the
    // same name.
    extra.insert("items", items);
    extra.insert("current_page", page);
    extra.insert("last_page", lastPage);
    extra.insert("per_page", perPage);
    extra.insert("total", total);
    return QJsonObject{{"data", extra}};
}

// Creates a level when id is empty and replaces the level with that id otherwise; both paths share
// the same field checks.
FakeResponse writeLevel(Book &book, const FakeRequest &r, std::optional<qint64> id)
{
    const QJsonObject b = r.json();
    const QString name = b.value("name").toString().trimmed();
    if (name.isEmpty())
        return refusal("请填写等级名称");
    const qint64 number = b.value("level").toInteger();
    // Level numbers are unique. On an update the level's own row is skipped, so that it can be
    // saved again under its present number.
    for (const Level &l : std::as_const(book.levels))
        if (l.level == number && (!id || l.id != *id))
            return refusal(QStringLiteral("等级 V%1 已存在").arg(number));
    // A missing rate means 100. Zero is refused and 100 is accepted.
    const double rate = b.value("discount_rate").toDouble(100);
    if (!(rate > 0 && rate <= 100))
        return refusal("折扣率须在 0 ~ 100 之间");
    const Level level{id.value_or(book.nextLevel),       name, number,
                      b.value("min_points").toInteger(), rate, b.value("is_default").toBool(),
                      b.value("status").toBool(true)};
    // One default level: the one saved as default takes it from the others.
    if (level.isDefault)
        for (Level &l : book.levels)
            l.isDefault = false;
    if (!id) {
        ++book.nextLevel;
        book.levels.append(level);
        return FakeResponse::json(QJsonObject{{"data", levelJson(level)}}, 201);
    }
    // The whole level is replaced, so a field missing from the request falls back to its default
    // instead of keeping its old value: min_points to 0, the rate to 100, status to on.
    for (Level &l : book.levels)
        if (l.id == *id) {
            l = level;
            return FakeResponse::json(QJsonObject{{"data", levelJson(l)}});
        }
    return refusal("会员等级不存在", 404);
}

// Works like writeLevel(): an empty id creates a row and a given id replaces one, after the same
// checks.
FakeResponse writeProduct(Book &book, const FakeRequest &r, std::optional<qint64> id)
{
    const QJsonObject b = r.json();
    const qint64 productId = b.value("product_id").toInteger();
    if (catalogueProduct(productId).isEmpty())
        return refusal("商品不存在");
    const qint64 points = b.value("points_required").toInteger();
    if (points < 1)
        return refusal("所需积分必须大于 0");
    const QJsonValue price = b.value("price");
    // A JSON number is stored as text with two decimals, the form the seeded rows use, so 12.5
    // becomes "12.50". A value of another type, or none, is stored as null.
    const QJsonValue storedPrice =
        price.isDouble() ? QJsonValue(QString::number(price.toDouble(), 'f', 2)) : QJsonValue();
    // A catalogue product may stand in the points shop once; the row being updated does not count
    // against itself.
    for (const QJsonObject &p : std::as_const(book.products))
        if (p.value("product_id").toInteger() == productId && (!id || p.value("id").toInteger() != *id))
            return refusal("这个商品已在积分商城");
    // A negative or missing stock is stored as 0, and a missing status means on the shelf.
    const QJsonObject row = pointProductJson(id.value_or(book.nextProduct), productId, points,
                                             std::max<qint64>(0, b.value("stock").toInteger()), storedPrice,
                                             b.value("status").toBool(true));
    if (!id) {
        ++book.nextProduct;
        book.products.prepend(row);
        return FakeResponse::json(QJsonObject{{"data", row}}, 201);
    }
    // The row is replaced in place, so an edited product keeps its position in the list.
    for (QJsonObject &p : book.products)
        if (p.value("id").toInteger() == *id) {
            p = row;
            return FakeResponse::json(QJsonObject{{"data", row}});
        }
    return refusal("积分商品不存在", 404);
}

FakeResponse adjust(Book &book, const FakeRequest &r)
{
    const QJsonObject b = r.json();
    const qint64 member = b.value("member_id").toInteger();
    // The walk-in customer is refused along with unknown ids.
    if (!sampleCustomer(member) || member == kWalkInCustomer)
        return refusal("会员不存在");
    const qint64 points = b.value("points").toInteger();
    if (points == 0)
        return refusal("调整积分不能为 0");
    // Checked before anything moves. With a balance of 120, an adjustment of -120 passes and
    // leaves 0, while -121 is refused and the message quotes 120.
    if (book.balances.value(member) + points < 0)
        return refusal(QStringLiteral("积分不足，当前余额 %1").arg(book.balances.value(member)));
    addLog(book, member, "adjust", points, b.value("remark").toString(), sampleNow());
    return FakeResponse::json(QJsonObject{{"message", "已调整"}});
}

} // namespace

void installMembers(FakeServer &server, std::weak_ptr<State> weak)
{
    // The handlers capture this pointer, so the Book lives as long as they do. Another call to
    // installMembers() starts from a newly seeded Book.
    auto book = std::make_shared<Book>();
    seed(*book);

    server.on("GET", "/member-levels", signedIn(weak, [book](const FakeRequest &) {
                  QJsonArray rows;
                  for (const Level &l : std::as_const(book->levels))
                      rows.append(levelJson(l));
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));
    server.on("POST", "/member-levels",
              signedIn(weak, [book](const FakeRequest &r) { return writeLevel(*book, r, std::nullopt); }));
    server.on("PUT", "/member-levels/*",
              signedIn(weak, [book](const FakeRequest &r) { return writeLevel(*book, r, idOf(r)); }));

    server.on("GET", "/point-products", signedIn(weak, [book](const FakeRequest &r) {
                  const QString needle = r.query.value("search").trimmed();
                  const QString status = r.query.value("status");
                  QList<QJsonObject> rows;
                  for (const QJsonObject &p : std::as_const(book->products)) {
                      // Reads the nested catalogue name, because the row's own name is empty.
                      const QString name = p.value("product").toObject().value("name").toString();
                      if (!needle.isEmpty() && !name.contains(needle, Qt::CaseInsensitive))
                          continue;
                      const bool on = p.value("status").toBool();
                      // "1" keeps products on the shelf and "0" those off it; another value, or
                      // none, leaves the list unfiltered.
                      if ((status == "1" && !on) || (status == "0" && on))
                          continue;
                      rows.append(p);
                  }
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));
    server.on("POST", "/point-products",
              signedIn(weak, [book](const FakeRequest &r) { return writeProduct(*book, r, std::nullopt); }));
    server.on("PUT", "/point-products/*",
              signedIn(weak, [book](const FakeRequest &r) { return writeProduct(*book, r, idOf(r)); }));
    server.on("DELETE", "/point-products/*", signedIn(weak, [book](const FakeRequest &r) {
                  const qint64 id = idOf(r);
                  // The size before and after tells whether a row was removed. Movements and
                  // exchanges keep their gift names as text, so removing a product does not alter
                  // them.
                  const auto before = book->products.size();
                  book->products.erase(
                      std::remove_if(book->products.begin(), book->products.end(),
                                     [id](const QJsonObject &p) { return p.value("id").toInteger() == id; }),
                      book->products.end());
                  if (book->products.size() == before)
                      return refusal("积分商品不存在", 404);
                  return FakeResponse::json(QJsonObject{{"message", "已下架"}});
              }));

    server.on("GET", "/member-center/point-logs", signedIn(weak, [book](const FakeRequest &r) {
                  const QString type = r.query.value("type");
                  QList<QJsonObject> rows;
                  for (const QJsonObject &l : std::as_const(book->logs))
                      if (type.isEmpty() || l.value("type").toString() == type)
                          rows.append(l);
                  // Summed over the whole balance map, so the figures stay the same whatever type
                  // or page is requested. A balance of 0 does not count as a holder.
                  qint64 circulation = 0;
                  qint64 holders = 0;
                  for (auto it = book->balances.cbegin(); it != book->balances.cend(); ++it) {
                      circulation += it.value();
                      holders += it.value() > 0 ? 1 : 0;
                  }
                  return FakeResponse::json(centrePage(
                      r, rows, QJsonObject{{"points_in_circulation", circulation}, {"members_with_points", holders}}));
              }));
    server.on("POST", "/member-center/point-logs/adjust",
              signedIn(weak, [book](const FakeRequest &r) { return adjust(*book, r); }));
    server.on("GET", "/member-center/point-exchanges", signedIn(weak, [book](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  QList<QJsonObject> rows;
                  // The filter runs before paging, so the total and the last page describe the
                  // filtered rows.
                  for (const QJsonObject &e : std::as_const(book->exchanges))
                      if (status.isEmpty() || e.value("status").toString() == status)
                          rows.append(e);
                  return FakeResponse::json(centrePage(r, rows));
              }));
}

} // namespace SampleBusiness
