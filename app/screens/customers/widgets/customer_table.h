#pragma once

#include "app/models/customer.h"
#include "app/screens/list/erp_data_table.h"

#include <QColor>
#include <QList>
#include <QString>

// The columns of the customers table: a running number, the customer (name, a lock on the walk-in customer,
// and under it the member number or else the Uyghur name), phone, type chip, member level, discount, debt and
// credit limit (red once the debt exceeds the limit), sales, and status. 1080 px of fixed columns; with the
// page's 90 px of row actions the table is 1170 wide, and spare width goes to the customer column.
struct CustomerTable {
    static constexpr double kActionsWidth = 90;
    static constexpr double kMinimumWidth = 1170;

    static QList<ErpColumn<Customer>> columns();

    // The rate with two decimals, a trailing ".00" dropped or else one trailing "0": 95, 92.5, 88.88.
    static QString trimRate(double rate);
    // The colour of a type's chip.
    static QColor typeColor(CustomerType type);
    // The chip of a customer's type: the server's label, else the type's own.
    static ErpCell typeChip(const Customer &customer);
    // The debt and the limit, each in the danger colour once a limit is set and the debt exceeds it.
    static ErpCell debtCell(const Customer &customer);
    static ErpCell limitCell(const Customer &customer);
};
