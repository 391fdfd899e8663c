/*
 * Reads deposits and derives what a list shows for them: party label, status label and badge
 * colour. fromJson overwrites the default type and status only with non-empty texts, and isActive
 * joins the status code with the remaining balance, which statusColor then builds on.
 */
#include "deposit.h"

#include "app/models/biz_extra.h"
#include "erp_ui/tokens/erp_theme.h"

#include <cmath>

// Both conditions must hold: a balance of 0.01 rounds to 1 cent and counts, while any balance
// under a "used" status does not.
bool Deposit::isActive() const
{
    // In whole cents: a balance of 0.001 leaves nothing to use.
    return status == QLatin1String("active") && std::round(balance * 100) > 0;
}

QString Deposit::partyLabel() const
{
    return isCustomer() ? QStringLiteral("客户") : QStringLiteral("供应商");
}

Deposit Deposit::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    Deposit d;
    d.id = _int(o.value(QLatin1String("id")));
    const QString type = _str(o.value(QLatin1String("type")));
    // An empty type keeps "customer". Storing it would make the deposit a supplier's, since
    // isCustomer() accepts that one code only.
    if (!type.isEmpty())
        d.type = type;
    d.partyName = _relName(o.value(QLatin1String("customer")));
    if (d.partyName.isEmpty())
        d.partyName = _relName(o.value(QLatin1String("supplier")));
    d.amount = _dbl(o.value(QLatin1String("amount")));
    d.balance = _dbl(o.value(QLatin1String("balance")));
    d.usedAmount = _dbl(o.value(QLatin1String("used_amount")));
    const QString status = _str(o.value(QLatin1String("status")));
    if (!status.isEmpty())
        d.status = status;
    d.notes = _str(o.value(QLatin1String("notes")));
    d.createdAt = _str(o.value(QLatin1String("created_at")));
    return d;
}

namespace deposit {
QString statusLabel(const QString &status)
{
    if (status == QLatin1String("active"))
        return QStringLiteral("有效");
    if (status == QLatin1String("used"))
        return QStringLiteral("已用完");
    if (status == QLatin1String("returned"))
        return QStringLiteral("已退还");
    return status;
}

QColor statusColor(const Deposit &d)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    if (d.isActive())
        return c.successColor;
    // "active" arrives here only when isActive() has refused it, that is with no whole cent left,
    // so an emptied deposit looks like a used one.
    if (d.status == QLatin1String("active") || d.status == QLatin1String("used") ||
        d.status == QLatin1String("returned"))
        return c.textFaint;
    return c.textMuted;
}
} // namespace deposit
