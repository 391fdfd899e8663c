/*
 * Builds the request for each stock page from the stored keyword and warehouse, and narrows the
 * loaded rows by view without asking the server. Keyword and warehouse reach the server only
 * through queryOf, so changing them needs a reload, while a view change needs only a notification.
 * The methods store their new state first and reload or notify after.
 */
#include "stock_list_controller.h"

#include "app/state/stock/stock_warehouse_lookup.h"

#include <QPointer>

StockListController::StockListController(ErpApiClient &api, QObject *parent)
    : WarehouseFilteredList<StockRow>(api, parent)
{
}

QList<StockRow> StockListController::visibleItems() const
{
    const QList<StockRow> all = items();
    if (m_view == StockViewFilter::all)
        return all;
    QList<StockRow> shown;
    for (const StockRow &row : all)
        if (stockViewAccepts(m_view, row))
            shown.append(row);
    return shown;
}

ApiQuery StockListController::queryOf(int page) const
{
    ApiQuery q{{QStringLiteral("page"), QString::number(page)},
               {QStringLiteral("per_page"), QString::number(kPerPage)}};
    const QString search = m_keyword.trimmed();
    if (!search.isEmpty())
        q.insert(QStringLiteral("search"), search);
    if (warehouseId())
        q.insert(QStringLiteral("warehouse_id"), QString::number(*warehouseId()));
    return q;
}

QCoro::Task<ApiResult> StockListController::fetchPage(int page)
{
    return api().get(QStringLiteral("/stock"), queryOf(page));
}

StockListController::RecordReader StockListController::recordReader() const
{
    return erpRecordsOf<StockRow>;
}

void StockListController::search(const QString &keyword)
{
    // Compared untrimmed, so adding a trailing blank still schedules a reload, although queryOf
    // then sends the same search text.
    if (keyword == m_keyword)
        return;
    m_keyword = keyword;
    scheduleRefresh();
}

QCoro::Task<void> StockListController::searchNow(QString keyword)
{
    // There is no equality check here: asking again with the same keyword still reloads.
    m_keyword = keyword;
    return refresh();
}

void StockListController::setView(StockViewFilter view)
{
    if (view == m_view)
        return;
    m_view = view;
    notify();
}

QCoro::Task<void> StockListController::clearFilters()
{
    m_keyword.clear();
    resetWarehouse();
    m_view = StockViewFilter::all;
    return refresh();
}
