/*
 * Runs five server-held lists: departments, print templates, backups, announcements and the
 * operation log. The first four read their list through fetch() and replace what they hold in
 * take(); the log is read page by page, with its filters sent in each page query. Departments and
 * announcements are instead filtered here, over the rows already held. Writes are coroutines that
 * send one request, check that the controller still lives, and then hand the result to the base
 * class for the follow-up read. The code after each wait depends on that check, since a controller
 * may be destroyed while its request runs.
 */
#include "system_extra_controllers.h"

#include "app/models/biz_extra.h"
#include "app/state/list/action_outcome.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>

namespace {
// Only the text is lowered here, so the caller must pass a keyword already in lower case: "Sales"
// holds "sal" but not "Sal". An empty keyword matches any text.
bool holds(const QString &text, const QString &lowerKeyword)
{
    return text.toLower().contains(lowerKeyword);
}
} // namespace

// ---- departments -------------------------------------------------------------------------------------------------

DepartmentController::DepartmentController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

// Without a keyword the whole list is returned. Otherwise a match in either the name or the
// description is enough, and the held order is kept.
QList<Department> DepartmentController::filtered() const
{
    if (m_keyword.isEmpty())
        return m_departments;
    const QString k = m_keyword.toLower();
    QList<Department> out;
    for (const Department &d : m_departments)
        if (holds(d.name, k) || holds(d.description, k))
            out.append(d);
    return out;
}

// Counts over all departments held, whatever the current keyword.
int DepartmentController::activeCount() const
{
    return int(
        std::count_if(m_departments.cbegin(), m_departments.cend(), [](const Department &d) { return d.status; }));
}

// Blank text trims to an empty keyword, which lifts the filter. Nothing is requested; filtered()
// applies the new keyword the next time it is called.
void DepartmentController::search(const QString &text)
{
    m_keyword = text.trimmed();
    notify();
}

QCoro::Task<ApiResult> DepartmentController::fetch()
{
    return api().get(QStringLiteral("/departments"));
}

void DepartmentController::take(const QJsonObject &body)
{
    m_departments = erpRecordsOf<Department>(body);
}

// The arguments are taken by value because the coroutine frame must own them across the wait, when
// the caller's own objects may be gone.
QCoro::Task<WriteAnswer> DepartmentController::save(Department department, std::optional<qint64> id)
{
    QPointer<DepartmentController> self(this);
    const QJsonObject body = department.toPayload();
    ApiResult result;
    if (id)
        result = co_await api().put(idPath(QStringLiteral("/departments/"), *id), body);
    else
        result = co_await api().post(QStringLiteral("/departments"), body);
    // Once the controller is gone no member may be touched, so the answer is built from the result
    // alone and no read follows.
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新部门列表"));
    // The result is moved away here and must not be used afterwards. No member is used after this
    // wait, so a second check of self is not needed.
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新部门列表"));
    co_return answer;
}

// Only the id of the department is used.
QCoro::Task<WriteAnswer> DepartmentController::remove(Department department)
{
    QPointer<DepartmentController> self(this);
    ApiResult result = co_await api().del(idPath(QStringLiteral("/departments/"), department.id));
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新部门列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新部门列表"));
    co_return answer;
}

// ---- print templates ---------------------------------------------------------------------------------------------

PrintTemplateController::PrintTemplateController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

int PrintTemplateController::builtinCount() const
{
    return int(
        std::count_if(m_templates.cbegin(), m_templates.cend(), [](const PrintTemplate &t) { return t.isBuiltin; }));
}

QCoro::Task<ApiResult> PrintTemplateController::fetch()
{
    return api().get(QStringLiteral("/system/print-templates"));
}

void PrintTemplateController::take(const QJsonObject &body)
{
    // The choice lists stand beside the list, never inside "data".
    m_options = PrintTemplateOptions::fromJson(body);
    m_templates = erpRecordsOf<PrintTemplate>(body);
}

QCoro::Task<WriteAnswer> PrintTemplateController::save(QJsonObject body, std::optional<qint64> id)
{
    QPointer<PrintTemplateController> self(this);
    // New and existing templates go to the same path by POST; the id in the body is what tells
    // them apart. It replaces an "id" the body already had.
    if (id)
        body.insert(QStringLiteral("id"), *id);
    ApiResult result = co_await api().post(QStringLiteral("/system/print-templates"), body);
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新打印模板"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新打印模板"));
    co_return answer;
}

QCoro::Task<WriteAnswer> PrintTemplateController::remove(qint64 id)
{
    QPointer<PrintTemplateController> self(this);
    ApiResult result = co_await api().del(idPath(QStringLiteral("/system/print-templates/"), id));
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新打印模板"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新打印模板"));
    co_return answer;
}

// ---- backups -----------------------------------------------------------------------------------------------------

namespace {
// One value shared by all backup controllers in the process. create() reads it when it sends, so a
// change reaches later creations only.
BackupController::Timing g_backupTiming;
}

BackupController::Timing BackupController::timing()
{
    return g_backupTiming;
}

void BackupController::setTiming(Timing timing)
{
    g_backupTiming = timing;
}

BackupController::BackupController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

qint64 BackupController::totalSize() const
{
    qint64 sum = 0;
    for (const BackupRecord &b : m_backups)
        sum += b.size;
    return sum;
}

// The unit is chosen before rounding: 1572864 bytes give "1.5 MB", 2048 give "2 KB", and 1048575,
// one byte below the limit, give "1024 KB". A small file of 400 bytes shows as "0 KB".
QString BackupController::totalSizeText(qint64 bytes)
{
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024, 'f', 0) + QStringLiteral(" KB");
}

QCoro::Task<ApiResult> BackupController::fetch()
{
    return api().get(QStringLiteral("/backups"));
}

void BackupController::take(const QJsonObject &body)
{
    m_backups = erpRecordsOf<BackupRecord>(body);
}

QCoro::Task<std::optional<QString>> BackupController::create()
{
    QPointer<BackupController> self(this);
    // A call during a running creation sends nothing and answers none, the same answer as a
    // success.
    if (m_creating || isDisposed())
        co_return std::nullopt;
    // Raised before the first wait, so that a second call made while the request runs already
    // meets the guard above.
    m_creating = true;
    notify();
    const ApiResult result =
        co_await api().post(QStringLiteral("/backups"), QJsonObject{}, false, g_backupTiming.createLimit);
    if (!self)
        co_return failureOf(result);
    std::optional<QString> message;
    // An unknown outcome is also a failed result, so it must be tested before the plain failure;
    // in the other order the list would not be read again.
    if (!result.ok() && result.error->outcomeUnknown()) {
        // The server may still be exporting: what it holds is read before anything is offered again.
        message = outcomeUnknownMessage(*result.error, QStringLiteral("已刷新备份列表"));
        co_await reloadAfterWrite();
    } else if (!result.ok()) {
        message = result.userMessage();
    } else {
        co_await reloadAfterWrite();
    }
    // The read above waits too, so the controller may have gone since the first check.
    if (!self)
        co_return message;
    // All three outcomes meet here while the controller lives. A path that returned earlier
    // without lowering the flag would block every later creation.
    m_creating = false;
    notify();
    co_return message;
}

QCoro::Task<WriteAnswer> BackupController::remove(BackupRecord backup)
{
    QPointer<BackupController> self(this);
    // The id is encoded because a character such as "/" in it would otherwise change the path.
    ApiResult result = co_await api().del(QStringLiteral("/backups/") + ErpApiClient::encodePathSegment(backup.id));
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新备份列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新备份列表"));
    co_return answer;
}

// ---- operation log -----------------------------------------------------------------------------------------------

ApiQuery OperationLogController::queryOf(int page) const
{
    // The page and its size are sent every time, a filter only when set: page 2 with keyword
    // "login" and no module gives page=2, per_page=20 and keyword=login.
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    if (!m_keyword.isEmpty())
        q.insert(QStringLiteral("keyword"), m_keyword);
    if (!m_module.isEmpty())
        q.insert(QStringLiteral("module"), m_module);
    return q;
}

QCoro::Task<ApiResult> OperationLogController::fetchPage(int page)
{
    return api().get(QStringLiteral("/system/logs"), queryOf(page));
}

void OperationLogController::takeModules(const QJsonObject &body)
{
    const QJsonValue modules = body.value(QStringLiteral("modules"));
    // An answer without a "modules" array leaves the earlier choices in place.
    if (modules.isArray())
        m_modules = lenient::_records<LogModuleOption>(modules);
}

// Adds only the module choices; the rows are still left to the base class, so its call must stay.
void OperationLogController::takeFirstPage(const QJsonObject &body)
{
    takeModules(body);
    PaginatedListController::takeFirstPage(body);
}

int OperationLogController::takeNextPage(const QJsonObject &body)
{
    takeModules(body);
    return PaginatedListController::takeNextPage(body);
}

void OperationLogController::search(const QString &text)
{
    const QString k = text.trimmed();
    // The trimmed texts are compared, so typing a trailing space starts no refresh.
    if (k == m_keyword)
        return;
    m_keyword = k;
    scheduleRefresh();
}

void OperationLogController::setModule(const QString &value)
{
    if (value == m_module)
        return;
    m_module = value;
    // The task is not awaited: a QCoro coroutine starts at once and runs on when its task is
    // dropped.
    refresh();
}

// Not a coroutine itself: it hands on the task of refresh(). Both filters are emptied first, so
// one refresh covers both, and it runs even when neither was set.
QCoro::Task<void> OperationLogController::clearFilters()
{
    m_keyword.clear();
    m_module.clear();
    return refresh();
}

// ---- announcements -----------------------------------------------------------------------------------------------

AnnouncementController::AnnouncementController(ErpApiClient &api, QObject *parent)
    : WholeListController(api, parent)
{
}

// An announcement must pass both filters, and an empty filter lets all pass. The type must be
// equal exactly, while the keyword may be in the title or the content, in any case.
QList<Announcement> AnnouncementController::filtered() const
{
    const QString k = m_keyword.toLower();
    QList<Announcement> out;
    for (const Announcement &a : m_items) {
        if (!m_type.isEmpty() && a.type != m_type)
            continue;
        if (!k.isEmpty() && !holds(a.title, k) && !holds(a.content, k))
            continue;
        out.append(a);
    }
    return out;
}

int AnnouncementController::activeCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(), [](const Announcement &a) { return a.isActive(); }));
}

// Like activeCount(), this covers the announcements held, not the filtered ones nor those the
// server holds beyond them.
int AnnouncementController::urgentCount() const
{
    return int(std::count_if(m_items.cbegin(), m_items.cend(),
                             [](const Announcement &a) { return a.isActive() && a.type == QLatin1String("danger"); }));
}

void AnnouncementController::search(const QString &text)
{
    m_keyword = text.trimmed();
    notify();
}

// An empty type lifts the filter.
void AnnouncementController::setTypeFilter(const QString &type)
{
    if (type == m_type)
        return;
    m_type = type;
    notify();
}

QCoro::Task<ApiResult> AnnouncementController::fetch()
{
    return api().get(QStringLiteral("/announcements"),
                     ApiQuery{{QStringLiteral("per_page"), QString::number(kPerPage)}});
}

void AnnouncementController::take(const QJsonObject &body)
{
    m_items = erpRecordsOf<Announcement>(body);
    // Taken from the same answer as the items, so that capped() compares matching numbers: a total
    // of 130 with 100 items held makes it true.
    m_total = ErpApiClient::extractPagination(body).total;
}

// With an id the announcement is updated by PUT, without one it is created by POST; both then
// share the same check and follow-up.
QCoro::Task<WriteAnswer> AnnouncementController::save(Announcement announcement, std::optional<qint64> id)
{
    QPointer<AnnouncementController> self(this);
    const QJsonObject body = announcement.toPayload();
    ApiResult result;
    if (id)
        result = co_await api().put(idPath(QStringLiteral("/announcements/"), *id), body);
    else
        result = co_await api().post(QStringLiteral("/announcements"), body);
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新公告列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新公告列表"));
    co_return answer;
}

QCoro::Task<WriteAnswer> AnnouncementController::remove(qint64 id)
{
    QPointer<AnnouncementController> self(this);
    ApiResult result = co_await api().del(idPath(QStringLiteral("/announcements/"), id));
    if (!self)
        co_return writeAnswerOf(result, QStringLiteral("已刷新公告列表"));
    WriteAnswer answer = co_await afterWrite(std::move(result), QStringLiteral("已刷新公告列表"));
    co_return answer;
}
