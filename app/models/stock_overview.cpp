#include "stock_overview.h"

QString stockViewFilterLabel(StockViewFilter view)
{
    switch (view) {
    case StockViewFilter::all: return QStringLiteral("全部");
    case StockViewFilter::negative: return QStringLiteral("负库存");
    case StockViewFilter::zero: return QStringLiteral("零库存");
    }
    return QString();
}

const QList<StockViewFilter> &stockViewFilters()
{
    static const QList<StockViewFilter> all{StockViewFilter::all, StockViewFilter::negative, StockViewFilter::zero};
    return all;
}

bool stockViewAccepts(StockViewFilter view, const StockRow &row)
{
    switch (view) {
    case StockViewFilter::all: return true;
    case StockViewFilter::negative: return row.quantityReadable && row.quantity < 0;
    case StockViewFilter::zero: return row.quantityReadable && row.quantity == 0;
    }
    return false;
}

StockPageSummary StockPageSummary::of(const QList<StockRow> &rows)
{
    StockPageSummary s;
    s.rows = int(rows.size());
    for (const StockRow &row : rows) {
        s.stockValue += row.totalValue;
        if (stockViewAccepts(StockViewFilter::negative, row))
            ++s.negativeCount;
        else if (stockViewAccepts(StockViewFilter::zero, row))
            ++s.zeroCount;
    }
    return s;
}
