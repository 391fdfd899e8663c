#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class ErpApiClient;

// The product search of a dialog's "添加商品": the first matches of "/products" for a name or barcode (all products
// without one). The search asked for last is the one answered: a newer search supersedes a running one, whose
// answer says it is no longer current.
class ProductPickSearch : public QObject
{
    Q_OBJECT
public:
    struct Answer {
        bool current = false; // the answer of the search asked for last
        QList<QJsonObject> products;
        std::optional<QString> failure;
    };

    ProductPickSearch(ErpApiClient &api, int limit, QObject *parent);

    // The search asked for last runs.
    bool loading() const { return m_loading; }
    QCoro::Task<Answer> search(QString text);

private:
    ErpApiClient &m_api;
    int m_limit;
    quint64 m_seq = 0;
    bool m_loading = false;
};
