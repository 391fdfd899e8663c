#pragma once

#include "app/models/product_tag.h"
#include "erp_core/api/erp_api_client.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <optional>

// Every product tag of the business, read in one request of at most 200.
class ProductTagController : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 200;

    explicit ProductTagController(ErpApiClient &api, QObject *parent = nullptr);

    QList<ProductTag> tags() const { return m_tags; }
    bool loading() const { return m_loading; }
    // A request has been answered (success or failure).
    bool answered() const { return m_answered; }
    std::optional<QString> error() const { return m_error; }
    // The server holds more tags than the one request brought.
    bool capped() const { return m_total > m_tags.size(); }

    // Does nothing while a request runs; a failure keeps the tags held.
    QCoro::Task<void> load();

Q_SIGNALS:
    void changed();
    // A reload failed while tags were held (they stay).
    void reloadFailed(const QString &message);

private:
    ErpApiClient &m_api;
    QList<ProductTag> m_tags;
    qint64 m_total = 0;
    bool m_loading = false;
    bool m_answered = false;
    std::optional<QString> m_error;
};
