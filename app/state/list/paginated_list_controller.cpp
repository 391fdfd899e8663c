#include "paginated_list_controller.h"

#include "erp_core/util/erp_log.h"

#include <QJsonArray>
#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace {
// A page whose "data" is neither a list, an object nor absent holds no rows: it is no empty page either.
ApiResult pageShaped(ApiResult result)
{
    if (!result.ok())
        return result;
    const QJsonValue data = result.value().value(QLatin1String("data"));
    if (data.isUndefined() || data.isNull() || data.isObject() || data.isArray())
        return result;
    return ApiResult::failure(ApiErrorKind::unknown, QStringLiteral("数据格式错误：data 不是对象或列表"));
}

// The last hold on a large answer, let go on a worker: freeing a tree of a hundred thousand objects holds the
// window as long as reading them.
void releaseAway(ApiResult result)
{
    auto doomed = std::make_shared<ApiResult>(std::move(result));
    QThreadPool::globalInstance()->start([doomed]() mutable { doomed.reset(); });
}
} // namespace

PaginatedListBase::PaginatedListBase(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kRefreshDebounce);
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        if (!m_disposed)
            refresh(); // runs on by itself; the request numbering orders it against the others
    });
}

PaginatedListBase::~PaginatedListBase() = default;

QCoro::Task<void> PaginatedListBase::onBeforeLoad()
{
    co_return;
}

QCoro::Task<void> PaginatedListBase::beforeFirstPage(quint64)
{
    co_return;
}

QCoro::Task<std::any> PaginatedListBase::prepareRecords(const QJsonObject &)
{
    co_return std::any();
}

qsizetype erpListSizeOf(const QJsonObject &body)
{
    QJsonValue d = body.value(QLatin1String("data"));
    if (d.isUndefined() || d.isNull())
        d = body;
    if (d.isArray())
        return d.toArray().size();
    if (d.isObject()) {
        const QJsonObject o = d.toObject();
        for (const char *key : {"data", "items", "list"}) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (!v.isUndefined() && !v.isNull())
                return v.isArray() ? v.toArray().size() : 0;
        }
    }
    return 0;
}

ApiPagination PaginatedListBase::parsePagination(const QJsonObject &body) const
{
    return ErpApiClient::extractPagination(body);
}

void PaginatedListBase::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void PaginatedListBase::dispose()
{
    m_disposed = true;
    m_debounce.stop();
}

void PaginatedListBase::scheduleRefresh()
{
    if (m_disposed)
        return;
    // The filters have changed: the rows held no longer extend by another page, and an answer still on its way
    // (for the old filters) is dropped; the loading flags stay until the scheduled refresh ends them.
    m_rowsCurrent = false;
    ++m_seq;
    m_debounce.start();
    notify();
}

QCoro::Task<void> PaginatedListBase::load()
{
    QPointer<PaginatedListBase> self(this);
    co_await onBeforeLoad();
    if (!self || m_disposed)
        co_return;
    co_await refresh();
}

QCoro::Task<void> PaginatedListBase::refresh()
{
    QPointer<PaginatedListBase> self(this);
    if (m_disposed)
        co_return;
    m_page = 1;
    m_error.reset();
    m_loading = true;
    m_loadingMore = false; // a next page still in flight is superseded by this request
    m_rowsCurrent = false;
    notify();
    if (!self)
        co_return;
    const quint64 seq = ++m_seq;

    co_await beforeFirstPage(seq);
    if (!self || m_disposed || seq != m_seq)
        co_return;
    std::optional<PageRead> read = co_await readPage(1, seq, "first page");
    if (!self || !read)
        co_return;
    ApiResult &result = read->result;

    m_loading = false;
    if (result.ok()) {
        takeAnswer(std::move(result), std::move(read->records), true);
        m_loaded = true;
        m_rowsCurrent = true;
        m_error.reset();
        Q_EMIT rowsReset();
    } else {
        // The rows of an earlier answer stay; the page says the reload failed.
        m_error = result.userMessage();
        Q_EMIT loadFailed(*m_error);
    }
    if (self)
        notify();
}

QCoro::Task<std::optional<PaginatedListBase::PageRead>> PaginatedListBase::readPage(int page, quint64 seq,
                                                                                    const char *dropped)
{
    QPointer<PaginatedListBase> self(this);
    ApiResult result = pageShaped(co_await fetchPage(page));
    if (self && !m_disposed && seq != m_seq)
        qCDebug(lcErpLoads) << metaObject()->className() << "dropped a superseded" << dropped;
    if (!self || m_disposed || seq != m_seq)
        co_return std::nullopt;
    std::any records;
    if (result.ok()) {
        records = co_await prepareRecords(result.value());
        if (!self || m_disposed || seq != m_seq)
            co_return std::nullopt;
    }
    co_return PageRead{std::move(result), std::move(records)};
}

int PaginatedListBase::takeAnswer(ApiResult result, std::any records, bool firstPage)
{
    const bool readAway = records.has_value();
    int added = 0;
    {
        const QJsonObject body = result.value();
        m_prepared = std::move(records);
        if (firstPage)
            takeFirstPage(body);
        else
            added = takeNextPage(body);
        m_prepared.reset();
        const ApiPagination paging = parsePagination(body);
        m_lastPage = paging.lastPage;
        m_total = paging.total;
    }
    if (readAway)
        releaseAway(std::move(result));
    return added;
}

QCoro::Task<void> PaginatedListBase::loadMore()
{
    QPointer<PaginatedListBase> self(this);
    if (m_disposed || m_loading || m_loadingMore || !hasMore())
        co_return;
    m_loadingMore = true;
    notify();
    if (!self)
        co_return;
    const quint64 seq = ++m_seq;
    const int from = m_page;

    std::optional<PageRead> read = co_await readPage(from + 1, seq, "next page");
    if (!self || !read)
        co_return;
    ApiResult &result = read->result;

    m_loadingMore = false;
    if (result.ok()) {
        const int first = count();
        const int added = takeAnswer(std::move(result), std::move(read->records), false);
        m_page = from + 1;
        m_error.reset();
        if (added > 0)
            Q_EMIT rowsAppended(first, added);
    } else {
        // The page stays, so the same page is asked for next time.
        m_error = result.userMessage();
        Q_EMIT loadFailed(*m_error);
    }
    if (self)
        notify();
}

QCoro::Task<WriteAnswer> PaginatedListBase::afterWrite(ApiResult result, QString readAgain,
                                                       std::function<QCoro::Task<void>()> read)
{
    if (m_disposed)
        read = nullptr;
    else if (!read)
        read = [this] { return refresh(); };
    return readAfterWrite(std::move(result), std::move(read), std::move(readAgain));
}
