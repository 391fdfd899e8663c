#pragma once

#include "app/models/biz_extra.h"
#include "app/models/pos_ops.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <chrono>

#include <optional>

class ErpApiClient;

// The held orders of the till (GET "/pos/holds"), and giving one up. Each till page owns its own.
//
// Loads may overlap (a periodic reload during a slow one): an answer is applied unless a later load's answer was
// applied already, so a slow answer never stands over a newer one and a steadily slow server still shows what
// it sends. A released order does not come back with a load that was asked for before the release was done.
class PosHoldController : public QObject
{
    Q_OBJECT
public:
    // How often the till pages read the held orders again.
    static constexpr std::chrono::milliseconds kPollInterval{15000};
    // The period of pages created from now on; kPollInterval unless tests shorten it.
    static std::chrono::milliseconds pollInterval();
    static void setPollIntervalForTests(std::chrono::milliseconds interval);

    explicit PosHoldController(ErpApiClient &api, QObject *parent = nullptr);

    QList<PosHold> items() const { return m_items; }
    // A load runs.
    bool loading() const { return m_running > 0; }
    // A load has succeeded once.
    bool loaded() const { return m_loaded; }
    // The last load's failure, cleared when a load starts or succeeds.
    std::optional<QString> error() const { return m_error; }

    bool isEmpty() const { return m_loaded && m_items.isEmpty() && !m_error; }
    int staleCountAt(const QDateTime &now) const;
    int staleCount() const { return staleCountAt(QDateTime::currentDateTime()); }
    // The sum of the orders' amounts, in cents.
    double totalAmount() const;

    // The path of one order: the key escaped as one path component, as encodeURIComponent does.
    static QString holdPath(const QString &holdKey);

    QCoro::Task<void> load();
    // DELETE of the order. Nothing on success (every order with that key leaves the list at once, without a
    // reload); else the message to show, and the list stays. An answer that never came reads the list again.
    QCoro::Task<std::optional<QString>> release(QString holdKey);
    // A release of that key runs.
    bool isReleasing(const QString &holdKey) const { return m_releasing.contains(holdKey); }

Q_SIGNALS:
    void changed();

private:
    ErpApiClient &m_api;
    QList<PosHold> m_items;
    bool m_loaded = false;
    std::optional<QString> m_error;
    int m_running = 0;
    int m_issued = 0;  // loads asked for
    int m_applied = 0; // the newest load whose answer was applied
    // Released keys, with the loads asked for by then: those loads' answers leave them out.
    QHash<QString, int> m_released;
    QSet<QString> m_releasing;
};

// The till's shifts: whether one is open now (GET "/attendance/shift-status"), the last 20 shifts, the warehouse
// choices of opening one; opening and closing. Each till page owns its own.
//
// Overlapping loads are applied as for the held orders: the newest applied answer is never overwritten by an
// older one, so the load after an open or a close is what stays on screen.
class ShiftController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kHistoryLimit = 20;
    static constexpr int kWarehouseLimit = 200;

    explicit ShiftController(ErpApiClient &api, QObject *parent = nullptr);

    ShiftStatus status() const { return m_status; }
    QList<StaffShift> history() const { return m_history; }
    QList<StockWarehouseOption> warehouses() const { return m_warehouses; }
    bool loading() const { return m_running > 0; }
    bool saving() const { return m_saving; }
    // A load has finished once, whatever its outcome.
    bool loaded() const { return m_loaded; }
    // The failure of the last load's status request.
    std::optional<QString> error() const { return m_error; }
    // A status, history or warehouse answer has been read once: until then a failure has nothing to stand over.
    bool statusLoaded() const { return m_statusLoaded; }
    bool historyLoaded() const { return m_historyLoaded; }
    bool warehousesLoaded() const { return m_warehousesLoaded; }
    // The failures of the last load's history and warehouse requests (the lists read before stay).
    std::optional<QString> historyError() const { return m_historyError; }
    std::optional<QString> warehousesError() const { return m_warehousesError; }

    // The effective sales amount of the open shift; 0 without one.
    double liveAmount() const;
    // The effective sales amounts of the history, in cents.
    double historyTotal() const;

    // The three reads at once.
    QCoro::Task<void> load();
    // POST "/attendance/shift/open", sent once. Nothing on success, after the state was read again; else the
    // message to show. An answer that never came also reads the state again and says the outcome is unknown.
    QCoro::Task<std::optional<QString>> openShift(qint64 warehouseId, double startCash, double startWechat,
                                                  double startAlipay);
    // The last open or close ended without a clear answer (the state was read again after it).
    bool lastSaveUnknown() const { return m_lastSaveUnknown; }
    // POST "/attendance/shift/close", the same way; the note as given.
    QCoro::Task<std::optional<QString>> closeShift(double cashBalance, double onlineBalance, QString notes);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<std::optional<QString>> save(QString path, QJsonObject body);

    ErpApiClient &m_api;
    ShiftStatus m_status;
    QList<StaffShift> m_history;
    QList<StockWarehouseOption> m_warehouses;
    bool m_saving = false;
    bool m_lastSaveUnknown = false;
    bool m_loaded = false;
    std::optional<QString> m_error;
    std::optional<QString> m_historyError;
    std::optional<QString> m_warehousesError;
    bool m_statusLoaded = false;
    bool m_historyLoaded = false;
    bool m_warehousesLoaded = false;
    int m_running = 0;
    int m_issued = 0;
    int m_applied = 0;
};
