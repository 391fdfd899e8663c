#pragma once

#include "app/screens/list/erp_data_table.h"
#include "erp_ui/components/erp_paged_list.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <utility>

class QComboBox;

// The parts the quotations, sales returns and online-shop orders pages share.

// The status drop-down, 150 px wide: "全部状态" (an invalid value) and then the entries (value, label). A choice
// calls onChoose with the entry's value.
QComboBox *salesStatusBox(const QString &name, const QList<std::pair<QVariant, QString>> &entries, QWidget *parent,
                          std::function<void(const QVariant &)> onChoose);
// Shows the entry of value (the first for an invalid one) without calling back.
void salesShowStatus(QComboBox *box, const QVariant &value);

// The list body of these pages: a skeleton of 12 rows of 46 px, the failure in place only while nothing was
// ever loaded (else the rows stay and a toast says it), the count and "加载更多" under the rows.
ErpPagedListOptions salesListOptions(const QString &area);

// An amount of these lists: two decimals with group separators, no currency sign, mono 11.5 px semi-bold in the
// text colour.
ErpCell salesAmountCell(double amount);
// A customer or recipient: the name in 13 px medium weight, and under it the phone in small faint type when there
// is one.
ErpCell salesPersonCell(const QString &name, const QString &phone);
