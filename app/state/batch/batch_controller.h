#pragma once

#include "app/models/product_batch.h"
#include "app/state/list/capped_list_controller.h"

#include <QList>

// The store's product batches, read whole (one request of at most 200) and searched locally.
class BatchController : public CappedListController
{
    Q_OBJECT
public:
    explicit BatchController(ErpApiClient &api, QObject *parent = nullptr);

    const QList<ProductBatchRow> &rows() const { return m_rows; }
    QString keyword() const { return m_keyword; }
    // The rows whose batch number, product name or 规格 contains the keyword, in lower case; all without one.
    QList<ProductBatchRow> filtered() const;
    // Over all rows, whatever the search shows.
    int expiredCount() const;
    int nearCount() const;

    // The keyword becomes the trimmed text; no request. Notifies every time.
    void search(const QString &text);

    int heldCount() const override { return int(m_rows.size()); }

protected:
    void take(const QList<QJsonObject> &rows) override;

private:
    int countOf(BatchExpiryBand band) const;

    QList<ProductBatchRow> m_rows;
    QString m_keyword;
};
