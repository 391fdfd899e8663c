#pragma once

#include "app/state/order_draft_controller.h"

#include <QWidget>

class ErpApiClient;
class ErpSession;

// The one order-entry page, for sales and for purchases. It is pushed as a full page
// (ErpPageRoute::push) and answers true after a successful save, false on "取消" (an invalid answer when
// the user went back).
class OrderCreatePage : public QWidget
{
    Q_OBJECT
public:
    OrderCreatePage(ErpApiClient &api, ErpSession &session, OrderKind kind, QWidget *parent = nullptr);

    OrderKind kind() const { return m_kind; }

private:
    ErpApiClient &m_api;
    ErpSession &m_session;
    OrderKind m_kind;
};
