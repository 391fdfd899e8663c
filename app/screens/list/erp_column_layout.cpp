#include "app/screens/list/erp_data_table.h"

ErpColumnLayout erpColumnLayout(const QList<double> &baseWidths, const QList<bool> &flex, double available,
                                const QList<double> &weights)
{
    auto weightOf = [&weights](qsizetype i) { return i < weights.size() && weights[i] > 0 ? weights[i] : 1.0; };
    double sum = 0;
    double flexWeights = 0;
    for (qsizetype i = 0; i < baseWidths.size(); ++i) {
        sum += baseWidths[i];
        if (flex.value(i))
            flexWeights += weightOf(i);
    }
    const double spare = available > sum ? available - sum : 0;
    ErpColumnLayout out;
    for (qsizetype i = 0; i < baseWidths.size(); ++i) {
        const bool takes = flex.value(i) && flexWeights > 0;
        out.widths.append(takes ? baseWidths[i] + spare * weightOf(i) / flexWeights : baseWidths[i]);
    }
    out.tableWidth = sum + spare;
    return out;
}

ErpColumnLayout erpColumnLayout(const QList<ErpColumnRoom> &columns, double available)
{
    QList<double> base;
    QList<bool> flex;
    QList<double> weights;
    double sum = 0;
    for (const ErpColumnRoom &c : columns) {
        base << c.width;
        flex << c.flex;
        weights << c.weight;
        sum += c.width;
    }
    if (sum <= available)
        return erpColumnLayout(base, flex, available, weights);
    ErpColumnLayout out;
    out.widths = base;
    double excess = sum - available;
    using Yield = ErpColumnRoom::Yield;
    for (const Yield round : {Yield::first, Yield::second, Yield::last}) {
        if (excess <= 0)
            break;
        // The level L the round's columns are cut down to: each gives min(width, max(minimum, L)). What the round
        // can give at most is what brings each to its minimum; below that the level search is not needed.
        QList<qsizetype> members;
        double most = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (columns[i].yield != round)
                continue;
            const double floor = qMin(columns[i].minimum, out.widths[i]);
            if (out.widths[i] > floor) {
                members << i;
                most += out.widths[i] - floor;
            }
        }
        if (members.isEmpty())
            continue;
        const auto floorOf = [&](qsizetype i) { return qMin(columns[i].minimum, out.widths[i]); };
        if (most <= excess) {
            for (qsizetype i : members)
                out.widths[i] = floorOf(i);
            excess -= most;
            continue;
        }
        // Given at level L: the sum of max(0, width - max(floor, L)); it falls as L rises. Bisection to a tenth of
        // a pixel, then the level taken so that exactly the excess is given.
        const auto givenAt = [&](double level) {
            double given = 0;
            for (qsizetype i : members)
                given += qMax(0.0, out.widths[i] - qMax(floorOf(i), level));
            return given;
        };
        double low = 0;
        double high = 0;
        for (qsizetype i : members)
            high = qMax(high, out.widths[i]);
        for (int step = 0; step < 60 && high - low > 1e-6; ++step) {
            const double mid = (low + high) / 2;
            if (givenAt(mid) >= excess)
                low = mid;
            else
                high = mid;
        }
        for (qsizetype i : members)
            out.widths[i] = qMin(out.widths[i], qMax(floorOf(i), low));
        excess = 0;
    }
    out.tableWidth = 0;
    for (double w : out.widths)
        out.tableWidth += w;
    return out;
}
