// The sample business's CRM: follow-ups with customers (some due today, some overdue, some later), the sales
// opportunities, the store's promotions in every state, and the staff's monthly targets and sales ranking.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QDate>
#include <QJsonArray>

namespace SampleBusiness {

namespace {

QString day(int offset)
{
    return QDate::currentDate().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

QList<QJsonObject> followUps()
{
    struct Row {
        const char *customer;
        const char *content;
        const char *user;
        int lastDays; // days ago
        int nextDays; // days from today; 999: none
        bool withTime;
    };
    // clang-format off
    const Row rows[] = {
        {"迪丽努尔餐厅", "电话确认下周牛肉和清油的订货量，对方希望周三前送到", "阿依古丽", 6, 0, false},
        {"乌鲁木齐市第十中学食堂", "上门拜访后勤处，谈下学期米面油的长期供货", "买买提", 12, -3, false},
        {"红山宾馆", "客房部反馈矿泉水断货，已安排补货，约好回访", "阿依古丽", 2, -1, true},
        {"艾力·买买提", "微信发了新到的若羌红枣报价", "热合曼", 1, 5, false},
        {"古丽娜尔·吐尔逊", "生日当月会员折扣已告知，客户表示周末来店", "阿依古丽", 3, 999, false},
        {"天山区阳光幼儿园", "询问有机牛奶的配送频次，需要每周两次", "买买提", 20, -10, false},
        {"沙依巴克社区超市", "对账后还有 2,000 元欠款，约定月底结清", "热合曼", 8, 2, true},
        {"米东区老马拌面馆", "推荐了新到的伊犁面粉，客户要先试用一袋", "阿依古丽", 4, 0, true},
    };
    // clang-format on
    QList<QJsonObject> out;
    qint64 id = 1;
    for (const Row &r : rows) {
        QJsonObject o{{"id", id++},
                      {"type", "phone"},
                      {"customer_name", QString::fromUtf8(r.customer)},
                      {"content", QString::fromUtf8(r.content)},
                      {"user_name", QString::fromUtf8(r.user)},
                      {"follow_up_at", day(-r.lastDays) + QStringLiteral(" 10:30:00")}};
        if (r.nextDays != 999)
            o.insert("next_follow_up_at", day(r.nextDays) + (r.withTime ? QStringLiteral(" 15:00:00") : QString()));
        out.append(o);
    }
    // The weekly visits of the university canteen, more than one page of them.
    for (int week = 1; week <= 16; ++week)
        out.append(QJsonObject{{"id", id++},
                               {"customer", QJsonObject{{"id", 12}, {"name", "新疆大学第二食堂"}}},
                               {"content", QStringLiteral("第 %1 周例行回访，核对配送单").arg(week)},
                               {"user", QJsonObject{{"id", 7}, {"name", "阿依古丽"}}},
                               {"created_at", day(-7 * week) + QStringLiteral(" 09:00:00")},
                               {"next_follow_up_at", day(-7 * week + 7)}});
    return out;
}

QJsonArray promotions()
{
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

QJsonArray targets()
{
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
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

QJsonArray opportunities()
{
    return {QJsonObject{{"id", 1}, {"title", "十中食堂下学期米面油"}, {"stage", "proposal"}, {"amount", 180000}},
            QJsonObject{{"id", 2}, {"title", "红山宾馆客房饮用水"}, {"stage", "negotiation"}, {"amount", 36000}}};
}

} // namespace

void installCrm(FakeServer &server, std::weak_ptr<State> weak)
{
    const auto rows = std::make_shared<QList<QJsonObject>>(followUps());
    server.on("GET", "/crm/follow-ups", signedIn(weak, [rows](const FakeRequest &r) {
                  return FakeResponse::json(FakePagedResource::page(r, *rows));
              }));
    auto whole = [weak](QJsonArray data) {
        return signedIn(weak, [data](const FakeRequest &) { return FakeResponse::json(QJsonObject{{"data", data}}); });
    };
    server.on("GET", "/crm/opportunities", whole(opportunities()));
    server.on("GET", "/promotions", whole(promotions()));
    server.on("GET", "/performance/targets", whole(targets()));
    server.on("GET", "/performance/sales-ranking", whole(ranking()));
}

} // namespace SampleBusiness
