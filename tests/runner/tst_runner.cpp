#include "app/platform/erp_platform.h"
#include "app/quarn_app.h"
#include "app/screens/quarn_login.h"
#include "fake_server.h"
#include "generated_plugin_registrant.h"
#include "main_window.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

class TestRunner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void windowKeepsItsFrameAndRegistersServicesInOrder();
    void heldStartupWorkWaitsForTheFirstFrame();
    void urlLauncherOpensOnlyWebPages_data();
    void urlLauncherOpensOnlyWebPages();
    void closingTheWindowEndsTheProgram();
    void realProgramStartsAndSendsNothing();
    void withoutADisplayItSaysSoAndEnds_data();
    void withoutADisplayItSaysSoAndEnds();

private:
    QTemporaryDir m_config;
};

void TestRunner::initTestCase()
{
    // The user's own settings are never touched.
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
}

void TestRunner::windowKeepsItsFrameAndRegistersServicesInOrder()
{
    const QRect frame(40, 30, 700, 500); // narrower than the sign-in page would like
    MainWindow window(frame);
    window.awake();
    window.show();
    QCOMPARE(window.geometry(), frame);
    // The console's title and a busy mark from the first frame, before the start-up has run.
    QCOMPARE(window.windowTitle(), QStringLiteral("栖禾台 · 鸢衡版"));
    QVERIFY(window.findChild<QWidget *>("startup_busy") && window.findChild<QWidget *>("startup_busy")->isVisible());
    auto *registry = ErpPlatformRegistry::of(qApp);
    QVERIFY(registry);
    const QStringList order{ErpPlatform::networkConnectivity, ErpPlatform::preferenceStorage, ErpPlatform::embeddedSql,
                            ErpPlatform::urlLauncher};
    QCOMPARE(registry->registered(), order);
    registerGeneratedPlugins(*registry); // once each, whatever is asked again
    QCOMPARE(registry->registered(), order);
    // The entry point starts after the services: it reaches the sign-in page (no stored token).
    QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QuarnLogin *>() != nullptr, 10000);
    QCOMPARE(window.geometry().size(), frame.size());
    QCOMPARE(window.windowTitle(), QStringLiteral("栖禾台 · 鸢衡版"));
}

void TestRunner::heldStartupWorkWaitsForTheFirstFrame()
{
    // Nothing watched: the work runs once the queued events are handled, not inside the call.
    {
        ErpPlatformRegistry registry(nullptr);
        QStringList ran;
        registry.afterFirstFrame([&] { ran << "a"; });
        QVERIFY(ran.isEmpty());
        QTRY_COMPARE(ran, QStringList{"a"});
    }
    // A watched window: held through queued events until the window has drawn, then run in order, once.
    ErpPlatformRegistry registry(nullptr);
    QWidget window;
    window.resize(200, 100);
    registry.watchFirstFrame(&window);
    QStringList ran;
    registry.afterFirstFrame([&] { ran << "first"; });
    registry.afterFirstFrame([&] { ran << "second"; });
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(ran.isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(ran, (QStringList{"first", "second"}));
    // Work given after the first frame is not held.
    registry.afterFirstFrame([&] { ran << "later"; });
    QTRY_COMPARE(ran, (QStringList{"first", "second", "later"}));
    window.update();
    QCoreApplication::processEvents();
    QCOMPARE(ran.size(), 3);
}

void TestRunner::urlLauncherOpensOnlyWebPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("javascript") << "javascript:alert(1)";
    QTest::newRow("custom scheme") << "vendolo://open";
    QTest::newRow("empty") << "";
}

void TestRunner::urlLauncherOpensOnlyWebPages()
{
    QFETCH(QString, url);
    QVERIFY(!ErpPlatform::launchUrl(QUrl(url)));
}

void TestRunner::closingTheWindowEndsTheProgram()
{
    QVERIFY(QApplication::quitOnLastWindowClosed());
    auto *window = new MainWindow(QRect(0, 0, 800, 600));
    window->awake();
    window->show();
    QTRY_VERIFY_WITH_TIMEOUT(window->findChild<QuarnLogin *>() != nullptr, 10000);
    // The run loop ends by itself once the window closes (a watchdog would end it with 7).
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    QTimer::singleShot(100, window, [window] { window->close(); });
    QTimer::singleShot(8000, qApp, [] { QCoreApplication::exit(7); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(lastClosed.count(), 1);
    delete window;
}

void TestRunner::realProgramStartsAndSendsNothing()
{
    FakeServer server;
    QTemporaryDir config;
    QDir(config.path()).mkpath("tarvic");
    {
        QFile f(config.filePath("tarvic/tarvic_quarn.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[General]\nerp_api_base_url=" + server.baseUrl().toUtf8() + "\n");
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TARVIC_QUARN_BIN), {QStringLiteral("--some-argument")});
    QVERIFY(p.waitForStarted(10000));
    // It starts, stays up at the sign-in page and, with no stored sign-in, asks the server nothing.
    QTest::qWait(2500);
    QCOMPARE(p.state(), QProcess::Running);
    QCOMPARE(server.requests().size(), 0);
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QVERIFY2(!p.readAllStandardError().contains("ERROR: AddressSanitizer"), "sanitizer report");
}

void TestRunner::withoutADisplayItSaysSoAndEnds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("the console") << QStringLiteral(TARVIC_QUARN_BIN) << QStringList{};
    // Before it installs or builds anything.
    QTest::newRow("the run command") << QStringLiteral("bash") << QStringList{QStringLiteral(TARVIC_RUN_SCRIPT)};
}

void TestRunner::withoutADisplayItSaysSoAndEnds()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert("XDG_CONFIG_HOME", m_config.path());
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    const QString said = QString::fromUtf8(p.readAllStandardError()).trimmed();
    QCOMPARE(said.count(QLatin1Char('\n')), 0); // one line
    QVERIFY2(said.startsWith(QStringLiteral("栖禾台需要图形界面")), qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    // A fresh machine set up by the run command has no virtual X server: the message offers none.
    QVERIFY2(!said.contains(QStringLiteral("xvfb")), qPrintable(said));
    QVERIFY(said.contains(QStringLiteral("The console needs a graphical session")));
}

QTEST_MAIN(TestRunner)
#include "tst_runner.moc"
