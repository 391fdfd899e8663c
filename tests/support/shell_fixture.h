/*
 * Registers the answers a console asks for between its sign-in and its dashboard, then runs a real
 * host against them. The constructor only fills the fake server; start() creates and shows the
 * host, and it has to come before login(), shell() and signInThroughUi(), which search inside that
 * host. The sign-in and bootstrap answers read the permissions, plugins and stores fields when a
 * request arrives, so a test can change them up to the moment it signs in.
 */
#pragma once

#include "app/quarn_app.h"
#include "app/screens/quarn_login.h"
#include "app/screens/quarn_shell.h"
#include "erp_core/state/erp_session.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// A console over a fake server: a host with its own preference file and an in-memory credential store.
struct ShellFixture {
    // Members are destroyed in reverse order, so the host goes first, while its server and the
    // folder of its preference file still exist.
    FakeServer server;
    QTemporaryDir dir;
    std::unique_ptr<QuarnHost> host;
    QJsonObject permissions{{"names", QJsonArray{}}, {"all", true}};
    QJsonArray plugins{"pharmacy_gsp"};
    QJsonArray stores{QJsonObject{{"id", 1}, {"name", "一号店"}, {"code", "S1"}, {"address", "解放路 1 号"}},
                      QJsonObject{{"id", 2}, {"name", "二号店"}}};

    ShellFixture()
    {
        server.on("POST", "/login", [this](const FakeRequest &r) {
            // Only the password is checked: another one than "secret" gets a 422 with a message,
            // whatever the account.
            if (r.json().value("password").toString() != "secret")
                return FakeResponse::json(QJsonObject{{"message", "账号或密码错误"}}, 422);
            return FakeResponse::json(QJsonObject{{"token", "tok"},
                                                  {"user", QJsonObject{{"id", 1}, {"name", "阿依古丽"}}},
                                                  {"enterprise_name", "塔尔维克"},
                                                  {"stores", stores}});
        });
        server.on("GET", "/desktop/bootstrap", [this](const FakeRequest &) {
            return FakeResponse::json(
                QJsonObject{{"data", QJsonObject{{"permissions", permissions},
                                                 {"industry_modules", QJsonObject{{"plugins", plugins}}},
                                                 {"stores", stores}}}});
        });
        server.onJson("POST", "/logout", QJsonObject{});
        server.onJson("GET", "/dashboard",
                      QJsonObject{{"data", QJsonObject{{"today_sales", 100}, {"today_orders", 3}}}});
        server.onJson("GET", "/dashboard/trend", QJsonObject{{"data", QJsonObject{{"sales", QJsonArray{1, 2, 3}}}}});
        server.onJson("GET", "/stock/low", QJsonObject{{"data", QJsonArray{}}, {"meta", QJsonObject{{"total", 4}}}});
    }

    void start(QSize size = QSize(1440, 900))
    {
        host = std::make_unique<QuarnHost>(QuarnHost::Options{dir.filePath("prefs.ini"), true, server.baseUrl()});
        host->resize(size);
        host->show();
        // On a timeout the macro leaves start() and not the calling test, which runs on.
        QTRY_VERIFY_WITH_TIMEOUT(host->root() != nullptr, 10000);
    }

    QuarnLogin *login() const { return host->findChild<QuarnLogin *>(); }
    QuarnShell *shell() const { return host->findChild<QuarnShell *>(); }

    // Returns right after the click, so the caller still has to wait for shell() to become
    // non-null.
    void signInThroughUi(const QString &account = "demo", const QString &password = "secret")
    {
        QTRY_VERIFY(login() != nullptr);
        login()->findChild<QLineEdit *>("login_account")->setText(account);
        login()->findChild<QLineEdit *>("login_password")->setText(password);
        QTest::mouseClick(login()->findChild<QPushButton *>("login_submit"), Qt::LeftButton);
    }
};
