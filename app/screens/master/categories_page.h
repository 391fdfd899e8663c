#pragma once

#include "app/screens/list/master_page_scaffold.h"

class ErpSession;

// "basic.categories": the product categories as a tree (each followed by its sub-categories), searched and
// filtered by state, created, edited, enabled or disabled and deleted (not while they hold products).
// Parts are named "category…" (the scaffold's names).
class CategoriesPage : public MasterPageScaffold<Category, CategoryListController>
{
    Q_OBJECT
public:
    CategoriesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

private:
    static Config config();
};
