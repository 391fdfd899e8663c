#pragma once

#include "app/state/paginated_list_controller.h"

#include <optional>

// The paged list of a master resource under "/master" (categories, suppliers, warehouses): a search
// keyword and an enabled filter, the list query, and the three writes the pages and form dialogs use.
// The writes answer the client's result unchanged; the caller refreshes and reports.
class MasterListBase : public PaginatedListBase
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    // basePath such as "/master/suppliers"; pagesBeyondFirst false for a list that shows its first page
    // only (warehouses).
    MasterListBase(ErpApiClient &api, QString basePath, bool pagesBeyondFirst, QObject *parent = nullptr);

    QString basePath() const { return m_basePath; }
    bool pagesBeyondFirst() const { return m_pagesBeyondFirst; }

    // The search text exactly as typed.
    QString keyword() const { return m_keyword; }
    // true: enabled only; false: disabled only; none: all.
    std::optional<bool> status() const { return m_status; }
    // A keyword (even of blanks) or a status is set.
    bool hasFilter() const { return !m_keyword.isEmpty() || m_status.has_value(); }

    // page, per_page 20, search (the keyword trimmed, when not empty), status "1"/"0" (when set).
    ApiQuery queryOf(int page) const;

    bool hasMore() const override { return m_pagesBeyondFirst && PaginatedListBase::hasMore(); }

    QCoro::Task<ApiResult> create(QJsonObject body);
    QCoro::Task<ApiResult> update(qint64 id, QJsonObject body);
    QCoro::Task<ApiResult> remove(qint64 id);

    // A new keyword reloads after the debounce; the same keyword again does nothing.
    void search(const QString &text);
    // Takes the keyword (even when unchanged) and reloads at once.
    QCoro::Task<void> searchNow(QString text);
    // Another status reloads at once; the same one does nothing.
    void setStatus(std::optional<bool> value);
    // No keyword, no status, and a reload even when nothing was filtered.
    QCoro::Task<void> clearFilters();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;

private:
    QString m_basePath;
    bool m_pagesBeyondFirst;
    QString m_keyword;
    std::optional<bool> m_status;
};

// The master list of records T, read by parse from each element of the answer's list; T has an
// integer id. A concrete controller takes only the client:
//   class SupplierListController : public MasterListController<Supplier> {
//   public:
//       explicit SupplierListController(ErpApiClient &api, QObject *parent = nullptr)
//           : MasterListController(api, "/master/suppliers", true, parent) {}
//       Supplier parse(const QJsonObject &map) const override { return Supplier::fromJson(map); }
//   };
template <typename T> class MasterListController : public PaginatedListController<T, MasterListBase>
{
public:
    using PaginatedListController<T, MasterListBase>::PaginatedListController;
    virtual T parse(const QJsonObject &map) const = 0;

protected:
    QList<T> parseItem(const QJsonObject &body) const override
    {
        const QList<QJsonObject> list = ErpApiClient::extractList(body);
        QList<T> out;
        out.reserve(list.size());
        for (const QJsonObject &o : list)
            out.append(parse(o));
        return out;
    }
    qint64 idOf(const T &record) const override { return record.id; }
};
