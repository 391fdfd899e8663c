/*
 * Looks reports up in a fixed table and reads the chosen one from the server, one request after
 * another. load() decides whether a call starts a read, changes the key or only marks the running
 * read for a repeat; read() does the requests. m_seq tells a superseded answer from the current
 * one, and m_again asks the loop for another round. notify() is the way out to the page and falls
 * silent after dispose().
 */
#include "report_center_controller.h"

#include "app/models/biz_extra.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>

namespace {
struct Report {
    const char *key;
    const char *path;
    const char *title;
};

// clang-format off
const Report kReports[] = {
    {"overview", "/reports/overview", "经营总览"},
    {"sales", "/reports/sales", "销售结构"},
    {"stock", "/reports/stock", "库存结构"},
    {"purchases", "/reports/purchases", "采购结构"},
    {"abc", "/reports/abc", "ABC 分析"},
    {"dead", "/reports/dead-stock", "滞销品"},
    {"turnover", "/reports/turnover", "库存周转"},
};
// clang-format on

const Report *reportOf(const QString &key)
{
    // The match is exact and case-sensitive. A key outside the table gives nullptr, which the
    // callers test for.
    for (const Report &r : kReports)
        if (key == QLatin1String(r.key))
            return &r;
    return nullptr;
}
} // namespace

ReportCenterController::ReportCenterController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

QStringList ReportCenterController::tabs()
{
    QStringList out;
    for (const Report &r : kReports)
        out.append(QLatin1String(r.key));
    return out;
}

QString ReportCenterController::titleOf(const QString &key)
{
    const Report *r = reportOf(key);
    return r ? QString::fromUtf8(r->title) : key;
}

QString ReportCenterController::pathOf(const QString &key)
{
    const Report *r = reportOf(key);
    return r ? QString::fromLatin1(r->path) : QString();
}

QString ReportCenterController::currentTitle() const
{
    // titleOf() would hand an unknown key back as its own title, so the key is looked up first.
    return reportOf(m_key) ? titleOf(m_key) : QString();
}

void ReportCenterController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> ReportCenterController::load(std::optional<QString> key)
{
    // A call without a key counts as the same report. Another key passes this test even while
    // loading, and its read() raises m_seq, which drops the older answer.
    if (m_loading && (!key || *key == m_key)) {
        // The same report again: once more after the running read.
        m_again = true;
        co_return;
    }
    if (key) {
        // Tested before m_key changes, so an unknown key leaves both the shown report and a
        // running read as they are.
        if (!reportOf(*key))
            co_return;
        m_key = *key;
    }
    co_await read();
}

QCoro::Task<void> ReportCenterController::read()
{
    QPointer<ReportCenterController> self(this);
    for (;;) {
        const int mine = ++m_seq;
        // Cleared at the start of the round; left set, the loop would never end.
        m_again = false;
        m_loading = true;
        m_error.reset();
        m_section.reset();
        notify();
        const QString path = pathOf(m_key);
        const ApiResult result = co_await m_api.get(path);
        // self comes first, because the other two tests read members of an object that may be
        // gone.
        if (!self || m_disposed || mine != m_seq)
            co_return;
        // The answer just received is dropped and m_loading stays true. However many repeats were
        // asked during one request, they cost one more: load("sales") called three times in a row
        // sends two requests.
        if (m_again)
            continue;
        m_loading = false;
        // A null "data" is a report without rows; any other answer holds the report's one record, or is no
        // report at all (an empty answer, a list): never "暂无数据".
        const bool none = result.ok() && result.value().contains(QLatin1String("data")) &&
                          result.value().value(QLatin1String("data")).isNull();
        const ApiResult record = none ? result : apiRecord(result);
        if (none)
            m_section = ReportSection{};
        else if (record.ok())
            m_section = ReportSection::fromJson(record.value());
        else
            m_error = record.userMessage();
        notify();
        co_return;
    }
}

void ReportCenterController::dispose()
{
    m_disposed = true;
}
