#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class CredentialStore;
class ErpApiClient;
class ErpSession;
class PreferenceStore;
class QStackedLayout;

// The root: fixes language, theme and text size for every screen and shows the gate.
class QuarnApp : public QWidget
{
    Q_OBJECT
public:
    QuarnApp(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    static QString applicationTitle() { return QStringLiteral("栖禾台 · 鸢衡版"); }
    // The user's text scale, held between 0.9 and 1.3.
    static double clampTextScale(double scale);
    // Chinese (China) whatever the system offers, with Qt's own Chinese texts for its standard parts.
    static void applyLocale();
    static void applyLookAndScale(double systemTextScale);
};

// Shows the shell while the session is signed in, the sign-in page otherwise. It switches only on the
// session's notifications, and each switch builds the page anew.
class QuarnGate : public QWidget
{
    Q_OBJECT
public:
    QuarnGate(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    QWidget *current() const { return m_current; }

private:
    void sync();

    ErpApiClient &m_api;
    ErpSession &m_session;
    QPointer<QWidget> m_current;
    std::optional<bool> m_showingShell;
};

// The view the runner puts into its main window: it owns the long-lived services and runs the start-up
// (preferences, client, session, restore) before it shows the root.
class QuarnHost : public QWidget
{
    Q_OBJECT
public:
    struct Options {
        std::optional<QString> preferenceFile; // default: the user's settings file
        bool memoryOnlyCredentials = false;
        std::optional<QString> builtInBaseUrl; // default: the build's setting
    };

    explicit QuarnHost(Options options, QWidget *parent = nullptr);
    ~QuarnHost() override;

    ErpApiClient *api() const { return m_api; }
    ErpSession *session() const { return m_session; }
    QuarnApp *root() const { return m_root; }
    PreferenceStore *preferences() const { return m_prefs.get(); }

Q_SIGNALS:
    void started();

private:
    QCoro::Task<void> start();

    Options m_options;
    std::unique_ptr<PreferenceStore> m_prefs;
    CredentialStore *m_credentials = nullptr;
    ErpApiClient *m_api = nullptr;
    ErpSession *m_session = nullptr;
    QuarnApp *m_root = nullptr;
    QPointer<QWidget> m_startup;
    QStackedLayout *m_stack = nullptr;
};
