#pragma once

#include <QCoroTask>
#include <QWidget>

class ErpApiClient;
class ErpSession;
class QLabel;
class QLineEdit;
class QPushButton;

// The sign-in page: account, password and an optional enterprise number, handed to the session. It never
// navigates: a successful sign-in makes the session notify and the gate show the shell.
class QuarnLogin : public QWidget
{
    Q_OBJECT
public:
    QuarnLogin(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    static constexpr int formWidth = 460;
    static constexpr int brandMinWidth = 720;
    bool brandPanelShown() const;

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    QCoro::Task<void> login();
    void sync();

    ErpApiClient &m_api;
    ErpSession &m_session;
    QWidget *m_brand = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_enterpriseNo = nullptr;
    QPushButton *m_submit = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_baseUrl = nullptr;
    bool m_obscure = true;
    bool m_focusedOnce = false;
};
