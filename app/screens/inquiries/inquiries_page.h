#pragma once

#include "app/models/inquiry.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpFlowLayout;
class ErpPagedListBody;
class ErpSession;
class InquiryListController;
class ListPageScaffold;
class QComboBox;
template <typename T> class ErpDataTable;

// "purchases.inquiries": inquiries to suppliers as a searchable, filterable, server-paged table with three
// figures; a row opens the inquiry as a full page (the list is read again when it closes) and "新建询价" the
// create dialog.
class InquiriesPage : public ErpPage
{
    Q_OBJECT
public:
    InquiriesPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~InquiriesPage() override;

    InquiryListController *controller() const { return m_c; }
    ErpPagedListBody *listBody() const { return m_body; }

private:
    void addFilters(ErpFlowLayout *flow, QWidget *toolbar);
    QCoro::Task<void> open(InquiryRow row);
    QCoro::Task<void> create();

    ErpApiClient &m_api;
    InquiryListController *m_c;

    ListPageScaffold *m_parts = nullptr;
    QComboBox *m_status = nullptr;
    ErpDataTable<InquiryRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
