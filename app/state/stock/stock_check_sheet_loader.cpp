#include "stock_check_sheet_loader.h"

#include "app/models/biz_extra.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>
#include <QSet>

StockCheckSheetLoader::StockCheckSheetLoader(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

void StockCheckSheetLoader::drop()
{
    ++m_seq;
    m_loading = false;
}

QCoro::Task<StockCheckSheetLoader::Sheet> StockCheckSheetLoader::read(qint64 warehouseId)
{
    QPointer<StockCheckSheetLoader> self(this);
    const quint64 seq = ++m_seq;
    m_loading = true;
    ErpApiClient &api = m_api;
    Sheet sheet;
    QSet<qint64> entries;
    int page = 1;
    // Every page the server's paging names: a full count covers the whole warehouse.
    for (;;) {
        const ApiQuery query{{QStringLiteral("warehouse_id"), QString::number(warehouseId)},
                             {QStringLiteral("per_page"), QString::number(kPageSize)},
                             {QStringLiteral("page"), QString::number(page)}};
        const ApiResult result = co_await api.get(QStringLiteral("/stock"), query);
        if (!self || seq != m_seq)
            co_return Sheet{};
        if (!result.ok()) {
            sheet.failure = result.userMessage();
            sheet.lines.clear();
            break;
        }
        int fresh = 0;
        for (const QJsonObject &entry : ErpApiClient::extractList(result.value())) {
            // A row met on an earlier page (the list moved between two pages) is counted once.
            const qint64 entryId = lenient::_int(entry.value(QLatin1String("id")));
            if (entryId > 0 && entries.contains(entryId))
                continue;
            if (entryId > 0)
                entries.insert(entryId);
            ++fresh;
            if (const std::optional<StockCheckLine> line = StockCheckLine::fromStock(entry))
                sheet.lines.append(*line);
        }
        // A page that brings nothing new ends the sheet, whatever the paging says.
        if (page >= ErpApiClient::extractPagination(result.value()).lastPage || fresh == 0)
            break;
        ++page;
    }
    m_loading = false;
    sheet.current = true;
    co_return sheet;
}
