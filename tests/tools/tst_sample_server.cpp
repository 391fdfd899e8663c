// The sample server as the run command starts it: a second run keeps the stored session, its port and the
// settings file's other keys, and its bootstrap names the store the owner chose.
#include "erp_core/api/erp_api_client.h"
#include "sample_business.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestSampleServer : public QObject
{
    Q_OBJECT
private slots:
    void secondRunKeepsTheSession();
    void bootstrapNamesTheChosenStore();

private:
    // Starts the server as the run command does; answers its port (0 when it did not start).
    quint16 start(QProcess &process, quint16 port);
    QTemporaryDir m_dir;
};

quint16 TestSampleServer::start(QProcess &process, quint16 port)
{
    const QString portFile = m_dir.filePath("port");
    QFile::remove(portFile);
    process.start(QStringLiteral(TARVIC_SAMPLE_SERVER_BIN),
                  {"--port", QString::number(port), "--port-file", portFile, "--state", m_dir.filePath("sessions.json"),
                   "--settings", m_dir.filePath("tarvic_quarn.conf")});
    if (!process.waitForStarted(5000))
        return 0;
    QFile f(portFile);
    for (int i = 0; i < 100 && !(f.exists() && f.size() > 0); ++i)
        QTest::qWait(50);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return quint16(f.readAll().toUInt());
}

namespace {
std::unique_ptr<ErpApiClient> clientFor(quint16 port)
{
    auto client = std::make_unique<ErpApiClient>(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    client->setTiming({std::chrono::milliseconds(5000), std::chrono::milliseconds(50)});
    return client;
}

void stop(QProcess &process)
{
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
}
} // namespace

void TestSampleServer::secondRunKeepsTheSession()
{
    // The console's own keys stay as they are; only the base address is pointed at the server.
    {
        QSettings settings(m_dir.filePath("tarvic_quarn.conf"), QSettings::IniFormat);
        settings.setValue("erp_api_base_url", "http://127.0.0.1:1/api");
        settings.setValue("erp_store_name", "喀什古城店");
        settings.setValue("erp_permissions", QStringList{"*"});
    }
    QProcess first;
    const quint16 port = start(first, 0);
    QVERIFY(port != 0);
    {
        QSettings settings(m_dir.filePath("tarvic_quarn.conf"), QSettings::IniFormat);
        QCOMPARE(settings.value("erp_api_base_url").toString(), QStringLiteral("http://127.0.0.1:%1/api").arg(port));
        QCOMPARE(settings.value("erp_store_name").toString(), QStringLiteral("喀什古城店"));
        QCOMPARE(settings.value("erp_permissions").toStringList(), QStringList{"*"});
    }
    auto client = clientFor(port);
    const ApiResult login = QCoro::waitFor(client->post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    QVERIFY(login.ok());
    const QString token = login.data->value("token").toString();
    QVERIFY(!token.isEmpty());
    stop(first);

    // The next run: the same port, and the stored token still signs in.
    QProcess second;
    QCOMPARE(start(second, port), port);
    auto again = clientFor(port);
    again->setToken(token);
    const ApiResult bootstrap = QCoro::waitFor(again->get("/desktop/bootstrap"));
    QVERIFY2(bootstrap.ok(), qPrintable(bootstrap.error ? bootstrap.error->toString() : QString()));
    stop(second);

    // When the port is taken meanwhile, another one, and the settings follow it.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, port));
    QProcess third;
    const quint16 other = start(third, port);
    QVERIFY(other != 0 && other != port);
    QSettings settings(m_dir.filePath("tarvic_quarn.conf"), QSettings::IniFormat);
    QCOMPARE(settings.value("erp_api_base_url").toString(), QStringLiteral("http://127.0.0.1:%1/api").arg(other));
    stop(third);
}

void TestSampleServer::bootstrapNamesTheChosenStore()
{
    QFile::remove(m_dir.filePath("sessions.json"));
    QProcess server;
    const quint16 port = start(server, 0);
    QVERIFY(port != 0);
    auto client = clientFor(port);
    const ApiResult login = QCoro::waitFor(client->post(
        "/login", QJsonObject{{"account", SampleBusiness::account}, {"password", SampleBusiness::password}}));
    client->setToken(login.data->value("token").toString());
    const auto currentStore = [&client](std::optional<qint64> header) {
        client->setStoreId(header);
        const ApiResult r = QCoro::waitFor(client->get("/desktop/bootstrap"));
        return r.data->value("data").toObject().value("current_store").toObject().value("id").toInteger();
    };
    QCOMPARE(currentStore(std::nullopt), 1);
    QCOMPARE(currentStore(2), 2);
    QCOMPARE(currentStore(99), 2); // not one of the account's stores: the chosen one stays
    QCOMPARE(currentStore(std::nullopt), 2);
    // Any request names the store it works in; the next start's bootstrap answers it.
    client->setStoreId(1);
    QVERIFY(QCoro::waitFor(client->get("/dashboard")).ok());
    stop(server);
    QProcess next;
    QCOMPARE(start(next, port), port);
    auto restarted = clientFor(port);
    restarted->setToken(client->token());
    QCOMPARE(QCoro::waitFor(restarted->get("/desktop/bootstrap"))
                 .data->value("data")
                 .toObject()
                 .value("current_store")
                 .toObject()
                 .value("id")
                 .toInteger(),
             1);
    stop(next);
}

QTEST_MAIN(TestSampleServer)
#include "tst_sample_server.moc"
