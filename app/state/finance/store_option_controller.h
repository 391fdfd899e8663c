#pragma once

#include "app/models/salary.h"
#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The stores a form offers ("/stores"), read when the form opens and again on its "重试". One read at a time: a
// read asked while one runs does nothing. A failure keeps no store list that looks like a business without stores:
// error() says it, and the stores held before stay. Stores without a usable id are left out.
class StoreOptionController : public QObject
{
    Q_OBJECT
public:
    explicit StoreOptionController(ErpApiClient &api, QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QList<StoreOption> &stores() const { return m_stores; }

    // Answered when the read has ended (at once while one runs).
    QCoro::Task<void> load();

Q_SIGNALS:
    // A read started or ended.
    void changed();

private:
    ErpApiClient &m_api;
    bool m_loading = false;
    std::optional<QString> m_error;
    QList<StoreOption> m_stores;
};
