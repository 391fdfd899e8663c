#pragma once

#include "erp_ui/layout/erp_page.h"

class CardListView;
class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListChipFilter;
class ListPageScaffold;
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
    CardListView *cards() const { return m_cards; }
    ErpPagedListBody *listBody() const { return m_body; }
    ListChipFilter *filter() const { return m_filter; }
    QLabel *totalLabel() const { return m_total; }

    // The colour of a row of the status: amber pending, faint cancelled, green otherwise.
    static QColor statusColor(const QString &status);

private:
    void rebuild();

    PointExchangeController *m_list;
    ListPageScaffold *m_parts = nullptr;
    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
    ListChipFilter *m_filter = nullptr;
    QLabel *m_total = nullptr;
};
