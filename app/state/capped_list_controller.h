#pragma once

#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

class WholeListLoad;

// A list read whole in one request of at most kPerPage rows ("per_page" 200), not paged. A load asked for while
// one runs returns at once. A failure keeps the rows held and, when there were rows, is said by reloadFailed.
// When the server holds more than the one request brought, capped() says so: the page says that it shows only
// the first rows and that its figures count those. A read asked for after a write (reloadAfterWrite) is never
// dropped: while one runs, one more follows it.
class CappedListController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 200;

    bool loading() const { return m_loading; }
    // A request has been answered (success or failure).
    bool answered() const { return m_answered; }
    std::optional<QString> error() const { return m_error; }
    // A load has succeeded and none runs now: an empty list is then truly empty.
    bool settled() const { return m_succeeded && !m_loading && !m_error; }
    // A read has succeeded once: the rows held are the server's (a failed first read is no empty list).
    bool readOnce() const { return m_succeeded; }
    bool capped() const { return m_capped; }
    // The rows held.
    virtual int heldCount() const = 0;

    QCoro::Task<void> load();
    // A read that starts after the call (one more after a running one), answered when it has ended.
    QCoro::Task<void> reloadAfterWrite();
    // Tells the listeners that something of the controller's own changed (a filter, a busy row).
    void notify() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
    void reloadFailed(const QString &message);
    // A read succeeded and its rows are held (before the change that shows them).
    void rowsTaken();

protected:
    CappedListController(ErpApiClient &api, QString path, QObject *parent);
    ErpApiClient &api() const { return m_api; }
    // The object elements of the answer's list, at most kPerPage of them.
    virtual void take(const QList<QJsonObject> &rows) = 0;
    // A second GET sent with every read at the same time (a summary of the same book); none by default. Its
    // answer, success or failure, is handed to takeCompanion once both have arrived, after the rows are taken and
    // before the change is told.
    virtual QString companionPath() const { return {}; }
    virtual void takeCompanion(const ApiResult &) {}

private:
    QCoro::Task<void> read();

    ErpApiClient &m_api;
    QString m_path;
    WholeListLoad *m_reads;
    bool m_loading = false;
    bool m_answered = false;
    bool m_succeeded = false;
    bool m_capped = false;
    std::optional<QString> m_error;
};
