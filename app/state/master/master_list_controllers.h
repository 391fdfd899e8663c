#pragma once

#include "app/models/category.h"
#include "app/models/supplier.h"
#include "app/models/warehouse.h"
#include "app/state/list/paginated_list_controller.h"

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
    // A keyword (even of blanks) or a status is set; a list with filters of its own adds them.
    virtual bool hasFilter() const { return !m_keyword.isEmpty() || m_status.has_value(); }

    // page, per_page 20, search (the keyword trimmed, when not empty), status "1"/"0" (when set). A list with
    // filters of its own places them among these keys.
    virtual ApiQuery queryOf(int page) const;

    bool hasMore() const override { return m_pagesBeyondFirst && PaginatedListBase::hasMore(); }

    QCoro::Task<ApiResult> create(QJsonObject body);
    QCoro::Task<ApiResult> update(qint64 id, QJsonObject body);
    QCoro::Task<ApiResult> remove(qint64 id);
    // An update whose body holds only "status": true enables, false disables.
    QCoro::Task<ApiResult> setActive(qint64 id, bool active);

    // A new keyword reloads after the debounce; the same keyword again does nothing.
    void search(const QString &text);
    // Takes the keyword (even when unchanged) and reloads at once.
    QCoro::Task<void> searchNow(QString text);
    // Another status reloads at once; the same one does nothing.
    void setStatus(std::optional<bool> value);
    // No keyword, no status (nor the list's own filters), and a reload even when nothing was filtered.
    QCoro::Task<void> clearFilters();

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    // Resets the list's own filters for clearFilters, before its one reload.
    virtual void clearOwnFilters() {}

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

// The figures behind the summary cards of the supplier and warehouse pages, over the records loaded.
struct MasterSummary {
    int total = 0;        // the server's count
    int active = 0;       // enabled records among those loaded
    int withDebt = 0;     // suppliers owed more than 0 (0 for warehouses)
    double debtSum = 0;   // amounts owed (0 for warehouses)
    double amountSum = 0; // stock value of warehouses, purchase amount of suppliers
};

// The warehouses: the first page only (20, in the server's order for the current search).
class WarehouseListController : public MasterListController<Warehouse>
{
public:
    explicit WarehouseListController(ErpApiClient &api, QObject *parent = nullptr)
        : MasterListController(api, QStringLiteral("/master/warehouses"), false, parent)
    {
    }
    Warehouse parse(const QJsonObject &map) const override { return Warehouse::fromJson(map); }
    // total, enabled and stock value of the loaded records; no debts.
    MasterSummary summary() const;
    // Sums over the loaded records.
    qint64 skuSum() const;
    double stockQtySum() const;
};

// The suppliers, page by page.
class SupplierListController : public MasterListController<Supplier>
{
public:
    explicit SupplierListController(ErpApiClient &api, QObject *parent = nullptr)
        : MasterListController(api, QStringLiteral("/master/suppliers"), true, parent)
    {
    }
    Supplier parse(const QJsonObject &map) const override { return Supplier::fromJson(map); }
    // total, enabled, owed and purchased over the loaded records (negative debts lower the sum).
    MasterSummary summary() const;
};

// The product categories, page by page, shown as a tree.
class CategoryListController : public MasterListController<Category>
{
public:
    explicit CategoryListController(ErpApiClient &api, QObject *parent = nullptr)
        : MasterListController(api, QStringLiteral("/master/categories"), true, parent)
    {
    }
    Category parse(const QJsonObject &map) const override { return Category::fromJson(map); }

    // Depth first from the top level, siblings by sort then id, each category followed by its
    // sub-categories; then, in loaded order, those whose parent is not loaded (or that sit in a cycle).
    // No category appears twice.
    QList<CategoryNode> tree() const;
    // The loaded categories other than id, in loaded order: the parent choices of that category.
    QList<Category> parentsFor(qint64 id) const;
};
