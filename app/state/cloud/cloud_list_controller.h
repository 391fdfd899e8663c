#pragma once

#include "app/models/cloud_readers.h"
#include "app/state/list/paginated_list_controller.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// The list behind the market's list pages: one page of the server list for a status at a time, its items under
// "items", paged to "last_page" (an answer without it is one page). The page supplies the request; the list keeps
// the status chosen ("all" at first) and the body of the newest answer, which the page's header and cards read.
//
// A reload empties the list at once and supersedes whatever runs (a load-more, a load of another status), so the
// rows shown always belong to the last request; a failed next page keeps the rows and is asked for again.
class CloudListBase : public PaginatedListBase
{
    Q_OBJECT
public:
    // One page (1-based) of the list for a status ("all" for none). Never throws.
    using Fetch = std::function<QCoro::Task<ApiResult>(int page, const QString &status)>;

    CloudListBase(ErpApiClient &api, QObject *parent = nullptr);

    void setFetch(Fetch fetch) { m_fetch = std::move(fetch); }
    QString status() const { return m_status; }
    // Chooses a status and reads its first page; the status chosen already changes nothing.
    void setStatus(const QString &status);
    // The body of the newest successful answer (the empty object before the first).
    QJsonObject raw() const { return m_raw; }

    // "last_page" as a number's integer part, or a whole numeric text; else 1.
    static int lastPageOf(const QJsonObject &body);
    // Page 1 anew with the rows held until the answer (refresh() empties them first): the read of a page shown
    // again after a write elsewhere.
    QCoro::Task<void> refreshKeepingRows() { return PaginatedListBase::refresh(); }

Q_SIGNALS:
    // A successful answer was taken; the changed() that follows carries it.
    void answered();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    ApiPagination parsePagination(const QJsonObject &body) const override;
    void keepRaw(const QJsonObject &body)
    {
        m_raw = body;
        Q_EMIT answered();
    }

private:
    Fetch m_fetch;
    QString m_status = QStringLiteral("all");
    QJsonObject m_raw;
};

// The request for one page of a market list at path: "page", "per_page" and, when the list is asked by status, the
// chosen chip's "status" unless it is "all".
enum class CloudStatusQuery { sent, ignored };
CloudListBase::Fetch cloudPagedFetch(ErpApiClient &api, QString path, int perPage,
                                     CloudStatusQuery status = CloudStatusQuery::sent);

// The list of records T; parse reads one item object.
template <typename T> class CloudListController : public PaginatedListController<T, CloudListBase>
{
    using Base = PaginatedListController<T, CloudListBase>;

public:
    using Parse = std::function<T(const QJsonObject &)>;

    CloudListController(ErpApiClient &api, Parse parse, QObject *parent = nullptr)
        : Base(api, parent)
        , m_parse(std::move(parse))
    {
    }

    // Empties the list at once, then reads page 1 anew.
    QCoro::Task<void> refresh() override
    {
        if (!this->isDisposed() && this->count() > 0) {
            this->replaceItems({});
            Q_EMIT this->rowsReset();
        }
        return Base::refresh();
    }

protected:
    QList<T> parseItem(const QJsonObject &body) const override
    {
        QList<T> items;
        for (const QJsonObject &o : cloud::itemsOf(body))
            items.append(m_parse(o));
        return items;
    }
    // Every item of a next page is appended as it comes: the market lists carry no identity the frame relies on.
    qint64 idOf(const T &) const override { return m_nextId++; }

    void takeFirstPage(const QJsonObject &body) override
    {
        this->keepRaw(body);
        Base::takeFirstPage(body);
    }
    int takeNextPage(const QJsonObject &body) override
    {
        this->keepRaw(body);
        return Base::takeNextPage(body);
    }

private:
    Parse m_parse;
    mutable qint64 m_nextId = 0;
};
