// The sample business's customers: the walk-in customer the system reserves, retail members of three levels,
// restaurants and a school canteen buying on credit (some within their limit, one beyond it), repurchase,
// VIP-repurchase and online-shop customers, and a disabled one; more than one page of them. "/master/customers"
// pages, filters and sums them the way the server does and takes their writes; "/customers" gives the enabled
// ones to order entry (and the CRM picker), the walk-in customer first.
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

#include <cmath>

namespace SampleBusiness {

namespace {

struct Level {
    int id;
    const char *name;
    double rate;
};
const Level kLevels[] = {{1, "普通会员", 98}, {2, "黄金会员", 95}, {3, "钻石会员", 90}};

const char *const kCreditLevels[][2] = {{"A", "A 级（优质）"}, {"B", "B 级（良好）"}, {"C", "C 级（关注）"}};

const char *const kTypes[][2] = {
    {"retail", "零售"}, {"wholesale", "批发"}, {"hui_gou", "回购"}, {"vip_hui_gou", "VIP回购"}, {"h5", "线上"}};

struct Customers {
    QList<QJsonObject> rows;
    qint64 nextId = 100;
    int nextMember = 200;
};

QString typeLabel(const QString &code)
{
    for (const auto &t : kTypes)
        if (code == QLatin1String(t[0]))
            return QString::fromUtf8(t[1]);
    return QString();
}

const Level *levelOf(qint64 id)
{
    for (const Level &l : kLevels)
        if (l.id == id)
            return &l;
    return nullptr;
}

// The level's name and rate beside its id, as the server joins them.
void joinLevel(QJsonObject &c)
{
    const Level *l = c.value("type").toString() == QLatin1String("retail")
                         ? levelOf(c.value("member_level_id").toInteger())
                         : nullptr;
    if (!l) {
        c.insert("member_level_id", 0);
        c.insert("member_level", QJsonValue());
        c.remove("member_level_rate");
        return;
    }
    c.insert("member_level", QString::fromUtf8(l->name));
    c.insert("member_level_rate", sampleMoney(l->rate));
}

void seed(Customers &s)
{
    struct Row {
        const char *name, *nameUg, *phone, *memberNo, *type;
        int level;
        double debt, limit;
        const char *creditLevel;
        double discount;
        int sales;
        double amount;
        bool enabled;
        const char *address;
    };
    // clang-format off
    const Row rows[] = {
        {"散客", "", "", "", "retail", 0, 0, 0, "", 100, 1268, 186420.5, true, ""},
        {"艾力·买买提", "ئەلى مەمەت", "13999120311", "VIP0088", "retail", 2, 0, 0, "A", 100, 46, 12880.4, true, "乌鲁木齐市天山区新华南路 112 号"},
        {"古丽娜尔·阿不都", "گۈلنار ئابدۇ", "13899801276", "VIP0102", "retail", 3, 0, 0, "A", 100, 71, 25410, true, "乌鲁木齐市沙依巴克区友好北路 9 号"},
        {"迪丽努尔餐厅", "دىلنۇر ئاشخانىسى", "0991-4812235", "", "wholesale", 0, 3280.5, 5000, "B", 92.5, 38, 64300.8, true, "乌鲁木齐市水磨沟区南湖路 27 号"},
        {"乌鲁木齐市第十中学食堂", "", "0991-2608810", "", "wholesale", 0, 12600, 10000, "C", 95, 22, 98650, true, "乌鲁木齐市新市区北京南路 420 号"},
        {"阿不都热合曼餐厅", "ئابدۇراخمان ئاشخانىسى", "0991-2856633", "", "wholesale", 0, 860, 0, "B", 96, 15, 21480, true, "乌鲁木齐市天山区解放南路 56 号"},
        {"喀什老城回购点", "قەشقەر كونا شەھەر", "0998-2827716", "", "hui_gou", 0, 0, 0, "", 92.5, 9, 8640, true, "喀什市艾提尕尔街道"},
        {"买合木提·艾买提", "مەخمۇت ئەھمەت", "13579886655", "VIP0131", "vip_hui_gou", 0, 450, 300, "C", 88.88, 27, 15236.6, true, ""},
        {"王建国", "", "13609917788", "VIP0047", "retail", 1, 0, 0, "", 100, 12, 2380, true, ""},
        {"小程序用户 8821", "", "18299110821", "", "h5", 0, 0, 0, "", 100, 3, 268.9, true, ""},
        {"迪丽拜尔·艾山", "دىلبەر ھەسەن", "18009915566", "VIP0150", "retail", 2, 0, 0, "", 100, 19, 4870, true, "乌鲁木齐市米东区"},
        {"天山区第三小学食堂", "", "0991-4821907", "", "wholesale", 0, 5400, 8000, "A", 95, 31, 72800, true, "乌鲁木齐市天山区和平南路 8 号"},
        {"张丽", "", "13709912233", "", "retail", 0, 0, 0, "", 100, 0, 0, false, ""},
        {"努尔兰·叶尔肯", "نۇرلان يەركىن", "15199002231", "", "retail", 0, 0, 0, "", 100, 4, 612.5, true, ""},
        {"伊力哈木果品批发", "ئىلھام مېۋە توپ سودىسى", "0991-5873301", "", "wholesale", 0, 0, 20000, "A", 90, 52, 132600, true, "乌鲁木齐北园春市场 C 区 12 号"},
        {"热娜古丽·吐尔逊", "رەناگۈل تۇرسۇن", "13899112233", "VIP0166", "retail", 3, 0, 0, "", 100, 33, 9960, true, ""},
        {"线上用户 阿迪力", "ئادىل", "17799118899", "", "h5", 0, 0, 0, "", 100, 6, 731, true, ""},
        {"红山宾馆餐饮部", "", "0991-2815566", "", "wholesale", 0, 1980, 3000, "B", 94, 17, 28740, true, "乌鲁木齐市天山区红山路 2 号"},
        {"帕提古丽·卡德尔", "پاتىگۈل قادىر", "18999012345", "", "vip_hui_gou", 0, 0, 0, "", 90, 14, 5320, true, ""},
        {"李明", "", "", "VIP0071", "retail", 1, 0, 0, "", 100, 8, 1460, false, ""},
        {"库尔班·吐尔地", "قۇربان تۇردى", "13519903344", "", "hui_gou", 0, 300, 0, "", 95, 5, 1890, true, ""},
        {"新疆大学后勤餐厅", "شىنجاڭ ئۇنىۋېرسىتېتى", "0991-8582000", "", "wholesale", 0, 0, 15000, "A", 93, 44, 110250, true, "乌鲁木齐市天山区胜利路 666 号"},
        {"阿依夏木·买买提", "ئايشەم مەمەت", "15909917766", "VIP0188", "retail", 2, 0, 0, "", 100, 21, 3650, true, ""},
        {"小程序用户 9034", "", "18399019034", "", "h5", 0, 0, 0, "", 100, 1, 59.9, true, ""},
        {"赵磊", "", "13309915544", "", "retail", 0, 0, 0, "", 100, 2, 186, true, ""},
    };
    // clang-format on
    qint64 id = 1;
    for (const Row &r : rows) {
        QJsonObject c{{"id", id},
                      {"name", QString::fromUtf8(r.name)},
                      {"name_ug", *r.nameUg ? QJsonValue(QString::fromUtf8(r.nameUg)) : QJsonValue()},
                      {"phone", QString::fromUtf8(r.phone)},
                      {"address", QString::fromUtf8(r.address)},
                      {"member_no", QString::fromUtf8(r.memberNo)},
                      {"type", QString::fromUtf8(r.type)},
                      {"type_label", typeLabel(QString::fromUtf8(r.type))},
                      {"debt", sampleMoney(r.debt)},
                      {"credit_limit", sampleMoney(r.limit)},
                      {"credit_level", QString::fromUtf8(r.creditLevel)},
                      {"discount_rate", sampleMoney(r.discount)},
                      {"member_level_id", r.level},
                      {"sale_count", r.sales},
                      {"sale_amount", sampleMoney(r.amount)},
                      {"points", r.sales * 10},
                      {"remark", QString()},
                      {"status", r.enabled ? 1 : 0},
                      {"locked", id == 1}};
        joinLevel(c);
        s.rows.append(c);
        ++id;
    }
}

FakeResponse refused(const QString &message, const QString &field = QString())
{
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
    const QString search = r.query.value("search").trimmed();
    if (!search.isEmpty()) {
        bool hit = false;
        for (const char *key : {"name", "phone", "member_no", "name_ug"})
            hit = hit || c.value(QLatin1String(key)).toString().contains(search, Qt::CaseInsensitive);
        if (!hit)
            return false;
    }
    if (r.query.contains("type") && c.value("type").toString() != r.query.value("type"))
        return false;
    if (r.query.contains("status") && QString::number(c.value("status").toInt()) != r.query.value("status"))
        return false;
    if (r.query.value("debt_only") == QLatin1String("1") && number(c.value("debt")) <= 0)
        return false;
    return true;
}

QJsonArray options()
{
    QJsonArray levels;
    for (const Level &l : kLevels)
        levels.append(QJsonObject{{"value", QString::number(l.id)}, {"label", QString::fromUtf8(l.name)}});
    return levels;
}

FakeResponse listPage(const Customers &s, const FakeRequest &r)
{
    QList<QJsonObject> hits;
    qint64 active = 0, debtCount = 0;
    double debtTotal = 0;
    for (const QJsonObject &c : s.rows) {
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
    const int perPage = qBound(1, r.query.value("per_page", "20").toInt(), 500);
    const int lastPage = qMax(1, int((hits.size() + perPage - 1) / perPage));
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
    const QString name = body.contains("name") ? body.value("name").toString().trimmed()
                                               : (before ? before->value("name").toString() : QString());
    const QString phone = body.contains("phone") ? body.value("phone").toString().trimmed()
                                                 : (before ? before->value("phone").toString() : QString());
    if (name.isEmpty() && phone.isEmpty())
        return refused("姓名与电话至少填写一项", "name");
    if (body.contains("type") && typeLabel(body.value("type").toString()).isEmpty())
        return refused("客户类型无效", "type");
    if (body.contains("credit_limit") &&
        (body.value("credit_limit").toDouble() < 0 || body.value("credit_limit").toDouble() > 99999999))
        return refused("信用额度超出范围", "credit_limit");
    if (before && before->value("locked").toBool()) {
        if ((body.contains("name") && name != before->value("name").toString()) ||
            (body.contains("type") && body.value("type") != before->value("type")))
            return refused("散客是系统保留记录，姓名与类型不可修改");
    }
    return std::nullopt;
}

void apply(QJsonObject &c, const QJsonObject &body)
{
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
    c.insert("type_label", typeLabel(c.value("type").toString()));
    joinLevel(c);
}

qint64 idIn(const QString &path)
{
    bool ok = false;
    const qint64 id = path.section(QLatin1Char('/'), -1).toLongLong(&ok);
    return ok ? id : -1;
}

} // namespace

void installCustomers(FakeServer &server, std::weak_ptr<State> weak)
{
    auto s = std::make_shared<Customers>();
    seed(*s);
    if (auto state = weak.lock())
        state->customer = [w = std::weak_ptr<Customers>(s)](qint64 id) {
            if (auto c = w.lock())
                for (const QJsonObject &row : c->rows)
                    if (row.value("id").toInteger() == id)
                        return row;
            return QJsonObject{};
        };

    server.on("GET", "/master/customers", signedIn(weak, [s](const FakeRequest &r) { return listPage(*s, r); }));
    server.on("POST", "/master/customers", signedIn(weak, [s](const FakeRequest &r) {
                  QJsonObject body = r.json();
                  if (auto no = check(body, nullptr))
                      return *no;
                  QJsonObject c{{"id", ++s->nextId}, {"member_no", QString()},        {"debt", sampleMoney(0)},
                                {"sale_count", 0},   {"sale_amount", sampleMoney(0)}, {"discount_rate", "100.00"},
                                {"locked", false}};
                  if (body.value("type").toString() == QLatin1String("retail") &&
                      body.value("member_level_id").toInteger() > 0)
                      c.insert("member_no", QStringLiteral("VIP%1").arg(++s->nextMember, 4, 10, QLatin1Char('0')));
                  apply(c, body);
                  s->rows.append(c);
                  return FakeResponse::json(QJsonObject{{"message", "客户已创建"}, {"data", c}}, 201);
              }));
    server.on("PUT", "/master/customers/*", signedIn(weak, [s](const FakeRequest &r) {
                  const qint64 id = idIn(r.path);
                  for (QJsonObject &c : s->rows) {
                      if (c.value("id").toInteger() != id)
                          continue;
                      const QJsonObject body = r.json();
                      if (auto no = check(body, &c))
                          return *no;
                      apply(c, body);
                      return FakeResponse::json(QJsonObject{{"message", "更新成功"}, {"data", c}});
                  }
                  return FakeResponse::json(QJsonObject{{"message", "客户不存在"}}, 404);
              }));
    server.on("DELETE", "/master/customers/*", signedIn(weak, [s](const FakeRequest &r) {
                  const qint64 id = idIn(r.path);
                  for (qsizetype i = 0; i < s->rows.size(); ++i) {
                      if (s->rows.at(i).value("id").toInteger() != id)
                          continue;
                      if (s->rows.at(i).value("locked").toBool())
                          return refused("散客是系统保留记录，不能删除");
                      s->rows.removeAt(i);
                      return FakeResponse::json(QJsonObject{{"message", "删除成功"}});
                  }
                  return FakeResponse::json(QJsonObject{{"message", "客户不存在"}}, 404);
              }));
    // Order entry's partners: the enabled customers, the walk-in customer first.
    server.on(
        "GET", "/customers", signedIn(weak, [s](const FakeRequest &r) {
            QJsonArray rows;
            for (const QJsonObject &c : s->rows)
                if (c.value("status").toInt() != 0)
                    rows.append(QJsonObject{{"id", c.value("id")},
                                            {"name", c.value("name")},
                                            {"name_ug", c.value("name_ug")},
                                            {"phone", c.value("phone")},
                                            {"status", true}});
            const qsizetype total = rows.size();
            const int perPage = qBound(1, r.query.value("per_page", "200").toInt(), 500);
            while (rows.size() > perPage)
                rows.removeLast();
            return FakeResponse::json(QJsonObject{
                {"data", rows},
                {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}, {"per_page", perPage}, {"total", total}}}});
        }));
}

} // namespace SampleBusiness
