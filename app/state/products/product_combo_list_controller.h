#pragma once

#include "app/models/barcode_combo.h"
#include "app/state/list/paginated_list_controller.h"

#include <optional>

// The product combinations, 50 a page, filtered by sale state and keyword; switches a combination on or off
// sale.
class ProductComboListController : public PaginatedListController<ProductCombo>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 50;

    // What a switch came to.
    struct SwitchOutcome {
        std::optional<QString> error; // the failure's message; none on success
        bool unknown = false;         // no answer came: it may have been carried out; the list was refreshed
    };

    explicit ProductComboListController(ErpApiClient &api, QObject *parent = nullptr);

    // none: all; true: on sale; false: off sale.
    std::optional<bool> activeFilter() const { return m_activeFilter; }
    QString keyword() const { return m_keyword; }

    ApiQuery queryOf(int page) const;
    void setKeyword(const QString &keyword);
    void setActiveFilter(std::optional<bool> value);
    bool hasFilter() const { return m_activeFilter.has_value() || !m_keyword.trimmed().isEmpty(); }
    QCoro::Task<void> clearFilters();
    // Loaded combinations (all pages so far) on sale.
    int activeCount() const;

    // Sends {"status": active} once (never re-sent); on success waits for the refresh. After a failure on the
    // way it refreshes too, since the server may have switched it.
    QCoro::Task<SwitchOutcome> setActive(qint64 id, bool active);

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QList<ProductCombo> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const ProductCombo &combo) const override { return combo.id; }

private:
    std::optional<bool> m_activeFilter;
    QString m_keyword;
};
