#pragma once

#include "app/models/barcode_combo.h"
#include "app/state/list/paginated_list_controller.h"

// The products with their barcodes, 30 a page, filtered by coverage and keyword, with the catalogue's
// barcode totals read before each first page.
class BarcodeListController : public PaginatedListController<BarcodeProductRow>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 30;

    explicit BarcodeListController(ErpApiClient &api, QObject *parent = nullptr);

    // "" all products, "has" those with barcodes, "none" those without.
    QString barcodeStatus() const { return m_barcodeStatus; }
    QString keyword() const { return m_keyword; }
    BarcodeStats stats() const { return m_stats; }

    ApiQuery queryOf(int page) const;
    // Another coverage filter reloads at once; the same one does nothing.
    void setBarcodeStatus(const QString &status);
    // Another keyword (as typed) reloads after the debounce; the same one does nothing.
    void setKeyword(const QString &keyword);
    bool hasFilter() const { return !m_barcodeStatus.isEmpty() || !m_keyword.trimmed().isEmpty(); }
    // Empties both filters and reloads; nothing when none is set.
    QCoro::Task<void> clearFilters();
    // Loaded rows (all pages so far) without a barcode.
    int missingOnPage() const;

protected:
    QCoro::Task<ApiResult> fetchPage(int page) override;
    QCoro::Task<void> beforeFirstPage(quint64 seq) override;
    QList<BarcodeProductRow> parseItem(const QJsonObject &body) const override;
    qint64 idOf(const BarcodeProductRow &row) const override { return row.id; }

private:
    QString m_barcodeStatus;
    QString m_keyword;
    BarcodeStats m_stats;
};
