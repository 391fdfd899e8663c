#pragma once

#include "app/models/product.h"
#include "app/state/list/paginated_list_controller.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

// The products page's list: server-paged products with keyword, category and status filters, the category
// options of the page and of the product editor, and the catalogue's two writes. The writes answer the
// client's result unchanged and do not reload; the page does after the editor closes with success.
class ProductListController : public PaginatedListController<Product>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    static constexpr int kCategoryLimit = 200;

    explicit ProductListController(ErpApiClient &api, QObject *parent = nullptr);

    // The search text, stored trimmed.
    QString keyword() const { return m_keyword; }
    std::optional<qint64> categoryId() const { return m_categoryId; }
    // true: on sale only; false: off sale only; none: all.
    std::optional<bool> status() const { return m_status; }
    // Sorted by name in code-unit order.
    QList<ProductCategory> categories() const { return m_categories; }

    bool hasFilter() const { return !m_keyword.isEmpty() || m_categoryId || m_status; }
    // Stock bands of the rows loaded so far, not of the whole catalogue.
    ProductSummary summary() const { return ProductSummary::of(items()); }

    // The query of one page: page, per_page, and only the filters that are set.
    ApiQuery queryOf(int page) const;

    // Stores the keyword and reloads after the debounce, even when the keyword is unchanged.
    void search(const QString &text);
    // Stores the keyword and reloads at once; a reload already scheduled by search still runs.
    QCoro::Task<void> searchNow(QString text);
    // Another category or status reloads at once; the same one does nothing.
    void setCategory(std::optional<qint64> id);
    void setStatus(std::optional<ProductStatus> status);
    // No keyword, category or status, and a reload.
    void clearFilters();

    QCoro::Task<ApiResult> create(QJsonObject body);
    QCoro::Task<ApiResult> update(qint64 id, QJsonObject body);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QCoro::Task<void> onBeforeLoad() override;
    RecordReader recordReader() const override;
    qint64 idOf(const Product &item) const override { return item.id; }

private:
    QCoro::Task<void> loadCategories();

    QString m_keyword;
    std::optional<qint64> m_categoryId;
    std::optional<bool> m_status;
    QList<ProductCategory> m_categories;
};
