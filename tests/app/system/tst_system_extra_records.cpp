// The records and controllers of the operation log, departments, print templates, backups and announcements.
#include "app/models/system_extra.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_test_await.h"
#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QtTest>

#include <memory>

// Drives the record readers and the list controllers for system administration against an
// in-process fake HTTP server. The reading tests hand small JSON objects to fromJson and look only
// at the resulting fields and labels. The controller tests register routes on the server, await a
// call on the controller, then check two sides: what the controller now holds and which requests
// arrived. Routes have to be registered before the call that uses them, and registering the same
// method and path again changes the answer for later calls. Server and client are rebuilt around
// each test; the backup time limit is static and is put back separately.
class TestSystemExtraRecords : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void departmentReading_data();
    void departmentReading();
    void templateReading();
    void templateOptionsOnlyAtTheTop();
    void backupSizesAndFormats_data();
    void backupSizesAndFormats();
    void backupReadingAndTotal();
    void logTags_data();
    void logTags();
    void announcementReading();
    void departmentWrites();
    void templateSaveCarriesTheId();
    void aWriteDuringALoadIsReadAfterIt();
    void joinWaitsForTheRunningRead();
    void slowBackupIsNotAFailure();
    void backupWithoutAnswerIsUnknownAndReadAgain();
    void backupDeletionPathIsOneSegment();
    void logQueryModulesAndFilters();
    void announcementFiltersAndCounts();
    void announcementBodyAndCap();

private:
    // The client is made by this server, so the order of declaration matters: members are
    // destroyed in reverse, which lets the client go first even without cleanup().
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<ErpApiClient> m_api;
};

// Qt Test runs this before each test function and, for the data-driven ones, before each row, so
// request counts start from zero and no route is carried over.
void TestSystemExtraRecords::init()
{
    m_server = std::make_unique<FakeServer>();
    m_api = m_server->makeClient(2000, 20);
    // The limit belongs to the class, not to a controller, so it outlives the controller of the
    // test that set it. An empty value restores the default.
    BackupController::setTiming({});
}

void TestSystemExtraRecords::cleanup()
{
    // Done here and not at the end of the tests that change it, because a failed QCOMPARE or
    // QVERIFY returns from the test early while cleanup() still runs.
    BackupController::setTiming({});
    // The client goes before the server that made it.
    m_api.reset();
    m_server.reset();
}

void TestSystemExtraRecords::departmentReading_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("status");
    QTest::addColumn<int>("users");
    // With no "status" at all the department reads as inactive; the count falls back to
    // "employees_count" since "users_count" is missing.
    QTest::newRow("employees_count") << QJsonObject{{"employees_count", 2}} << false << 2;
    // Two rules in one row: "users_count" is preferred, and a number sent as text is accepted, so
    // "3" beats 2.
    QTest::newRow("users_count wins") << QJsonObject{{"users_count", "3"}, {"employees_count", 2}} << false << 3;
    // A null "users_count" counts as missing and does not read as 0, so the fallback gives 4.
    QTest::newRow("null users_count") << QJsonObject{{"users_count", QJsonValue()}, {"employees_count", 4}} << false
                                      << 4;
    // Status words are trimmed and compared without regard to case: " ON " is true.
    QTest::newRow("on") << QJsonObject{{"status", " ON "}} << true << 0;
    QTest::newRow("yes") << QJsonObject{{"status", "yes"}} << true << 0;
    QTest::newRow("1 text") << QJsonObject{{"status", "1"}} << true << 0;
    QTest::newRow("1") << QJsonObject{{"status", 1}} << true << 0;
    QTest::newRow("true") << QJsonObject{{"status", true}} << true << 0;
    // "active" is the lenient reader's word, not this one's.
    QTest::newRow("active") << QJsonObject{{"status", "active"}} << false << 0;
    QTest::newRow("0") << QJsonObject{{"status", 0}} << false << 0;
}

void TestSystemExtraRecords::departmentReading()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, status);
    QFETCH(int, users);
    const Department d = Department::fromJson(json);
    QCOMPARE(d.status, status);
    QCOMPARE(d.usersCount, users);
}

void TestSystemExtraRecords::templateReading()
{
    // Zero copies would print nothing, so 0 is raised to 1; a missing "font_scale" gives 1.0.
    const PrintTemplate bare = PrintTemplate::fromJson(QJsonObject{{"copies", 0}});
    QCOMPARE(bare.copies, 1);
    QCOMPARE(bare.fontScale, 1.0);
    QVERIFY(bare.canEdit); // not built in, no "can_edit"
    // Being built in turns editing off when the server does not send "can_edit". The scale arrives
    // as text and is still read as 1.25.
    const PrintTemplate builtin = PrintTemplate::fromJson(QJsonObject{{"is_builtin", true}, {"font_scale", "1.25"}});
    QVERIFY(builtin.isBuiltin);
    QVERIFY(!builtin.canEdit);
    QCOMPARE(builtin.fontScale, 1.25);
    // An explicit "can_edit" outranks the default taken from "is_builtin".
    QVERIFY(PrintTemplate::fromJson(QJsonObject{{"is_builtin", true}, {"can_edit", true}}).canEdit);
    // A null here is not the same as a missing key: the key is present, so the default is not used
    // and null reads as false.
    QVERIFY(!PrintTemplate::fromJson(QJsonObject{{"can_edit", QJsonValue()}}).canEdit);
    // The flags follow the same strict word list as a department's status, which is why "active"
    // leaves the watermark off while "on", "yes" and "On" set theirs.
    const PrintTemplate flags = PrintTemplate::fromJson(QJsonObject{{"print_logo", "on"},
                                                                    {"print_qrcode", "yes"},
                                                                    {"is_default", "On"},
                                                                    {"print_watermark", "active"},
                                                                    {"copies", "3"}});
    QVERIFY(flags.printLogo && flags.printQrcode && flags.isDefault);
    QVERIFY(!flags.printWatermark);
    QCOMPARE(flags.copies, 3);
}

void TestSystemExtraRecords::templateOptionsOnlyAtTheTop()
{
    // One usable option and two entries that are not objects; a reader that took every entry would
    // report three.
    const QJsonArray types{QJsonObject{{"value", "sale_receipt"}, {"label", "销售小票"}}, 7, "x"};
    // "paper_sizes" is a string where a list is expected. It must read as an empty list without
    // spoiling the templates or the document types beside it.
    m_server->onJson("GET", "/system/print-templates",
                     QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "A"}, {"is_builtin", true}},
                                                     QJsonObject{{"id", 2}, {"name", "B"}}}},
                                 {"document_types", types},
                                 {"paper_sizes", "none"}});
    PrintTemplateController c(*m_api);
    ERP_AWAIT(c.load());
    QCOMPARE(c.templates().size(), 2);
    QCOMPARE(c.builtinCount(), 1);
    QCOMPARE(c.options().documentTypes.size(), 1); // non-objects skipped
    QCOMPARE(c.options().documentTypes.at(0).label, QStringLiteral("销售小票"));
    QVERIFY(c.options().paperSizes.isEmpty());

    // Inside "data" they are not looked for.
    m_server->onJson(
        "GET", "/system/print-templates",
        QJsonObject{{"data", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 3}}}}, {"document_types", types}}}});
    // The same controller loads again, so this also shows that the options of the first load are
    // replaced: the one document type held before is gone. The rows themselves are still found one
    // level deeper.
    ERP_AWAIT(c.load());
    QCOMPARE(c.templates().size(), 1);
    QVERIFY(c.options().documentTypes.isEmpty());
}

// Units step by 1024, and an exact boundary belongs to the larger unit: 1048576 is "1.0 MB", not
// "1024.0 KB". Bytes carry no decimals, KB and MB one, GB two. The format comes from the end of
// the file name.
void TestSystemExtraRecords::backupSizesAndFormats_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("format");
    // Size 0 shows a dash instead of "0 B", and the upper-case extension is still recognised.
    QTest::newRow("0") << qint64(0) << "a.SQL"
                       << "—"
                       << "SQL";
    // Only the last extension counts, so "a.sql.gz" is GZ and not SQL.
    QTest::newRow("512") << qint64(512) << "a.sql.gz"
                         << "512 B"
                         << "GZ";
    // 1536 / 1024 = 1.5.
    QTest::newRow("1536") << qint64(1536) << "a.zip"
                          << "1.5 KB"
                          << "ZIP";
    // An extension outside the known ones gives the general FILE, as does a name with no extension
    // in the last row.
    QTest::newRow("1 MiB") << qint64(1048576) << "a.bak"
                           << "1.0 MB"
                           << "FILE";
    QTest::newRow("1 GiB") << qint64(1073741824) << "a.gz"
                           << "1.00 GB"
                           << "GZ";
    // The cast on the first factor makes the multiplication 64-bit; 5 * 1073741824 = 5368709120
    // does not fit a 32-bit int.
    QTest::newRow("5 GiB") << qint64(5) * 1073741824 << "a"
                           << "5.00 GB"
                           << "FILE";
}

void TestSystemExtraRecords::backupSizesAndFormats()
{
    QFETCH(qint64, size);
    QFETCH(QString, name);
    QFETCH(QString, label);
    QFETCH(QString, format);
    const BackupRecord b = BackupRecord::fromJson(QJsonObject{{"filename", name}, {"size", size}});
    QCOMPARE(b.sizeLabel(), label);
    QCOMPARE(b.format(), format);
}

void TestSystemExtraRecords::backupReadingAndTotal()
{
    // Text sent by the server is shown as it stands; computing from the size would have given "10
    // B".
    const BackupRecord formatted =
        BackupRecord::fromJson(QJsonObject{{"filename", "x.sql"}, {"size", 10}, {"size_formatted", "约 10 字节"}});
    QCOMPARE(formatted.sizeLabel(), QStringLiteral("约 10 字节"));
    // "file_name" is accepted in place of "filename", but the name is not copied into the id,
    // which stays empty.
    const BackupRecord onlyFileName = BackupRecord::fromJson(QJsonObject{{"file_name", "夜间.zip"}});
    QCOMPARE(onlyFileName.fileName, QStringLiteral("夜间.zip"));
    QVERIFY(onlyFileName.id.isEmpty());
    const BackupRecord both = BackupRecord::fromJson(QJsonObject{{"id", "k-7"}, {"filename", "a.sql"}});
    QCOMPARE(both.id, QStringLiteral("k-7"));
    QCOMPARE(both.fileName, QStringLiteral("a.sql"));
    // The fallback works in the other direction: with an empty "name" the id serves as the file
    // name.
    const BackupRecord idOnly = BackupRecord::fromJson(QJsonObject{{"id", "k-8"}, {"name", ""}});
    QCOMPARE(idOnly.fileName, QStringLiteral("k-8"));

    // The total has its own format, apart from sizeLabel(): zero is written out and KB is the
    // smallest unit.
    QCOMPARE(BackupController::totalSizeText(0), QStringLiteral("0 KB"));
    // The unit is chosen before rounding. 1048575 is one byte short of a megabyte, so it stays in
    // KB, and 1023.999 rounds up to 1024.
    QCOMPARE(BackupController::totalSizeText(1048575), QStringLiteral("1024 KB"));
    QCOMPARE(BackupController::totalSizeText(1048576), QStringLiteral("1.0 MB"));
}

void TestSystemExtraRecords::logTags_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("tag");
    QTest::newRow("both") << "sales"
                          << "create"
                          << "sales.create";
    QTest::newRow("module") << "sales"
                            << ""
                            << "sales";
    // The dot is kept when only the action is known, so the tag cannot be mistaken for a module
    // name.
    QTest::newRow("action") << ""
                            << "login"
                            << ".login";
    QTest::newRow("neither") << ""
                             << ""
                             << "";
}

void TestSystemExtraRecords::logTags()
{
    QFETCH(QString, module);
    QFETCH(QString, action);
    QFETCH(QString, tag);
    QCOMPARE(OperationLog::fromJson(QJsonObject{{"module", module}, {"action", action}}).tag(), tag);
}

void TestSystemExtraRecords::announcementReading()
{
    // Without type and status an announcement reads as an active "info" one. A "created_at" too
    // short to hold a full date comes back unchanged from dateOnly().
    const Announcement bare = Announcement::fromJson(QJsonObject{{"created_at", "12-01"}});
    QCOMPARE(bare.type, QStringLiteral("info"));
    QCOMPARE(bare.status, QStringLiteral("active"));
    QVERIFY(bare.isActive());
    QCOMPARE(bare.dateOnly(), QStringLiteral("12-01"));
    QVERIFY(!bare.startAt && !bare.endAt);
    QCOMPARE(Announcement::fromJson(QJsonObject{{"created_at", "2026-12-20 08:00:00"}}).dateOnly(),
             QStringLiteral("2026-12-20"));
    // The author is looked up in order: the name inside a "creator" object comes before
    // "author_name".
    QCOMPARE(
        Announcement::fromJson(QJsonObject{{"creator", QJsonObject{{"name", "马建国"}}}, {"author_name", "x"}}).author,
        QStringLiteral("马建国"));
    // A "creator" that is plain text is not an object and is passed over, so "author_name"
    // decides.
    QCOMPARE(Announcement::fromJson(QJsonObject{{"creator", "马建国"}, {"author_name", "热依拉"}}).author,
             QStringLiteral("热依拉"));
    // A null creator is passed over too, and the name inside "user" is taken.
    QCOMPARE(
        Announcement::fromJson(QJsonObject{{"creator", QJsonValue()}, {"user", QJsonObject{{"name", "王"}}}}).author,
        QStringLiteral("王"));
    QVERIFY(Announcement::fromJson(QJsonObject{}).author.isEmpty());
    // "pinned" is consulted only when "is_pinned" is null or missing. In the next check an
    // explicit false is an answer, so the true in "pinned" is ignored.
    QVERIFY(Announcement::fromJson(QJsonObject{{"is_pinned", QJsonValue()}, {"pinned", "on"}}).pinned);
    QVERIFY(!Announcement::fromJson(QJsonObject{{"is_pinned", false}, {"pinned", true}}).pinned);
    QCOMPARE(Announcement::typeLabel("danger"), QStringLiteral("紧急"));
    // A type without a label of its own falls back to the general one.
    QCOMPARE(Announcement::typeLabel("odd"), QStringLiteral("通知"));
}

void TestSystemExtraRecords::departmentWrites()
{
    // Statuses 1 and true count as active and 0 does not, hence the active count of 2 below. The
    // search word appears in the name of the first row and in the description of the second.
    QJsonArray rows{QJsonObject{{"id", 1}, {"name", "仓储部"}, {"description", "收发货"}, {"status", 1}},
                    QJsonObject{{"id", 2}, {"name", "门市部"}, {"description", "负责仓储对接"}, {"status", 0}},
                    QJsonObject{{"id", 3}, {"name", "财务部"}, {"status", true}}};
    m_server->on("GET", "/departments", [&rows](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", rows}});
    });
    m_server->onJson("POST", "/departments", QJsonObject{{"data", QJsonObject{{"id", 9}}}}, 201);
    m_server->onJson("PUT", "/departments/2", QJsonObject{{"message", "已存在同名部门"}}, 422);
    m_server->onJson("DELETE", "/departments/3", QJsonObject{{"message", "ok"}});
    DepartmentController c(*m_api);
    ERP_AWAIT(c.load());
    QCOMPARE(c.activeCount(), 2);
    c.search(QStringLiteral("  仓储 "));
    QCOMPARE(c.filtered().size(), 2); // by name and by description
    c.search(QStringLiteral("无此部门"));
    QVERIFY(c.filtered().isEmpty());
    // The search narrows filtered() only; the rows held stay at three even when nothing matches.
    QCOMPARE(c.heldCount(), 3);
    c.search(QString());

    Department d;
    d.name = QStringLiteral("市场部");
    d.status = true;
    // No id means a new record and a POST; with an id, as further down, the same call sends a PUT
    // to that record's path.
    QVERIFY(ERP_AWAIT(c.save(d, std::nullopt)).ok());
    const QJsonObject sent = m_server->requestsTo("/departments", "POST").value(0).json();
    // The whole body is compared, so an extra key such as an id or a user count would fail here.
    // An empty description is sent as empty text, not left out.
    QCOMPARE(sent, (QJsonObject{{"name", "市场部"}, {"description", ""}, {"status", true}}));
    QCOMPARE(m_server->count("/departments", "GET"), 2); // read again before answering

    // The server's own words reach the caller as the message of the failed result.
    QCOMPARE(ERP_AWAIT(c.save(d, 2)).message.value_or(QString()), QStringLiteral("已存在同名部门"));
    // keys() of a QJsonObject is sorted, so the expected list is in alphabetical order.
    QCOMPARE(m_server->requestsTo("/departments/2", "PUT").value(0).json().keys(),
             (QStringList{"description", "name", "status"}));
    QCOMPARE(m_server->count("/departments", "GET"), 2); // a refusal reads nothing

    // The route for POST adds nothing to the rows, so index 2 is still the department with id 3
    // after the reload.
    QVERIFY(ERP_AWAIT(c.remove(c.departments().at(2))).ok());
    QCOMPARE(m_server->count("/departments/3", "DELETE"), 1);
}

// Templates are created and changed through the same POST path. The id in the body is all that
// tells the two apart, so it must be absent for a new template and present for an existing one.
void TestSystemExtraRecords::templateSaveCarriesTheId()
{
    m_server->onJson("GET", "/system/print-templates", QJsonObject{{"data", QJsonArray{}}});
    m_server->onJson("POST", "/system/print-templates", QJsonObject{{"message", "ok"}});
    m_server->onJson("DELETE", "/system/print-templates/12", QJsonObject{{"message", "平台内置模板不能删除"}}, 403);
    PrintTemplateController c(*m_api);
    QVERIFY(ERP_AWAIT(c.save(QJsonObject{{"name", "A"}}, std::nullopt)).ok());
    QVERIFY(ERP_AWAIT(c.save(QJsonObject{{"name", "B"}}, 12)).ok());
    const QList<FakeRequest> posts = m_server->requestsTo("/system/print-templates", "POST");
    QVERIFY(!posts.value(0).json().contains("id"));
    QCOMPARE(posts.value(1).json().value("id").toInteger(), 12);
    QCOMPARE(ERP_AWAIT(c.remove(12)).message.value_or(QString()), QStringLiteral("平台内置模板不能删除"));
}

// A write answered while the list is being read: the confirmation waits for a read that starts after it, so that
// the rows shown hold the write, not the rows of before.
void TestSystemExtraRecords::aWriteDuringALoadIsReadAfterIt()
{
    int reads = 0;
    QJsonArray rows{QJsonObject{{"id", 1}, {"name", "仓储部"}}};
    m_server->on("GET", "/departments", [&](const FakeRequest &) {
        ++reads;
        // The first read left before the write: it answers the old rows, late.
        const QJsonArray now = reads == 1 ? QJsonArray{QJsonObject{{"id", 1}, {"name", "仓储部"}}} : rows;
        // The 400 ms keep the first read open while the write is sent and answered at once, which
        // produces the overlap under test.
        return FakeResponse::json(QJsonObject{{"data", now}}).delayed(reads == 1 ? 400 : 0);
    });
    m_server->on("POST", "/departments", [&](const FakeRequest &) {
        rows.append(QJsonObject{{"id", 2}, {"name", "市场部"}});
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"id", 2}}}}, 201);
    });
    DepartmentController c(*m_api);
    // Deliberately not awaited: the read is left running, and loading() is already true when
    // load() returns.
    c.load();
    QVERIFY(c.loading());
    Department d;
    d.name = QStringLiteral("市场部");
    QVERIFY(ERP_AWAIT(c.save(d, std::nullopt)).ok());
    // Two reads exactly. Joining the first would leave this at 1 and the list with only the old
    // row.
    QCOMPARE(reads, 2);
    // Also shows that the late answer of the first read did not end up replacing the newer rows.
    QCOMPARE(c.heldCount(), 2);
    QCOMPARE(c.departments().at(1).name, QStringLiteral("市场部"));
}

void TestSystemExtraRecords::joinWaitsForTheRunningRead()
{
    m_server->on("GET", "/system/print-templates", [](const FakeRequest &) {
        return FakeResponse::json(
                   QJsonObject{{"data", QJsonArray{}},
                               {"document_types", QJsonArray{QJsonObject{{"value", "sale"}, {"label", "销售单"}}}}})
            .delayed(300);
    });
    PrintTemplateController c(*m_api);
    c.load();
    // The answer is 300 ms away, so a call that returned without waiting would leave the options
    // empty in the next check.
    ERP_AWAIT(c.loadOrJoin());
    QCOMPARE(c.options().documentTypes.size(), 1);
    QCOMPARE(m_server->count("/system/print-templates"), 1); // the running read was joined, not repeated
    ERP_AWAIT(c.loadOrJoin());                               // idle: reads
    QCOMPARE(m_server->count("/system/print-templates"), 2);
}

// The client's own limit (shortened here) stands for its 30 s: an export that takes longer is still taken, since a
// backup is sent with the area's own limit.
void TestSystemExtraRecords::slowBackupIsNotAFailure()
{
    // The answer takes 700 ms: longer than the client's 200 ms and well inside the backup's 5000
    // ms. Sent under the client's limit, the request would time out.
    m_api->setTiming({std::chrono::milliseconds(200), std::chrono::milliseconds(20)});
    BackupController::setTiming({std::chrono::milliseconds(5000)});
    QJsonArray rows;
    m_server->on("GET", "/backups", [&rows](const FakeRequest &) {
        return FakeResponse::json(QJsonObject{{"data", rows}});
    });
    m_server->on("POST", "/backups", [&rows](const FakeRequest &) {
        // The row appears as the request arrives, so a list read after the answer contains it.
        rows.append(QJsonObject{{"filename", "a.sql.gz"}, {"size", 2048}});
        return FakeResponse::json(QJsonObject{{"message", "ok"}}).delayed(700);
    });
    BackupController c(*m_api);
    // The task is kept instead of awaited so that the state in between can be seen. A QCoro task
    // starts running at once, so creating() is already set here.
    QCoro::Task<std::optional<QString>> task = c.create();
    QVERIFY(c.creating());
    // An ignored press returns no message, just like a success, so the count of POST requests
    // below is what proves nothing was sent.
    QVERIFY(!ERP_AWAIT(c.create())); // a second press answers at once and sends nothing
    // A task can only be moved, not copied, so it is handed over to be awaited.
    const std::optional<QString> message = ERP_AWAIT(std::move(task));
    QVERIFY2(!message, qPrintable(message.value_or(QString())));
    QCOMPARE(m_server->count("/backups", "POST"), 1);
    QCOMPARE(m_server->requestsTo("/backups", "POST").value(0).json(), QJsonObject{});
    // The test calls no load() itself; the held row comes from the read that create() makes after
    // success.
    QCOMPARE(c.heldCount(), 1);
    QVERIFY(!c.creating());
}

void TestSystemExtraRecords::backupWithoutAnswerIsUnknownAndReadAgain()
{
    // The server stays silent in this test, so the limit is cut to 200 ms to reach the timeout
    // quickly.
    BackupController::setTiming({std::chrono::milliseconds(200)});
    m_server->onJson("GET", "/backups", QJsonObject{{"data", QJsonArray{QJsonObject{{"filename", "old.sql"}}}}});
    m_server->on("POST", "/backups", [](const FakeRequest &) { return FakeResponse::silent(); });
    BackupController c(*m_api);
    // After a timeout the backup may or may not exist. The message therefore says the outcome is
    // unknown and asks the user to check the refreshed list, rather than reporting a failure.
    const std::optional<QString> message = ERP_AWAIT(c.create());
    QCOMPARE(message.value_or(QString()),
             QStringLiteral("请求超时，不确定操作是否成功，已刷新备份列表，请核对后再操作"));
    QCOMPARE(m_server->count("/backups", "POST"), 1); // never sent again
    QCOMPARE(m_server->count("/backups", "GET"), 1);  // what the server holds, read again
    QCOMPARE(c.heldCount(), 1);
    // The flag has to drop after a timeout as well, otherwise the next create() would be taken for
    // a second press and ignored.
    QVERIFY(!c.creating());

    // A refusal is a plain one: nothing read again.
    m_server->onJson("POST", "/backups", QJsonObject{{"message", "磁盘空间不足"}}, 422);
    QCOMPARE(ERP_AWAIT(c.create()).value_or(QString()), QStringLiteral("磁盘空间不足"));
    // Still the one read from the timeout. A 422 is a definite answer, so the list held is still
    // right.
    QCOMPARE(m_server->count("/backups", "GET"), 1);
}

void TestSystemExtraRecords::backupDeletionPathIsOneSegment()
{
    m_server->onJson("GET", "/backups", QJsonObject{{"data", QJsonArray{}}});
    m_server->onJson("DELETE", "/backups/*", QJsonObject{{"message", "ok"}});
    BackupController c(*m_api);
    BackupRecord b;
    // The id holds the characters that would break a path: a slash would start a new segment, "#"
    // a fragment and "?" a query. No file name is set, so the path is built from the id.
    b.id = QStringLiteral("升级前 11/26#1?.zip");
    QVERIFY(ERP_AWAIT(c.remove(b)).ok());
    // The request is looked up by its decoded path, while rawPath shows what was sent: the slash
    // as %2F, "#" as %23, "?" as %3F, the space as %20 and the Chinese text as UTF-8 bytes.
    const FakeRequest r = m_server->requestsTo("/backups/升级前 11/26#1?.zip", "DELETE").value(0);
    QCOMPARE(r.rawPath, QStringLiteral("/backups/%E5%8D%87%E7%BA%A7%E5%89%8D%2011%2F26%231%3F.zip"));
}

void TestSystemExtraRecords::logQueryModulesAndFilters()
{
    FakePagedResource logs;
    // 25 rows against a page of 20 leave 5 for the second page, so loadMore() has something to
    // append.
    for (int i = 1; i <= 25; ++i)
        logs.rows.append(QJsonObject{{"id", i}, {"module", i % 2 ? "sales" : "stock"}, {"description", "d"}});
    // The route handler reads this by reference, so changing it later changes the next answer
    // without registering the route again.
    bool withModules = true;
    m_server->on("GET", "/system/logs", [&](const FakeRequest &r) {
        QJsonObject answer = FakePagedResource::page(r, logs.rows);
        if (withModules)
            answer.insert("modules", QJsonArray{QJsonObject{{"value", "sales"}, {"label", "销售"}}, "x",
                                                QJsonObject{{"value", "stock"}, {"label", "库存"}}});
        return FakeResponse::json(answer);
    });
    OperationLogController c(*m_api);
    ERP_AWAIT(c.load());
    QCOMPARE(c.count(), 20);
    QCOMPARE(c.total(), 25);
    // Three entries were sent, but the bare "x" is not an object and is skipped.
    QCOMPARE(c.modules().size(), 2);
    QVERIFY(!c.hasFilter());
    // Without "modules" the choices stay as they were.
    withModules = false;
    ERP_AWAIT(c.loadMore());
    QCOMPARE(c.count(), 25);
    QCOMPARE(c.modules().size(), 2);

    // Two filter changes follow each other without waiting. Neither call is awaited, so
    // QTRY_VERIFY runs the event loop until loading ends, and the last request must carry both
    // filters.
    c.search(QStringLiteral("  调价 "));
    c.setModule(QStringLiteral("stock"));
    QTRY_VERIFY(!c.loading());
    // The keyword is trimmed before it is sent.
    QCOMPARE(c.queryOf(1), (ApiQuery{{"page", "1"}, {"per_page", "20"}, {"keyword", "调价"}, {"module", "stock"}}));
    const FakeRequest last = m_server->requests().last();
    QCOMPARE(last.query.value("keyword"), QStringLiteral("调价"));
    QCOMPARE(last.query.value("module"), QStringLiteral("stock"));
    QVERIFY(c.hasFilter());
    // An empty module means no filter: the key is left out of the query, not sent with an empty
    // value.
    c.setModule(QString());
    QTRY_VERIFY(!c.loading());
    QVERIFY(!m_server->requests().last().query.contains("module"));
    ERP_AWAIT(c.clearFilters());
    QVERIFY(!c.hasFilter());
    // The keyword set earlier is gone as well; only the paging keys remain.
    QCOMPARE(m_server->requests().last().query.keys(), (QStringList{"page", "per_page"}));
}

void TestSystemExtraRecords::announcementFiltersAndCounts()
{
    // The last row has no type or status and relies on the reader's defaults, so it counts as
    // active: rows 1, 2 and 4 make three.
    m_server->onJson(
        "GET", "/announcements",
        QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"title", "Stock COUNT"}, {"type", "warning"}},
                                        QJsonObject{{"id", 2}, {"title", "停电"}, {"type", "danger"}},
                                        QJsonObject{{"id", 3},
                                                    {"title", "旧的紧急"},
                                                    {"content", "count"},
                                                    {"type", "danger"},
                                                    {"status", "inactive"}},
                                        QJsonObject{{"id", 4}, {"title", "放假"}}}}});
    AnnouncementController c(*m_api);
    ERP_AWAIT(c.load());
    // The list is asked for in one large page, since searching and counting work on the rows held.
    QCOMPARE(m_server->requests().last().query.value("per_page"), QStringLiteral("100"));
    QCOMPARE(c.activeCount(), 3);
    QCOMPARE(c.urgentCount(), 1); // the inactive urgent one is not counted
    c.search(QStringLiteral(" count "));
    QCOMPARE(c.filtered().size(), 2); // upper-case title and lower-case content alike
    // Search and type apply together: of the two rows matching "count", only the first is a
    // warning.
    c.setTypeFilter(QStringLiteral("warning"));
    QCOMPARE(c.filtered().size(), 1);
    // Blanks alone clear the search, while the type filter stays and still leaves one row.
    c.search(QStringLiteral("   "));
    QCOMPARE(c.filtered().size(), 1);
    c.setTypeFilter(QString());
    QCOMPARE(c.filtered().size(), 4);
    QCOMPARE(c.activeCount(), 3); // over all, whatever the filters
    QVERIFY(!c.capped());
}

void TestSystemExtraRecords::announcementBodyAndCap()
{
    QJsonArray rows;
    // A full page of 100 with a server total of 130 means 30 announcements are not held, which
    // capped() reports.
    for (int i = 1; i <= 100; ++i)
        rows.append(QJsonObject{{"id", i}, {"title", QStringLiteral("公告 %1").arg(i)}});
    m_server->onJson("GET", "/announcements",
                     QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", 130}, {"last_page", 2}}}});
    m_server->onJson("POST", "/announcements", QJsonObject{{"message", "ok"}}, 201);
    m_server->onJson("PUT", "/announcements/7", QJsonObject{{"message", "ok"}});
    AnnouncementController c(*m_api);
    ERP_AWAIT(c.load());
    QVERIFY(c.capped());
    QCOMPARE(c.serverTotal(), 130);

    // Type and status are left untouched, so the values in the body below are the record's own
    // defaults.
    Announcement fresh;
    fresh.title = QStringLiteral("放假");
    fresh.content = QStringLiteral("元旦");
    QVERIFY(ERP_AWAIT(c.save(fresh, std::nullopt)).ok());
    const QJsonObject created = m_server->requestsTo("/announcements", "POST").value(0).json();
    // Unset dates are sent as explicit nulls, not left out, and no id or pinned flag goes along.
    QCOMPARE(created, (QJsonObject{{"title", "放假"},
                                   {"content", "元旦"},
                                   {"type", "info"},
                                   {"status", "active"},
                                   {"start_at", QJsonValue()},
                                   {"end_at", QJsonValue()}}));
    // Built through the reader, as a row from the list would be, so it carries fields that are not
    // part of the editable body.
    Announcement edited = Announcement::fromJson(QJsonObject{{"id", 7},
                                                             {"title", "盘点"},
                                                             {"content", "x"},
                                                             {"type", "notice"},
                                                             {"is_pinned", true},
                                                             {"start_at", "2026-12-01"},
                                                             {"end_at", "2026-12-31"},
                                                             {"created_at", "2026-11-30 10:00:00"}});
    QVERIFY(ERP_AWAIT(c.save(edited, 7)).ok());
    const QJsonObject put = m_server->requestsTo("/announcements/7", "PUT").value(0).json();
    // The dates go back in the form they arrived, with no time added.
    QCOMPARE(put.value("start_at").toString(), QStringLiteral("2026-12-01"));
    QCOMPARE(put.value("end_at").toString(), QStringLiteral("2026-12-31"));
    QCOMPARE(put.value("type").toString(), QStringLiteral("notice"));
    // Fields that must not be written back through an edit. The key is passed as the failure text,
    // so a failing run names the one that slipped in.
    for (const char *key : {"id", "is_pinned", "pinned", "created_at", "author_name"})
        QVERIFY2(!put.contains(QLatin1String(key)), key);
}

// Generates main(), which runs the private slots as tests. The class is declared in a source file,
// so its moc output has to be included below it.
QTEST_MAIN(TestSystemExtraRecords)
#include "tst_system_extra_records.moc"
