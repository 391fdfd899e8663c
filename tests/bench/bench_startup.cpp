// Start-up and sign-in figures, run on demand (not a test). Build it in the release build (scripts/run.sh's
// build/ folder) and run:   build/tests/bench_startup [runs]
//  1. Cold start to the first painted frame: tarvic_quarn's sign-in page against a bare Qt window built the
//     same way, each started as a fresh process, median of the runs.
//  2. Sign-in to the shell against the sample server, each run a fresh process: main-thread time (CPU time of
//     the window's thread, and wall time, in its events only) until the shell is shown, the pages and widgets
//     built by then, and from the sign-in until every page is built and its first loads answered: the longest
//     main-thread event, the longest stall and the main thread's CPU time. Median and worst of the runs.
//     ERP_BENCH_CALLGRIND=1 adds one run under callgrind with the main thread's instruction counts.
//  3. The sign-in burst (each run a fresh process): every page sends two list requests when it is created,
//     against the sample server with 50 ms added to every answer. Times until the shown page has its data and
//     until every page has, the longest main-thread stall, and the requests that timed out; then the same after
//     a store switch (which rebuilds the pages) when the user opens the last page at once.
//  4. A 10 MB answer of 100,000 rows (in its own process, from a server on another thread): the longest
//     main-thread stall while it arrives and is decoded.
#include "app/platform/erp_platform.h"
#include "app/quarn_app.h"
#include "app/screens/page_table.h"
#include "app/screens/quarn_login.h"
#include "app/screens/quarn_shell.h"
#include "app/screens/shared/nav_registry.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "erp_ui/tokens/erp_theme.h"
#include "generated_plugin_registrant.h"
#include "main_window.h"
#include "sample_business.h"

#include <QApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <time.h>
// The callgrind markers come with valgrind's headers; where they are missing the benchmark builds without them and
// the callgrind run says so instead of counting.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ERP_HAS_CALLGRIND 1
#else
#define ERP_HAS_CALLGRIND 0
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

namespace {

// What the pages of the burst saw: when each one had its data, and how its requests ended.
struct BurstStats {
    QElapsedTimer clock;
    QHash<QString, qint64> dataAtMs;
    int requests = 0;
    int timedOut = 0;
    int failed = 0;
    void reset()
    {
        dataAtMs.clear();
        requests = timedOut = failed = 0;
        clock.restart();
    }
};
BurstStats burst;

// A page of the burst: two list requests at creation, as a list page with its side list does.
class BurstPage : public QWidget
{
public:
    BurstPage(ErpApiClient &api, QString key, QWidget *parent)
        : QWidget(parent)
        , m_api(api)
        , m_key(std::move(key))
        , m_label(new QLabel(QStringLiteral("加载中…"), this))
    {
        QTimer::singleShot(0, this, [this] { load(); });
    }

private:
    QCoro::Task<void> load()
    {
        QPointer<BurstPage> self(this);
        ErpApiClient *api = &m_api;
        auto first = api->get(QStringLiteral("/products"), {{"page", "1"}, {"per_page", "20"}});
        auto second = api->get(QStringLiteral("/stock"), {{"page", "1"}, {"per_page", "20"}});
        const ApiResult a = co_await first;
        const ApiResult b = co_await second;
        if (!self)
            co_return;
        for (const ApiResult *r : {&a, &b}) {
            ++burst.requests;
            if (!r->ok()) {
                ++burst.failed;
                if (r->error->kind == ApiErrorKind::timeout)
                    ++burst.timedOut;
            }
        }
        m_label->setText(QStringLiteral("%1 + %2 行")
                             .arg(ErpApiClient::extractList(a.value()).size())
                             .arg(ErpApiClient::extractList(b.value()).size()));
        burst.dataAtMs.insert(m_key, burst.clock.elapsed());
    }

    ErpApiClient &m_api;
    QString m_key;
    QLabel *m_label;
};

qint64 peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The longest gap between ticks of a 1 ms timer on the window's thread while it runs.
class StallMeter
{
public:
    StallMeter()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_tick.nsecsElapsed() / 1000000);
            m_tick.restart();
        });
        m_tick.start();
        m_ticker.start(1);
    }
    // The stall still running when it stops counts too.
    qint64 stop()
    {
        m_ticker.stop();
        return std::max(m_longest, m_tick.nsecsElapsed() / 1000000);
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_tick;
    qint64 m_longest = 0;
};

// Prints "painted" and quits at the first paint of the watched widget.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTextStream(stdout) << "painted" << Qt::endl;
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(o, e);
    }

private:
    bool m_done = false;
};

// Main-thread CPU time (thread clock, so a loaded machine does not add its waits) and wall time spent in events.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The window's thread's events, in a function of their own (never inlined and called only for them), so that
// callgrind counts nothing else: --collect-atstart=no --toggle-collect=*countedNotify*.
[[gnu::noinline]] bool countedNotify(QApplication *app, QObject *receiver, QEvent *e)
{
    return app->QApplication::notify(receiver, e);
}

// Counts the events of the window's thread only: the network thread's events pass through notify too, and
// counting them (or skipping the main thread while one of them runs) gives figures that are not the window's.
// Names the events that take long, so a stall can be traced to what caused it (ERP_BENCH_TRACE=1).
class TracingApp : public QApplication
{
public:
    TracingApp(int &argc, char **argv)
        : QApplication(argc, argv)
        , m_main(QThread::currentThread())
    {
    }
    bool notify(QObject *receiver, QEvent *e) override
    {
        if (!m_trace || m_depth > 0 || QThread::currentThread() != m_main)
            return QApplication::notify(receiver, e);
        QElapsedTimer t;
        t.start();
        const qint64 cpu0 = threadCpuNs();
        ++m_depth;
        const int type = e->type();
        const QByteArray cls = receiver->metaObject()->className();
        const QString name = receiver->objectName();
        const bool r = countedNotify(this, receiver, e);
        --m_depth;
        const qint64 wall = t.nsecsElapsed();
        const qint64 cpu = threadCpuNs() - cpu0;
        busyNs += wall;
        busyCpuNs += cpu;
        ++events;
        if (cpu > longestCpuNs) {
            longestCpuNs = cpu;
            longestWhat = QStringLiteral("event %1 to %2 '%3'").arg(type).arg(QString::fromLatin1(cls), name);
        }
        longestWallNs = std::max(longestWallNs, wall);
        if (contentPainted && paintedCpuNs < 0) {
            paintedCpuNs = busyCpuNs;
            paintedWallNs = busyNs;
            if (onPainted)
                onPainted();
        }
        if (m_print && wall >= 15000000)
            QTextStream(stderr) << "  slow event " << type << " to " << cls << " '" << name << "': " << wall / 1000000
                                << " ms (" << cpu / 1000000 << " ms of CPU)\n";
        return r;
    }
    // Starts a new window for the longest event.
    void resetLongest()
    {
        longestCpuNs = longestWallNs = 0;
        longestWhat.clear();
    }
    // The shell's first paint: the counters as the event that painted its content area ended.
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && !contentPainted && o->objectName() == QLatin1String("shell_content"))
            contentPainted = true;
        return QApplication::eventFilter(o, e);
    }
    bool contentPainted = false;
    std::function<void()> onPainted;
    qint64 paintedCpuNs = -1;
    qint64 paintedWallNs = -1;
    bool m_trace = true;
    bool m_print = qEnvironmentVariableIsSet("ERP_BENCH_TRACE");
    qint64 busyNs = 0;
    qint64 busyCpuNs = 0;
    qint64 events = 0;
    qint64 longestCpuNs = 0;
    qint64 longestWallNs = 0;
    QString longestWhat;

private:
    QThread *m_main;
    int m_depth = 0;
};

// A child's figures travel to the parent as "@figure name<TAB>value" lines; the parent prints the median and
// the worst (largest) of the runs.
void figure(const QString &name, double value)
{
    QTextStream(stdout) << "@figure " << name << '\t' << value << Qt::endl;
}

struct Figures {
    QStringList order;
    QHash<QString, QList<double>> values;
    void take(const QByteArray &output)
    {
        for (const QByteArray &line : output.split('\n')) {
            if (!line.startsWith("@figure "))
                continue;
            const QList<QByteArray> parts = line.mid(8).split('\t');
            const QString name = QString::fromUtf8(parts.value(0));
            if (!values.contains(name))
                order << name;
            values[name] << parts.value(1).toDouble();
        }
    }
    void print(QTextStream &out) const
    {
        for (const QString &name : order) {
            QList<double> v = values.value(name);
            std::sort(v.begin(), v.end());
            out << "  " << name << ": median " << v.value(v.size() / 2) << ", worst " << v.last() << "  (of "
                << v.size() << ")\n";
        }
    }
};

int childBare(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    auto *label = new QLabel(QStringLiteral("栖禾台"));
    w.setCentralWidget(label);
    w.resize(1440, 900);
    FirstPaint fp;
    label->installEventFilter(&fp);
    w.show();
    return app.exec();
}

int childApp(int argc, char **argv)
{
    QElapsedTimer since;
    since.start();
    const bool steps = qEnvironmentVariableIsSet("ERP_BENCH_TRACE");
    auto step = [&](const char *what) {
        if (steps)
            QTextStream(stderr) << "  " << since.elapsed() << " ms: " << what << "\n";
    };
    TracingApp app(argc, argv);
    step("application");
    MainWindow w(QRect(0, 0, 1440, 900));
    w.awake();
    step("window and view");
    FirstPaint fp;
    // The sign-in page appears once the entry point has run; watch for it and then for its first paint.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (auto *login = w.findChild<QuarnLogin *>()) {
            step("sign-in page built");
            login->installEventFilter(&fp);
            login->update();
            poll.stop();
        }
    });
    poll.start(0);
    w.show();
    return app.exec();
}

// The costs of the start-up steps one by one, in a fresh process (ERP_BENCH_TRACE=1 … --child-steps).
int childSteps(int argc, char **argv)
{
    QElapsedTimer t;
    t.start();
    QApplication app(argc, argv);
    QTextStream out(stderr);
    out << "  application: " << t.restart() << " ms\n";
    {
        CredentialStore store(QStringLiteral("tarvic_quarn_bench"));
        QCoro::waitFor(store.read(QStringLiteral("erp_auth_token")));
    }
    out << "  credential store read: " << t.restart() << " ms\n";
    ErpTheme::apply(app, ErpTheme::light());
    out << "  theme: " << t.restart() << " ms\n";
    QuarnApp::applyLocale();
    out << "  locale and translations: " << t.restart() << " ms\n";
    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("p.ini"));
    ErpApiClient api(QStringLiteral("https://x.invalid/api"));
    CredentialStore creds(QStringLiteral("tarvic_quarn_bench"), CredentialStore::Backend::MemoryOnly);
    ErpSession session(api, prefs, creds);
    out << "  services: " << t.restart() << " ms\n";
    QWidget window;
    window.resize(1440, 900);
    auto *login = new QuarnLogin(api, session, &window);
    out << "  sign-in page built: " << t.restart() << " ms\n";
    window.show();
    login->resize(window.size());
    window.grab();
    out << "  first paint: " << t.restart() << " ms\n";
    return 0;
}

double coldStart(const QString &self, const QString &mode, int runs, const QString &configHome)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", configHome);
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(self, {mode});
        if (!p.waitForStarted(10000))
            return -1;
        QByteArray out;
        while (!out.contains("painted") && p.waitForReadyRead(20000))
            out += p.readAllStandardOutput();
        times << t.nsecsElapsed() / 1e6;
        p.waitForFinished(10000);
    }
    std::sort(times.begin(), times.end());
    return times.value(times.size() / 2);
}

QString startServer(QProcess &server, const QString &serverBin, const QString &portFile, const QStringList &extra)
{
    server.start(serverBin, QStringList{QStringLiteral("--port-file"), portFile} + extra);
    if (!server.waitForStarted(5000))
        return QString();
    QElapsedTimer wait;
    wait.start();
    while (QFileInfo(portFile).size() == 0 && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile pf(portFile);
    pf.open(QIODevice::ReadOnly);
    return QStringLiteral("http://127.0.0.1:%1/api").arg(QString::fromUtf8(pf.readAll()).trimmed());
}

// The pages the shell has built so far, read from its content area (the pages carry their key), so the figure
// means the same whichever way the shell builds them.
int builtPages(QuarnShell *shell)
{
    int n = 0;
    if (QWidget *content = shell->findChild<QWidget *>(QStringLiteral("shell_content")))
        for (QObject *o : content->children())
            if (o->isWidgetType() && o->property("navKey").isValid())
                ++n;
    return n;
}

int menuPages(QuarnShell *shell)
{
    int pages = 0;
    for (const auto &g : shell->menus())
        pages += int(g.items.size());
    return pages;
}

// Sign-in to the shell against the sample server, in a fresh process (run once per figure run).
int childSignIn(int argc, char **argv)
{
    TracingApp app(argc, argv);
    const QString serverBin = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvic_sample_server");
    QTemporaryDir dir;
    QProcess server;
    const QString base = startServer(server, serverBin, dir.filePath("port"), {});
    if (base.isEmpty())
        return 1;

    QuarnHost host(QuarnHost::Options{dir.filePath("prefs.ini"), true, base});
    host.resize(1440, 900);
    host.show();
    while (!host.root())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The sign-in page waits for the password a while, as a user takes to type it.
    QElapsedTimer typing;
    typing.start();
    while (typing.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 before = peakRssKb();
    const qsizetype widgetsBefore = QApplication::allWidgets().size();

    // Main-thread time (events handled, not the waits for the server) from the sign-in to the shell shown.
    const qint64 busyBefore = app.busyNs;
    const qint64 cpuBefore = app.busyCpuNs;
    app.resetLongest();
    CALLGRIND_ZERO_STATS;
    QElapsedTimer signIn;
    signIn.start();
    auto task = host.session()->login(SampleBusiness::account, QString(), SampleBusiness::password);
    QuarnShell *shell = nullptr;
    qsizetype widgetsAtShell = -1;
    int pagesAtShell = -1;
    app.onPainted = [&] {
        widgetsAtShell = QApplication::allWidgets().size() - widgetsBefore;
        if (QuarnShell *s = host.findChild<QuarnShell *>())
            pagesAtShell = builtPages(s);
    };
    app.installEventFilter(&app);
    while (!(shell = host.findChild<QuarnShell *>()) || !shell->isVisible() || app.paintedCpuNs < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (signIn.elapsed() > 60000) {
            QTextStream(stderr) << "sign-in did not reach the shell: "
                                << host.session()->error().value_or(QStringLiteral("?")) << "\n";
            server.kill();
            return 2;
        }
    }
    CALLGRIND_DUMP_STATS_AT("shell shown");
    app.removeEventFilter(&app);
    // Until the event that painted the shell first ended.
    const qint64 shellWallMs = (app.paintedWallNs - busyBefore) / 1000000;
    const qint64 shellCpuMs = (app.paintedCpuNs - cpuBefore) / 1000000;

    // Until every page is built and every first load has been answered (the client quiet for 300 ms).
    const int pages = menuPages(shell);
    ErpApiClient *api = host.api();
    StallMeter meter;
    QElapsedTimer quiet;
    qint64 builtAtMs = -1;
    while (signIn.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const bool built = builtPages(shell) >= pages;
        if (built && builtAtMs < 0)
            builtAtMs = signIn.elapsed();
        if (built && api->inFlight() == 0 && api->waiting() == 0) {
            if (!quiet.isValid())
                quiet.start();
            else if (quiet.elapsed() >= 300)
                break;
        } else {
            quiet.invalidate();
        }
    }
    CALLGRIND_DUMP_STATS_AT("every page built and loaded");
    const qint64 stall = meter.stop();
    const qint64 allCpuMs = (app.busyCpuNs - cpuBefore) / 1000000;
    QCoro::waitFor(task);

    QTextStream out(stdout);
    figure(QStringLiteral("sign-in to shell shown and painted, main-thread CPU (ms)"), shellCpuMs);
    figure(QStringLiteral("sign-in to shell shown and painted, main-thread wall (ms)"), shellWallMs);
    figure(QStringLiteral("pages built at sign-in"), pagesAtShell);
    figure(QStringLiteral("widgets built at sign-in"), widgetsAtShell);
    figure(QStringLiteral("every page built, from the sign-in (ms)"), builtAtMs);
    figure(QStringLiteral("longest main-thread event until every page built and loaded, CPU (ms)"),
           app.longestCpuNs / 1000000.0);
    figure(QStringLiteral("longest main-thread event until every page built and loaded, wall (ms)"),
           app.longestWallNs / 1000000.0);
    figure(QStringLiteral("longest main-thread stall until every page built and loaded (ms)"), stall);
    figure(QStringLiteral("main-thread CPU until every page built and loaded (ms)"), allCpuMs);
    figure(QStringLiteral("widgets once every page is built"), QApplication::allWidgets().size() - widgetsBefore);
    figure(QStringLiteral("peak memory (MB)"), peakRssKb() / 1024);
    if (app.m_print)
        QTextStream(stderr) << "  " << pages << " pages; longest event: " << app.longestWhat
                            << "; memory before sign-in " << before / 1024 << " MB\n";
    server.kill();
    server.waitForFinished();
    return 0;
}

// Runs the loop until every page of the shell has its data (or 60 s), tracking the longest main-thread stall.
qint64 untilEveryPageHasData(QuarnShell *shell, qint64 *longestStall)
{
    QSet<QString> keys;
    for (const auto &g : shell->menus())
        for (const auto &i : g.items)
            keys.insert(i.key);
    StallMeter meter;
    QElapsedTimer limit;
    limit.start();
    auto done = [&] {
        for (const QString &k : keys)
            if (!burst.dataAtMs.contains(k))
                return false;
        return true;
    };
    while (!done() && limit.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    *longestStall = meter.stop();
    qint64 last = -1;
    for (const QString &k : keys)
        last = std::max(last, burst.dataAtMs.value(k, -1));
    return done() ? last : -1;
}

// Answers every request with one prepared body, on its own thread, so the window's thread only receives.
class BodyServer : public QTcpServer
{
public:
    explicit BodyServer(QByteArray answer)
        : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (s->readAll().contains("\r\n\r\n"))
                        s->write(m_answer);
                });
        });
    }

private:
    QByteArray m_answer;
};

int childBigAnswer(int argc, char **argv)
{
    QApplication app(argc, argv);
    QJsonArray rows;
    for (int i = 0; i < 100000; ++i)
        rows.append(QJsonObject{{"id", i},
                                {"name", QStringLiteral("雪菊花茶 100g 第 %1 批").arg(i)},
                                {"barcode", QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'))},
                                {"retail_price", "28.00"},
                                {"stock", i % 97}});
    const QByteArray body = QJsonDocument(QJsonObject{{"data", rows}}).toJson(QJsonDocument::Compact);
    const QByteArray answer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n" + body;
    QThread thread;
    thread.start();
    auto *server = new BodyServer(answer);
    server->moveToThread(&thread);
    quint16 port = 0;
    QMetaObject::invokeMethod(
        server, [server, &port] { server->listen(QHostAddress::LocalHost, 0), port = server->serverPort(); },
        Qt::BlockingQueuedConnection);

    ErpApiClient api(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    QElapsedTimer total;
    total.start();
    StallMeter meter;
    const ApiResult r = QCoro::waitFor(api.get(QStringLiteral("/rows")));
    const qint64 longest = meter.stop();
    QTextStream(stdout) << "a " << body.size() / (1024 * 1024) << " MB answer of "
                        << ErpApiClient::extractList(r.value()).size() << " rows: read in " << total.elapsed()
                        << " ms, longest main-thread stall " << longest << " ms"
                        << (r.ok() ? QString() : QStringLiteral(" (failed: %1)").arg(r.error->toString())) << "\n";
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return 0;
}

int childBurst(int argc, char **argv)
{
    TracingApp app(argc, argv);
    app.m_trace = false;
    const QString serverBin = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvic_sample_server");
    QTemporaryDir dir;
    QProcess server;
    const QString base = startServer(server, serverBin, dir.filePath("port"), {QStringLiteral("--delay-ms"), "50"});
    if (base.isEmpty())
        return 1;
    QHash<QString, PageFactory> table;
    for (const auto &g : quarnMenuRegistry())
        for (const auto &i : g.items) {
            const QString key = i.key;
            table.insert(key, [key](const PageContext &c, QWidget *parent) -> QWidget * {
                return new BurstPage(c.api, key, parent);
            });
        }
    replaceQuarnPageTable(table);

    QuarnHost host(QuarnHost::Options{dir.filePath("prefs.ini"), true, base});
    host.resize(1440, 900);
    host.show();
    while (!host.root())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    burst.reset();
    auto task = host.session()->login(SampleBusiness::account, QString(), SampleBusiness::password);
    QuarnShell *shell = nullptr;
    while (!(shell = host.findChild<QuarnShell *>()) || !shell->isVisible()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (burst.clock.elapsed() > 20000) {
            server.kill();
            return 2;
        }
    }
    const qint64 shellAt = burst.clock.elapsed();
    qint64 stall = 0;
    const qint64 allAt = untilEveryPageHasData(shell, &stall);
    QCoro::waitFor(task);
    figure(QStringLiteral("burst: shell shown (ms)"), shellAt);
    figure(QStringLiteral("burst: shown page's data on screen (ms)"), burst.dataAtMs.value(shell->selected(), -1));
    figure(QStringLiteral("burst: every page has its data (ms)"), allAt);
    figure(QStringLiteral("burst: longest main-thread stall (ms)"), stall);
    figure(QStringLiteral("burst: requests failed"), burst.failed);
    figure(QStringLiteral("burst: requests timed out"), burst.timedOut);

    // A store switch rebuilds the pages; the user opens the last page of the menu straight away.
    QString lastKey;
    for (const auto &g : shell->menus())
        for (const auto &i : g.items)
            if (i.key != QLatin1String("dashboard.store"))
                lastKey = i.key;
    const QList<ErpStore> stores = host.session()->stores();
    burst.reset();
    QCoro::waitFor(host.session()->switchStore(stores.value(1)));
    shell->select(lastKey);
    const qint64 allAfterSwitch = untilEveryPageHasData(shell, &stall);
    figure(QStringLiteral("burst after a store switch: opened page's data on screen (ms)"),
           burst.dataAtMs.value(lastKey, -1));
    figure(QStringLiteral("burst after a store switch: every page has its data (ms)"), allAfterSwitch);
    figure(QStringLiteral("burst after a store switch: longest main-thread stall (ms)"), stall);
    figure(QStringLiteral("burst after a store switch: requests failed"), burst.failed);
    figure(QStringLiteral("burst after a store switch: requests timed out"), burst.timedOut);
    server.kill();
    server.waitForFinished();
    return 0;
}

} // namespace

// Runs a child mode `runs` times in fresh processes and gathers its figures (0 when every run succeeded).
int runChildren(const QString &self, const QString &mode, int runs, Figures *figures)
{
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&child, &QProcess::readyReadStandardError, &child,
                         [&child] { QTextStream(stderr) << child.readAllStandardError(); });
        child.start(self, {mode});
        if (!child.waitForFinished(300000) || child.exitCode() != 0) {
            QTextStream(stderr) << mode << " failed: " << child.readAllStandardError() << "\n";
            return child.exitCode() ? child.exitCode() : 3;
        }
        figures->take(child.readAllStandardOutput());
    }
    return 0;
}

// One sign-in under callgrind: instructions of the window's thread in its events from the sign-in to the shell
// shown, and on until every page is built and loaded (valgrind --tool=callgrind must be installed).
int callgrindSignIn(const QString &self)
{
    if (!ERP_HAS_CALLGRIND) {
        QTextStream(stderr) << "callgrind: this benchmark was built without valgrind's headers (install valgrind and "
                               "build again)\n";
        return 4;
    }
    QTemporaryDir out;
    QProcess vg;
    vg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vg.start(QStringLiteral("valgrind"),
             {QStringLiteral("--tool=callgrind"), QStringLiteral("--separate-threads=yes"),
              QStringLiteral("--collect-atstart=no"), QStringLiteral("--toggle-collect=*countedNotify*"),
              QStringLiteral("--callgrind-out-file=%1/cg.out").arg(out.path()), self,
              QStringLiteral("--child-sign-in")});
    if (!vg.waitForFinished(1800000) || vg.exitCode() != 0)
        return 4;
    QTextStream report(stdout);
    report << "callgrind, instructions of the window's thread in its events:\n";
    QStringList dumps = QDir(out.path()).entryList({QStringLiteral("cg.out*")}, QDir::Files, QDir::Name);
    for (const QString &name : dumps) {
        // The window's thread is the first one of the process ("-01").
        if (!name.endsWith(QLatin1String("-01")))
            continue;
        QFile f(out.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString what;
        QString total;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("desc: Trigger: Client Request: "))
                what = QString::fromUtf8(line.mid(31));
            if (line.startsWith("summary: ") || line.startsWith("totals: "))
                total = QString::fromUtf8(line.mid(line.indexOf(' ') + 1)).trimmed();
        }
        if (!what.isEmpty())
            report << "  " << what << ": " << total << "\n";
    }
    return 0;
}

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (mode == "--child-bare")
        return childBare(argc, argv);
    if (mode == "--child-app")
        return childApp(argc, argv);
    if (mode == "--child-steps")
        return childSteps(argc, argv);
    if (mode == "--child-sign-in")
        return childSignIn(argc, argv);
    if (mode == "--child-burst")
        return childBurst(argc, argv);
    if (mode == "--child-big-answer")
        return childBigAnswer(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    QString self;
    {
        QCoreApplication probe(argc, argv);
        self = QCoreApplication::applicationFilePath();
    }
    QTemporaryDir config;
    const double bare = coldStart(self, "--child-bare", runs, config.path());
    const double console = coldStart(self, "--child-app", runs, config.path());
    QTextStream(stdout) << "cold start to first paint (median of " << runs << "): bare window " << bare
                        << " ms, sign-in page " << console << " ms, ratio " << (bare > 0 ? console / bare : 0) << "\n";
    QCoreApplication again(argc, argv);
    QTextStream out(stdout);
    if (qEnvironmentVariableIsSet("ERP_BENCH_CALLGRIND")) {
        const int cg = callgrindSignIn(self);
        if (cg != 0)
            return cg;
    }
    Figures signIn;
    if (const int failed = runChildren(self, QStringLiteral("--child-sign-in"), runs, &signIn))
        return failed;
    out << "sign-in to the shell against the sample business, each run a fresh process:\n";
    signIn.print(out);
    Figures burstFigures;
    if (const int failed = runChildren(self, QStringLiteral("--child-burst"), runs, &burstFigures))
        return failed;
    out << "the sign-in burst (every page x 2 list requests, 50 ms per answer), times from the sign-in:\n";
    burstFigures.print(out);
    out.flush();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(self, {QStringLiteral("--child-big-answer")});
    child.waitForFinished(180000);
    return child.exitCode();
}
