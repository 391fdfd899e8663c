#pragma once

#include "app/models/serial.h"
#include "app/state/list/capped_list_controller.h"

#include <QList>

#include <optional>

// The serial-number ledger (read whole: the first 200) and the trace of one number. Traces are numbered: a trace
// started (or a blank number, or "清空") after another supersedes it, and the older answer is dropped, so the
// panel always answers the number last entered.
class SerialController : public CappedListController
{
    Q_OBJECT
public:
    explicit SerialController(ErpApiClient &api, QObject *parent = nullptr);

    const QList<SerialRow> &rows() const { return m_rows; }
    int heldCount() const override { return int(m_rows.size()); }
    // Rows whose status is exactly "in_stock".
    int inStockCount() const;

    const std::optional<SerialLookup> &lookup() const { return m_lookup; }
    bool tracing() const { return m_tracing; }
    std::optional<QString> traceError() const { return m_traceError; }
    // The number of the newest trace (or clearing); a view of a result is current while this stays.
    quint64 traceNumber() const { return m_traceSeq; }

    // GET "/serials/lookup" with the trimmed number; a blank one says "请输入序列号" and sends nothing, an answer
    // without a record "数据格式异常".
    QCoro::Task<void> trace(QString text);
    void clearLookup();

protected:
    void take(const QList<QJsonObject> &rows) override;

private:
    ErpApiClient &m_api;
    QList<SerialRow> m_rows;
    std::optional<SerialLookup> m_lookup;
    bool m_tracing = false;
    std::optional<QString> m_traceError;
    quint64 m_traceSeq = 0;
};
