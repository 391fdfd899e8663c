#pragma once

#include "app/screens/list/master_page_scaffold.h"

class ErpSession;

// "basic.suppliers": the suppliers page by page with what is owed to them, four summary figures over the
// loaded pages, and their create, edit, enable / disable and delete (refused while they have purchases).
// Parts are named "supplier…"; the summary cards "supplierTotalCard", "supplierActiveCard",
// "supplierDebtCard", "supplierWithDebtCard".
class SuppliersPage : public MasterPageScaffold<Supplier, SupplierListController>
{
    Q_OBJECT
public:
    SuppliersPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

private:
    static Config config();
};
