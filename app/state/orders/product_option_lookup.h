#pragma once

#include "app/models/product_option.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// The products a dialog's picker offers: the first page of "/products", with the server's total so that a cap
// can be said. Loading until the first answer; a failure keeps what an earlier answer brought.
class ProductOptionSource : public QObject
{
    Q_OBJECT
public:
    ProductOptionSource(ErpApiClient &api, int limit, QObject *parent);

    bool loading() const { return m_loading; }
    const QList<ProductOption> &items() const { return m_items; }
    // The failure as the user reads it.
    const std::optional<QString> &error() const { return m_error; }
    // The server holds more products than the one request brought.
    bool capped() const { return !m_loading && m_total > m_items.size(); }
    QString capText() const;
    QString failureText() const;

    // Started by its dialog, which redraws once the request is on its way and again when this ends.
    QCoro::Task<void> load();

private:
    ErpApiClient &m_api;
    int m_limit;
    QList<ProductOption> m_items;
    int m_total = 0;
    bool m_loading = true;
    std::optional<QString> m_error;
};
