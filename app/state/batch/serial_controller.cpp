/*
 * Keeps two independent things: the ledger rows, filled through the base class's read, and the
 * trace of one number, which sends its own request. Both announce themselves through the same
 * changed signal.
 */
#include "serial_controller.h"

#include <QPointer>

SerialController::SerialController(ErpApiClient &api, QObject *parent)
    : CappedListController(api, QStringLiteral("/serials"), parent)
    , m_api(api)
{
}

void SerialController::take(const QList<QJsonObject> &rows)
{
    QList<SerialRow> out;
    out.reserve(rows.size());
    for (const QJsonObject &o : rows)
        out.append(SerialRow::fromJson(o));
    m_rows = std::move(out);
}

int SerialController::inStockCount() const
{
    int n = 0;
    for (const SerialRow &r : m_rows)
        n += r.status == QLatin1String("in_stock") ? 1 : 0;
    return n;
}

QCoro::Task<void> SerialController::trace(QString text)
{
    QPointer<SerialController> self(this);
    // Raised before the blank check, so a blank number also makes a running trace stale and its
    // answer cannot replace the message.
    const quint64 seq = ++m_traceSeq;
    const QString number = text.trimmed();
    if (number.isEmpty()) {
        m_tracing = false;
        m_traceError = QStringLiteral("请输入序列号");
        Q_EMIT changed();
        co_return;
    }
    m_tracing = true;
    m_traceError.reset();
    m_lookup.reset();
    Q_EMIT changed();
    ApiQuery query;
    query.insert(QStringLiteral("serial_no"), number);
    const ApiResult result = co_await m_api.get(QStringLiteral("/serials/lookup"), query);
    // The pointer is tested first, as m_traceSeq is gone with the controller. If trace 1 answers
    // after trace 2 began, 1 differs from 2 and it leaves without touching m_tracing, which now
    // belongs to trace 2.
    if (!self || seq != m_traceSeq)
        co_return;
    m_tracing = false;
    if (result.ok()) {
        const QJsonObject body = result.value();
        const QJsonValue data = body.value(QLatin1String("data"));
        // The record may stand under "data" or be the body itself; a "data" holding a list or text
        // ends in the format error.
        const QJsonValue value = data.isUndefined() || data.isNull() ? QJsonValue(body) : data;
        // An answer that holds no record is said, not taken for "nothing traced yet".
        if (value.isObject())
            m_lookup = SerialLookup::fromJson(value.toObject());
        else
            m_traceError = QStringLiteral("数据格式异常");
    } else {
        m_traceError = result.userMessage();
    }
    Q_EMIT changed();
}

void SerialController::clearLookup()
{
    ++m_traceSeq;
    m_tracing = false;
    m_lookup.reset();
    m_traceError.reset();
    Q_EMIT changed();
}
