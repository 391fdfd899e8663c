#pragma once

#include "app/models/stock_transfer.h"
#include "app/screens/list/erp_data_table.h"

#include <functional>

// The transfer orders as the transfers page lists them: number, route, lines and pieces, status, day and the
// row's steps. Pending orders are tinted and offer "确认" and "取消", both disabled while the order is busy;
// every other order (an unknown state included) offers nothing. 960 px of fixed columns; the route takes
// what is wider.
class TransferTable : public ErpDataTable<StockTransfer>
{
public:
    enum Column { Number, Route, Pieces, Status, Day, Steps };
    static constexpr int kBaseWidth = 960;

    using Step = std::function<void(const StockTransfer &)>;
    using BusyTest = std::function<bool(qint64 id)>;

    TransferTable(Step onConfirm, Step onCancel, BusyTest isBusy, QWidget *parent = nullptr);

    static QList<ErpColumn<StockTransfer>> columns(Step onConfirm, Step onCancel, BusyTest isBusy);
    // The warning colour at 4 % for a pending order; none otherwise.
    static std::optional<QColor> rowTint(const StockTransfer &t);
    // The badge's colour: warning for pending, success for completed, faint otherwise.
    static QColor statusColor(TransferStatus status);
    // The badge's text: the state's label; an unknown state shows the code it came with.
    static QString statusText(const StockTransfer &t);
};
