/*
 * Turns the server's invoice JSON into a TaxInvoice and answers the label and search questions
 * asked of it. fromJson fills the fields through the lenient helpers; typeLabel and matches then
 * work on the stored fields alone.
 */
#include "tax_invoice.h"

#include "app/models/biz_extra.h"

QString TaxInvoice::typeLabel() const
{
    return isInput() ? QStringLiteral("进项") : QStringLiteral("销项");
}

bool TaxInvoice::matches(const QString &keyword) const
{
    if (keyword.isEmpty())
        return true;
    return invoiceNo.contains(keyword, Qt::CaseInsensitive) || invoiceCode.contains(keyword, Qt::CaseInsensitive) ||
           partnerName.contains(keyword, Qt::CaseInsensitive);
}

TaxInvoice TaxInvoice::fromJson(const QJsonObject &o)
{
    using namespace lenient;
    TaxInvoice t;
    t.id = _int(o.value(QLatin1String("id")));
    t.invoiceNo = _str(o.value(QLatin1String("invoice_no")));
    t.invoiceCode = _str(o.value(QLatin1String("invoice_code")));
    const QString type = _str(o.value(QLatin1String("type")));
    // An empty result leaves the struct's default "output" in place, so isInput stays false.
    if (!type.isEmpty())
        t.type = type;
    t.amount = _dbl(o.value(QLatin1String("amount")));
    t.taxAmount = _dbl(o.value(QLatin1String("tax_amount")));
    t.taxRate = _dbl(o.value(QLatin1String("tax_rate")));
    t.totalAmount = _dbl(o.value(QLatin1String("total_amount")));
    t.invoiceDate = _str(o.value(QLatin1String("invoice_date")));
    t.partnerName = _relName(o.value(QLatin1String("supplier")));
    // The supplier wins when both are present; the customer is read only when the supplier gives
    // no name.
    if (t.partnerName.isEmpty())
        t.partnerName = _relName(o.value(QLatin1String("customer")));
    t.status = _str(o.value(QLatin1String("status")));
    t.remarks = _str(o.value(QLatin1String("remarks")));
    return t;
}
