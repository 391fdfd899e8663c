#include "quarn_app.h"

#include "app/screens/quarn_login.h"
#include "app/screens/quarn_shell.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/credential_store.h"
#include "erp_core/state/erp_session.h"
#include "erp_core/state/preference_store.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// What the window shows while the stored sign-in is restored (up to 12 seconds): the page colour, a turning
// ring and what is being done, not an empty frame or a bare ring.
class StartupView : public QWidget
{
public:
    explicit StartupView(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("startup_busy"));
        QLabel *what =
            erpLabel(QStringLiteral("正在恢复登录…"), ErpText::bodySmall(), ErpTheme::semantic().textMuted, this);
        what->setObjectName(QStringLiteral("startup_message"));
        // The ring stays in the middle of the window; the line under it is balanced by as much room above.
        constexpr int gap = 12;
        what->setFixedHeight(what->sizeHint().height());
        auto *layout = new QVBoxLayout(this);
        layout->setSpacing(0);
        layout->addStretch(1);
        layout->addSpacing(gap + what->height());
        layout->addWidget(new ErpBusyRing(32, 3, ErpTheme::brand(), this), 0, Qt::AlignHCenter);
        layout->addSpacing(gap);
        layout->addWidget(what, 0, Qt::AlignHCenter);
        layout->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ErpTheme::current().surfaceContainerLow);
    }
};

} // namespace

// ---- QuarnApp ----

QuarnApp::QuarnApp(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quarn_app"));
    applyLocale();
    applyLookAndScale(1.0);
    if (QWidget *w = window())
        w->setWindowTitle(applicationTitle());
    // The one toast and snack-bar host of the main window.
    if (!ErpToastHost::of(this))
        new ErpToastHost(window());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QuarnGate(api, session, this));
}

double QuarnApp::clampTextScale(double scale)
{
    return std::clamp(scale, 0.9, 1.3);
}

void QuarnApp::applyLocale()
{
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    if (!qApp || qApp->findChild<QTranslator *>(QStringLiteral("erp_qt_zh_CN")))
        return;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString &name : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")}) {
        auto *tr = new QTranslator(qApp);
        if (tr->load(name, dir)) {
            tr->setObjectName(QStringLiteral("erp_qt_zh_CN"));
            QCoreApplication::installTranslator(tr);
            break;
        }
        delete tr;
    }
}

void QuarnApp::applyLookAndScale(double systemTextScale)
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Light is the one theme mode; the dark theme exists for the kit but is never chosen.
    if (!app->property("erp_theme_applied").toBool()) {
        ErpTheme::apply(*app, ErpTheme::light());
        app->setProperty("erp_theme_applied", true);
        const double scale = clampTextScale(systemTextScale);
        if (scale != 1.0) {
            QFont f = app->font();
            if (f.pixelSize() > 0)
                f.setPixelSize(qRound(f.pixelSize() * scale));
            else
                f.setPointSizeF(f.pointSizeF() * scale);
            app->setFont(f);
        }
    }
}

// ---- QuarnGate ----

QuarnGate::QuarnGate(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
{
    setObjectName(QStringLiteral("quarn_gate"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&session, &ErpSession::changed, this, &QuarnGate::sync);
    // Said once per sign-in, over whatever the sign-in opened.
    connect(&session, &ErpSession::signInNotRemembered, this,
            [this] { ErpToast::warning(this, QStringLiteral("未能保存登录状态，下次启动需要重新登录")); });
    sync();
}

void QuarnGate::sync()
{
    const bool shell = m_session.isLoggedIn();
    if (m_showingShell == shell && m_current)
        return;
    m_showingShell = shell;
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    QWidget *next = shell ? static_cast<QWidget *>(new QuarnShell(m_api, m_session, this))
                          : static_cast<QWidget *>(new QuarnLogin(m_api, m_session, this));
    layout()->addWidget(next);
    m_current = next;
    next->show();
}

// ---- QuarnHost ----

QuarnHost::QuarnHost(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("quarn_host"));
    // The window is the console's from its first frame: its title, its look and a busy mark until the root
    // can show.
    QuarnApp::applyLookAndScale(1.0);
    window()->setWindowTitle(QuarnApp::applicationTitle());
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_startup = new StartupView(this);
    m_stack->addWidget(m_startup);
    // Start once the event loop runs: the runner registers its platform services first.
    QTimer::singleShot(0, this, [this] { start(); });
}

QuarnHost::~QuarnHost()
{
    // Pages borrow the session and the client: they go first.
    delete m_root;
    m_root = nullptr;
}

QCoro::Task<void> QuarnHost::start()
{
    QPointer<QuarnHost> self(this);
    m_prefs = m_options.preferenceFile ? std::make_unique<PreferenceStore>(*m_options.preferenceFile)
                                       : std::make_unique<PreferenceStore>();
    m_credentials = new CredentialStore(CredentialStore::defaultService(),
                                        m_options.memoryOnlyCredentials ? CredentialStore::Backend::MemoryOnly
                                                                        : CredentialStore::Backend::System,
                                        this);
    m_api = new ErpApiClient(m_options.builtInBaseUrl.value_or(QStringLiteral(ERP_DEFAULT_API_BASE_URL)), this);
    m_session = new ErpSession(*m_api, *m_prefs, *m_credentials, this);
    co_await m_session->restore();
    if (!self)
        co_return;
    m_root = new QuarnApp(*m_api, *m_session, this);
    m_stack->addWidget(m_root);
    m_stack->setCurrentWidget(m_root);
    delete m_startup;
    emit started();
}
