#pragma once

#include "app/state/paginated_list_controller.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class WholeListLoad;

// A list read whole in one request: one read at a time (a load asked while one runs does
// nothing), a failure keeps the rows held and, when there are rows, is said through reloadFailed. A write reads
// the list again before it answers; one that ends while a read runs waits for one more read after it.
class WholeListController : public QObject
{
    Q_OBJECT
public:
    ~WholeListController() override;

    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    // A read has been asked for at least once.
    bool attempted() const { return m_attempted; }
    // A read has succeeded once.
    bool loaded() const { return m_loaded; }
    virtual int heldCount() const = 0;

    QCoro::Task<void> load();
    // Waits for a read that runs (its answer is the one wanted), else reads.
    QCoro::Task<void> loadOrJoin();

    // Ends the controller: later answers change nothing and nothing is signalled.
    void dispose();
    bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();
    void reloadFailed(const QString &message);

protected:
    WholeListController(ErpApiClient &api, QObject *parent);
    ErpApiClient &api() const { return m_api; }
    virtual QCoro::Task<ApiResult> fetch() = 0;
    // The rows of a successful answer.
    virtual void take(const QJsonObject &body) = 0;
    // The failure's message, or none once the list has been read again.
    QCoro::Task<std::optional<QString>> afterWrite(ApiResult result);
    QCoro::Task<void> reloadAfterWrite();
    void notify();

private:
    QCoro::Task<void> read();

    ErpApiClient &m_api;
    WholeListLoad *m_reads;
    bool m_loading = false;
    bool m_attempted = false;
    bool m_loaded = false;
    bool m_disposed = false;
    std::optional<QString> m_error;
};
