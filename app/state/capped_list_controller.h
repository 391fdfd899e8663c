#pragma once

#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <optional>

// A list read whole in one request of at most kPerPage rows ("per_page" 200), not paged. A load asked for while
// one runs returns at once. A failure keeps the rows held and, when there were rows, is said by reloadFailed.
// When the server holds more than the one request brought, capped() says so: the page says that it shows only
// the first rows and that its figures count those.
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
    bool capped() const { return m_capped; }
    // The rows held.
    virtual int heldCount() const = 0;

    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();
    void reloadFailed(const QString &message);

protected:
    CappedListController(ErpApiClient &api, QString path, QObject *parent);
    // The object elements of the answer's list, at most kPerPage of them.
    virtual void take(const QList<QJsonObject> &rows) = 0;

private:
    ErpApiClient &m_api;
    QString m_path;
    bool m_loading = false;
    bool m_answered = false;
    bool m_succeeded = false;
    bool m_capped = false;
    std::optional<QString> m_error;
};
