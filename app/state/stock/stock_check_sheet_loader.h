#pragma once

#include "app/models/stock_check.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// A new count's sheet: the whole stock of one warehouse, read page by page ("/stock", 500 rows a page) until the
// page the server names last or a page that brings no row not met before. The sheet read last is the one
// answered: a newer read, or drop(), supersedes a running one, whose answer says it is no longer current.
class StockCheckSheetLoader : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPageSize = 500;

    struct Sheet {
        bool current = false; // the answer of the read asked for last
        QList<StockCheckLine> lines;
        std::optional<QString> failure; // the first page that failed; the lines are then none
    };

    StockCheckSheetLoader(ErpApiClient &api, QObject *parent);

    // The read asked for last runs.
    bool loading() const { return m_loading; }
    QCoro::Task<Sheet> read(qint64 warehouseId);
    // Drops a running read.
    void drop();

private:
    ErpApiClient &m_api;
    quint64 m_seq = 0;
    bool m_loading = false;
};
