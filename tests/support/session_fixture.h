#pragma once

#include "fake_server.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "erp_ui/components/erp_toast.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>

// A signed-in session over the fake server, for page tests: a client with short test limits, a preference
// file and an in-memory credential store of its own, the session signed in through "/login", and a window
// with a toast host that holds the page under test. Torn down page first, server last.
//
//   SessionFixture f;
//   QVERIFY(f.signIn());                       // current store 旗舰店 (id 1); signIn({}) for all stores
//   auto *page = f.show<ProductsPage>();
//   f.server.onJson("GET", "/products", ...);
struct SessionFixture {
    FakeServer server;
    QTemporaryDir dir;
    std::unique_ptr<ErpApiClient> api;
    std::unique_ptr<PreferenceStore> prefs;
    std::unique_ptr<CredentialStore> credentials;
    std::unique_ptr<ErpSession> session;
    std::unique_ptr<QWidget> window;

    explicit SessionFixture(int sendLimitMs = 2000, int retryBaseMs = 20)
        : api(server.makeClient(sendLimitMs, retryBaseMs))
        , prefs(std::make_unique<PreferenceStore>(dir.filePath("prefs.conf")))
        , credentials(std::make_unique<CredentialStore>(QStringLiteral("tarvic_quarn_test"),
                                                        CredentialStore::Backend::MemoryOnly))
        , session(std::make_unique<ErpSession>(*api, *prefs, *credentials))
    {
        server.onJson("GET", "/desktop/bootstrap", QJsonObject{{"message", "none"}}, 404);
    }

    ~SessionFixture()
    {
        window.reset();
        QTest::qWait(20); // deferred deletions run while the server still answers
        session.reset();
        credentials.reset();
        prefs.reset();
        api.reset();
    }

    // Signs in as 阿依古丽 with one store as the current store (none: the all-stores view); the request log
    // is cleared afterwards.
    bool signIn(const QJsonValue &currentStore = QJsonObject{{"id", 1}, {"name", "旗舰店"}})
    {
        QJsonObject answer{{"token", "t-1"},
                           {"user", QJsonObject{{"id", 7}, {"name", "阿依古丽"}}},
                           {"stores", currentStore.isObject() ? QJsonArray{currentStore} : QJsonArray{}}};
        if (currentStore.isObject())
            answer.insert("current_store", currentStore);
        server.onJson("POST", "/login", answer);
        const bool ok = ERP_AWAIT(session->login("demo", QString(), "pw"));
        server.clearLog();
        return ok;
    }

    // The page P(api, session) alone in a window of the given size, shown.
    template <typename P> P *show(QSize size = QSize(1280, 800))
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *page = new P(*api, *session, window.get());
        layout->addWidget(page);
        new ErpToastHost(window.get());
        window->show();
        return page;
    }

    ErpToastHost *toasts() const { return window ? ErpToastHost::of(window.get()) : nullptr; }
};
