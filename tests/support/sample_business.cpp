#include "sample_business.h"

#include "fake_server.h"

#include <QDate>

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

FakeResponse unauthorized()
{
    return FakeResponse::json(QJsonObject{{"message", "Unauthenticated."}}, 401);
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

bool State::authorized(const FakeRequest &r) const
{
    const QByteArray auth = r.header("authorization");
    return auth.startsWith("Bearer ") && tokens.contains(QString::fromUtf8(auth.mid(7)));
}

std::shared_ptr<State> install(FakeServer &server)
{
    auto state = std::make_shared<State>();
    installSession(server, state);
    installDashboard(server, state);
    installProducts(server, state);
    installTill(server, state);
    installMaster(server, state);
    return state;
}

void installSession(FakeServer &server, std::weak_ptr<State> weak)
{

    server.on("POST", "/login", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        const QJsonObject body = r.json();
        if (!s || body.value("account").toString() != account || body.value("password").toString() != password)
            return FakeResponse::json(QJsonObject{{"message", "账号或密码错误"}}, 422);
        const QString token = QStringLiteral("sample-token-%1").arg(s->nextToken++);
        s->tokens.insert(token);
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
        return FakeResponse::json(QJsonObject{
            {"data", QJsonObject{{"user", userJson()},
                                 {"enterprise", QJsonObject{{"name", "塔尔维克商贸"}, {"plan", "旗舰版"}}},
                                 {"permissions", QJsonObject{{"names", QJsonArray{}}, {"all", true}}},
                                 {"industry_modules", QJsonObject{{"plugins", QJsonArray{"supermarket_life"}}}},
                                 {"stores", storeList()}}}});
    });
    server.on("POST", "/refresh", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        const QString token = QStringLiteral("sample-token-%1").arg(s->nextToken++);
        s->tokens.insert(token);
        return FakeResponse::json(QJsonObject{{"token", token}});
    });
    server.on("POST", "/logout", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (s)
            s->tokens.remove(QString::fromUtf8(r.header("authorization").mid(7)));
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
    server.on("GET", "/stock/low", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        return FakeResponse::json(
            QJsonObject{{"data", QJsonArray{QJsonObject{{"id", 1}, {"name", "雪菊花茶 100g"}, {"quantity", 3}}}},
                        {"meta", QJsonObject{{"current_page", 1}, {"last_page", 9}, {"total", 9}}}});
    });
}

} // namespace SampleBusiness
