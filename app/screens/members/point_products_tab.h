#pragma once

#include "app/models/membership.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpPagedListBody;
class ErpSegmentedButton;
class ListPageScaffold;
class PointProductListController;

// The points shop's products: two figures, "上架商品", the search and shelf filter, and the table of point
// products with their edit and remove buttons. The table pages by scrolling.
class PointProductsTab : public QWidget
{
    Q_OBJECT
public:
    PointProductsTab(ErpApiClient &api, PointProductListController &points, QWidget *parent = nullptr);

    ErpDataTable<PointProduct> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }

    void edit(std::optional<PointProduct> existing);
    QCoro::Task<void> remove(PointProduct product);

private:
    QList<ErpColumn<PointProduct>> columns();
    void rebuild();

    ErpApiClient &m_api;
    PointProductListController &m_points;
    ListPageScaffold *m_parts = nullptr;
    ErpSegmentedButton *m_status = nullptr;
    ErpDataTable<PointProduct> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QSet<qint64> m_removing; // rows whose removal runs
};
