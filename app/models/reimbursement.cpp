/*
 * Reads expense claims from JSON and gives their type and status codes the texts and colours shown
 * to the user. Two fixed tables of code and label hold the known values, and the label lookups
 * walk them in order. A code found in neither table is kept on the claim and shown unchanged, so a
 * new server code does not get lost or mislabelled. Colours are chosen by separate comparisons,
 * not from the status table.
 */
#include "reimbursement.h"

#include "app/models/biz_extra.h"
#include "erp_ui/tokens/erp_theme.h"

Reimbursement Reimbursement::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    Reimbursement r;
    r.id = _int(o.value(QStringLiteral("id")));
    r.employeeName = _str(o.value(QStringLiteral("employee_name")));
    r.department = _str(o.value(QStringLiteral("department")));
    // An empty or missing type leaves the member's default, "other". Any other text is stored
    // without checking it against the table.
    if (const QString type = _str(o.value(QStringLiteral("type"))); !type.isEmpty())
        r.type = type;
    r.amount = _dbl(o.value(QStringLiteral("amount")));
    r.notes = _str(o.value(QStringLiteral("notes")));
    // An empty or missing status likewise leaves "pending", so isPending() is true for such a
    // claim.
    if (const QString status = _str(o.value(QStringLiteral("status"))); !status.isEmpty())
        r.status = status;
    return r;
}

QString Reimbursement::typeLabel() const
{
    // The comparison is exact, letter case included: "fuel" finds its label, while "Fuel" is
    // returned as "Fuel".
    for (const auto &[code, label] : reimbursement::expenseTypes())
        if (code == type)
            return label;
    return type;
}

namespace reimbursement {
const QList<QPair<QString, QString>> &expenseTypes()
{
    // The codes are matched against the type stored on claims, so changing one here makes claims
    // that carry the old code show the bare code. The row order is the order callers see.
    static const QList<QPair<QString, QString>> list{
        {QStringLiteral("fuel"), QStringLiteral("燃油费")},
        {QStringLiteral("travel"), QStringLiteral("出差费")},
        {QStringLiteral("labor"), QStringLiteral("人工费")},
        {QStringLiteral("freight_expense"), QStringLiteral("运费")},
        {QStringLiteral("material"), QStringLiteral("包工物品费")},
        {QStringLiteral("meal"), QStringLiteral("伙食费")},
        {QStringLiteral("electricity"), QStringLiteral("电费")},
        {QStringLiteral("water"), QStringLiteral("水费")},
        {QStringLiteral("garbage"), QStringLiteral("垃圾费")},
        {QStringLiteral("management"), QStringLiteral("管理费")},
        {QStringLiteral("advertising"), QStringLiteral("广告费")},
        {QStringLiteral("heating"), QStringLiteral("暖气费")},
        {QStringLiteral("repair"), QStringLiteral("维修费")},
        {QStringLiteral("renovation"), QStringLiteral("装修费")},
        {QStringLiteral("medical"), QStringLiteral("医疗费")},
        {QStringLiteral("tax"), QStringLiteral("税费")},
        {QStringLiteral("maintenance"), QStringLiteral("保养费")},
        {QStringLiteral("parking"), QStringLiteral("停车费")},
        {QStringLiteral("rent"), QStringLiteral("房租")},
        {QStringLiteral("highway"), QStringLiteral("公路费")},
        {QStringLiteral("other"), QStringLiteral("其他")},
    };
    return list;
}

const QList<QPair<QString, QString>> &statuses()
{
    // A row added here gives the status a label only; statusColor() needs its own branch, or the
    // badge stays muted.
    static const QList<QPair<QString, QString>> list{{QStringLiteral("pending"), QStringLiteral("待审批")},
                                                     {QStringLiteral("approved"), QStringLiteral("已批准")},
                                                     {QStringLiteral("paid"), QStringLiteral("已付款")},
                                                     {QStringLiteral("rejected"), QStringLiteral("已驳回")}};
    return list;
}

QString statusLabel(const QString &status)
{
    for (const auto &[code, label] : statuses())
        if (code == status)
            return label;
    // A code this version does not know is said as it is, never as one it knows.
    return status;
}

QColor statusColor(const QString &status)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // Approved and paid share one colour, so only the label tells them apart on a badge.
    if (status == QLatin1String("approved") || status == QLatin1String("paid"))
        return c.successColor;
    if (status == QLatin1String("rejected"))
        return c.dangerColor;
    if (status == QLatin1String("pending"))
        return c.warningColor;
    // Reached by an empty status as well as by an unfamiliar code.
    return c.textMuted;
}
} // namespace reimbursement
