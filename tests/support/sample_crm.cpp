// The sample business's CRM: follow-ups with the business's customers (some due today, some overdue, some later),
// the sales opportunities in every stage, the customer segments, the store's promotions in every state, and the
// staff's monthly targets and sales ranking. One list of follow-ups and opportunities serves the CRM centre, which
// writes to them, and the dashboards.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>
#include <QMap>

#include <iterator>

namespace SampleBusiness {

namespace {

// A negative offset lies in the past, a positive one in the future, and 0 is the sample's today.
QString day(int offset)
{
    return sampleNow().date().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

// An id outside the map keeps its own number but takes the name of 7, so a row always names
// somebody.
QJsonObject staff(int id)
{
    static const QMap<int, const char *> names{{7, "阿依古丽"}, {8, "买买提"}, {9, "热合曼"}, {10, "古丽米拉"}};
    return QJsonObject{{"id", id}, {"name", QString::fromUtf8(names.value(id, "阿依古丽"))}};
}

// A customer of the business's one list as a related record; null for an id the list does not hold.
QJsonValue customerRef(qint64 id)
{
    // Seeding reads the fixed customer record and needs no state; currentCustomerRef below does
    // the same for the console's writes from the live list.
    const SampleCustomer *c = sampleCustomer(id);
    if (!c)
        return QJsonValue();
    return QJsonObject{{"id", c->id}, {"name", QString::fromUtf8(c->name)}};
}

// Newest first, as the server lists them. The CRM centre reads "customer", "user" and "created_at"; the
// dashboards read the same rows (their readers take the related records' names).
QList<QJsonObject> seedFollowUps()
{
    // Days are kept as distances from the sample's today, so the rows stay due, overdue or
    // upcoming whatever date sampleNow gives. Rows must be written with lastDays rising, since
    // nothing sorts them later.
    struct Row {
        qint64 customer;
        const char *type;
        const char *content;
        int user;
        int lastDays; // days ago
        int nextDays; // days from today; 999: none
        bool withTime;
    };
    // clang-format off
    const Row rows[] = {
        {3, "phone", "电话确认下周牛肉和清油的订货量，对方希望周三前送到", 7, 0, 0, false},
        {8, "visit", "客房部反馈矿泉水断货，已安排补货，约好回访", 7, 1, -1, true},
        {1, "wechat", "微信发了新到的若羌红枣报价", 9, 1, 5, false},
        {5, "visit", "上门拜访后勤处，谈下学期米面油的长期供货", 8, 2, -3, false},
        {9, "phone", "对账后还有 2,000 元欠款，约定月底结清", 9, 2, 0, true},
        {2, "message", "生日当月会员折扣已告知，客户表示周末来店", 7, 3, 999, false},
        {6, "抖音私信", "客户在抖音问整箱格瓦斯的价格，已回复并留了电话", 10, 3, 2, false},
        {4, "wechat", "推荐了新到的伊犁面粉，客户要先试用一袋", 7, 4, 0, false},
        {8, "email", "发送了春节年货礼盒的团购方案", 8, 5, 7, false},
        {3, "phone", "客户嫌上批羊肉偏肥，已道歉并承诺下批挑选", 7, 6, -2, false},
        {7, "message", "提醒会员积分月底清零，客户说这周来兑换", 10, 7, 1, true},
        {5, "email", "寄送了新学期配送合同的修改稿", 8, 8, -5, false},
        {1, "visit", "到店聊了批发价，客户考虑每月固定进货", 9, 9, 14, false},
        {9, "wechat", "发了饮料夏季促销单页，客户要先看库存", 9, 10, -1, false},
        {2, "phone", "回访上次买的电饭煲，客户很满意", 7, 12, 999, false},
        {6, "visit", "送货时顺便了解了客户新开的分店情况", 10, 13, 21, false},
    };
    // clang-format on
    QList<QJsonObject> out;
    // Numbers fall as the rows get older. With every customer present, the 16 rows take 100 down
    // to 85 and the weekly visits 84 down to 73.
    qint64 id = 100;
    for (const Row &r : rows) {
        const QJsonValue customer = customerRef(r.customer);
        // Skipped before a number is taken, so a missing customer leaves no gap in the ids.
        if (customer.isNull())
            continue;
        QJsonObject o{{"id", id--},
                      {"customer_id", r.customer},
                      {"customer", customer},
                      {"type", QString::fromUtf8(r.type)},
                      {"content", QString::fromUtf8(r.content)},
                      {"user", staff(r.user)},
                      {"created_at", day(-r.lastDays) + QStringLiteral(" 10:30:00")}};
        // Without a next date the key is left out altogether, not set to null. Some dates carry a
        // time and some do not, so readers meet both forms: {8, "visit"} is due yesterday at
        // 15:00:00, {5, "visit"} three days ago with the date alone.
        if (r.nextDays != 999)
            o.insert("next_follow_up_at", day(r.nextDays) + (r.withTime ? QStringLiteral(" 15:00:00") : QString()));
        out.append(o);
    }
    // The weekly visits of the school canteen, more than one page of them.
    for (int week = 2; week <= 13; ++week) {
        const QJsonValue canteen = customerRef(5);
        // The customer is the same in each round, so one miss ends the loop.
        if (canteen.isNull())
            break;
        out.append(QJsonObject{{"id", id--},
                               {"customer_id", 5},
                               {"customer", canteen},
                               {"type", "visit"},
                               {"content", QStringLiteral("第 %1 周例行回访，核对配送单").arg(week)},
                               {"user", staff(8)},
                               {"created_at", day(-7 * week) + QStringLiteral(" 09:00:00")},
                               {"next_follow_up_at", day(-7 * week + 7)}});
    }
    return out;
}

// The dates are taken when the list is built. The states are deliberately spelled in different
// ways, "active", "enabled" and "1" among them, so a reader can not rely on one word for a running
// promotion.
QJsonArray promotions()
{
    // The "discount" number means what the type makes of it: 30 is money off in the first
    // promotion, while 9.5 is a rate in the third. The start carries a time and the end is a date
    // alone.
    auto promo = [](int id, const char *name, const char *type, double value, int startDays, int endDays,
                    const char *status, int used) {
        return QJsonObject{{"id", id},
                           {"name", QString::fromUtf8(name)},
                           {"type", QString::fromUtf8(type)},
                           {"discount", value},
                           {"start_at", day(startDays) + QStringLiteral(" 00:00:00")},
                           {"end_at", day(endDays)},
                           {"status", QString::fromUtf8(status)},
                           {"used_count", used}};
    };
    return {promo(1, "年货节满 199 减 30", "满减", 30, -10, 20, "active", 86),
            promo(2, "新疆大枣第二件半价", "折扣", 5, -3, 11, "enabled", 41),
            promo(3, "会员日 9.5 折", "会员折扣", 9.5, -1, 0, "1", 203),
            promo(4, "春节买一箱送一提", "买赠", 0, 20, 35, "pending", 0),
            promo(5, "双十二清仓", "满减", 20, -20, -14, "ended", 312),
            promo(6, "国庆鲜奶特惠", "折扣", 8.8, -90, -80, "inactive", 57)};
}

// All targets belong to the sample's current month. The achieved amounts equal the sales amounts
// in ranking(), so a change to one needs the same change in the other. The first, 92350.5 against
// 80000, is past its goal; the others fall short.
QJsonArray targets()
{
    const QString month = sampleNow().date().toString(QStringLiteral("yyyy-MM"));
    auto target = [&](int id, const char *name, double goal, double done) {
        return QJsonObject{{"id", id},
                           {"user", QJsonObject{{"id", id}, {"name", QString::fromUtf8(name)}}},
                           {"period", month},
                           {"target_amount", goal},
                           {"achieved_amount", done}};
    };
    return {target(7, "阿依古丽", 80000, 92350.5), target(8, "买买提", 60000, 41280), target(9, "热合曼", 50000, 49800),
            target(10, "古丽米拉", 30000, 12600)};
}

// Written out in falling order of sales amount, which is why 9 stands before 8; no code sorts the
// rows, so a changed amount may need a new place.
QJsonArray ranking()
{
    auto row = [](int id, const char *name, int orders, double amount, double profit) {
        return QJsonObject{{"user_id", id},
                           {"user_name", QString::fromUtf8(name)},
                           {"order_count", orders},
                           {"sales_amount", amount},
                           {"profit", profit}};
    };
    return {row(7, "阿依古丽", 312, 92350.5, 18470.1), row(9, "热合曼", 201, 49800, 9960),
            row(8, "买买提", 187, 41280, 7430.4), row(10, "古丽米拉", 96, 12600, 2268)};
}

// Newest first. Amounts travel as decimal texts, as the server's database gives them.
QList<QJsonObject> seedOpportunities()
{
    // The customer is an id from the business's list, and the creator an id that staff() knows.
    // Order matters here: position decides both the id and the creation date.
    struct Row {
        qint64 customer;
        const char *title;
        double amount;
        int probability;
        const char *status;
        int closeDays; // days from today; 999: none
        const char *description;
        int creator;
    };
    // clang-format off
    const Row rows[] = {
        {5, "第三小学食堂下学期米面油", 180000, 60, "quoted", 40, "按月配送，账期 30 天", 8},
        {8, "丝路大酒店客房饮用水", 36000, 80, "following", 20, "", 7},
        {3, "餐厅牛羊肉长期供货", 96000, 70, "quoted", 15, "每周二、五送货", 7},
        {9, "便民超市饮料夏季备货", 24000, 50, "following", 30, "", 9},
        {1, "若羌红枣年货批发", 12800, 90, "won", -5, "已签单", 9},
        {2, "会员生日礼盒团购", 4800, 30, "new", 45, "", 7},
        {6, "分店开业酒水", 18600, 40, "following", 25, "", 10},
        {4, "伊犁面粉试用转长期", 6400, 20, "new", 60, "先试一袋", 7},
        {8, "酒店春节年货礼盒", 52000, 65, "quoted", 35, "团购方案已发", 8},
        {5, "食堂食用油年度合同", 72000, 100, "won", -12, "", 8},
        {3, "餐厅清真调料包", 3600, 10, "lost", -8, "对方选了别家", 7},
        {7, "王建国家庭月度采购", 2400, 50, "new", 999, "", 10},
        {9, "超市乳制品冷柜铺货", 15000, 45, "following", 18, "", 9},
        {1, "社区团购干果", 8800, 75, "quoted", 10, "", 9},
        {2, "三八节鲜花蛋糕", 3000, 0, "lost", -20, "活动取消", 7},
        {6, "分店日用品首批", 21000, 55, "quoted", 12, "", 10},
        {8, "酒店早餐乳品", 27000, 85, "won", -2, "", 8},
        {4, "中秋月饼团购", 9600, 35, "new", 90, "", 7},
        {5, "学生营养奶", 33000, 60, "following", 28, "需要教育局备案", 8},
        {3, "餐厅一次性餐具", 5400, 95, "won", -1, "", 7},
        {9, "超市年货堆头", 19800, 25, "new", 50, "", 9},
        {7, "会员积分换购家电", 6800, 15, "lost", -30, "", 10},
        {1, "批发客户冬储大米", 42000, 40, "following", 22, "", 9},
        {6, "分店开业促销赠品", 4200, 70, "quoted", 6, "", 10},
    };
    // clang-format on
    QList<QJsonObject> out;
    // With every customer present, the 24 rows take 60 down to 37, the newest having the highest
    // number.
    qint64 id = 60;
    const QDate today = sampleNow().date();
    // Advances only for rows that are kept, two days for each: the first was created today, the
    // fourth 6 days ago. A skipped customer leaves no hole in the dates.
    int created = 0;
    for (const Row &r : rows) {
        const QJsonValue customer = customerRef(r.customer);
        if (customer.isNull())
            continue;
        QJsonObject o{{"id", id--},
                      {"customer_id", r.customer},
                      {"customer", customer},
                      {"title", QString::fromUtf8(r.title)},
                      {"expected_amount", sampleMoney(r.amount)},
                      {"probability", r.probability},
                      {"status", QString::fromUtf8(r.status)},
                      {"description", QString::fromUtf8(r.description)},
                      {"creator", staff(r.creator)},
                      {"created_at", today.addDays(-2 * created++).toString(QStringLiteral("yyyy-MM-dd")) +
                                         QStringLiteral(" 11:00:00")}};
        // Here a missing date is written as null, unlike the follow-ups, where the key is absent.
        // Won and lost rows have negative closeDays and so a date in the past.
        o.insert("expected_closed_at",
                 r.closeDays == 999 ? QJsonValue()
                                    : QJsonValue(today.addDays(r.closeDays).toString(QStringLiteral("yyyy-MM-dd"))));
        out.append(o);
    }
    return out;
}

// Takes an amount either as decimal text or as a JSON number; missing values and text that is no
// number count as 0.
double number(const QJsonValue &v)
{
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

// A seeded segment: its name, its colour and which customers of the one list it holds (by the customer record as
// the customers page has it now, and what the debt book says the customer owes). The server decides who belongs
// to a segment; the sample decides it by these rules, so that each count is one of the customers page's.
struct SegmentRule {
    const char *name;
    const char *color;
    // A plain function pointer, so the lambdas in the table can capture nothing: whatever a rule
    // needs must come in through its two arguments.
    bool (*holds)(const QJsonObject &customer, double debt);
};

// A record without a numeric status reads as 0 and so counts as disabled.
bool enabled(const QJsonObject &c)
{
    return c.value("status").toInt() != 0;
}

// True when the name contains at least one of the words anywhere; the words are alternatives, not
// all required.
bool named(const QJsonObject &c, std::initializer_list<const char *> words)
{
    const QString name = c.value("name").toString();
    for (const char *w : words)
        if (name.contains(QString::fromUtf8(w)))
            return true;
    return false;
}

// clang-format off
const SegmentRule kSegmentRules[] = {
    {"高价值客户", "#0E7C6B", [](const QJsonObject &c, double) { return enabled(c) && number(c.value("sale_amount")) >= 20000; }},
    {"复购客户", "#2563EB", [](const QJsonObject &c, double) { return enabled(c) && c.value("sale_count").toInt() >= 10; }},
    {"新客户", "#1E88E5", [](const QJsonObject &c, double) { return enabled(c) && c.value("sale_count").toInt() < 5; }},
    {"VIP 会员", "#C62828", [](const QJsonObject &c, double) { return enabled(c) && c.value("member_level_id").toInt() > 0; }},
    {"批发客户", "#0F766E", [](const QJsonObject &c, double) { return enabled(c) && c.value("type").toString() == QLatin1String("wholesale"); }},
    {"回购客户", "#B45309", [](const QJsonObject &c, double) { return enabled(c) && c.value("type").toString().endsWith(QLatin1String("hui_gou")); }},
    {"网店客户", "#9333EA", [](const QJsonObject &c, double) { return enabled(c) && c.value("type").toString() == QLatin1String("h5"); }},
    {"餐饮客户", "#D97706", [](const QJsonObject &c, double) { return enabled(c) && named(c, {"餐厅", "面馆"}); }},
    {"学校食堂", "#0369A1", [](const QJsonObject &c, double) { return enabled(c) && named(c, {"食堂"}); }},
    {"酒店客户", "#7C3AED", [](const QJsonObject &c, double) { return enabled(c) && named(c, {"酒店", "宾馆"}); }},
    {"社区超市", "#15803D", [](const QJsonObject &c, double) { return enabled(c) && named(c, {"超市"}); }},
    {"欠款客户", "#DC2626", [](const QJsonObject &, double debt) { return debt > 0; }},
    {"超出额度", "#EA580C", [](const QJsonObject &c, double debt) {
         // The limit may be text or a number, hence number().
         const double limit = number(c.value("credit_limit"));
         // A limit of 0 or none puts nobody over it, whatever the debt. A debt equal to the limit
         // is still within it: 500 owed on 500 is not counted, 501 is.
         return limit > 0 && debt > limit;
     }},
    {"普通会员", "#65A30D", [](const QJsonObject &c, double) { return enabled(c) && c.value("member_level_id").toInt() == 1; }},
    {"黄金会员", "#CA8A04", [](const QJsonObject &c, double) { return enabled(c) && c.value("member_level_id").toInt() == 2; }},
    {"钻石会员", "#4F46E5", [](const QJsonObject &c, double) { return enabled(c) && c.value("member_level_id").toInt() == 3; }},
    {"可赊账客户", "#0891B2", [](const QJsonObject &c, double) { return enabled(c) && number(c.value("credit_limit")) > 0; }},
    {"A 级信用", "#059669", [](const QJsonObject &c, double) { return enabled(c) && c.value("credit_level").toString() == QLatin1String("A"); }},
    {"专享折扣", "#BE185D", [](const QJsonObject &c, double) { return enabled(c) && number(c.value("discount_rate")) < 100; }},
    {"天山区客户", "#475569", [](const QJsonObject &c, double) { return enabled(c) && c.value("address").toString().contains(QStringLiteral("天山区")); }},
    {"维吾尔语客户", "#DB2777", [](const QJsonObject &c, double) { return enabled(c) && !c.value("name_ug").toString().isEmpty(); }},
    {"已停用", "#6B7480", [](const QJsonObject &c, double) { return !enabled(c); }},
};
// clang-format on
constexpr qint64 kSeededSegments = qint64(std::size(kSegmentRules));

// A segment's id is its rule's place in the table plus one, and segmentNow finds the rule again by
// that id. Reordering the table therefore moves the ids with it. The table must also stay shorter
// than 100 rules, since ids made in the console begin there.
QList<QJsonObject> seedSegments()
{
    QList<QJsonObject> out;
    int id = 1;
    for (const SegmentRule &r : kSegmentRules) {
        // The count of 0 only holds the place; the real one is worked out at each listing.
        out.append(QJsonObject{{"id", id},
                               {"name", QString::fromUtf8(r.name)},
                               {"color", QString::fromUtf8(r.color)},
                               {"customers_count", 0},
                               {"sort", id}});
        ++id;
    }
    return out;
}

// A segment as listed: a seeded one counts the customers its rule holds now (never the walk-in customer); one made
// in the console holds none until the server sorts customers into it.
QJsonObject segmentNow(QJsonObject segment, const State *state)
{
    // The segment came in by value, so the count is set on a copy and the stored row keeps its 0.
    const qint64 id = segment.value("id").toInteger();
    // Leaves the row as it is when the state is gone or the id has no rule. This check also guards
    // the table index below.
    if (!state || id < 1 || id > kSeededSegments)
        return segment;
    // Ids start at 1 and the table at 0: segment 22 uses the last rule, at index 21.
    const SegmentRule &rule = kSegmentRules[id - 1];
    int count = 0;
    // The state may have no customer source set; an empty list then gives a count of 0.
    for (const QJsonObject &c : state->customers ? state->customers() : QList<QJsonObject>{}) {
        const qint64 customer = c.value("id").toInteger();
        if (customer == kWalkInCustomer)
            continue;
        // Without a debt source everyone owes 0, so the two segments that go by debt stay empty.
        // Rules are independent, and one customer may count in several segments.
        count += rule.holds(c, state->customerDebt ? state->customerDebt(customer) : 0) ? 1 : 0;
    }
    segment.insert("customers_count", count);
    return segment;
}

// The CRM centre's writes, over the lists the dashboards read too.
struct CrmBook {
    // The three lists are seeded when the book is created, so their dates are fixed from then on.
    QList<QJsonObject> followUps = seedFollowUps();
    QList<QJsonObject> opportunities = seedOpportunities();
    QList<QJsonObject> segments = seedSegments();
    // New ids start well above the seeded ones, which end at 100 for follow-ups and 60 for
    // opportunities, so the two kinds never share a number.
    qint64 nextFollowUp = 1000;
    qint64 nextOpportunity = 1000;
    // Starts above the 22 seeded segments; an id up to kSeededSegments would be taken for a seeded
    // one and counted by its rule.
    qint64 nextSegment = 100;
};

// An exact match, case included; empty text is no stage, so a request without a status fails too.
bool isStage(const QString &code)
{
    static const QStringList stages{"new", "following", "quoted", "won", "lost"};
    return stages.contains(code);
}

// A customer of the list as it stands now (the customers page's writes included) as a related record; null for
// none.
QJsonValue currentCustomerRef(const std::weak_ptr<State> &weak, qint64 id)
{
    // The handlers hold the state weakly; once it is gone each customer counts as unknown.
    const auto state = weak.lock();
    const QJsonObject c = state ? state->customer(id) : QJsonObject{};
    if (c.isEmpty())
        return QJsonValue();
    return QJsonObject{{"id", id}, {"name", c.value("name")}};
}

// Checks the customer, content, type and date in that order and answers with the first field that
// fails. The row joins the list only after the last check.
FakeResponse createFollowUp(CrmBook &book, const std::weak_ptr<State> &weak, const FakeRequest &r)
{
    const QJsonObject b = r.json();
    // A missing id, or one sent as text, reads as 0 here and goes on to the lookup.
    const qint64 customer = b.value("customer_id").toInteger();
    const QJsonValue ref = currentCustomerRef(weak, customer);
    // The walk-in customer is refused even if the list holds a record for it, as nobody can be
    // followed up there.
    if (ref.isNull() || customer == kWalkInCustomer)
        return sampleFieldError("customer_id", QStringLiteral("请选择客户"));
    const QString content = b.value("content").toString().trimmed();
    if (content.isEmpty())
        return sampleFieldError("content", QStringLiteral("请填写跟进内容"));
    const QString type = b.value("type").toString().trimmed();
    if (type.isEmpty())
        return sampleFieldError("type", QStringLiteral("请填写跟进方式"));
    // The author is staff 7 whoever is signed in. The customer's name is copied in now, so
    // renaming the customer later does not alter this row.
    QJsonObject row{{"id", book.nextFollowUp++},
                    {"customer_id", customer},
                    {"customer", ref},
                    {"type", type},
                    {"content", content},
                    {"user", staff(7)},
                    {"created_at", sampleNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
    // Optional: without it the key stays absent, as in the seeded rows.
    const QString next = b.value("next_follow_up_at").toString();
    if (!next.isEmpty()) {
        // Accepts a real calendar date in this form alone: "2024-02-30" and a date followed by a
        // time are both refused.
        if (!QDate::fromString(next, QStringLiteral("yyyy-MM-dd")).isValid())
            return sampleFieldError("next_follow_up_at", QStringLiteral("下次跟进日期格式不正确"));
        row.insert("next_follow_up_at", next);
    }
    // Goes to the front because the lists are served in stored order, newest first.
    book.followUps.prepend(row);
    return FakeResponse::json(QJsonObject{{"data", row}}, 201);
}

// Works like createFollowUp, with the customer checked first, then title, amount, stage and
// probability. A refusal leaves the list and the next id as they were.
FakeResponse createOpportunity(CrmBook &book, const std::weak_ptr<State> &weak, const FakeRequest &r)
{
    const QJsonObject b = r.json();
    const qint64 customer = b.value("customer_id").toInteger();
    const QJsonValue ref = currentCustomerRef(weak, customer);
    if (ref.isNull() || customer == kWalkInCustomer)
        return sampleFieldError("customer_id", QStringLiteral("请选择客户"));
    const QString title = b.value("title").toString().trimmed();
    if (title.isEmpty())
        return sampleFieldError("title", QStringLiteral("请填写商机名称"));
    // Only a JSON number counts; an amount sent as text reads as 0 and is refused, although the
    // stored row gives it as text again.
    const double amount = b.value("expected_amount").toDouble();
    if (!(amount > 0))
        return sampleFieldError("expected_amount", QStringLiteral("请填写预计成交金额"));
    const QString status = b.value("status").toString();
    if (!isStage(status))
        return sampleFieldError("status", QStringLiteral("阶段不正确"));
    // May be left out and is then 0; both ends of the range are allowed.
    const int probability = b.value("probability").toInt();
    if (probability < 0 || probability > 100)
        return sampleFieldError("probability", QStringLiteral("成交概率须在 0 到 100 之间"));
    // The amount passes through sampleMoney like the seeded ones, so readers see one form. The
    // closing date is kept as sent if it is text; anything else becomes null, the seeded rows'
    // mark for no date.
    QJsonObject row{{"id", book.nextOpportunity++},
                    {"customer_id", customer},
                    {"customer", ref},
                    {"title", title},
                    {"expected_amount", sampleMoney(amount)},
                    {"probability", probability},
                    {"status", status},
                    {"description", b.value("description").toString()},
                    {"creator", staff(7)},
                    {"created_at", sampleNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                    {"expected_closed_at",
                     b.value("expected_closed_at").isString() ? b.value("expected_closed_at") : QJsonValue()}};
    book.opportunities.prepend(row);
    return FakeResponse::json(QJsonObject{{"data", row}}, 201);
}

// Moves an opportunity to another stage. Other fields in the request are ignored, so the
// probability keeps its value even when the stage becomes "won".
FakeResponse updateOpportunity(CrmBook &book, const FakeRequest &r)
{
    // The id is the last part of the path: "/crm/opportunities/60" gives 60.
    const qint64 id = r.path.section('/', -1).toLongLong();
    const QString status = r.json().value("status").toString();
    if (!isStage(status))
        return sampleFieldError("status", QStringLiteral("阶段不正确"));
    // Iterates by non-const reference so that the insert reaches the stored row, which later
    // listings return.
    for (QJsonObject &row : book.opportunities)
        if (row.value("id").toInteger() == id) {
            row.insert("status", status);
            return FakeResponse::json(QJsonObject{{"data", row}});
        }
    return FakeResponse::json(QJsonObject{{"message", "商机不存在"}}, 404);
}

// The name is the only thing taken from the request; colour, count and place in the order are set
// here.
FakeResponse createSegment(CrmBook &book, const FakeRequest &r)
{
    static const QStringList palette{"#0E7C6B", "#1E88E5", "#B45309", "#7C3AED", "#DB2777", "#0369A1"};
    const QString name = r.json().value("name").toString().trimmed();
    if (name.isEmpty())
        return sampleFieldError("name", QStringLiteral("请填写分群名称"));
    // Compares with seeded and console-made segments alike. The name is already trimmed, so added
    // spaces around it do not get past the check; a difference in case does.
    for (const QJsonObject &s : std::as_const(book.segments))
        if (s.value("name").toString() == name)
            return sampleFieldError("name", QStringLiteral("分群「%1」已存在").arg(name));
    const qint64 id = book.nextSegment++;
    // The colour goes round the palette by id: the first new segment, 100, gives 100 % 6 = 4 and
    // so "#DB2777". Its sort is one past the present number of rows, 23 after the 22 seeded ones.
    QJsonObject row{{"id", id},
                    {"name", name},
                    {"color", palette[int(id % palette.size())]},
                    {"customers_count", 0},
                    {"sort", int(book.segments.size()) + 1}};
    // Appended, not put in front like the other two kinds, so the list stays in the order of
    // "sort".
    book.segments.append(row);
    return FakeResponse::json(QJsonObject{{"data", row}}, 201);
}

} // namespace

void installCrm(FakeServer &server, std::weak_ptr<State> weak)
{
    // Shared by the handlers below, which keep it alive; each installation starts with a freshly
    // seeded book.
    const auto book = std::make_shared<CrmBook>();
    server.on("GET", "/crm/follow-ups", signedIn(weak, [book](const FakeRequest &r) {
                  return FakeResponse::json(FakePagedResource::page(r, book->followUps));
              }));
    server.on("POST", "/crm/follow-ups",
              signedIn(weak, [book, weak](const FakeRequest &r) { return createFollowUp(*book, weak, r); }));
    // Filters by stage first and pages the result, so the page figures fit the chosen stage. An
    // empty or missing status lists all stages.
    server.on("GET", "/crm/opportunities", signedIn(weak, [book](const FakeRequest &r) {
                  const QString status = r.query.value("status");
                  QList<QJsonObject> rows;
                  for (const QJsonObject &o : std::as_const(book->opportunities))
                      if (status.isEmpty() || o.value("status").toString() == status)
                          rows.append(o);
                  return FakeResponse::json(FakePagedResource::page(r, rows));
              }));
    server.on("POST", "/crm/opportunities",
              signedIn(weak, [book, weak](const FakeRequest &r) { return createOpportunity(*book, weak, r); }));
    server.on("PUT", "/crm/opportunities/*",
              signedIn(weak, [book](const FakeRequest &r) { return updateOpportunity(*book, r); }));
    // Counts are made anew for each request, so a customer edited or a debt paid shows in the next
    // listing. The locked pointer is held through the loop to keep the state alive while the rules
    // read it.
    server.on("GET", "/crm/segments", signedIn(weak, [book, weak](const FakeRequest &) {
                  QJsonArray rows;
                  const auto state = weak.lock();
                  for (const QJsonObject &o : std::as_const(book->segments))
                      rows.append(segmentNow(o, state.get()));
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));
    server.on("POST", "/crm/segments",
              signedIn(weak, [book](const FakeRequest &r) { return createSegment(*book, r); }));
    // For lists that nothing writes to. The data is built once at installation and copied into the
    // handler, so its dates do not move between requests, and the query is ignored: no paging and
    // no filter.
    auto whole = [weak](QJsonArray data) {
        return signedIn(weak, [data](const FakeRequest &) { return FakeResponse::json(QJsonObject{{"data", data}}); });
    };
    server.on("GET", "/promotions", whole(promotions()));
    server.on("GET", "/performance/targets", whole(targets()));
    server.on("GET", "/performance/sales-ranking", whole(ranking()));
}

} // namespace SampleBusiness
