#pragma once

#include "app/models/crm_center.h"
#include "app/screens/list/erp_data_table.h"

#include <QWidget>

class ErpPagedListBody;
class ListPageScaffold;

namespace crm_center {
class FollowUpListController;
}

// The CRM centre's follow-ups: the figures (due today and overdue over every page loaded), "记录跟进", and the
// table paged by scrolling, its due and overdue rows tinted.
class CrmFollowUpTab : public QWidget
{
    Q_OBJECT
public:
    explicit CrmFollowUpTab(crm_center::FollowUpListController &list, QWidget *parent = nullptr);

    ErpDataTable<crm_center::CrmFollowUp> *table() const { return m_table; }
    ErpPagedListBody *listBody() const { return m_body; }
    // Opens the follow-up dialog; "跟进记录已保存" once it saved.
    void create();

    // The row tint of a follow-up on a day: overdue first, then due today.
    static std::optional<QColor> rowTint(const crm_center::CrmFollowUp &f, QDate today);

private:
    QList<ErpColumn<crm_center::CrmFollowUp>> columns();
    void rebuild();

    crm_center::FollowUpListController &m_list;
    ListPageScaffold *m_parts = nullptr;
    ErpDataTable<crm_center::CrmFollowUp> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
