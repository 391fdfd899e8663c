#pragma once

#include "app/state/list/action_outcome.h"
#include "erp_core/api/erp_api_client.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <any>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

// The state behind every server-paged list: paging counters, loading flags, the last error and the
// request numbering that takes only the newest answer. Records live in PaginatedListController<T>;
// this part is typed-free so that pages and widgets can drive any list.
//
// Signals: changed() after every change of state; rowsReset() when the rows were replaced by a first
// page; rowsAppended(first, count) when a next page added rows; loadFailed(message) when a request
// that was not superseded failed. Nothing is emitted once the controller is disposed.
class PaginatedListBase : public QObject
{
    Q_OBJECT
public:
    // The delay of scheduleRefresh, for as-you-type search.
    static constexpr std::chrono::milliseconds kRefreshDebounce{300};

    explicit PaginatedListBase(ErpApiClient &api, QObject *parent = nullptr);
    ~PaginatedListBase() override;

    int page() const { return m_page; }
    int lastPage() const { return m_lastPage; }
    int total() const { return m_total; }
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool loaded() const { return m_loaded; }
    std::optional<QString> error() const { return m_error; }
    bool isDisposed() const { return m_disposed; }

    // Number of records held.
    virtual int count() const = 0;
    // Loaded, nothing held and no error: a failed first load is not "empty".
    bool isEmpty() const { return m_loaded && count() == 0 && !m_error; }
    // Another page can be asked for. False while the rows held may belong to other filters (a refresh
    // is pending, running or failed): a next page of the new filters must not extend rows of the old.
    virtual bool hasMore() const { return m_rowsCurrent && m_page < m_lastPage; }
    // Every record of the current filters is held: the rows are current and the last page is taken.
    bool isComplete() const { return m_loaded && m_rowsCurrent && m_page >= m_lastPage; }

    // Runs onBeforeLoad once, then refresh. Pages call it once, after their first frame.
    QCoro::Task<void> load();
    // Page 1 anew; supersedes every request still in flight, a running load-more included.
    virtual QCoro::Task<void> refresh();
    // The page after page(), its new records appended. Does nothing while loading or without more.
    virtual QCoro::Task<void> loadMore();
    // A refresh kRefreshDebounce after the last call; notifies at once. A page still on its way is superseded
    // at once: its answer belongs to the filters before this call.
    void scheduleRefresh();
    // Tells the listeners, unless disposed. Subclasses call it after changing filters of their own.
    void notify();
    // Ends the controller: no more signals, later answers are dropped, a pending refresh is cancelled.
    void dispose();

Q_SIGNALS:
    void changed();
    void rowsReset();
    void rowsAppended(int first, int count);
    void loadFailed(const QString &message);

protected:
    ErpApiClient &api() const { return m_api; }
    // A write's answer once the list has been read again (page 1 anew, or read when given): done, a refusal as it
    // came, or an answer that never clearly came, after which the list is read too and the outcome is unknown,
    // naming readAgain ("已刷新员工列表"). A disposed list reads nothing.
    QCoro::Task<WriteAnswer> afterWrite(ApiResult result, QString readAgain,
                                        std::function<QCoro::Task<void>()> read = {});

    // The request for one page (1-based) with the current filters. Never throws.
    virtual QCoro::Task<ApiResult> fetchPage(int page) = 0;
    virtual QCoro::Task<void> onBeforeLoad();
    // A step of every refresh that runs before its first page is asked for, while the list already shows
    // it loading (figures that go with the list). seq numbers the refresh: what it fetched is applied only
    // while isCurrent(seq), so a step of a superseded refresh changes nothing.
    virtual QCoro::Task<void> beforeFirstPage(quint64 seq);
    bool isCurrent(quint64 seq) const { return !m_disposed && seq == m_seq; }
    virtual ApiPagination parsePagination(const QJsonObject &body) const;

    // Implemented by PaginatedListController<T>: replace the rows by those of a first page, and append
    // the new rows of a next page (answering how many were appended).
    virtual void takeFirstPage(const QJsonObject &body) = 0;
    virtual int takeNextPage(const QJsonObject &body) = 0;
    // The records of a large answer, read on a worker before the answer is taken (empty: read when taken).
    // Handed to the take that follows at once through takePrepared, so a superseded answer's records are
    // never taken for a later one.
    virtual QCoro::Task<std::any> prepareRecords(const QJsonObject &body);
    std::any takePrepared() { return std::exchange(m_prepared, std::any()); }

private:
    // One page read for the request numbered seq: the answer, and the records a worker read from it when it did.
    struct PageRead {
        ApiResult result;
        std::any records;
    };
    // Asks for page, then reads its records; nothing once the list is gone, disposed or the request superseded
    // (which dropped names in the log).
    QCoro::Task<std::optional<PageRead>> readPage(int page, quint64 seq, const char *dropped);
    // Hands an answer's rows (with the records a worker read, when it did) to the list and takes its paging; a large
    // answer is freed away from the window's thread. Answers how many rows a next page appended.
    int takeAnswer(ApiResult result, std::any records, bool firstPage);

    ErpApiClient &m_api;
    QTimer m_debounce;
    int m_page = 1;
    int m_lastPage = 1;
    int m_total = 0;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_loaded = false;
    bool m_rowsCurrent = false;
    bool m_disposed = false;
    std::optional<QString> m_error;
    quint64 m_seq = 0;
    std::any m_prepared;
};

// The rows of a list answer as ErpApiClient::extractList finds them, without reading them: whether an answer is
// large enough to read away from the window.
qsizetype erpListSizeOf(const QJsonObject &body);

// A server-paged list of records of type T. A concrete controller supplies fetchPage, parseItem and
// idOf (and may wrap refresh/loadMore or replace onBeforeLoad and parsePagination). Base lets a family
// of lists put typed-free state of its own under the records (MasterListBase does).
//
// items() is a copy (cheap: shared until either side changes); views that follow a growing list read
// count()/at() on rowsReset/rowsAppended instead of holding a copy, so that appending stays O(page).
template <typename T, typename Base = PaginatedListBase> class PaginatedListController : public Base
{
public:
    using Base::Base;

    QList<T> items() const { return m_items; }
    int count() const override { return int(m_items.size()); }
    const T &at(int index) const { return m_items.at(index); }

    // Answers of at least this many rows have their records read on a worker, so the window keeps drawing.
    static constexpr qsizetype kReadAwayFromWindowRows = 2000;

protected:
    using RecordReader = std::function<QList<T>(const QJsonObject &)>;

    // All records of one successful answer; body is the whole decoded answer. By default the record reader's.
    virtual QList<T> parseItem(const QJsonObject &body) const
    {
        const RecordReader reader = recordReader();
        return reader ? reader(body) : QList<T>{};
    }
    // A reader of an answer's records that holds nothing of the controller (it may be gone before a worker is
    // done), for lists whose records depend on the answer alone. A list without one reads its records with
    // parseItem on the window's thread.
    virtual RecordReader recordReader() const { return {}; }
    // A record's identity; a next page's records already held are not appended again.
    virtual qint64 idOf(const T &item) const = 0;

    // For subclasses that change the rows held themselves.
    void replaceItems(QList<T> items)
    {
        m_items = std::move(items);
        forgetIds();
    }

    QCoro::Task<std::any> prepareRecords(const QJsonObject &body) override
    {
        RecordReader reader = recordReader();
        if (!reader || erpListSizeOf(body) < kReadAwayFromWindowRows)
            co_return std::any();
        QList<T> records = co_await QtConcurrent::run(std::move(reader), body);
        co_return std::any(std::move(records));
    }

    void takeFirstPage(const QJsonObject &body) override
    {
        m_items = recordsOf(body);
        forgetIds();
    }

    int takeNextPage(const QJsonObject &body) override
    {
        // Compared with the records held before this page: repeats inside the page itself stay.
        const QList<T> got = recordsOf(body);
        if (!m_idsCurrent)
            rebuildIds();
        QList<qint64> newIds;
        const qsizetype before = m_items.size();
        for (const T &item : got) {
            const qint64 id = idOf(item);
            if (m_ids.contains(id))
                continue;
            m_items.append(item);
            newIds.append(id);
        }
        for (qint64 id : newIds)
            m_ids.insert(id);
        return int(m_items.size() - before);
    }

private:
    // The records read on a worker for this answer, or read now.
    QList<T> recordsOf(const QJsonObject &body)
    {
        std::any prepared = this->takePrepared();
        if (QList<T> *records = std::any_cast<QList<T>>(&prepared))
            return std::move(*records);
        return parseItem(body);
    }

    // Gathered again when a next page first needs them: a large first page is taken without reading its ids.
    void forgetIds()
    {
        m_ids.clear();
        m_idsCurrent = false;
    }

    void rebuildIds()
    {
        m_ids.clear();
        m_ids.reserve(m_items.size());
        // Read-only: records still shared with the worker's result must not be copied here.
        for (const T &item : std::as_const(m_items))
            m_ids.insert(idOf(item));
        m_idsCurrent = true;
    }

    QList<T> m_items;
    // The ids held, kept with the rows so that a next page costs its own size, not the list's.
    QSet<qint64> m_ids;
    bool m_idsCurrent = true;
};

// The records of a list answer (ErpApiClient::extractList), each read by T::fromJson, in the server's order:
// the record reader of most lists.
template <typename T> QList<T> erpRecordsOf(const QJsonObject &body)
{
    QList<T> records;
    for (const QJsonObject &o : ErpApiClient::extractList(body))
        records.append(T::fromJson(o));
    return records;
}
