#pragma once

#include "erp_core/api/api_result.h"
#include "erp_store.h"
#include "erp_user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>

class CredentialStore;
class ErpApiClient;
class PreferenceStore;

// The signed-in state of the console: user, enterprise, stores, permissions and industry plugins. It signs
// in, restores a stored sign-in, renews the token for the client and signs out. A small copy of the state
// lives in the preference store; the token lives in the credential store. Emits changed() after every
// change the user interface must show.
class ErpSession : public QObject
{
    Q_OBJECT
public:
    // Time limits of start-up and sign-out. Tests shorten them through setTiming; the product never does.
    struct Timing {
        std::chrono::milliseconds restoreLimit{12'000};
        std::chrono::milliseconds logoutLimit{5'000};
        std::chrono::milliseconds refreshLimit{10'000};
    };

    // Keys of the persisted state. The token key names the entry in the credential store.
    static inline const QString kBaseUrlKey = QStringLiteral("erp_api_base_url");
    static inline const QString kTokenKey = QStringLiteral("erp_auth_token");
    static inline const QString kUserKey = QStringLiteral("erp_user_json");
    static inline const QString kEnterpriseKey = QStringLiteral("erp_enterprise_name");
    static inline const QString kStoreIdKey = QStringLiteral("erp_current_store_id");
    static inline const QString kStoreNameKey = QStringLiteral("erp_store_name");
    static inline const QString kPermissionsKey = QStringLiteral("erp_permissions");
    static inline const QString kPluginsKey = QStringLiteral("erp_enabled_plugins");

    ErpSession(ErpApiClient &api, PreferenceStore &prefs, CredentialStore &credentials, QObject *parent = nullptr);

    const std::optional<ErpUser> &user() const { return m_state.user; }
    const std::optional<QString> &enterpriseName() const { return m_state.enterpriseName; }
    const std::optional<QString> &plan() const { return m_state.plan; }
    const QList<ErpStore> &stores() const { return m_state.stores; }
    const std::optional<ErpStore> &currentStore() const { return m_state.currentStore; }
    const QSet<QString> &permissions() const { return m_state.permissions; }
    const QSet<QString> &plugins() const { return m_state.plugins; }
    // True while a sign-in runs.
    bool busy() const { return m_busy; }
    // The text of the last failed sign-in.
    const std::optional<QString> &error() const { return m_error; }

    // Run once at start-up, before the first window: applies the stored base address and, with a stored
    // token, signs in again from the server or, when the server cannot be reached, from the cached profile.
    QCoro::Task<void> restore();
    // Account and enterprise number as typed (trimmed by the caller), the password untouched. On failure
    // error() holds the text to show.
    QCoro::Task<bool> login(QString account, QString enterpriseNo, QString password);
    // Reads permissions, industry plugins and stores from "/desktop/bootstrap" and persists the profile. Answers
    // what went wrong when the answer could not be taken (the profile then stays as it was), none once taken.
    QCoro::Task<std::optional<QString>> loadBootstrap();
    QCoro::Task<void> switchStore(ErpStore store);
    // Silent: no "/logout" (used when the token cannot be renewed).
    QCoro::Task<void> signOut(bool silent = false);

    // None or an empty name is always granted; "*" grants everything.
    bool can(const std::optional<QString> &permission) const;
    bool hasPlugin(const QString &key) const;
    bool isLoggedIn() const;

    void setTiming(Timing timing) { m_timing = timing; }
    Timing timing() const { return m_timing; }

Q_SIGNALS:
    void changed();
    // After a sign-in whose token the credential store refused or could not take: it lives for this run only
    // and the next start asks for a sign-in again.
    void signInNotRemembered();

private:
    struct Profile {
        std::optional<ErpUser> user;
        std::optional<QString> enterpriseName;
        std::optional<QString> plan;
        QList<ErpStore> stores;
        std::optional<ErpStore> currentStore;
        QSet<QString> permissions;
        QSet<QString> plugins;
    };
    enum class BootstrapOutcome { applied, unchanged, unreadable };
    struct ProfileRead {
        std::optional<Profile> profile;
        QString error; // when the answer could not be read
    };

    // Reads a sign-in or bootstrap answer over the current state, changing nothing.
    ProfileRead readProfile(const QJsonObject &json) const;
    void adoptProfile(Profile next);
    // Applies a sign-in or bootstrap answer as a whole, or not at all (answers the failure's text).
    std::optional<QString> applyProfile(const QJsonObject &json);
    void restoreFromCache();
    // announce false: the caller says the change itself (a sign-in says it once, when it completes).
    // failure, when given, gets what went wrong unless the outcome is applied.
    QCoro::Task<BootstrapOutcome> runBootstrap(std::optional<std::chrono::milliseconds> limit, bool announce = true,
                                               QString *failure = nullptr);
    void persistProfile();
    QCoro::Task<std::optional<QString>> refreshToken();
    QCoro::Task<void> clearLocal();
    void installToken(const QString &token);

    ErpApiClient &m_api;
    PreferenceStore &m_prefs;
    CredentialStore &m_credentials;
    Profile m_state;
    bool m_busy = false;
    std::optional<QString> m_error;
    Timing m_timing;
};

namespace erp_detail {
// Hands the answer of a request to a caller that may have stopped waiting for it.
class ResultRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    std::optional<ApiResult> result;
Q_SIGNALS:
    void finished();
};
} // namespace erp_detail
