// The sample business's stock counts: a dozen counts of the two warehouses in every state, their lines from the
// catalogue, new counts from the console, and the workflow (submit, approve, reject, cancel) as the server
// runs it: a running count freezes its warehouse, a submitted count with differences waits for their approval,
// an approved count sets the stock book to what was counted, and a warehouse holds one running count at a time.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDateTime>
#include <QJsonArray>

#include <cmath>

namespace SampleBusiness {

namespace {

// One counted product. The gap between the two quantities decides whether the count needs approval
// and what stock it moves.
struct CountLine {
    qint64 productId = 0;
    // The stock when the count was created. It is not refreshed later, so differences are measured
    // against this figure.
    double book = 0;
    double counted = 0;
    QString remark;
};

// A count and its place in the workflow. status, approval, frozen and submittedAt change together
// in runStep(), so a new step has to keep all four in agreement.
struct Count {
    qint64 id = 0;
    QString checkNo;
    qint64 warehouseId = 1;
    QString operatorName;
    qint64 operatorId = 0;
    QString status;   // draft, pending, submitted, completed, cancelled
    // "pending" here means that differences wait for approval, while "pending" in status means
    // that counting is still going on.
    QString approval; // none, pending, approved
    // True while the status is pending or submitted. New counts look at this flag, not at the
    // status, to see whether the warehouse is taken.
    bool frozen = false;
    QString checkMode = QStringLiteral("full");
    QString createdAt;
    // Empty until submitted and again after a rejection; sent as null then.
    QString submittedAt;
    QString notes;
    QList<CountLine> lines;
};

// Shared by the handlers below. Counts are added in front and never removed, as a cancelled one
// stays in the list.
struct Counts {
    QList<Count> counts; // newest first
    qint64 nextId = 1;
};

// An unknown id gives an empty name, which the create handler uses as its test for whether the
// warehouse exists.
QString warehouseName(qint64 id)
{
    return id == 1 ? QStringLiteral("米东总仓") : id == 2 ? QStringLiteral("旗舰店前仓") : QString();
}

bool differs(const Count &c)
{
    for (const CountLine &l : c.lines)
        if (std::fabs(l.counted - l.book) > 0.0001)
            return true;
    return false;
}

// The row used by the list, and the answer to the create and workflow requests. Warehouse,
// operator and status appear both flat and nested. Empty notes and submission times become null,
// and the lines are given just as a number.
QJsonObject countJson(const Count &c)
{
    return QJsonObject{
        {"id", c.id},
        {"check_no", c.checkNo},
        {"warehouse_id", c.warehouseId},
        {"warehouse_name", warehouseName(c.warehouseId)},
        {"warehouse", QJsonObject{{"id", c.warehouseId}, {"name", warehouseName(c.warehouseId)}}},
        {"operator_name", c.operatorName},
        {"operator", QJsonObject{{"id", c.operatorId}, {"name", c.operatorName}}},
        {"status", c.status},
        {"check_mode", c.checkMode},
        {"is_frozen", c.frozen},
        {"workflow", QJsonObject{{"status", c.status},
                                 {"approval_status", c.approval},
                                 {"frozen", c.frozen},
                                 {"submitted_at", c.submittedAt.isEmpty() ? QJsonValue() : QJsonValue(c.submittedAt)}}},
        {"item_count", int(c.lines.size())},
        {"created_at", c.createdAt},
        {"notes", c.notes.isEmpty() ? QJsonValue() : QJsonValue(c.notes)}};
}

// Extends the list row with the lines, so both views agree on the shared fields. Product names
// come from the catalogue at the time of the request.
QJsonObject detailJson(const Count &c, const State *s)
{
    QJsonObject o = countJson(c);
    QJsonArray items;
    qint64 lineId = c.id * 1000;
    for (const CountLine &l : c.lines) {
        const QJsonObject product = s && s->product ? s->product(l.productId) : QJsonObject{};
        items.append(QJsonObject{
            {"id", ++lineId},
            {"product_id", l.productId},
            {"product_name", product.value("name")},
            {"product_sku", product.value("spec")},
            {"unit", product.value("unit")},
            {"system_quantity", sampleQuantity(l.book)},
            {"actual_quantity", sampleQuantity(l.counted)},
            {"remark", l.remark.isEmpty() ? QJsonValue() : QJsonValue(l.remark)},
            {"product",
             QJsonObject{{"id", l.productId}, {"name", product.value("name")}, {"spec", product.value("spec")}}}});
    }
    o.insert("items", items);
    return o;
}

// The book quantity of a product in a warehouse, from the stock book.
double bookOf(const State *s, qint64 productId, qint64 warehouseId)
{
    // Without a state the book counts as 0.
    return s ? s->stock.quantity(productId, warehouseId) : 0;
}

// What an approved count changes: each line's difference between what was counted and the book.
QList<StockMove> movesOf(const Count &c)
{
    // The lines for products 1 and 6 of the first seeded count show both directions: 46 in the
    // book and 45 counted gives -1 and "out", 14 and 15 gives +1 and "in". Lines without a real
    // difference are left out, so the result may be empty.
    QList<StockMove> moves;
    for (const CountLine &l : c.lines) {
        const double delta = l.counted - l.book;
        if (std::fabs(delta) > 0.0001)
            moves.append({l.productId, c.warehouseId, delta, delta > 0 ? "in" : "out", "stock_check", c.id,
                          (delta > 0 ? QStringLiteral("盘点盘盈 ") : QStringLiteral("盘点盘亏 ")) + c.checkNo});
    }
    return moves;
}

// Puts ten written records in the list and touches no stock: the completed ones are history, and
// their book figures are those in the table, not read from the stock book.
void seed(Counts &all)
{
    struct Seed {
        const char *no;
        qint64 warehouse;
        const char *op;
        qint64 opId;
        const char *status;
        const char *approval;
        const char *created;
        const char *notes;
        QList<CountLine> lines;
    };
    // clang-format off
    const Seed seeds[] = {
        {"PD20250318001", 1, "买买提·艾力", 12, "pending", "none", "2025-03-18 09:42:11", "季度盘点：干果区",
         {{1, 46, 45, "破袋一包"}, {2, 30, 30, {}}, {3, 18, 18, {}}, {4, 5, 5, {}}, {6, 14, 15, "上次漏记"}}},
        {"PD20250316002", 2, "古丽娜扎", 15, "submitted", "pending", "2025-03-16 18:05:37", "冷柜临期品复核",
         {{17, 24, 20, "临期下架 4 杯"}, {18, 5, 5, {}}, {19, 12, 12.5, {}}, {20, 36, 34, "破损"}, {21, 0, 0, {}}}},
        {"PD20250312003", 2, "阿依古丽", 7, "submitted", "none", "2025-03-12 21:10:02", "",
         {{22, 18, 18, {}}, {23, 3, 3, {}}, {24, 4, 4, {}}}},
        {"PD20250305004", 2, "热依拉", 21, "completed", "approved", "2025-03-05 08:30:45", "月度盘点",
         {{7, 23.5, 22, "失水"}, {8, 15.5, 15.5, {}}, {10, 20, 21, {}}, {11, 6, 6, {}}}},
        {"PD20250301005", 1, "王建国", 9, "completed", "pending", "2025-03-01 16:48:20", "粮油区抽盘",
         {{12, 11, 11, {}}, {13, 24, 23, "受潮报损"}, {14, 2, 2, {}}, {15, 36, 36, {}}, {16, 0, 2, "退货未入账"}}},
        {"PD20250226006", 1, "买买提·艾力", 12, "cancelled", "none", "2025-02-26 10:12:09", "录错仓库，作废",
         {{27, 40, 40, {}}}},
        {"", 2, "阿依古丽", 7, "draft", "none", "2025-02-20 14:03:55", "",
         {{29, 7, 7, {}}, {30, 600, 600, {}}}},
        {"PD20250210008", 1, "热依拉", 21, "completed", "approved", "2025-02-10 09:00:00", "春节后复盘",
         {{20, 96, 96, {}}, {24, 15, 15, {}}, {25, 10, 9, "样品"}}},
        {"PD20250125009", 1, "古丽娜扎", 15, "completed", "none", "2025-01-25 19:22:41", "",
         {{28, 16, 16, {}}, {29, 22, 22, {}}}},
        {"PD20250108010", 2, "王建国", 9, "completed", "approved", "2025-01-08 11:35:17", "年初全盘",
         {{1, 12, 12, {}}, {2, 8, 8, {}}, {3, 4, 3, "虫蛀"}}},
    };
    // clang-format on
    all.nextId = 1;
    // Walks the table from its end so that ids grow with time, and prepending restores the table's
    // order. The last row gets id 1 and the first id 10, so the digits at the end of a seeded
    // number need not match its id.
    for (auto it = std::rbegin(seeds); it != std::rend(seeds); ++it) {
        Count c;
        c.id = all.nextId++;
        c.checkNo = QString::fromUtf8(it->no);
        c.warehouseId = it->warehouse;
        c.operatorName = QString::fromUtf8(it->op);
        c.operatorId = it->opId;
        c.status = QString::fromLatin1(it->status);
        c.approval = QString::fromLatin1(it->approval);
        // Follows the same rule as the workflow. Warehouse 1 has a pending seed and warehouse 2
        // has submitted ones, so both start out frozen, and a new pending count is refused until
        // those are finished or cancelled.
        c.frozen = c.status == QLatin1String("pending") || c.status == QLatin1String("submitted");
        c.createdAt = QString::fromLatin1(it->created);
        // The table has no submission time, so counts past the pending stage reuse their creation
        // time.
        if (c.status != QLatin1String("pending") && c.status != QLatin1String("draft"))
            c.submittedAt = c.createdAt;
        c.notes = QString::fromUtf8(it->notes);
        c.lines = it->lines;
        all.counts.prepend(c);
    }
}

FakeResponse refused(const QString &message)
{
    return FakeResponse::json(QJsonObject{{"message", message}}, 422);
}

// Finds the count and passes the step back through the pointer, which may be null.
// "/stock-counts/7/submit" gives id 7 and "submit"; without a step the text is empty. The path
// must start with "/stock-counts/", since that many characters are cut off unseen.
Count *countAt(Counts &all, const QString &path, QString *step)
{
    // "/stock-counts/<id>" or "/stock-counts/<id>/<step>"
    const QStringList parts = path.mid(QStringLiteral("/stock-counts/").size()).split(QLatin1Char('/'));
    bool ok = false;
    // A failed parse leaves ok false, so such a path finds no count and the caller answers 404.
    const qint64 id = parts.value(0).toLongLong(&ok);
    if (step)
        *step = parts.value(1);
    for (Count &c : all.counts)
        if (ok && c.id == id)
            return &c;
    return nullptr;
}

// Moves a count one step on. Each step checks the present status before it changes a field, so a
// refused step leaves the count as it was. An unknown or empty step answers 404.
FakeResponse runStep(Count &c, const QString &step, State &state)
{
    const QString now = sampleNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (step == QLatin1String("submit")) {
        if (c.status != QLatin1String("pending"))
            return refused(QStringLiteral("只有进行中的盘点单可以提交"));
        c.status = QStringLiteral("submitted");
        // The comparison is made here, at submission. The warehouse stays frozen, as the count is
        // still running until it is approved or cancelled.
        c.approval = differs(c) ? QStringLiteral("pending") : QStringLiteral("none");
        c.submittedAt = now;
        return FakeResponse::json(QJsonObject{{"message", "盘点已提交"}, {"data", countJson(c)}});
    }
    if (step == QLatin1String("approve")) {
        // A submitted count without differences can be approved too. Once completed it fails this
        // check, so its stock cannot be moved a second time.
        if (c.status != QLatin1String("submitted"))
            return refused(QStringLiteral("只有待审核的盘点单可以审核"));
        c.status = QStringLiteral("completed");
        // Only an approval that was waiting becomes "approved"; a count without differences keeps
        // "none".
        c.approval = c.approval == QLatin1String("pending") ? QStringLiteral("approved") : c.approval;
        c.frozen = false;
        // This is the one step that moves stock. Without differences the list of moves is empty.
        state.moveStock(movesOf(c));
        return FakeResponse::json(QJsonObject{{"message", "审核通过，库存已调整"}, {"data", countJson(c)}});
    }
    if (step == QLatin1String("reject")) {
        // Needs differences that wait for approval, so a submitted count whose figures all matched
        // cannot be rejected, just approved or cancelled.
        if (c.status != QLatin1String("submitted") || c.approval != QLatin1String("pending"))
            return refused(QStringLiteral("当前盘点单没有待审批的差异"));
        // Back to counting: the count can be submitted again, and its warehouse stays frozen
        // because the flag is not touched.
        c.status = QStringLiteral("pending");
        c.approval = QStringLiteral("none");
        c.submittedAt.clear();
        return FakeResponse::json(QJsonObject{{"message", "差异已驳回"}, {"data", countJson(c)}});
    }
    if (step == QLatin1String("cancel")) {
        // Draft, pending and submitted counts can be cancelled. No stock has to be put back, since
        // none moves before approval.
        if (c.status == QLatin1String("completed") || c.status == QLatin1String("cancelled"))
            return refused(QStringLiteral("已结束的盘点单不能取消"));
        c.status = QStringLiteral("cancelled");
        // Lets a new pending count start in this warehouse, unless another one there is still
        // frozen.
        c.frozen = false;
        return FakeResponse::json(QJsonObject{{"message", "盘点已取消"}, {"data", countJson(c)}});
    }
    return FakeResponse::json(QJsonObject{{"message", "Not Found"}}, 404);
}

} // namespace

// Seeds the counts once and shares them between the routes through the handlers' shared pointer.
// The state is needed for product names, book quantities and stock moves.
void installStockChecks(FakeServer &server, std::weak_ptr<State> weak)
{
    auto counts = std::make_shared<Counts>();
    seed(*counts);

    server.on("GET", "/stock-counts", signedIn(weak, [counts](const FakeRequest &r) {
                  const QString warehouse = r.query.value("warehouse_id");
                  const QString status = r.query.value("status");
                  QList<QJsonObject> rows;
                  for (const Count &c : counts->counts) {
                      // An empty parameter counts as no filter, the same as a missing one.
                      if (!warehouse.isEmpty() && QString::number(c.warehouseId) != warehouse)
                          continue;
                      if (!status.isEmpty() && c.status != status)
                          continue;
                      rows.append(countJson(c));
                  }
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));

    server.on("GET", "/stock-counts/*", signedIn(weak, [weak, counts](const FakeRequest &r) {
                  const auto s = weak.lock();
                  QString step;
                  const Count *c = countAt(*counts, r.path, &step);
                  // A count is read at its bare path, so a path with a step after the id answers
                  // 404 here even when the count exists.
                  if (!c || !step.isEmpty())
                      return FakeResponse::json(QJsonObject{{"message", "盘点单不存在"}}, 404);
                  return FakeResponse::json(QJsonObject{{"data", detailJson(*c, s.get())}});
              }));

    server.on("POST", "/stock-counts/*", signedIn(weak, [weak, counts](const FakeRequest &r) {
                  QString step;
                  Count *c = countAt(*counts, r.path, &step);
                  if (!c)
                      return FakeResponse::json(QJsonObject{{"message", "盘点单不存在"}}, 404);
                  return runStep(*c, step, *weak.lock());
              }));

    server.on("POST", "/stock-counts", signedIn(weak, [weak, counts](const FakeRequest &r) {
                  const auto s = weak.lock();
                  const QJsonObject body = r.json();
                  // Built on the side and added at the very end, so a refusal on the way leaves
                  // the list and the next id unchanged.
                  Count c;
                  c.warehouseId = body.value("warehouse_id").toInteger();
                  if (warehouseName(c.warehouseId).isEmpty())
                      return refused(QStringLiteral("仓库不存在"));
                  c.status = body.value("status").toString();
                  // A new count starts as pending or draft; the later states are reached through
                  // the steps alone. A missing status is refused as well.
                  if (c.status != QLatin1String("pending") && c.status != QLatin1String("draft"))
                      return refused(QStringLiteral("盘点状态无效"));
                  // A draft does not freeze its warehouse, so it may be created beside a running
                  // count. The refusal names the count in the way.
                  if (c.status == QLatin1String("pending"))
                      for (const Count &other : counts->counts)
                          if (other.warehouseId == c.warehouseId && other.frozen)
                              return refused(warehouseName(c.warehouseId) + QStringLiteral(" 正在盘点中（") +
                                             other.checkNo + QStringLiteral("），请先提交或取消该盘点单"));
                  const QJsonArray items = body.value("items").toArray();
                  if (items.isEmpty())
                      return refused(QStringLiteral("盘点明细不能为空"));
                  for (const QJsonValue &v : items) {
                      const QJsonObject item = v.toObject();
                      const qint64 productId = item.value("product_id").toInteger();
                      // Zero is a valid count, so a missing quantity has to be told apart from 0,
                      // which the type check does. One bad line refuses the whole count.
                      if (productId <= 0 || !item.value("actual_quantity").isDouble())
                          return refused(QStringLiteral("盘点明细格式错误"));
                      // The book quantity is taken from the stock book at this moment, not from
                      // the request.
                      c.lines.append({productId, bookOf(s.get(), productId, c.warehouseId),
                                      item.value("actual_quantity").toDouble(), item.value("remark").toString()});
                  }
                  const QDateTime now = sampleNow();
                  c.id = counts->nextId++;
                  // The day followed by the id, padded to three digits: the first count made after
                  // the ten seeds ends in 011. The id runs on across days, which keeps these
                  // numbers distinct.
                  c.checkNo = QStringLiteral("PD%1%2")
                                  .arg(now.toString(QStringLiteral("yyyyMMdd")))
                                  .arg(c.id, 3, 10, QLatin1Char('0'));
                  // The operator is fixed and does not depend on who sent the request.
                  c.operatorName = QStringLiteral("阿依古丽");
                  c.operatorId = 7;
                  c.approval = QStringLiteral("none");
                  // From here on a pending count blocks others in its warehouse through the check
                  // above.
                  c.frozen = c.status == QLatin1String("pending");
                  c.checkMode = body.value("check_mode").toString(QStringLiteral("full"));
                  c.createdAt = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                  c.notes = body.value("notes").toString();
                  counts->counts.prepend(c);
                  return FakeResponse::json(QJsonObject{{"message", "盘点单已创建"}, {"data", countJson(c)}}, 201);
              }));
}

} // namespace SampleBusiness
