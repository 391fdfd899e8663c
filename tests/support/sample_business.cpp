#include "sample_business.h"

#include "fake_server.h"

#include "erp_core/api/erp_api_client.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

#include <cmath>

namespace SampleBusiness {

namespace {
QJsonArray storeList()
{
    return QJsonArray{
        QJsonObject{
            {"id", 1}, {"name", "乌鲁木齐旗舰店"}, {"code", "URC-001"}, {"address", "乌鲁木齐市天山区解放北路 88 号"}},
        QJsonObject{{"id", 2}, {"name", "喀什古城店"}, {"code", "KHG-002"}, {"address", "喀什市艾提尕尔广场东侧"}}};
}

QJsonObject userJson()
{
    return QJsonObject{{"id", 7},
                       {"name", "阿依古丽"},
                       {"email", "owner@tarvic.example"},
                       {"phone", "13800000000"},
                       {"position", "店主"},
                       {"department", QJsonObject{{"name", "经营管理部"}}}};
}

} // namespace

QJsonValue sampleMoney(double v)
{
    return QString::number(v, 'f', 2);
}

QJsonValue sampleQuantity(double v)
{
    if (std::trunc(v) == v)
        return qint64(v);
    return v;
}

FakeResponse unauthorized()
{
    return FakeResponse::json(QJsonObject{{"message", "Unauthenticated."}}, 401);
}

std::unique_ptr<ErpApiClient> signedInClient(FakeServer &server)
{
    std::unique_ptr<ErpApiClient> client = server.makeClient();
    const ApiResult login =
        QCoro::waitFor(client->post("/login", QJsonObject{{"account", account}, {"password", password}}));
    if (!login.ok())
        return nullptr;
    client->setToken(login.value().value("token").toString());
    return client;
}

std::function<FakeResponse(const FakeRequest &)> signedIn(std::weak_ptr<State> weak,
                                                          std::function<FakeResponse(const FakeRequest &)> handler)
{
    return [weak, handler](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return handler(r);
    };
}

namespace {
// The account's store named by the request, or 0.
qint64 namedStore(const FakeRequest &r)
{
    const qint64 id = r.header("x-store-id").toLongLong();
    for (const QJsonValue &s : storeList())
        if (s.toObject().value("id").toInteger() == id)
            return id;
    return 0;
}

QJsonObject storeById(qint64 id)
{
    for (const QJsonValue &s : storeList())
        if (s.toObject().value("id").toInteger() == id)
            return s.toObject();
    return storeList().at(0).toObject();
}
} // namespace

bool State::authorized(const FakeRequest &r)
{
    const QByteArray auth = r.header("authorization");
    if (!auth.startsWith("Bearer ") || !tokens.contains(QString::fromUtf8(auth.mid(7))))
        return false;
    if (const qint64 store = namedStore(r); store != 0 && store != chosenStore) {
        chosenStore = store;
        save();
    }
    return true;
}

QString State::issueToken()
{
    const QString token = QStringLiteral("sample-token-%1").arg(nextToken++);
    tokens.insert(token);
    save();
    return token;
}

void State::dropToken(const QString &token)
{
    if (tokens.remove(token))
        save();
}

void State::load()
{
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    nextToken = std::max(1, o.value("next_token").toInt(1));
    for (const QJsonValue &t : o.value("tokens").toArray())
        tokens.insert(t.toString());
    chosenStore = o.value("store").toInteger();
}

void State::save() const
{
    if (file.isEmpty())
        return;
    QJsonArray list;
    for (const QString &t : tokens)
        list.append(t);
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QJsonDocument(QJsonObject{{"next_token", nextToken}, {"tokens", list}, {"store", chosenStore}}).toJson());
    f.commit();
}

std::shared_ptr<State> install(FakeServer &server, const QString &stateFile)
{
    auto state = std::make_shared<State>();
    state->file = stateFile;
    state->load();
    installSession(server, state);
    installDashboard(server, state);
    installProducts(server, state);
    installTill(server, state);
    installPurchases(server, state);
    installPurchaseReturns(server, state);
    installInquiries(server, state);
    installStock(server, state);
    installStockTransfers(server, state);
    installStockAlerts(server, state);
    installMaster(server, state);
    installOrders(server, state);
    installSales(server, state);
    installStockChecks(server, state);
    installBatches(server, state);
    installPosOps(server, state);
    installSalesDesk(server, state);
    installDebts(server, state);
    installCrm(server, state);
    return state;
}

void installSession(FakeServer &server, std::weak_ptr<State> weak)
{

    server.on("POST", "/login", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        const QJsonObject body = r.json();
        if (!s || body.value("account").toString() != account || body.value("password").toString() != password)
            return FakeResponse::json(QJsonObject{{"message", "账号或密码错误"}}, 422);
        const QString token = s->issueToken();
        return FakeResponse::json(QJsonObject{{"token", token},
                                              {"user", userJson()},
                                              {"enterprise", QJsonObject{{"name", "塔尔维克商贸"}, {"plan", "旗舰版"}}},
                                              {"stores", storeList()},
                                              {"current_store", storeList().at(0)},
                                              {"permissions", QJsonObject{{"names", QJsonArray{}}, {"all", true}}}});
    });
    server.on("GET", "/desktop/bootstrap", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        // The store the request names, else the one the owner worked in last.
        const qint64 current = namedStore(r) != 0 ? namedStore(r) : s->chosenStore;
        return FakeResponse::json(QJsonObject{
            {"data", QJsonObject{{"user", userJson()},
                                 {"enterprise", QJsonObject{{"name", "塔尔维克商贸"}, {"plan", "旗舰版"}}},
                                 {"permissions", QJsonObject{{"names", QJsonArray{}}, {"all", true}}},
                                 {"industry_modules", QJsonObject{{"plugins", QJsonArray{"supermarket_life"}}}},
                                 {"stores", storeList()},
                                 {"current_store", storeById(current)}}}});
    });
    server.on("POST", "/refresh", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return FakeResponse::json(QJsonObject{{"token", s->issueToken()}});
    });
    server.on("POST", "/logout", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (s)
            s->dropToken(QString::fromUtf8(r.header("authorization").mid(7)));
        return FakeResponse::json(QJsonObject{{"message", "ok"}});
    });
}

void installDashboard(FakeServer &server, std::weak_ptr<State> weak)
{

    server.on("GET", "/dashboard", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const bool second = r.header("x-store-id") == "2";
        return FakeResponse::json(QJsonObject{{"data", QJsonObject{{"today_sales", second ? 6420.5 : 18650.8},
                                                                   {"today_trend", second ? -3.2 : 12.6},
                                                                   {"today_orders", second ? 41 : 126},
                                                                   {"receivable_amount", 35820.0},
                                                                   {"month_sales", second ? 152300.0 : 412870.35}}}});
    });
    server.on("GET", "/dashboard/trend", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return FakeResponse::json(QJsonObject{
            {"data",
             QJsonObject{{"sales", QJsonArray{12880.5, 15420.0, 11236.8, 16980.2, 19875.4, 17240.0, 18650.8}}}}});
    });
}

} // namespace SampleBusiness
