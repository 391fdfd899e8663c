// The sample business's operations: the operation log over two pages (named by the sample's staff, with the module
// choices), the print templates (the platform's built-in ones and the business's own) with their choice lists, the
// backups the server keeps, and the announcements to the staff, one of them urgent and one switched off.
#include "fake_paged_resource.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>
#include <QList>

#include <algorithm>

namespace SampleBusiness {

namespace {

// Answers requests for the operation log, print templates, backups and announcements from
// in-memory lists of JSON objects. installSystemExtra reads the sample time once, has the seed
// functions fill the lists, with dates placed relative to that time, then registers handlers that
// share the Book by pointer. Logs can only be read, backups can be added and deleted, templates
// and announcements can also be changed. The template choice lists serve three ends: the options
// in the answer, the labels stored in a template and the check of its document type.
struct Book {
    QList<QJsonObject> logs; // newest first
    QList<QJsonObject> templates;
    // Above the seeded ids: 1 to 4 for the platform's templates, 10 and 11 for the business's own.
    qint64 nextTemplate = 30;
    // These have no id counter, since the file name serves as the id.
    QList<QJsonObject> backups;       // newest first
    QList<QJsonObject> announcements; // newest first
    // Above the seeded ids 8 to 12.
    qint64 nextAnnouncement = 20;
};

// Fixed width and ordered from year to second, so these texts sort in time order.
QString stamp(const QDateTime &t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The choices for the log's module filter. The codes must match the module field of the entries,
// since logsAnswer compares for equality: here it is purchase, not purchases as in the permission
// groups.
const QList<std::pair<const char *, const char *>> &modules()
{
    static const QList<std::pair<const char *, const char *>> list{
        {"products", "商品"}, {"sales", "销售"},   {"stock", "库存"},
        {"purchase", "采购"}, {"finance", "财务"}, {"system", "系统"},
    };
    return list;
}

// The table is written newest first, and both id and time fall from row to row, so the list needs
// no sorting.
void seedLogs(Book &book, const QDateTime &now)
{
    struct Seed {
        const char *user;
        const char *module;
        const char *action;
        const char *description;
        const char *ip;
    };
    // clang-format off
    const Seed seeds[] = {
        {"阿依古丽", "system", "update", "修改系统设置「小票打印份数」为 2", "10.0.8.21"},
        {"马建国", "sales", "create", "新建销售单 XS20261226-0031，客户 迪丽努尔餐厅", "10.0.8.35"},
        {"热依拉", "sales", "refund", "销售退货 TH20261226-0004，退款 ¥36.00", "10.0.8.52"},
        {"买买提·艾力", "stock", "check", "盘点单 PD20261225-002 提交审核，差异 3 项", "10.0.9.11"},
        {"", "system", "backup", "系统自动备份完成 tianshan_20261220_0300.sql.gz", ""},
        {"李春梅", "finance", "settle", "登记客户收款 ¥1,280.00（新疆大学第二食堂）", "10.0.8.60"},
        {"努尔兰", "purchase", "create", "新建采购单 CG20261225-0012，供应商 天润乳业乌鲁木齐经销部", "10.0.8.77"},
        {"阿依古丽", "system", "role", "修改角色「收银员」的权限", "10.0.8.21"},
        {"马建国", "products", "update", "调整商品「伊力特曲 500ml」零售价 ¥68.00 → ¥72.00", "10.0.8.35"},
        {"王晓燕", "sales", "create", "新建销售单 XS20261225-0027", "10.0.8.53"},
        {"买买提·艾力", "stock", "transfer", "调拨单 DB20261224-003：米东总仓 → 旗舰店前仓", "10.0.9.11"},
        {"阿依古丽", "system", "user", "新增员工账号「依明江」", "10.0.8.21"},
        {"努尔兰", "purchase", "receive", "采购单 CG20261224-0009 入库", "10.0.8.77"},
        {"李春梅", "finance", "update", "修改付款记录备注", "10.0.8.60"},
        {"马建国", "products", "create", "新增商品「天山雪菊茶 50g」", "10.0.8.35"},
        {"热依拉", "sales", "", "交班，本班收款 ¥3,642.50", "10.0.8.52"},
        {"", "stock", "alert", "库存预警：12 个商品低于安全库存", ""},
        {"阿依古丽", "", "login", "登录系统", "10.0.8.21"},
        {"迪丽拜尔", "sales", "create", "新建销售单 XS20261223-0019", "10.0.8.54"},
        {"库尔班", "stock", "update", "修改商品「库尔勒香梨」批次效期", "10.0.9.14"},
        {"陈静", "finance", "export", "导出 11 月应收账款", "10.0.8.61"},
        {"马建国", "products", "delete", "删除商品标签「临期特价」", "10.0.8.35"},
        {"吐尔逊", "purchase", "inquiry", "向 3 家供应商发出询价单 XJ20261222-002", "10.0.8.78"},
        {"阿依古丽", "system", "department", "新建部门「市场部」", "10.0.8.21"},
        {"孙丽", "sales", "create", "新建销售单 XS20261222-0015", "10.0.8.55"},
        {"艾尔肯", "stock", "check", "盘点单 PD20261221-001 审核通过", "10.0.9.12"},
        {"何婷", "finance", "settle", "登记供应商付款 ¥8,600.00（伊犁粮油贸易公司）", "10.0.8.62"},
        {"阿依古丽", "system", "print", "修改打印模板「天山 58mm 小票」", "10.0.8.21"},
        {"刘洋", "products", "update", "批量修改 6 个商品的条码", "10.0.8.36"},
        {"", "system", "backup", "系统自动备份完成 tianshan_20261213_0300.sql.gz", ""},
        {"米热古丽", "sales", "create", "新建销售单 XS20261220-0008", ""},
        {"阿依古丽", "system", "login", "登录系统", "10.0.8.21"},
    };
    // clang-format on
    qint64 id = 500;
    int minutes = 0;
    for (const Seed &s : seeds) {
        // The gap to the previous entry varies with the id between 37 and 201 minutes and is never
        // zero, so each entry is older than the one before. Id 500 gives 37, id 499 adds 37 + 4 *
        // 41 = 201 for 238, id 498 adds 160 for 398.
        minutes += 37 + int(id % 5) * 41;
        // The id is lowered here, after the gap was worked out from it. The 32 rows get ids 500
        // down to 469.
        book.logs.append(QJsonObject{{"id", id--},
                                     {"user_name", QString::fromUtf8(s.user)},
                                     {"module", QString::fromUtf8(s.module)},
                                     {"action", QString::fromUtf8(s.action)},
                                     {"description", QString::fromUtf8(s.description)},
                                     {"ip", QString::fromUtf8(s.ip)},
                                     {"created_at", stamp(now.addSecs(-60LL * minutes))}});
    }
}

// An entry must pass both filters: the module by exact code, the keyword as part of the
// description or the module code, ignoring case. The user's name is not searched. An absent filter
// lets all entries through.
QJsonObject logsAnswer(const Book &book, const FakeRequest &r)
{
    const QString keyword = r.query.value("keyword").trimmed();
    const QString module = r.query.value("module");
    QList<QJsonObject> rows;
    for (const QJsonObject &l : book.logs) {
        if (!module.isEmpty() && l.value("module").toString() != module)
            continue;
        if (!keyword.isEmpty() && !l.value("description").toString().contains(keyword, Qt::CaseInsensitive) &&
            !l.value("module").toString().contains(keyword, Qt::CaseInsensitive))
            continue;
        rows.append(l);
    }
    // The page is made after filtering, and the module choices are then added beside what page
    // returned. They list all modules whatever the filter, so a filtered view can still switch to
    // another.
    QJsonObject answer = FakePagedResource::page(r, rows);
    QJsonArray choices;
    for (const auto &[value, label] : modules())
        choices.append(QJsonObject{{"value", QString::fromUtf8(value)}, {"label", QString::fromUtf8(label)}});
    answer.insert("modules", choices);
    return answer;
}

// ---- print templates ---------------------------------------------------------------------------------------------

QJsonArray options(std::initializer_list<std::pair<const char *, const char *>> list)
{
    // Keeps the order of the arguments, which becomes the order of the choices in the answer.
    QJsonArray out;
    for (const auto &[value, label] : list)
        out.append(QJsonObject{{"value", QString::fromUtf8(value)}, {"label", QString::fromUtf8(label)}});
    return out;
}

// Also the list of valid types: saveTemplate refuses a document_type that is not here.
QJsonArray documentTypes()
{
    return options({{"sale_receipt", "销售小票"},
                    {"sale_order", "销售单"},
                    {"purchase_order", "采购单"},
                    {"transfer", "调拨单"},
                    {"stock_check", "盘点单"}});
}
// Gives the labels as well as the choices. A size that is not listed is not refused; its label is
// just empty.
QJsonArray paperSizes()
{
    return options({{"58mm", "58mm 热敏"}, {"80mm", "80mm 热敏"}, {"A4", "A4"}, {"A5", "A5"}});
}
// Offered as choices only; templates store the code without a label.
QJsonArray printerTypes()
{
    return options({{"thermal", "热敏小票机"}, {"laser", "激光 / 喷墨"}, {"cloud", "云打印机"}});
}

// An unknown value gives an empty text and not an error. saveTemplate relies on this to detect an
// invalid document type, so no entry there may have an empty label.
QString labelOf(const QJsonArray &list, const QString &value)
{
    for (const QJsonValue &v : list)
        if (v.toObject().value("value").toString() == value)
            return v.toObject().value("label").toString();
    return QString();
}

// Derives the remaining fields from a few arguments. Built-in templates cannot be edited and are
// not bilingual; member details and the QR code are switched on for sale receipts alone. All
// seeded templates start switched on.
QJsonObject templateJson(qint64 id, const QString &name, const QString &doc, const QString &printer,
                         const QString &paper, int copies, double scale, bool isDefault, bool builtin)
{
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"document_type", doc},
                       {"document_label", labelOf(documentTypes(), doc)},
                       {"printer_type", printer},
                       {"paper_size", paper},
                       {"paper_label", labelOf(paperSizes(), paper)},
                       {"copies", copies},
                       {"font_scale", scale},
                       {"is_default", isDefault},
                       {"status", true},
                       {"is_builtin", builtin},
                       {"can_edit", !builtin},
                       {"watermark_text", ""},
                       {"footer_remark", builtin ? "" : "谢谢惠顾，欢迎再来"},
                       {"print_bilingual", !builtin},
                       {"print_logo", true},
                       {"print_address", true},
                       {"print_member_info", doc == "sale_receipt"},
                       {"print_qrcode", doc == "sale_receipt"},
                       {"print_watermark", false}};
}

// Each of the five document types has exactly one default here. For sale receipts it is the
// business's own template 10, so the platform's template 1 is not marked.
void seedTemplates(Book &book)
{
    book.templates = {
        templateJson(1, "80mm 销售小票（平台）", "sale_receipt", "thermal", "80mm", 1, 1.0, false, true),
        templateJson(2, "A4 销售单（平台）", "sale_order", "laser", "A4", 1, 1.0, true, true),
        templateJson(3, "A4 采购单（平台）", "purchase_order", "laser", "A4", 1, 1.0, true, true),
        templateJson(4, "A5 盘点单（平台）", "stock_check", "laser", "A5", 1, 0.9, true, true),
        templateJson(10, "天山 58mm 双语小票", "sale_receipt", "thermal", "58mm", 2, 1.1, true, false),
        templateJson(11, "调拨单（两联）", "transfer", "cloud", "A5", 2, 1.0, true, false),
    };
    // Index 5 is the last row above, template 11. Inserting a row before it would put the
    // watermark on another template.
    book.templates[5].insert("print_watermark", true);
    book.templates[5].insert("watermark_text", "内部单据");
}

// One POST serves both cases: a body with an id replaces that template, one without creates a new
// one. The checks run before the Book is changed.
FakeResponse saveTemplate(Book &book, const FakeRequest &r)
{
    const QJsonObject b = r.json();
    const QString name = b.value("name").toString().trimmed();
    if (name.isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "请填写模板名称"}}, 422);
    const QString doc = b.value("document_type").toString();
    if (labelOf(documentTypes(), doc).isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "单据类型无效"}}, 422);
    // The body becomes the record as a whole, so an update drops the fields it does not send. The
    // fields set below override the body: labels are worked out again, and a client cannot mark
    // its template as built in.
    QJsonObject record = b;
    record.insert("name", name);
    record.insert("document_label", labelOf(documentTypes(), doc));
    record.insert("paper_label", labelOf(paperSizes(), b.value("paper_size").toString()));
    record.insert("is_builtin", false);
    record.insert("can_edit", true);
    // Stays -1 for a creation; it later decides between replacing and appending, and between 200
    // and 201.
    qsizetype at = -1;
    if (b.contains("id")) {
        const qint64 id = b.value("id").toInteger();
        for (qsizetype i = 0; i < book.templates.size(); ++i)
            if (book.templates[i].value("id").toInteger() == id)
                at = i;
        if (at < 0)
            return FakeResponse::json(QJsonObject{{"message", "模板不存在"}}, 404);
        // Looks at the stored record, as the flag in the new one was just set to false.
        if (book.templates[at].value("is_builtin").toBool())
            return FakeResponse::json(QJsonObject{{"message", "平台内置模板不能修改"}}, 403);
    } else {
        record.insert("id", book.nextTemplate++);
    }
    // One default per document type among the business's own.
    if (record.value("is_default").toBool())
        for (QJsonObject &t : book.templates)
            if (!t.value("is_builtin").toBool() && t.value("document_type").toString() == doc)
                t.insert("is_default", false);
    // Must follow the clearing of the defaults: with the record already in the list, that loop
    // would switch its own flag off.
    if (at >= 0)
        book.templates[at] = record;
    else
        book.templates.append(record);
    return FakeResponse::json(QJsonObject{{"data", record}}, at >= 0 ? 200 : 201);
}

// The built-in test comes after the lookup, so an unknown id answers 404 and a platform template
// 403. A path end that is not a number reads as 0 and finds nothing.
FakeResponse removeTemplate(Book &book, const FakeRequest &r)
{
    const qint64 id = r.path.section('/', -1).toLongLong();
    for (qsizetype i = 0; i < book.templates.size(); ++i) {
        if (book.templates[i].value("id").toInteger() != id)
            continue;
        if (book.templates[i].value("is_builtin").toBool())
            return FakeResponse::json(QJsonObject{{"message", "平台内置模板不能删除"}}, 403);
        book.templates.removeAt(i);
        return FakeResponse::json(QJsonObject{{"message", "已删除"}});
    }
    return FakeResponse::json(QJsonObject{{"message", "模板不存在"}}, 404);
}

// ---- backups -----------------------------------------------------------------------------------------------------

QJsonObject backupJson(const QString &file, qint64 size, const QDateTime &at)
{
    // The file name doubles as the id, so a deletion names the file in its path.
    return QJsonObject{{"id", file}, {"filename", file}, {"size", size}, {"created_at", stamp(at)}};
}

// Rows run from newest to oldest: 6, 13 and 20 days back for the weekly ones, then 30 and 41 days.
// The times of day are fixed; just the dates move with now.
void seedBackups(Book &book, const QDateTime &now)
{
    const QDate today = now.date();
    for (int week = 1; week <= 3; ++week) {
        // Week 1 is today minus 7 plus 1, so six days ago, at 03:00. Its size is 19,700,000 -
        // 412,000 = 19,288,000, and each older weekly backup is smaller by the same step.
        const QDateTime at(today.addDays(-7 * week + 1), QTime(3, 0));
        book.backups.append(backupJson(QStringLiteral("tianshan_%1_0300.sql.gz").arg(at.toString("yyyyMMdd")),
                                       19'700'000 - week * 412'000, at));
    }
    const QDateTime manual(today.addDays(-30), QTime(21, 14));
    QJsonObject plain =
        backupJson(QStringLiteral("tianshan_%1_manual.sql").arg(manual.toString("yyyyMMdd")), 86'412'800, manual);
    // Among the seeded rows just this one carries a ready-made size text next to the raw number:
    // 86,412,800 / 1,048,576 is about 82.4. With the others the reader has to format the size.
    plain.insert("size_formatted", "82.4 MB");
    book.backups.append(plain);
    const QDateTime before(today.addDays(-41), QTime(22, 5));
    // This name holds a space and Chinese characters, so code that handles backup ids cannot
    // assume plain ASCII.
    book.backups.append(
        backupJson(QStringLiteral("升级前 %1.zip").arg(before.toString("yyyy-MM-dd")), 24'117'248, before));
}

// ---- announcements -----------------------------------------------------------------------------------------------

void seedAnnouncements(Book &book, const QDateTime &now)
{
    // Both helpers count in days from now: day gives a bare date, to which a time can be added,
    // and at gives a full stamp.
    const auto day = [&now](int offset) { return now.date().addDays(offset).toString("yyyy-MM-dd"); };
    const auto at = [&now](int offset) { return stamp(now.addDays(offset)); };
    // The records differ in shape: a start with a time, a bare date, a null end or no dates at
    // all; the author as a creator object, as author_name or missing. A reader of this list has to
    // cope with each form.
    book.announcements = {
        QJsonObject{
            {"id", 12},
            {"title", "今晚 22:00 起米东总仓停电检修"},
            {"content", "供电局通知今晚 22:00 至明早 6:00 停电检修，冷柜商品请提前转到旗舰店前仓，夜班不收货。"},
            {"type", "danger"},
            {"status", "active"},
            {"is_pinned", true},
            {"start_at", day(0) + " 18:00"},
            {"end_at", day(1) + " 06:00"},
            {"created_at", at(0)},
            {"creator", QJsonObject{{"name", "阿依古丽"}}}},
        QJsonObject{{"id", 11},
                    {"title", "元旦放假安排"},
                    {"content", "1 月 1 日门店正常营业，仓库休息一天；1 月 2 日起恢复配送。值班表见群文件。"},
                    {"type", "info"},
                    {"status", "active"},
                    {"start_at", day(2)},
                    {"end_at", QJsonValue()},
                    {"created_at", at(-1)},
                    {"creator", QJsonObject{{"name", "马建国"}}}},
        QJsonObject{{"id", 10},
                    {"title", "月底盘点提醒"},
                    {"content", "本月 30 日晚闭店后全店盘点，请各组提前整理货架，临期商品单独放置。"},
                    {"type", "warning"},
                    {"status", "active"},
                    {"created_at", at(-3)},
                    {"author_name", "买买提·艾力"}},
        QJsonObject{{"id", 9},
                    {"title", "收银台新增微信刷脸支付"},
                    {"content", "1 号、2 号收银台已支持刷脸支付，顾客付款时可引导使用。"},
                    {"type", "info"},
                    {"status", "active"},
                    {"created_at", at(-9)},
                    {"creator", QJsonObject{{"name", "阿依古丽"}}}},
        QJsonObject{{"id", 8},
                    {"title", "双十二活动结束"},
                    {"content", "双十二满减活动已结束，价签请在今天营业前全部换回。"},
                    {"type", "warning"},
                    {"status", "inactive"},
                    {"end_at", day(-14)},
                    {"created_at", at(-16)}},
    };
}

// Starts from the earlier record, so created_at, the creator and is_pinned survive an update. The
// id is set from the argument, not from the body.
QJsonObject announcementOf(const QJsonObject &body, const QJsonObject &before, qint64 id)
{
    QJsonObject a = before;
    a.insert("id", id);
    // A key missing in the body reads as undefined, and inserting that removes the key. An update
    // without end_at therefore clears the end date instead of keeping it.
    for (const char *key : {"title", "content", "type", "status", "start_at", "end_at"})
        a.insert(QLatin1String(key), body.value(QLatin1String(key)));
    return a;
}

// An empty id creates, a given one updates. Title and content must hold more than blanks, and this
// is checked before the lookup, so an unknown id with a blank title answers 422 and not 404.
FakeResponse writeAnnouncement(Book &book, const FakeRequest &r, std::optional<qint64> id)
{
    const QJsonObject b = r.json();
    if (b.value("title").toString().trimmed().isEmpty() || b.value("content").toString().trimmed().isEmpty())
        return FakeResponse::json(QJsonObject{{"message", "标题和内容必填"}}, 422);
    if (!id) {
        // The time and a fixed creator are set here; the body cannot change them, since
        // announcementOf copies only its six listed fields.
        QJsonObject a = announcementOf(
            b, QJsonObject{{"created_at", stamp(sampleNow())}, {"creator", QJsonObject{{"name", "阿依古丽"}}}},
            book.nextAnnouncement++);
        book.announcements.prepend(a);
        return FakeResponse::json(QJsonObject{{"data", a}}, 201);
    }
    for (QJsonObject &a : book.announcements)
        if (a.value("id").toInteger() == *id) {
            // The old record goes in as the base and is copied there before the result is assigned
            // over it.
            a = announcementOf(b, a, *id);
            return FakeResponse::json(QJsonObject{{"data", a}});
        }
    return FakeResponse::json(QJsonObject{{"message", "公告不存在"}}, 404);
}

// Shared by backups, whose ids are texts, and announcements, whose ids are numbers. Going through
// a variant turns the number 12 into "12", so both compare with the text from the path. missing is
// the message for the 404.
FakeResponse removeById(QList<QJsonObject> &list, const QString &key, const QString &id, const char *missing)
{
    const auto before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const QJsonObject &o) { return o.value(key).toVariant().toString() == id; }),
               list.end());
    if (list.size() == before)
        return FakeResponse::json(QJsonObject{{"message", QString::fromUtf8(missing)}}, 404);
    return FakeResponse::json(QJsonObject{{"message", "已删除"}});
}

} // namespace

// The Book here is a different type from the one behind installSystem. The anonymous namespaces
// keep them apart, so the two share no data and the two sources cannot be merged into one
// translation unit.
void installSystemExtra(FakeServer &server, std::weak_ptr<State> weak)
{
    auto book = std::make_shared<Book>();
    // Read once so the seeded dates agree with each other; the handlers that need the time call
    // sampleNow again.
    const QDateTime now = sampleNow();
    seedLogs(*book, now);
    seedTemplates(*book);
    seedBackups(*book, now);
    seedAnnouncements(*book, now);

    server.on("GET", "/system/logs",
              signedIn(weak, [book](const FakeRequest &r) { return FakeResponse::json(logsAnswer(*book, r)); }));

    // The choice lists stand next to data in the answer, so a client gets templates and choices
    // with one request.
    server.on("GET", "/system/print-templates", signedIn(weak, [book](const FakeRequest &) {
                  QJsonArray rows;
                  for (const QJsonObject &t : std::as_const(book->templates))
                      rows.append(t);
                  return FakeResponse::json(QJsonObject{{"data", rows},
                                                        {"document_types", documentTypes()},
                                                        {"paper_sizes", paperSizes()},
                                                        {"printer_types", printerTypes()}});
              }));
    server.on("POST", "/system/print-templates",
              signedIn(weak, [book](const FakeRequest &r) { return saveTemplate(*book, r); }));
    server.on("DELETE", "/system/print-templates/*",
              signedIn(weak, [book](const FakeRequest &r) { return removeTemplate(*book, r); }));

    server.on("GET", "/backups", signedIn(weak, [book](const FakeRequest &) {
                  QJsonArray rows;
                  for (const QJsonObject &b : std::as_const(book->backups))
                      rows.append(b);
                  return FakeResponse::json(QJsonObject{{"data", rows}});
              }));
    server.on("POST", "/backups", signedIn(weak, [book](const FakeRequest &) {
                  const QDateTime at = sampleNow();
                  // The time goes into the name to the second, as the name is also the id:
                  // 21:14:05 gives a name ending in _211405.sql.gz.
                  const QString file = QStringLiteral("tianshan_%1.sql.gz").arg(at.toString("yyyyMMdd_HHmmss"));
                  // The size varies with the second of the request, by at most 59 * 1024; second
                  // 30 gives 19,930,720.
                  book->backups.prepend(backupJson(file, 19'900'000 + at.time().second() * 1024, at));
                  // An export takes a while: the console shows its notice meanwhile.
                  FakeResponse answer = FakeResponse::json(QJsonObject{{"data", book->backups.first()}}, 201);
                  // The backup is already in the list when the delayed answer is made, so the
                  // delay affects the answer and not the stored data.
                  return answer.delayed(1500);
              }));
    // Takes all that follows /backups/ as the id, not just the last segment as the routes with
    // numeric ids do.
    server.on("DELETE", "/backups/*", signedIn(weak, [book](const FakeRequest &r) {
                  return removeById(book->backups, QStringLiteral("id"), r.path.mid(QStringLiteral("/backups/").size()),
                                    "备份文件不存在");
              }));

    // No filter by status here: switched-off announcements are handed to the paging as well.
    server.on("GET", "/announcements", signedIn(weak, [book](const FakeRequest &r) {
                  return FakeResponse::json(FakePagedResource::page(r, book->announcements, 100));
              }));
    server.on("POST", "/announcements",
              signedIn(weak, [book](const FakeRequest &r) { return writeAnnouncement(*book, r, std::nullopt); }));
    server.on("PUT", "/announcements/*", signedIn(weak, [book](const FakeRequest &r) {
                  return writeAnnouncement(*book, r, r.path.section('/', -1).toLongLong());
              }));
    // The id stays a text here, as removeById compares texts; the update above needs it as a
    // number.
    server.on("DELETE", "/announcements/*", signedIn(weak, [book](const FakeRequest &r) {
                  return removeById(book->announcements, QStringLiteral("id"), r.path.section('/', -1), "公告不存在");
              }));
}

} // namespace SampleBusiness
