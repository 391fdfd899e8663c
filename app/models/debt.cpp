/*
 * Reads receivables and payables into one row type, along with the totals of a side.
 * DebtRow::fromJson tries the customer or sale key first and then the supplier or purchase key, so
 * both sides share one reader. Status texts go through debt_status::parse, which looks them up by
 * code() over all().
 */
#include "debt.h"

#include "app/models/customer.h"

#include <algorithm>

namespace {
// The first key's value unless it is absent or null; a present empty text does not fall back.
QJsonValue firstPresent(const QJsonObject &o, const char *first, const char *second)
{
    const QJsonValue v = o.value(QLatin1String(first));
    return v.isUndefined() || v.isNull() ? o.value(QLatin1String(second)) : v;
}
} // namespace

namespace debt_status {
QList<DebtStatus> all()
{
    return {DebtStatus::open, DebtStatus::paid, DebtStatus::overdue};
}

QString code(DebtStatus status)
{
    switch (status) {
    case DebtStatus::open: return QStringLiteral("open");
    case DebtStatus::paid: return QStringLiteral("paid");
    case DebtStatus::overdue: return QStringLiteral("overdue");
    }
    return QStringLiteral("open");
}

QString label(DebtStatus status)
{
    switch (status) {
    case DebtStatus::open: return QStringLiteral("未结清");
    case DebtStatus::paid: return QStringLiteral("已结清");
    case DebtStatus::overdue: return QStringLiteral("已逾期");
    }
    return QStringLiteral("未结清");
}

DebtStatus parse(const QString &text)
{
    const QString t = text.trimmed();
    // Compares against code(), so a status is readable only if all() lists it; "Paid" differs in
    // case and ends as open.
    for (DebtStatus s : all())
        if (code(s) == t)
            return s;
    return DebtStatus::open;
}
} // namespace debt_status

DebtRow DebtRow::fromJson(const QJsonObject &o, bool isReceivable)
{
    using namespace lenient;
    DebtRow r;
    r.id = _int(o.value("id"));
    r.partyName = _str(firstPresent(o, "customer_name", "supplier_name"));
    r.partyPhone = _str(firstPresent(o, "customer_phone", "supplier_phone"));
    r.docNo = _str(firstPresent(o, "sale_no", "purchase_no"));
    r.docTime = _str(firstPresent(o, "sale_time", "purchase_time"));
    r.amount = _dbl(o.value("amount"));
    r.paidAmount = _dbl(o.value("paid_amount"));
    r.remainAmount = _dbl(o.value("remain_amount"));
    r.progress = _dbl(o.value("progress"));
    // Status and the overdue flag are read from separate keys and neither is derived from the
    // other, so a row may be open and have isOverdue set.
    r.status = debt_status::parse(_str(o.value("status")));
    r.isOverdue = custBool(o.value("is_overdue"));
    // Clamped while still 64 bits wide: 5000000000 becomes 1000000 instead of being cut to an
    // unrelated int.
    r.overdueDays = int(std::clamp<qint64>(_int(o.value("overdue_days")), -1000000, 1000000));
    r.isReceivable = isReceivable;
    return r;
}

std::optional<double> DebtSummary::collectRate() const
{
    // Written as a negation so that a NaN total also gives no rate, as 0 and negative totals do.
    if (!(totalAmount > 0))
        return std::nullopt;
    // 250 paid of 1000 gives 0.25; an overpaid 1200 of 1000 is held at 1, and a negative paid
    // amount at 0.
    return std::clamp(paidAmount / totalAmount, 0.0, 1.0);
}

DebtSummary DebtSummary::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    DebtSummary s;
    s.totalAmount = _dbl(o.value("total_amount"));
    s.paidAmount = _dbl(o.value("paid_amount"));
    s.openAmount = _dbl(o.value("open_amount"));
    s.openCount = int(std::clamp<qint64>(_int(o.value("open_count")), 0, 1000000000));
    s.overdueCount = int(std::clamp<qint64>(_int(o.value("overdue_count")), 0, 1000000000));
    return s;
}
