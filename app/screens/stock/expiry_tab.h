#pragma once

#include "app/models/stock_alert.h"
#include "app/screens/list/erp_data_table.h"

#include <QWidget>

class ErpFlowLayout;
class ErpPagedListBody;
class ErpSegmentedButton;
class ExpiryController;
class ListIdFilterBox;
class ListPageScaffold;
class QLineEdit;

// The batches as the expiry tab lists them; expired and near-expiry batches are tinted.
class ExpiryTable : public ErpDataTable<ExpiryBatch>
{
public:
    enum Column { Product, Expiry, Quantity, TiedCost, Warehouse, Supplier, Status };

    explicit ExpiryTable(QWidget *parent = nullptr);
    static QList<ErpColumn<ExpiryBatch>> columns();
    // The danger colour at 5 % for an expired batch, the warning colour at 3 % for one near expiry.
    static std::optional<QColor> rowTint(const ExpiryBatch &batch);
    // The colour of the days-left line: danger once expired (or past its day), warning for 0 to 3 days, faint
    // otherwise.
    static QColor daysLeftColor(const ExpiryBatch &batch);
    static QColor statusColor(ExpiryStatus status);
};

// The tab "临期效期": the summary's two counts and the stock tied up in the loaded batches, the filter segments,
// the warehouse filter and the search, and the table of the batches. The search field keeps its text when the
// filters are reset from the empty state.
class ExpiryTab : public QWidget
{
    Q_OBJECT
public:
    explicit ExpiryTab(ExpiryController &list, QWidget *parent = nullptr);

    ErpPagedListBody *listBody() const { return m_body; }
    ExpiryTable *table() const { return m_table; }
    QLineEdit *searchField() const { return m_search; }
    ErpSegmentedButton *filterSegments() const { return m_segments; }

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    void rebuild();

    ExpiryController &m_list;
    ListPageScaffold *m_parts = nullptr;
    ErpSegmentedButton *m_segments = nullptr;
    ListIdFilterBox *m_warehouse = nullptr;
    QLineEdit *m_search = nullptr;
    ExpiryTable *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
