#pragma once

#include "app/screens/members/member_center_parts.h"
#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpSession;
class PointExchangeController;
class QLabel;
class QPushButton;

// "basic.pointExchanges": the exchanges in which customers gave points for goods at the till, page by page as the
// list scrolls, filtered by status, with the number found. It only reads.
class PointExchangePage : public ErpPage
{
    Q_OBJECT
public:
    PointExchangePage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PointExchangePage() override;

    PointExchangeController *controller() const { return m_list; }
    const member_center::ListView &listView() const { return m_view; }
    member_center::FilterButtons *filter() const { return m_filter; }
    QLabel *totalLabel() const { return m_total; }

    // The colour of a row of the status: amber pending, faint cancelled, green otherwise.
    static QColor statusColor(const QString &status);

private:
    void rebuild();

    PointExchangeController *m_list;
    member_center::ListView m_view;
    member_center::FilterButtons *m_filter = nullptr;
    QLabel *m_total = nullptr;
    QPushButton *m_refresh = nullptr;
};
