#include "erp_session.h"

#include "credential_store.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/erp_log.h"
#include "preference_store.h"
#include "session_json.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace session_json;

namespace {

const QString kBootstrapPath = QStringLiteral("/desktop/bootstrap");

// Industry plugins that enable "lot_expiry" when any of them is enabled.
const QStringList kLotExpiryIndustries{QStringLiteral("pharmacy_gsp"), QStringLiteral("food_beverage_grain"),
                                       QStringLiteral("supermarket_life")};

// The first of the keys whose value is present and not null.
QJsonValue firstPresent(const QJsonObject &json, std::initializer_list<const char *> keys)
{
    for (const char *k : keys) {
        const QJsonValue v = json.value(QLatin1String(k));
        if (!isAbsent(v))
            return v;
    }
    return QJsonValue(QJsonValue::Undefined);
}

QString tokenOf(const QJsonObject &answer)
{
    QJsonValue t = firstPresent(answer, {"token", "access_token"});
    if (isAbsent(t))
        t = answer.value(QLatin1String("data")).toObject().value(QLatin1String("token"));
    return isAbsent(t) ? QString() : textForm(t);
}

QSet<QString> textsOf(const QJsonValue &array)
{
    QSet<QString> out;
    for (const QJsonValue &v : array.toArray())
        out.insert(textForm(v));
    return out;
}

QSet<QString> trueKeys(const QJsonObject &flags)
{
    QSet<QString> out;
    for (auto it = flags.begin(); it != flags.end(); ++it) {
        if (it.value().isBool() && it.value().toBool())
            out.insert(it.key());
    }
    return out;
}

// The permissions of a sign-in or a bootstrap answer: {"names": [...], "all": true} ("all" grants every one), a
// list of names, or, where flags count (the sign-in), an object of flags without a "names" list. None for any other
// shape: the permissions held stay.
std::optional<QSet<QString>> permissionsOf(const QJsonValue &value, bool flagsCount)
{
    if (value.isArray())
        return textsOf(value);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject p = value.toObject();
    if (flagsCount && !p.value(QLatin1String("names")).isArray())
        return trueKeys(p);
    QSet<QString> names = textsOf(p.value(QLatin1String("names")));
    if (p.value(QLatin1String("all")).toBool(false))
        names.insert(QStringLiteral("*"));
    return names;
}

QStringList sortedList(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Reads the object elements of a store list in order; other elements are skipped.
bool readStores(const QJsonArray &array, QList<ErpStore> *out, QString *error)
{
    out->clear();
    for (const QJsonValue &v : array) {
        if (!v.isObject())
            continue;
        const std::optional<ErpStore> s = ErpStore::fromJson(v.toObject(), error);
        if (!s)
            return false;
        out->append(*s);
    }
    return true;
}

QCoro::Task<void> relayInto(QCoro::Task<ApiResult> call, QPointer<erp_detail::ResultRelay> relay)
{
    ApiResult r = co_await std::move(call);
    if (!relay)
        co_return;
    relay->result = std::move(r);
    emit relay->finished();
}

// The store holds token, or nothing: a write that ended after a sign-out or a renewal leaves no stale token.
QCoro::Task<void> keepOnly(CredentialStore *store, std::optional<QString> token)
{
    if (token)
        co_await store->write(ErpSession::kTokenKey, *token);
    else
        co_await store->remove(ErpSession::kTokenKey);
}

// Waits for call at most limit. At the limit the call is left to finish on its own; its answer is dropped.
QCoro::Task<ApiResult> withinLimit(QCoro::Task<ApiResult> call, std::chrono::milliseconds limit, QString timeoutMessage)
{
    erp_detail::ResultRelay relay;
    // A precise timer: a coarse one may end the wait up to 5% early.
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &relay, &erp_detail::ResultRelay::finished);
    timer.start(limit);
    relayInto(std::move(call), QPointer<erp_detail::ResultRelay>(&relay));
    if (!relay.result)
        co_await qCoro(&relay, &erp_detail::ResultRelay::finished);
    if (relay.result) {
        ApiResult r = *relay.result;
        co_return r;
    }
    ApiResult timedOut = ApiResult::failure(ApiErrorKind::timeout, timeoutMessage);
    co_return timedOut;
}

QCoro::Task<std::optional<QString>> noRenewal()
{
    co_return std::nullopt;
}

} // namespace

ErpSession::ErpSession(ErpApiClient &api, PreferenceStore &prefs, CredentialStore &credentials, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_prefs(prefs)
    , m_credentials(credentials)
{
}

bool ErpSession::can(const std::optional<QString> &permission) const
{
    if (!permission || permission->isEmpty())
        return true;
    return m_state.permissions.contains(QStringLiteral("*")) || m_state.permissions.contains(*permission);
}

bool ErpSession::hasPlugin(const QString &key) const
{
    return m_state.plugins.contains(key);
}

bool ErpSession::isLoggedIn() const
{
    const std::optional<QString> token = m_api.token();
    return token && !token->isEmpty() && m_state.user.has_value();
}

void ErpSession::installToken(const QString &token)
{
    m_api.setToken(token);
    // The client may outlive this session; the hooks then do nothing.
    QPointer<ErpSession> guard(this);
    m_api.setOnRefreshToken([guard]() -> QCoro::Task<std::optional<QString>> {
        if (!guard)
            return noRenewal();
        return guard->refreshToken();
    });
    m_api.setOnUnauthorized([guard] {
        qCDebug(lcErpSession) << "the server refused the session: silent sign-out";
        if (guard)
            guard->signOut(true); // runs on its own
    });
}

QCoro::Task<void> ErpSession::restore()
{
    QPointer<ErpSession> self(this);
    emit changed();
    if (!self)
        co_return;
    const std::optional<QString> baseUrl = m_prefs.text(kBaseUrlKey);
    if (baseUrl && !baseUrl->trimmed().isEmpty())
        m_api.setBaseUrl(baseUrl->trimmed());

    // A sign-in is kept with its profile beside the token, and a sign-out clears both: with no profile kept there is
    // no sign-in to restore, and the start does not wait on a round trip to the keyring for it.
    std::optional<QString> token;
    if (m_prefs.text(kUserKey)) {
        token = co_await m_credentials.read(kTokenKey);
        if (!self)
            co_return;
    }
    if (!token || token->isEmpty())
        qCDebug(lcErpSession) << "restore: no stored sign-in";
    if (token && !token->isEmpty()) {
        installToken(*token);
        const ApiResult first =
            co_await withinLimit(m_api.get(kBootstrapPath), m_timing.restoreLimit, QStringLiteral("恢复登录态超时"));
        if (!self)
            co_return;
        if (first.ok()) {
            qCDebug(lcErpSession) << "restore: the server took the stored sign-in";
            if (applyProfile(first.value())) {
                qCDebug(lcErpSession) << "restore: unreadable profile, the cached one stands";
                restoreFromCache();
            } else {
                // At the limit the profile of the first answer stands.
                const BootstrapOutcome second = co_await runBootstrap(m_timing.restoreLimit);
                if (!self)
                    co_return;
                if (second == BootstrapOutcome::unreadable)
                    restoreFromCache();
            }
        } else if (first.error->kind == ApiErrorKind::unauthorized || first.error->kind == ApiErrorKind::forbidden) {
            qCDebug(lcErpSession).noquote()
                << "restore: refused (" + apiErrorKindName(first.error->kind) + "), the local session is cleared";
            co_await clearLocal();
            if (!self)
                co_return;
        } else {
            qCDebug(lcErpSession).noquote()
                << "restore: no answer (" + apiErrorKindName(first.error->kind) + "), starting from the cached profile";
            restoreFromCache();
        }
    }
    emit changed();
}

void ErpSession::restoreFromCache()
{
    const std::optional<QString> userJson = m_prefs.text(kUserKey);
    if (userJson && !userJson->isEmpty() && *userJson != QLatin1String("{}")) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(userJson->toUtf8(), &parseError);
        if (parseError.error == QJsonParseError::NoError && doc.isObject()) {
            if (const std::optional<ErpUser> u = ErpUser::fromJson(doc.object()))
                m_state.user = *u;
        }
    }
    m_state.enterpriseName = m_prefs.text(kEnterpriseKey);
    if (m_state.enterpriseName)
        m_state.enterpriseName = capText(*m_state.enterpriseName);
    const QStringList permissions = m_prefs.textList(kPermissionsKey).value_or(QStringList());
    const QStringList plugins = m_prefs.textList(kPluginsKey).value_or(QStringList());
    m_state.permissions = QSet<QString>(permissions.begin(), permissions.end());
    m_state.plugins = QSet<QString>(plugins.begin(), plugins.end());
    if (const std::optional<qint64> id = m_prefs.integer(kStoreIdKey)) {
        ErpStore store;
        store.id = *id;
        store.name = capText(m_prefs.text(kStoreNameKey).value_or(QStringLiteral("当前门店")));
        m_state.currentStore = store;
        m_state.stores = {store};
        m_api.setStoreId(store.id);
    }
}

std::optional<QString> ErpSession::applyProfile(const QJsonObject &answer)
{
    ProfileRead read = readProfile(answer);
    if (!read.profile)
        return read.error;
    adoptProfile(std::move(*read.profile));
    return std::nullopt;
}

void ErpSession::adoptProfile(Profile next)
{
    m_state = std::move(next);
    if (m_state.currentStore)
        m_api.setStoreId(m_state.currentStore->id);
}

ErpSession::ProfileRead ErpSession::readProfile(const QJsonObject &answer) const
{
    Profile next = m_state;
    QString error;
    const auto fail = [&error] {
        return ProfileRead{std::nullopt, error.isEmpty() ? QStringLiteral("数据格式错误") : error};
    };

    QJsonObject json = answer;
    if (json.value(QLatin1String("data")).isObject() && isAbsent(json.value(QLatin1String("user"))))
        json = json.value(QLatin1String("data")).toObject();

    const QJsonValue userValue = json.value(QLatin1String("user"));
    if (userValue.isObject()) {
        const std::optional<ErpUser> u = ErpUser::fromJson(userValue.toObject(), &error);
        if (!u)
            return fail();
        next.user = *u;
    } else if (!isAbsent(json.value(QLatin1String("name"))) || !isAbsent(json.value(QLatin1String("id")))) {
        const std::optional<ErpUser> u = ErpUser::fromJson(json, &error);
        if (!u)
            return fail();
        next.user = *u;
    }

    static const QString enterpriseRecord = QStringLiteral("企业资料");
    const QJsonValue enterprise = json.value(QLatin1String("enterprise"));
    if (enterprise.isObject()) {
        const QJsonObject e = enterprise.toObject();
        if (!readOptText(e.value(QLatin1String("name")), enterpriseRecord, QStringLiteral("name"), &next.enterpriseName,
                         &error) ||
            !readOptText(firstPresent(e, {"plan", "plan_name"}), enterpriseRecord, QStringLiteral("plan"), &next.plan,
                         &error))
            return fail();
    } else if (!readOptText(json.value(QLatin1String("enterprise_name")), enterpriseRecord,
                            QStringLiteral("enterprise_name"), &next.enterpriseName, &error) ||
               !readOptText(json.value(QLatin1String("subscription_plan")), enterpriseRecord,
                            QStringLiteral("subscription_plan"), &next.plan, &error)) {
        return fail();
    }

    const QJsonValue stores = firstPresent(json, {"stores", "store_list"});
    if (stores.isArray() && !readStores(stores.toArray(), &next.stores, &error))
        return fail();

    const QJsonValue current = firstPresent(json, {"current_store", "store"});
    if (current.isObject()) {
        const std::optional<ErpStore> s = ErpStore::fromJson(current.toObject(), &error);
        if (!s)
            return fail();
        next.currentStore = *s;
    } else if (!next.stores.isEmpty()) {
        next.currentStore = next.stores.first();
    }

    if (auto permissions = permissionsOf(json.value(QLatin1String("permissions")), true))
        next.permissions = std::move(*permissions);

    const QJsonValue plugins = firstPresent(json, {"enabled_plugins", "plugins", "industry_plugins"});
    if (plugins.isArray())
        next.plugins = textsOf(plugins);
    else if (plugins.isObject())
        next.plugins = trueKeys(plugins.toObject());

    return ProfileRead{std::move(next), QString()};
}

QCoro::Task<std::optional<QString>> ErpSession::loadBootstrap()
{
    QString failure;
    const BootstrapOutcome outcome = co_await runBootstrap(std::nullopt, true, &failure);
    if (outcome == BootstrapOutcome::applied)
        co_return std::nullopt;
    co_return failure;
}

QCoro::Task<ErpSession::BootstrapOutcome> ErpSession::runBootstrap(std::optional<std::chrono::milliseconds> limit,
                                                                   bool announce, QString *failure)
{
    QPointer<ErpSession> self(this);
    // Two plain awaits: GCC 12 mishandles co_await inside a conditional expression.
    ApiResult r;
    if (limit)
        r = co_await withinLimit(m_api.get(kBootstrapPath), *limit, QStringLiteral("恢复登录态超时"));
    else
        r = co_await m_api.get(kBootstrapPath);
    if (!self)
        co_return BootstrapOutcome::unchanged;
    if (!r.ok()) {
        if (failure)
            *failure = r.userMessage();
        co_return BootstrapOutcome::unchanged;
    }
    const QJsonValue dataValue = r.value().value(QLatin1String("data"));
    if (!dataValue.isObject()) {
        if (failure)
            *failure = QStringLiteral("数据格式错误：data 不是对象");
        co_return BootstrapOutcome::unchanged;
    }
    const QJsonObject d = dataValue.toObject();
    Profile next = m_state;

    if (auto permissions = permissionsOf(d.value(QLatin1String("permissions")), false))
        next.permissions = std::move(*permissions);

    const QJsonValue modules = d.value(QLatin1String("industry_modules"));
    if (modules.isObject()) {
        next.plugins = textsOf(modules.toObject().value(QLatin1String("plugins")));
        if (std::any_of(kLotExpiryIndustries.begin(), kLotExpiryIndustries.end(),
                        [&next](const QString &k) { return next.plugins.contains(k); }))
            next.plugins.insert(QStringLiteral("lot_expiry"));
    }

    const QJsonValue stores = d.value(QLatin1String("stores"));
    if (stores.isArray() && !stores.toArray().isEmpty()) {
        QList<ErpStore> list;
        QString error;
        if (!readStores(stores.toArray(), &list, &error)) {
            if (failure)
                *failure = error;
            co_return BootstrapOutcome::unreadable;
        }
        if (!list.isEmpty()) {
            const std::optional<qint64> previous =
                m_state.currentStore ? std::optional(m_state.currentStore->id) : std::nullopt;
            auto it = std::find_if(list.begin(), list.end(),
                                   [&previous](const ErpStore &s) { return previous && s.id == *previous; });
            next.currentStore = it != list.end() ? *it : list.first();
            next.stores = list;
        }
    }

    m_state = next;
    if (m_state.currentStore)
        m_api.setStoreId(m_state.currentStore->id);
    persistProfile();
    if (announce)
        emit changed();
    co_return BootstrapOutcome::applied;
}

QCoro::Task<bool> ErpSession::login(QString account, QString enterpriseNo, QString password)
{
    QPointer<ErpSession> self(this);
    m_busy = true;
    m_error.reset();
    emit changed();
    if (!self)
        co_return false;

    QJsonObject body{{"email", account}, {"account", account}, {"password", password}, {"device_name", "quarn"}};
    const QString enterprise = enterpriseNo.trimmed();
    if (!enterprise.isEmpty())
        body.insert(QStringLiteral("enterprise_no"), enterprise);

    const ApiResult r = co_await m_api.post(QStringLiteral("/login"), body);
    if (!self)
        co_return false;
    const auto fail = [this](const QString &text) {
        qCDebug(lcErpSession) << "sign-in failed";
        m_error = text;
        m_busy = false;
        emit changed();
    };
    if (!r.ok()) {
        fail(r.userMessage());
        co_return false;
    }
    const QJsonObject answer = r.value();
    const QString token = tokenOf(answer);
    if (token.isEmpty()) {
        fail(QStringLiteral("登录返回数据异常，请联系管理员"));
        co_return false;
    }

    QJsonObject profile = answer;
    const QJsonValue userValue = answer.value(QLatin1String("user"));
    if (userValue.isObject()) {
        const QJsonObject u = userValue.toObject();
        for (auto it = u.begin(); it != u.end(); ++it)
            profile.insert(it.key(), it.value());
    }
    // An unreadable profile changes nothing, the token included: a sign-in is never left half done.
    ProfileRead read = readProfile(profile);
    if (!read.profile) {
        fail(QStringLiteral("登录失败：") + read.error);
        co_return false;
    }
    // Without a user the sign-in could never show the shell: a broken answer, not a sign-in.
    if (!read.profile->user) {
        fail(QStringLiteral("登录返回数据异常，请联系管理员"));
        co_return false;
    }
    adoptProfile(std::move(*read.profile));
    installToken(token);

    // The token is written to the credential store while the bootstrap is read, and the screens do not wait for
    // the write: a keyring on a busy desktop takes tens of milliseconds, a stuck one its whole limit, and the shell
    // and its first page's requests would wait behind it. A failed bootstrap leaves the profile of the sign-in
    // answer in force. The screens hear of the sign-in once, when the bootstrap is in: the shell is built once,
    // with the bootstrap's menus. Whether it was remembered is said when the write ends.
    QCoro::Task<bool> remembering = m_credentials.write(kTokenKey, token);
    co_await runBootstrap(std::nullopt, false);
    if (!self)
        co_return false;
    if (m_api.token() != token) {
        // The server refused the new token meanwhile and the session was signed out: keep nothing.
        co_await std::move(remembering);
        if (!self)
            co_return false;
        co_await keepOnly(&m_credentials, m_api.token());
        if (!self)
            co_return false;
        fail(ApiException{ApiErrorKind::unauthorized, {}, 401, std::nullopt}.userMessage());
        co_return false;
    }

    persistProfile();
    m_busy = false;
    emit changed();
    const bool remembered = co_await std::move(remembering);
    if (!self)
        co_return false;
    if (m_api.token() != token) {
        // Signed out, or the token renewed, while it was written: the store keeps the session's token, or none.
        co_await keepOnly(&m_credentials, m_api.token());
        co_return true;
    }
    qCDebug(lcErpSession) << "signed in; sign-in remembered:" << remembered;
    if (!remembered)
        emit signInNotRemembered();
    co_return true;
}

void ErpSession::persistProfile()
{
    m_prefs.setText(
        kUserKey, m_state.user ? QString::fromUtf8(QJsonDocument(m_state.user->toJson()).toJson(QJsonDocument::Compact))
                               : QStringLiteral("{}"));
    if (m_state.enterpriseName)
        m_prefs.setText(kEnterpriseKey, *m_state.enterpriseName);
    if (m_state.currentStore) {
        m_prefs.setInteger(kStoreIdKey, m_state.currentStore->id);
        m_prefs.setText(kStoreNameKey, m_state.currentStore->name);
    }
    m_prefs.setTextList(kPermissionsKey, sortedList(m_state.permissions));
    m_prefs.setTextList(kPluginsKey, sortedList(m_state.plugins));
    m_prefs.save();
}

QCoro::Task<std::optional<QString>> ErpSession::refreshToken()
{
    QPointer<ErpSession> self(this);
    const std::optional<QString> held = m_api.token();
    if (!held || held->isEmpty())
        co_return std::nullopt;
    qCDebug(lcErpSession) << "renewal asked for";
    const ApiResult r = co_await m_api.post(QStringLiteral("/refresh"), std::nullopt, false, m_timing.refreshLimit);
    if (!self)
        co_return std::nullopt;
    if (!r.ok()) {
        qCDebug(lcErpSession).noquote() << "renewal failed (" + apiErrorKindName(r.error->kind) + ")";
        co_return std::nullopt;
    }
    const QString token = tokenOf(r.value());
    // Signed out while the renewal ran: the new token must not bring the session back at the next start.
    if (token.isEmpty() || !m_api.token()) {
        qCDebug(lcErpSession) << "renewal answered no token, or the session ended meanwhile";
        co_return std::nullopt;
    }
    qCDebug(lcErpSession) << "renewed";
    co_await m_credentials.write(kTokenKey, token);
    if (!self)
        co_return std::nullopt;
    std::optional<QString> renewed = token;
    co_return renewed;
}

QCoro::Task<void> ErpSession::switchStore(ErpStore store)
{
    qCDebug(lcErpSession) << "store switched to" << store.id;
    m_state.currentStore = store;
    m_api.setStoreId(store.id);
    m_prefs.setInteger(kStoreIdKey, store.id);
    m_prefs.setText(kStoreNameKey, store.name);
    m_prefs.save();
    emit changed();
    co_return;
}

QCoro::Task<void> ErpSession::signOut(bool silent)
{
    QPointer<ErpSession> self(this);
    qCDebug(lcErpSession) << (silent ? "silent sign-out" : "sign-out asked for");
    if (!silent) {
        // Best effort: the outcome, a failure or the time limit change nothing.
        co_await withinLimit(m_api.post(QStringLiteral("/logout")), m_timing.logoutLimit, QStringLiteral("请求超时"));
        if (!self)
            co_return;
    }
    co_await clearLocal();
    if (!self)
        co_return;
    emit changed();
}

QCoro::Task<void> ErpSession::clearLocal()
{
    QPointer<ErpSession> self(this);
    m_api.setToken(std::nullopt);
    m_api.setStoreId(std::nullopt);
    m_state = Profile{};
    co_await m_credentials.remove(kTokenKey);
    if (!self)
        co_return;
    for (const QString &key : {kUserKey, kPermissionsKey, kPluginsKey, kStoreIdKey, kStoreNameKey})
        m_prefs.remove(key);
    m_prefs.save();
}
