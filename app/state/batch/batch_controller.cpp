/*
 * Turns the answer's rows into typed batches, which the search and the expiry figures then read
 * without another request.
 */
#include "batch_controller.h"

BatchController::BatchController(ErpApiClient &api, QObject *parent)
    : CappedListController(api, QStringLiteral("/batches"), parent)
{
}

void BatchController::take(const QList<QJsonObject> &rows)
{
    // The new list is built aside and then replaces the old one whole, so no rows of an earlier
    // read remain.
    QList<ProductBatchRow> out;
    out.reserve(rows.size());
    for (const QJsonObject &o : rows)
        out.append(ProductBatchRow::fromJson(o));
    m_rows = std::move(out);
}

QList<ProductBatchRow> BatchController::filtered() const
{
    if (m_keyword.isEmpty())
        return m_rows;
    // Both sides are lowered: keyword "AB" becomes "ab" and finds batch "Lab-3".
    const QString needle = m_keyword.toLower();
    QList<ProductBatchRow> out;
    for (const ProductBatchRow &r : m_rows)
        if (r.batchNo.toLower().contains(needle) || r.productName.toLower().contains(needle) ||
            r.spec.toLower().contains(needle))
            out.append(r);
    return out;
}

int BatchController::countOf(BatchExpiryBand band) const
{
    int n = 0;
    // The band is asked of each row on every call, not stored here.
    for (const ProductBatchRow &r : m_rows)
        n += r.band() == band ? 1 : 0;
    return n;
}

int BatchController::expiredCount() const
{
    return countOf(BatchExpiryBand::expired);
}

int BatchController::nearCount() const
{
    return countOf(BatchExpiryBand::near);
}

void BatchController::search(const QString &text)
{
    m_keyword = text.trimmed();
    Q_EMIT changed();
}
