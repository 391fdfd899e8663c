#pragma once

#include "app/models/crm_center.h"
#include "app/screens/list/erp_data_table.h"

#include <QCoroTask>
#include <QWidget>

class ErpChipGroup;
class ErpPagedListBody;
class ListPageScaffold;

namespace crm_center {
class OpportunityListController;
}

// The CRM centre's opportunities: the figures over the rows loaded (open, weighted, won), the stage chips, the
// table paged by scrolling with each open row's won and lost buttons, and "新建商机".
class CrmOpportunityTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kActionColumn = 5;

    explicit CrmOpportunityTab(crm_center::OpportunityListController &list, QWidget *parent = nullptr);

    ErpDataTable<crm_center::CrmOpportunity> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpChipGroup *stageChips() const { return m_chips; }
    void create();
    // Moves a row to "won" or "lost" and says how it went.
    QCoro::Task<void> advance(crm_center::CrmOpportunity row, crm_center::OpportunityStatus stage);

    // The bar's colour for a probability share, and a stage's badge colour.
    static QColor probabilityColor(double ratio);
    static QColor stageColor(const QString &code);
    static std::optional<QColor> rowTint(const crm_center::CrmOpportunity &row);

private:
    QList<ErpColumn<crm_center::CrmOpportunity>> columns();
    void rebuild();

    crm_center::OpportunityListController &m_list;
    ListPageScaffold *m_parts = nullptr;
    ErpChipGroup *m_chips = nullptr;
    ErpDataTable<crm_center::CrmOpportunity> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
