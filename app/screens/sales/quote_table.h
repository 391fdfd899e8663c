#pragma once

#include "app/models/sales_quote.h"
#include "app/screens/list/erp_data_table.h"

#include <functional>

// The quotations as the quotations page lists them. Every row offers "按此报价再报一次"; a row the server lets
// cancel offers "作废" as well (disabled while its cancellation runs), a quotation in a state the console does
// not know never does.
class QuoteTable : public ErpDataTable<SalesQuote>
{
public:
    enum Column { Number, Customer, Lines, Amount, ValidUntil, Status, Created, Steps };

    using Step = std::function<void(const SalesQuote &)>;
    using BusyTest = std::function<bool(qint64 id)>;

    QuoteTable(Step onRequote, Step onCancel, BusyTest isBusy, QWidget *parent = nullptr);

    static QList<ErpColumn<SalesQuote>> columns(Step onRequote, Step onCancel, BusyTest isBusy);
    // warning for open, success for converted, faint otherwise.
    static QColor statusColor(QuoteStatus status);
    // The state's label; an unknown state shows the code it came with.
    static QString statusText(const SalesQuote &q);
    // "不限" without a date; red and semi-bold for an open quotation past its date.
    static ErpCell validUntilCell(const SalesQuote &q, QDate today);
};
