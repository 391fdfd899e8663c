// Starts the console headless against the sample business, signs in, shows every navigation key in turn
// and writes one PNG per key at 1440×900 and 900×700, plus the sign-in page.
//   tarvic_snapshots <output-dir> [key-prefix]
#include "fake_server.h"
#include "app/quarn_app.h"
#include "sample_business.h"
#include "app/screens/nav_registry.h"
#include "app/screens/quarn_shell.h"
#include "erp_core/state/erp_session.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool waitFor(const std::function<bool()> &cond, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void save(QWidget *w, const QString &path)
{
    w->grab().save(path);
    QTextStream(stdout) << path << Qt::endl;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString out = args.value(1, QStringLiteral("snapshots"));
    const QString prefix = args.value(2);
    QDir().mkpath(out);

    FakeServer server;
    auto business = SampleBusiness::install(server);
    QTemporaryDir profile;

    QuarnHost host(QuarnHost::Options{profile.filePath("prefs.ini"), true, server.baseUrl()});
    host.resize(1440, 900);
    host.show();
    if (!waitFor([&] { return host.root() != nullptr; }, 15000))
        return 1;
    pump(300);
    save(&host, out + "/login.png");
    host.resize(900, 700);
    pump(200);
    save(&host, out + "/login@900x700.png");

    const bool ok = QCoro::waitFor(host.session()->login(SampleBusiness::account, QString(), SampleBusiness::password));
    if (!ok)
        return 2;
    QuarnShell *shell = nullptr;
    if (!waitFor([&] { return (shell = host.findChild<QuarnShell *>()) != nullptr; }, 5000))
        return 3;

    for (const QSize size : {QSize(1440, 900), QSize(900, 700)}) {
        host.resize(size);
        pump(300);
        for (const ErpNavGroup &g : shell->menus())
            for (const ErpNavItem &i : g.items) {
                if (!prefix.isEmpty() && !i.key.startsWith(prefix))
                    continue;
                shell->select(i.key);
                pump(450);
                const QString suffix = size.width() == 1440 ? QString() : QStringLiteral("@900x700");
                save(&host, QStringLiteral("%1/%2%3.png").arg(out, i.key, suffix));
            }
    }
    return 0;
}
