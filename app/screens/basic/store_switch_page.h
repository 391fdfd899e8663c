#pragma once

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpPage;
class ErpSession;
class QStackedWidget;
class QWidget;
struct ErpStore;

// "门店": the stores the account may work in, the current one marked; a tap makes another one current.
class StoreSwitchPage : public QWidget
{
    Q_OBJECT
public:
    StoreSwitchPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    std::optional<qint64> switchingId() const { return m_switchingId; }
    QCoro::Task<void> switchTo(ErpStore store);

private:
    void render();

    ErpSession &m_session;
    std::optional<qint64> m_switchingId;
    ErpPage *m_page = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_tiles = nullptr;
};
