#pragma once

#include "app/quarn_app.h"
#include "app/screens/quarn_shell.h"
#include "erp_core/state/erp_session.h"
#include "erp_test_await.h"
#include "fake_server.h"
#include "sample_business.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The console signed in to the sample business, its shell shown at 1440×900: for tests that walk many pages
// with the business's own records. start() is called from initTestCase, stop() from cleanupTestCase.
struct SampleShellFixture {
    std::unique_ptr<FakeServer> server;
    std::shared_ptr<SampleBusiness::State> business;
    QTemporaryDir profile;
    std::unique_ptr<QuarnHost> host;
    QuarnShell *shell = nullptr;

    void start()
    {
        server = std::make_unique<FakeServer>();
        business = SampleBusiness::install(*server);
        host = std::make_unique<QuarnHost>(
            QuarnHost::Options{profile.filePath(QStringLiteral("prefs.ini")), true, server->baseUrl()});
        host->resize(1440, 900);
        host->show();
        QTRY_VERIFY_WITH_TIMEOUT(host->root() != nullptr, 15000);
        QVERIFY(ERP_AWAIT(host->session()->login(SampleBusiness::account, QString(), SampleBusiness::password)));
        QTRY_VERIFY_WITH_TIMEOUT((shell = host->findChild<QuarnShell *>()) != nullptr, 10000);
    }

    void stop()
    {
        host.reset();
        business.reset();
        server.reset();
    }
};
