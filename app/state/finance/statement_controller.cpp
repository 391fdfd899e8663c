/*
 * Reads the partners of the current kind and the statement of one of them, each through its own
 * numbered request. A request raises its counter before it is sent and applies its answer only if
 * the number is still the newest. setKind() empties what belonged to the old kind before it reads
 * the new partners, and search() changes only what filteredPartners() returns. Both reads write
 * the one m_error, so starting either clears the other's message.
 */
#include "statement_controller.h"

#include "app/models/biz_extra.h"
#include "app/state/list/paginated_list_controller.h"
#include "erp_core/api/erp_api_client.h"

#include <QPointer>

StatementController::StatementController(ErpApiClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{
}

void StatementController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QList<StatementPartnerRow> StatementController::filteredPartners() const
{
    if (m_keyword.isEmpty())
        return m_partners;
    // The needle and the names are both lowered, so "ab" finds "ABC".
    const QString needle = m_keyword.toLower();
    QList<StatementPartnerRow> out;
    for (const StatementPartnerRow &p : m_partners)
        if (p.name.toLower().contains(needle) || p.phone.contains(needle))
            out.append(p);
    return out;
}

QCoro::Task<void> StatementController::loadPartners()
{
    QPointer<StatementController> self(this);
    const int mine = ++m_partnerSeq;
    m_partnersLoading = true;
    m_error.reset();
    notify();
    const QString path = QStringLiteral("/statement/partners");
    const ApiQuery query{{QStringLiteral("kind"), m_kind}};
    const ApiResult result = co_await m_api.get(path, query);
    // A newer read has taken over the loading flag, so a superseded one leaves without touching
    // it.
    if (!self || m_disposed || mine != m_partnerSeq)
        co_return;
    m_partnersLoading = false;
    if (result.ok()) {
        m_partners = erpRecordsOf<StatementPartnerRow>(result.value());
        m_partnersRead = true;
    } else {
        m_error = result.userMessage();
        // With partners still on show the failure is also signalled. After a change of kind the
        // list is empty, so a failed read is told by m_error alone.
        if (!m_partners.isEmpty())
            Q_EMIT partnersFailed(*m_error);
    }
    notify();
}

QCoro::Task<void> StatementController::setKind(QString kind)
{
    if (kind == m_kind)
        co_return;
    // The new kind must stand before loadPartners() runs, which sends m_kind in its query.
    m_kind = kind;
    m_partners.clear();
    m_partnersRead = false;
    m_selected.reset();
    m_statement.reset();
    // A statement on its way belongs to the kind before.
    ++m_statementSeq;
    // The superseded request returns before it would lower this flag, so it is lowered here;
    // otherwise the statement would seem to load for ever.
    m_statementLoading = false;
    co_await loadPartners();
}

void StatementController::search(const QString &text)
{
    m_keyword = text.trimmed();
    notify();
}

QCoro::Task<void> StatementController::openDetail(StatementPartnerRow partner)
{
    QPointer<StatementController> self(this);
    const int mine = ++m_statementSeq;
    m_selected = partner;
    m_statementLoading = true;
    m_statement.reset();
    m_error.reset();
    notify();
    // The kind names both the path and the id parameter: for "supplier" and partner 7 this asks
    // "/statement/supplier" with supplier_id=7.
    const QString path = QStringLiteral("/statement/") + m_kind;
    const ApiQuery query{{m_kind + QStringLiteral("_id"), QString::number(partner.id)},
                         {QStringLiteral("with_items"), QStringLiteral("1")}};
    const ApiResult result = co_await m_api.get(path, query);
    if (!self || m_disposed || mine != m_statementSeq)
        co_return;
    m_statementLoading = false;
    if (result.ok()) {
        // A null "data" is no statement.
        const QJsonValue data = lenient::_payloadOrNull(result.value());
        // Without an object the statement stays empty and no error is set, which differs from a
        // failed request.
        if (data.isObject())
            m_statement = CustomerStatement::fromJson(data.toObject());
    } else {
        m_error = result.userMessage();
    }
    notify();
}

void StatementController::dispose()
{
    m_disposed = true;
}
