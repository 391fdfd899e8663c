#pragma once

#include "app/state/list/action_outcome.h"
#include "app/state/list/paginated_list_controller.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

#include <optional>

class WholeListLoad;

// A list read whole in one request, the base of every list that is not paged: one read at a time (a load asked
// while one runs does nothing), a failure keeps the rows held and, when there are rows, is said through
// reloadFailed. A write reads the list again before it answers; one that ends while a read runs waits for one more
// read after it. A write whose answer never clearly came reads the list again too and answers an unknown outcome.
// A list the server may hold more of than one request brings is capped (CappedListController): capped() then says
// so, and the page says that it shows only the first rows and that its figures count those.
class WholeListController : public QObject
{
    Q_OBJECT
public:
    ~WholeListController() override;

    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    // A read has been asked for at least once.
    bool attempted() const { return m_attempted; }
    // A read has been answered (success or failure).
    bool answered() const { return m_answered; }
    // A read has succeeded once: the rows held are the server's (a failed first read is no empty list).
    bool loaded() const { return m_loaded; }
    bool readOnce() const { return m_loaded; }
    // A read has succeeded and none runs now: an empty list is then truly empty.
    bool settled() const { return m_loaded && !m_loading && !m_error; }
    // The server holds more than the one request brought.
    bool capped() const { return m_capped; }
    // The rows held.
    virtual int heldCount() const = 0;

    QCoro::Task<void> load();
    // Waits for a read that runs (its answer is the one wanted), else reads.
    QCoro::Task<void> loadOrJoin();
    // A read that starts after the call (one more after a running one), answered when it has ended.
    QCoro::Task<void> reloadAfterWrite();

    // Ends the controller: later answers change nothing and nothing is signalled.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Tells the listeners that something of the controller's own changed (a filter, a busy row).
    void notify();

Q_SIGNALS:
    void changed();
    void reloadFailed(const QString &message);
    // A read succeeded and its rows are held (before the change that shows them).
    void rowsTaken();

protected:
    WholeListController(ErpApiClient &api, QObject *parent);
    ErpApiClient &api() const { return m_api; }
    virtual QCoro::Task<ApiResult> fetch() = 0;
    // The rows of a successful answer.
    virtual void take(const QJsonObject &body) = 0;
    // Set by take(): whether the answer left rows on the server.
    void setCapped(bool capped) { m_capped = capped; }
    // A second GET sent with every read at the same time (a summary of the same book); none by default. Its
    // answer, success or failure, is handed to takeCompanion once both have arrived, after the rows are taken and
    // before the change is told.
    virtual QString companionPath() const { return {}; }
    virtual void takeCompanion(const ApiResult &) {}
    // Done once the list has been read again; a refusal as it came; an answer that never clearly came (a time-out,
    // a lost connection, a 5xx) reads the list again and answers an unknown outcome naming readAgain
    // ("已刷新部门列表").
    QCoro::Task<WriteAnswer> afterWrite(ApiResult result, QString readAgain);

private:
    QCoro::Task<void> read();

    ErpApiClient &m_api;
    WholeListLoad *m_reads;
    bool m_loading = false;
    bool m_attempted = false;
    bool m_answered = false;
    bool m_loaded = false;
    bool m_capped = false;
    bool m_disposed = false;
    std::optional<QString> m_error;
};
