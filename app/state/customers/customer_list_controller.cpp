/*
 * Puts a type and a debt filter on top of the master list, and reads totals and form options from
 * the same answers as the rows. A filter setter stores its value and reloads, and queryOf() turns
 * the filters into the request. Each page taken passes through readExtras() first, so the extras
 * follow the latest page. Status stays in the base as an optional bool and is only translated
 * here.
 */
#include "customer_list_controller.h"

CustomerListController::CustomerListController(ErpApiClient &api, QObject *parent)
    : MasterListController(api, QStringLiteral("/master/customers"), true, parent)
{
}

CustomerStatusFilter CustomerListController::status() const
{
    // The name is qualified because this class's status() hides the base's. Unset reads as all,
    // true as active and false as inactive.
    const std::optional<bool> s = MasterListBase::status();
    if (!s)
        return CustomerStatusFilter::all;
    return *s ? CustomerStatusFilter::active : CustomerStatusFilter::inactive;
}

bool CustomerListController::hasFilter() const
{
    return MasterListBase::hasFilter() || m_type.has_value() || m_debtOnly;
}

ApiQuery CustomerListController::queryOf(int page) const
{
    // The base's query is only a source to pick from: the four keys taken below are copied, and
    // one that it lacks is left out, not sent empty.
    const ApiQuery master = MasterListBase::queryOf(page);
    ApiQuery q;
    auto take = [&q, &master](const QString &key) {
        if (master.contains(key))
            q.insert(key, master.value(key));
    };
    take(QStringLiteral("page"));
    take(QStringLiteral("per_page"));
    take(QStringLiteral("search"));
    if (m_type)
        q.insert(QStringLiteral("type"), customerTypeCode(*m_type));
    take(QStringLiteral("status"));
    if (m_debtOnly)
        q.insert(QStringLiteral("debt_only"), QStringLiteral("1"));
    return q;
}

void CustomerListController::setType(std::optional<CustomerType> type)
{
    if (type == m_type)
        return;
    m_type = type;
    refresh();
}

void CustomerListController::setStatus(CustomerStatusFilter filter)
{
    switch (filter) {
    case CustomerStatusFilter::all: MasterListBase::setStatus(std::nullopt); break;
    case CustomerStatusFilter::active: MasterListBase::setStatus(true); break;
    case CustomerStatusFilter::inactive: MasterListBase::setStatus(false); break;
    }
}

void CustomerListController::setDebtOnly(bool on)
{
    if (on == m_debtOnly)
        return;
    m_debtOnly = on;
    refresh();
}

QCoro::Task<ApiResult> CustomerListController::setActive(const Customer &customer, bool active)
{
    return MasterListBase::setActive(customer.id, active);
}

void CustomerListController::clearOwnFilters()
{
    // Only the fields are reset; the reload is left to the caller, so clearing both filters does
    // not send two requests from here.
    m_type.reset();
    m_debtOnly = false;
}

void CustomerListController::readExtras(const QJsonObject &body)
{
    const QJsonValue data = body.value(QStringLiteral("data"));
    if (!data.isObject())
        return;
    const QJsonObject o = data.toObject();
    // Its "types" are not read: the console's type list is fixed.
    m_summary = CustomerSummary::fromJson(o.value(QStringLiteral("summary")));
    m_levels = CustomerOption::listOf(o.value(QStringLiteral("levels")));
    m_creditLevels = CustomerOption::listOf(o.value(QStringLiteral("credit_levels")));
}

void CustomerListController::takeFirstPage(const QJsonObject &body)
{
    // The extras come first, so a listener called while the base takes the rows would already find
    // the new totals.
    readExtras(body);
    MasterListController::takeFirstPage(body);
}

int CustomerListController::takeNextPage(const QJsonObject &body)
{
    readExtras(body);
    return MasterListController::takeNextPage(body);
}
