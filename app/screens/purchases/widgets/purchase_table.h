#pragma once

#include "app/models/purchase.h"
#include "app/screens/list/erp_data_table.h"

#include <QSet>

class QVariantAnimation;

// One row of the purchase table: the order and its place in the loaded list (from 1).
struct PurchaseTableRow {
    int position = 0;
    Purchase purchase;
};

// The purchases of the purchases page: eleven columns, 1,206 wide, the supplier column taking the width
// beyond that (narrower, the table scrolls sideways). Closed orders are drawn faded; a busy order shows a
// turning ring in place of its actions, so that no second action can start on it.
class PurchaseTable : public ErpDataTable<PurchaseTableRow>
{
    Q_OBJECT
public:
    static constexpr int kFixedWidth = 1036;
    static constexpr int kSupplierWidth = 170;
    enum Column { Position, OrderNo, Supplier, Warehouse, Items, Total, Paid, Debt, Status, Date, Actions };

    explicit PurchaseTable(QWidget *parent = nullptr);

    void setPurchases(const QList<Purchase> &purchases);
    void appendPurchases(const QList<Purchase> &purchases);
    void setBusy(const QSet<qint64> &ids);
    QSet<qint64> busy() const { return m_busy; }

    // The action names of a row as drawn ("confirm", "cancel"; "busy" while its request runs).
    QStringList actionsOf(int row) const;

Q_SIGNALS:
    void confirmRequested(const Purchase &purchase);
    void cancelRequested(const Purchase &purchase);

private:
    QList<ErpColumn<PurchaseTableRow>> columns();
    ErpCell actionsCell(const Purchase &p);

    QSet<qint64> m_busy;
    QVariantAnimation *m_turn;
};

// The badge colour of a status: draft grey, pending amber, completed green, closed ones voided grey; an unknown
// code a neutral grey.
QColor purchaseStatusColor(PurchaseStatus status);
