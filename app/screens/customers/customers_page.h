#pragma once

#include "app/screens/list/master_page_scaffold.h"
#include "app/state/customers/customer_list_controller.h"

class ErpSession;

// "basic.customers" (客户管理): the customers page by page with a search, a type, status and debt-only filter,
// four figures over every customer the filters match, and their create, edit, enable / disable and delete (asked
// first; never for the walk-in customer). A click on a row edits it. Below 520 px of height under the toolbar
// the page scrolls and the list keeps 380 px.
//
// Parts are named "customer…": "customerTypeFilter", "customerDebtOnly", the cards "customerTotalCard",
// "customerActiveCard", "customerDebtCard", "customerDebtorsCard", the question "customerDeleteDialog", and
// those of the master page ("customerSearch", "customerStatusFilter", "customerTable", "customerBody", …).
class CustomersPage : public MasterPageScaffold<Customer, CustomerListController>
{
    Q_OBJECT
public:
    CustomersPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    // The question before a delete: the name, and what becomes of its sales.
    static QString deleteQuestion(const Customer &customer);
    // The share of customers owing, after the count ("占 33%"); none without customers.
    static QString debtorsSuffix(const CustomerSummary &summary);

private:
    static Config config();
};
