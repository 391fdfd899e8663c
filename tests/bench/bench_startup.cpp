// Start-up and sign-in figures, run on demand (not a test). Build it in the release build (scripts/run.sh's
// build/ folder) and run it inside a private session bus with a keyring, as the test suite does, so that the
// console's credential store is the real one and no user's keyring is touched:
//   dbus-run-session -- bash -c 'export HOME=$(mktemp -d); echo -n pw | gnome-keyring-daemon --unlock
//       --replace --daemonize --components=secrets >/dev/null; build/tests/bench_startup [runs]'
//  1. Cold start to the first painted frame: the console itself (tarvic_quarn) to its sign-in page drawn, against
//     a bare Qt Widgets window (a program of its own, linked to Qt Widgets only), each started as a fresh process
//     with the same paint probe preloaded, on a 1920 by 1080 screen; median and worst of the runs.
//  2. Sign-in to the shell against the sample server through the console's credential store, each run a fresh
//     process: wall time from the click until the shell is painted, main-thread time (CPU time of the window's
//     thread, and wall time, in its events only) until then, the pages and widgets built by then, and from the
//     sign-in until every page is built and its first loads answered: the longest main-thread event, the longest
//     stall and the main thread's CPU time. Median and worst of the runs.
//     ERP_BENCH_CALLGRIND=1 adds one run under callgrind with the main thread's instruction counts.
//  3. The sign-in burst with the real pages (each run a fresh process), against the sample server with 50 ms added
//     to every answer, signed in the moment the sign-in page is drawn: times until the shown page's answers are
//     taken and painted and until every page has taken its answers, the longest main-thread stall, and the
//     requests that failed or timed out; then the same from a store switch's click (the settings write, the old
//     pages' teardown and the new ones' build inside) when the user opens the last page at once. A second line
//     runs the same with every page a stand-in that sends two list requests, the client's share alone.
//  4. The products page shown with a 10 MB answer of 100,000 rows (in its own process, from a server on another
//     thread, once the process is where the console is when it builds its pages: its look applied, its sign-in page
//     drawn and its fonts loaded): the time until its rows are painted and the longest main-thread stall meanwhile.
#include "app/platform/erp_platform.h"
#include "app/quarn_app.h"
#include "app/screens/page_table.h"
#include "app/screens/quarn_login.h"
#include "app/screens/quarn_shell.h"
#include "app/screens/shared/nav_registry.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/api/lane_pending.h"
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
#include <QLoggingCategory>
#include <QMainWindow>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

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

// The burst's clock, from the sign-in's click (and again from the store switch's).
struct BurstStats {
    QElapsedTimer clock;
    void reset() { clock.restart(); }
};
BurstStats burst;

// A stand-in page of the burst: two list requests at creation, as a list page with its side list does, and their
// row counts shown.
class BurstPage : public QWidget
{
public:
    BurstPage(ErpApiClient &api, QWidget *parent)
        : QWidget(parent)
        , m_api(api)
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
        m_label->setText(QStringLiteral("%1 + %2 行")
                             .arg(ErpApiClient::extractList(a.value()).size())
                             .arg(ErpApiClient::extractList(b.value()).size()));
    }

    ErpApiClient &m_api;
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
        if (m_depth > 0 || QThread::currentThread() != m_main)
            return QApplication::notify(receiver, e);
        if (!m_trace) {
            ++m_depth;
            const bool r = QApplication::notify(receiver, e);
            --m_depth;
            afterOuterEvent();
            return r;
        }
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
        afterOuterEvent();
        return r;
    }
    // Watches for the next paint of widget (or of a widget inside it): watchPaintedMs is the clock's time when
    // the event that painted it has ended (the frame drawn), -1 until then.
    void watchPaint(QWidget *widget, const QElapsedTimer &clock)
    {
        m_watched = widget;
        m_watchClock = &clock;
        m_watchSeen = false;
        watchPaintedMs = -1;
    }
    qint64 watchPaintedMs = -1;
    // Called after every event of the window's thread (not from inside one), e.g. to read the pages' lanes there.
    std::function<void()> onOuterEvent;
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
        if (e->type() == QEvent::Paint && m_watched && !m_watchSeen && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w == m_watched || m_watched->isAncestorOf(w))
                m_watchSeen = true;
        }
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
    void afterOuterEvent()
    {
        if (m_watchSeen && watchPaintedMs < 0 && m_watchClock) {
            watchPaintedMs = m_watchClock->elapsed();
            m_watched = nullptr;
        }
        if (onOuterEvent)
            onOuterEvent();
    }

    QThread *m_main;
    int m_depth = 0;
    QPointer<QWidget> m_watched;
    const QElapsedTimer *m_watchClock = nullptr;
    bool m_watchSeen = false;
};

// A child's figures travel to the parent as "@figure name<TAB>value" lines; the parent prints the median and
// the worst (largest) of the runs.
void figure(const QString &name, double value)
{
    QTextStream(stdout) << "@figure " << name << '\t' << value << Qt::endl;
}

// Runs the window's events for ms milliseconds: the time a user takes to type the password.
void runEventsFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the window's events until done() holds; false when it did not within limitMs.
bool runEventsUntil(const std::function<bool()> &done, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() > limitMs)
            return false;
    }
    return true;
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

// Starts program as a fresh process, with the paint probe preloaded, until it has drawn a widget of probeClass;
// the times of the runs in milliseconds (empty when a run did not get there).
QList<double> coldStart(const QString &program, const QByteArray &probeClass, int runs, const QString &home)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Headless, on a screen of a desktop's size: the offscreen platform's own screen is 800 by 800, where the
        // console fits its window to the screen and the sign-in page leaves out its brand panel.
        if (env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")) == QLatin1String("offscreen")) {
            const QString screenFile = home + QStringLiteral("/desktop-screen.json");
            QFile screen(screenFile);
            if (!screen.exists() && screen.open(QIODevice::WriteOnly))
                screen.write(R"({"screens":[{"name":"desktop","x":0,"y":0,"width":1920,"height":1080,)"
                             R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
            screen.close();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + screenFile);
        }
        // A settings folder of its own: the console starts as on a machine where nobody has signed in yet.
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
        env.insert("LD_PRELOAD", QStringLiteral(BENCH_PAINT_PROBE));
        env.insert("ERP_PROBE_CLASS", QString::fromLatin1(probeClass));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        QElapsedTimer t;
        t.start();
        p.start(program, {});
        if (!p.waitForStarted(10000))
            return {};
        QByteArray out;
        while (!out.contains("painted") && p.waitForReadyRead(20000))
            out += p.readAllStandardOutput();
        const double ms = t.nsecsElapsed() / 1e6;
        if (!out.contains("painted")) {
            QTextStream(stderr) << program << " did not paint: " << p.readAllStandardError() << "\n";
            p.kill();
            p.waitForFinished(5000);
            return {};
        }
        times << ms;
        p.waitForFinished(10000);
    }
    return times;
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

    // The console's own credential store (the keyring), whose write the sign-in waits for.
    QuarnHost host(QuarnHost::Options{dir.filePath("prefs.ini"), false, base});
    host.resize(1440, 900);
    host.show();
    while (!host.root())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The sign-in page waits for the password a while, as a user takes to type it.
    runEventsFor(500);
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
    qint64 shellClockMs = -1;
    app.onPainted = [&] {
        shellClockMs = signIn.elapsed();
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
    figure(QStringLiteral("sign-in to shell shown and painted, wall clock from the click (ms)"), shellClockMs);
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

// Answers the products list with one prepared answer and every other read with an empty list, on its own thread,
// so the window's thread only receives.
class BodyServer : public QTcpServer
{
public:
    explicit BodyServer(QByteArray answer)
        : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_heads[s] += s->readAll();
                    while (m_heads[s].contains("\r\n\r\n")) {
                        const QByteArray &head = m_heads[s];
                        const QByteArray path = head.left(head.indexOf("\r\n")).split(' ').value(1);
                        m_heads[s] = head.mid(head.indexOf("\r\n\r\n") + 4);
                        const QByteArray bare = path.left(path.indexOf('?') < 0 ? path.size() : path.indexOf('?'));
                        s->write(bare == "/api/products" ? m_answer : empty());
                    }
                });
        });
    }

private:
    static QByteArray empty()
    {
        const QByteArray body = R"({"data":[]})";
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
               QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }
    QByteArray m_answer;
    QHash<QTcpSocket *, QByteArray> m_heads;
};

// The products page shown against an answer of 100,000 products (10 MB): until its rows are painted, and the
// longest main-thread stall meanwhile.
int childBigAnswer(int argc, char **argv)
{
    TracingApp app(argc, argv);
    app.m_trace = app.m_print; // slow events named when asked for
    QJsonArray rows;
    for (int i = 0; i < 100000; ++i)
        rows.append(QJsonObject{{"id", i + 1},
                                {"name", QStringLiteral("雪菊花茶 100g 第 %1 批").arg(i)},
                                {"barcode", QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'))},
                                {"retail_price", "28.00"},
                                {"stock", i % 97}});
    const QByteArray body =
        QJsonDocument(QJsonObject{{"data", rows}, {"total", 100000}, {"last_page", 1}, {"current_page", 1}})
            .toJson(QJsonDocument::Compact);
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

    QTemporaryDir dir;
    PreferenceStore prefs(dir.filePath("prefs.ini"));
    CredentialStore credentials(QStringLiteral("tarvic_quarn_bench"), CredentialStore::Backend::MemoryOnly);
    ErpApiClient api(QStringLiteral("http://127.0.0.1:%1/api").arg(port));
    api.setToken(QStringLiteral("bench"));
    api.setStoreId(1);
    ErpSession session(api, prefs, credentials);
    // The process as the console's is when its first list page is built: in the console's look, its sign-in page
    // drawn and, while the password was typed, its fonts loaded. Without it the meter counted the first widget a
    // fresh process ever builds (the font list read, the first font engines), which the console pays at its sign-in
    // page and the cold-start line measures, not when a list page opens.
    QuarnApp::applyLookAndScale(1.0);
    QWidget window;
    window.resize(1440, 900);
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *signIn = new QuarnLogin(api, session, &window);
    layout->addWidget(signIn);
    window.show();
    runEventsFor(1500);
    delete signIn;
    app.installEventFilter(&app);

    QElapsedTimer clock;
    clock.start();
    StallMeter meter;
    QWidget *page = quarnPageTable().value(QStringLiteral("basic.products"))(PageContext{api, session}, &window);
    layout->addWidget(page);
    window.show();
    QTableView *table = nullptr;
    qint64 rowsAt = -1;
    while (clock.elapsed() < 120000 && app.watchPaintedMs < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!table)
            table = page->findChild<QTableView *>();
        if (rowsAt < 0 && table && table->model() && table->model()->rowCount() >= 100000) {
            rowsAt = clock.elapsed();
            app.watchPaint(table->viewport(), clock);
        }
    }
    const qint64 longest = meter.stop();
    figure(QStringLiteral("products page, a %1 MB answer of 100,000 rows: rows taken (ms)")
               .arg(body.size() / (1024 * 1024)),
           rowsAt);
    figure(QStringLiteral("products page, a %1 MB answer of 100,000 rows: rows painted (ms)")
               .arg(body.size() / (1024 * 1024)),
           app.watchPaintedMs);
    figure(QStringLiteral("products page, a %1 MB answer of 100,000 rows: longest main-thread stall (ms)")
               .arg(body.size() / (1024 * 1024)),
           longest);
    app.removeEventFilter(&app);
    delete page;
    QMetaObject::invokeMethod(
        server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    return app.watchPaintedMs >= 0 ? 0 : 7;
}

// The client's one line per send (erp.api at debug: method, path, status or failure, duration, attempt), counted.
struct SendCounts {
    int sends = 0;
    int failed = 0;
    int timedOut = 0;
    void reset() { sends = failed = timedOut = 0; }
};
SendCounts sendCounts;
QtMessageHandler previousHandler = nullptr;

void countSends(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg && context.category && qstrcmp(context.category, "erp.api") == 0) {
        const QString what = message.section(QLatin1Char(' '), 2, 2);
        ++sendCounts.sends;
        bool number = false;
        const int status = what.toInt(&number);
        if (what == QLatin1String("timeout"))
            ++sendCounts.timedOut;
        if (!number || status >= 400)
            ++sendCounts.failed;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

// Each page of the shell and what its lane (the client the page talks through) still has coming: a page has its
// data when its lane's answers have all reached it; a page that asks for nothing has it once built.
class PageWatch
{
public:
    PageWatch(QuarnShell *shell, TracingApp &app, const QElapsedTimer &clock)
        : m_shell(shell)
        , m_app(app)
        , m_clock(clock)
    {
        for (const auto &g : shell->menus())
            for (const auto &i : g.items)
                m_keys << i.key;
    }
    // Starts over (after a store switch): the pages built from now on are watched anew. shownKey: the page the
    // user opens; none: the page on screen, whichever the shell shows.
    void restart(const QString &shownKey = QString())
    {
        m_entries.clear();
        m_shownKey = shownKey;
        m_shownPaintedMs = -1;
    }
    // Reads every lane once; true when every page is built and none has anything coming.
    bool poll()
    {
        QString shownKey = m_shownKey;
        if (shownKey.isEmpty())
            if (QWidget *current = m_shell->currentPage())
                shownKey = current->property("navKey").toString();
        bool all = true;
        for (const QString &key : m_keys) {
            Entry &e = m_entries[key];
            QWidget *page = m_shell->builtPageFor(key);
            if (page != e.page) {
                e = Entry{};
                e.page = page;
                e.builtMs = m_clock.elapsed();
            }
            if (!page) {
                all = false;
                continue;
            }
            if (!e.lane)
                e.lane = page->findChild<ErpApiClient *>(QString(), Qt::FindDirectChildrenOnly);
            const int pending = e.lane ? erpPendingAnswers(*e.lane) : 0;
            if (m_app.m_print && key == shownKey && pending != e.lastPending)
                QTextStream(stderr) << "  " << m_clock.elapsed() << " ms: the shown page " << key << " has " << pending
                                    << " answers coming\n";
            e.lastPending = pending;
            if (pending > 0) {
                e.asked = true;
                e.dataMs = -1;
                all = false;
            } else if (e.asked && e.dataMs < 0) {
                e.dataMs = m_clock.elapsed();
                if (key == shownKey)
                    m_app.watchPaint(page, m_clock); // on screen once the page has been painted after it
            }
        }
        if (m_app.watchPaintedMs >= 0)
            m_shownPaintedMs = m_app.watchPaintedMs;
        return all;
    }
    qint64 dataMs(const QString &key) const
    {
        const Entry e = m_entries.value(key);
        return e.asked ? e.dataMs : e.builtMs;
    }
    // The shown page's answers taken and painted.
    qint64 shownPaintedMs() const { return m_shownPaintedMs; }
    qint64 lastDataMs() const
    {
        qint64 last = -1;
        for (const QString &key : m_keys) {
            const qint64 at = dataMs(key);
            if (at < 0)
                return -1;
            last = std::max(last, at);
        }
        return last;
    }

private:
    struct Entry {
        QPointer<QWidget> page;
        QPointer<ErpApiClient> lane;
        qint64 builtMs = -1;
        qint64 dataMs = -1;
        int lastPending = 0;
        bool asked = false;
    };
    QuarnShell *m_shell;
    TracingApp &m_app;
    const QElapsedTimer &m_clock;
    QStringList m_keys;
    QHash<QString, Entry> m_entries;
    QString m_shownKey;
    qint64 m_shownPaintedMs = -1;
};

// Runs the loop until every page is built, has its data and the client is quiet for 300 ms (or 60 s).
void untilEveryPageHasData(PageWatch &watch, ErpApiClient *api)
{
    QElapsedTimer limit;
    limit.start();
    QElapsedTimer quiet;
    while (limit.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (watch.poll() && api->inFlight() == 0 && api->waiting() == 0) {
            if (!quiet.isValid())
                quiet.start();
            else if (quiet.elapsed() >= 300)
                break;
        } else {
            quiet.invalidate();
        }
    }
    // The shown page's paint after its last answer may come in the quiet time.
    watch.poll();
}

// The sign-in burst with the console's pages, or (standIn) with every page a stand-in of two list requests.
int childBurst(int argc, char **argv, bool standIn)
{
    TracingApp app(argc, argv);
    app.m_trace = app.m_print; // slow events named when asked for
    const QString serverBin = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvic_sample_server");
    QTemporaryDir dir;
    QProcess server;
    const QString base = startServer(server, serverBin, dir.filePath("port"), {QStringLiteral("--delay-ms"), "50"});
    if (base.isEmpty())
        return 1;
    if (standIn) {
        QHash<QString, PageFactory> table;
        for (const auto &g : quarnMenuRegistry())
            for (const auto &i : g.items) {
                table.insert(i.key, [](const PageContext &c, QWidget *parent) -> QWidget * {
                    return new BurstPage(c.api, parent);
                });
            }
        replaceQuarnPageTable(table);
    }
    const QString line = standIn ? QStringLiteral("stand-in burst") : QStringLiteral("burst");
    QLoggingCategory::setFilterRules(QStringLiteral("erp.api.debug=true"));
    previousHandler = qInstallMessageHandler(countSends);

    QuarnHost host(QuarnHost::Options{dir.filePath("prefs.ini"), false, base});
    host.resize(1440, 900);
    app.installEventFilter(&app);
    host.show();
    while (!host.root())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The click comes as soon as the sign-in page is on screen, no sooner: before its first frame there is no
    // button to press, and a sign-in sent then waits behind that frame (the request's body goes to the client's
    // network thread through the window's thread).
    QElapsedTimer drawn;
    drawn.start();
    app.watchPaint(host.findChild<QuarnLogin *>(), drawn);
    if (!runEventsUntil([&app] { return app.watchPaintedMs >= 0; }, 20000)) {
        server.kill();
        return 2;
    }

    burst.reset();
    sendCounts.reset();
    auto task = host.session()->login(SampleBusiness::account, QString(), SampleBusiness::password);
    QuarnShell *shell = nullptr;
    const auto shellShown = [&] { return (shell = host.findChild<QuarnShell *>()) && shell->isVisible(); };
    if (!runEventsUntil(shellShown, 20000)) {
        server.kill();
        return 2;
    }
    const qint64 shellAt = burst.clock.elapsed();
    PageWatch watch(shell, app, burst.clock);
    watch.restart();
    // Read after every event, so that the answer's arrival is seen before the paint that follows it.
    app.onOuterEvent = [&watch] { watch.poll(); };
    StallMeter meter;
    untilEveryPageHasData(watch, host.api());
    qint64 stall = meter.stop();
    QCoro::waitFor(task);
    figure(line + QStringLiteral(": shell shown (ms)"), shellAt);
    figure(line + QStringLiteral(": shown page's answers taken and painted (ms)"), watch.shownPaintedMs());
    figure(line + QStringLiteral(": every page has its answers (ms)"), watch.lastDataMs());
    figure(line + QStringLiteral(": longest main-thread stall (ms)"), stall);
    figure(line + QStringLiteral(": sends"), sendCounts.sends);
    figure(line + QStringLiteral(": sends failed"), sendCounts.failed);
    figure(line + QStringLiteral(": sends timed out"), sendCounts.timedOut);

    // A store switch rebuilds the pages; the user opens the last page of the menu straight away. Metered from the
    // click: the settings write, the old pages' teardown and the new ones' build are inside.
    QString lastKey;
    for (const auto &g : shell->menus())
        for (const auto &i : g.items)
            if (i.key != QLatin1String("dashboard.store"))
                lastKey = i.key;
    const QList<ErpStore> stores = host.session()->stores();
    if (stores.size() < 2) {
        QTextStream(stderr) << "the sample business has no second store\n";
        server.kill();
        return 6;
    }
    burst.reset();
    sendCounts.reset();
    watch.restart(lastKey);
    StallMeter switchMeter;
    QCoro::waitFor(host.session()->switchStore(stores.value(1)));
    // The user's click on the menu is an input event of its own, after the switch's.
    QTimer::singleShot(0, shell, [shell, lastKey] { shell->select(lastKey); });
    untilEveryPageHasData(watch, host.api());
    stall = switchMeter.stop();
    const QString after = line + QStringLiteral(" after a store switch");
    figure(after + QStringLiteral(": opened page's answers taken and painted (ms)"), watch.shownPaintedMs());
    figure(after + QStringLiteral(": every page has its answers (ms)"), watch.lastDataMs());
    figure(after + QStringLiteral(": longest main-thread stall from the click (ms)"), stall);
    figure(after + QStringLiteral(": sends failed"), sendCounts.failed);
    figure(after + QStringLiteral(": sends timed out"), sendCounts.timedOut);
    app.onOuterEvent = nullptr;
    app.removeEventFilter(&app);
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
    if (mode == "--child-steps")
        return childSteps(argc, argv);
    if (mode == "--child-sign-in")
        return childSignIn(argc, argv);
    if (mode == "--child-burst")
        return childBurst(argc, argv, false);
    if (mode == "--child-burst-stand-in")
        return childBurst(argc, argv, true);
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
    QCoreApplication again(argc, argv);
    QTextStream out(stdout);
    {
        // Alternated, so that a change of the machine's load weighs on both alike.
        QTemporaryDir home;
        QList<double> bare;
        QList<double> console;
        for (int i = 0; i < runs; ++i) {
            bare += coldStart(QStringLiteral(BENCH_BARE_BIN), "QLabel", 1, home.path());
            console += coldStart(QStringLiteral(TARVIC_QUARN_BIN), "QuarnLogin", 1, home.path());
        }
        if (bare.size() != runs || console.size() != runs)
            return 5;
        std::sort(bare.begin(), bare.end());
        std::sort(console.begin(), console.end());
        const double bareMedian = bare.value(runs / 2);
        const double consoleMedian = console.value(runs / 2);
        out << "cold start to first paint drawn (of " << runs << "): bare window median " << bareMedian << " ms, worst "
            << bare.last() << " ms; sign-in page median " << consoleMedian << " ms, worst " << console.last()
            << " ms; ratio of medians " << (bareMedian > 0 ? consoleMedian / bareMedian : 0) << "\n";
        out.flush();
    }
    // ERP_BENCH_COLD_ONLY=1: the cold start alone, for comparing two builds quickly.
    if (qEnvironmentVariableIsSet("ERP_BENCH_COLD_ONLY"))
        return 0;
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
    if (const int failed = runChildren(self, QStringLiteral("--child-burst-stand-in"), runs, &burstFigures))
        return failed;
    out << "the sign-in burst (the console's pages; then stand-ins of 2 list requests each), 50 ms per answer, "
           "times from the sign-in:\n";
    burstFigures.print(out);
    Figures big;
    if (const int failed = runChildren(self, QStringLiteral("--child-big-answer"), runs, &big))
        return failed;
    out << "a large answer on a real list page, each run a fresh process:\n";
    big.print(out);
    return 0;
}
