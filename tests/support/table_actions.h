#pragma once

#include "app/screens/list/erp_data_table.h"

#include <QtTest>

// Clicks action `action` of a table cell where a user would, failing the test when the row shows no such action
// (a row or column out of range, a hidden row).
inline void erpClickTableAction(ErpDataTableView *table, int row, int column, int action)
{
    const QRect rect = table->actionRect(row, column, action);
    QVERIFY2(rect.isValid(),
             qPrintable(QStringLiteral("no action %1 at row %2, column %3").arg(action).arg(row).arg(column)));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}
