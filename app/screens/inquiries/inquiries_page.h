#pragma once

#include "app/models/inquiry.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ErpStatCard;
class InquiryListController;
class QComboBox;
class QLineEdit;
class QPushButton;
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
    QWidget *buildToolbar();
    QWidget *buildBody();
    void rebuild();
    QCoro::Task<void> open(InquiryRow row);
    QCoro::Task<void> create();

    ErpApiClient &m_api;
    InquiryListController *m_c;

    QPushButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_status = nullptr;
    QPushButton *m_clearFilters = nullptr;
    ErpStatCard *m_statTotal = nullptr;
    ErpStatCard *m_statPending = nullptr;
    ErpStatCard *m_statDraft = nullptr;
    ErpDataTable<InquiryRow> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
