#pragma once

#include "app/state/action_outcome.h"
#include "app/state/paginated_list_controller.h"

#include <QCoroTask>
#include <QObject>

#include <optional>

class WholeListLoad;

// A list read whole in one request: one read at a time (a load asked while one runs does
// nothing), a failure keeps the rows held and, when there are rows, is said through reloadFailed. A write reads
// the list again before it answers; one that ends while a read runs waits for one more read after it. A write
// whose answer never clearly came reads the list again too and answers an unknown outcome.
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
    // Done once the list has been read again; a refusal as it came; an answer that never clearly came (a time-out,
    // a lost connection, a 5xx) reads the list again and answers an unknown outcome naming readAgain
    // ("已刷新部门列表").
    QCoro::Task<WriteAnswer> afterWrite(ApiResult result, QString readAgain);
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
