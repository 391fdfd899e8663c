/*
 * Sets up a made-up business behind a FakeServer and keeps it over restarts. install() reads the
 * state file, registers the routes, makes the journal's writes again through them over the seeded
 * data, and only then begins to record new writes. The session and dashboard routes share one
 * State through weak pointers, so the caller must hold the pointer that install() returns.
 * Requests pass State::authorized(), which checks the token and also remembers the store the
 * request names. Code that needs the time asks sampleNow(), which gives the original time of a
 * write while it is being replayed.
 */
#include "sample_business.h"

#include "fake_server.h"

#include "erp_core/api/erp_api_client.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

#include <cmath>

namespace SampleBusiness {

namespace {
// The first store is the default wherever none is named or chosen. Ids must not be 0, since 0
// stands for "no store" in namedStore() and State::chosenStore.
QJsonArray storeList()
{
    return QJsonArray{
        QJsonObject{
            {"id", 1}, {"name", "乌鲁木齐旗舰店"}, {"code", "URC-001"}, {"address", "乌鲁木齐市天山区解放北路 88 号"}},
        QJsonObject{{"id", 2}, {"name", "喀什古城店"}, {"code", "KHG-002"}, {"address", "喀什市艾提尕尔广场东侧"}}};
}

// Sent by both /login and /desktop/bootstrap, so that the client sees the same user from either.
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

namespace {
// While the journal is made again: the time of the write being made.
QDateTime g_replayClock;

// The writes that belong to the business (the sessions are kept on their own).
bool isBusinessWrite(const FakeRequest &r, const FakeResponse &answer)
{
    // Replaying a login or a refresh would issue further tokens on each start. Tokens are saved by
    // State::save() instead, so these paths stay out of the journal.
    static const QStringList session{"/login", "/refresh", "/logout"};
    // Only writes that succeeded count: a refused one (422, say) changed nothing worth repeating,
    // and reads are left out by their method.
    return r.method != QLatin1String("GET") && answer.status >= 200 && answer.status < 300 && !answer.neverAnswer &&
           !session.contains(r.path);
}

// The write with the store it was made in, so that it is made again there whichever store was chosen since.
QJsonObject journalEntry(const FakeRequest &r, qint64 store)
{
    // The query is kept both decoded and as sent, because handlers may read either form and
    // requestOf() has to restore both. The body is kept as text, so it has to be UTF-8, as JSON
    // is.
    QJsonObject query;
    for (auto it = r.query.cbegin(); it != r.query.cend(); ++it)
        query.insert(it.key(), it.value());
    return QJsonObject{{"method", r.method},
                       {"path", r.rawPath},
                       {"query", query},
                       {"raw_query", QString::fromUtf8(r.rawQuery)},
                       {"body", QString::fromUtf8(r.body)},
                       {"store", QString::number(store)},
                       {"at", sampleNow().toUTC().toString(Qt::ISODateWithMs)}};
}

// The reverse of journalEntry(); a key added to one needs its match in the other. Of the headers
// only the store comes back, which is enough because authorized() asks for no token during a
// replay.
FakeRequest requestOf(const QJsonObject &entry)
{
    FakeRequest r;
    r.method = entry.value("method").toString();
    r.rawPath = entry.value("path").toString();
    r.path = QUrl::fromPercentEncoding(r.rawPath.toUtf8());
    const QJsonObject query = entry.value("query").toObject();
    for (auto it = query.begin(); it != query.end(); ++it)
        r.query.insert(it.key(), it.value().toString());
    r.rawQuery = entry.value("raw_query").toString().toUtf8();
    r.body = entry.value("body").toString().toUtf8();
    // The name must be in lower case, since FakeRequest::header() looks names up that way.
    if (const QString store = entry.value("store").toString(); !store.isEmpty())
        r.headers.insert("x-store-id", store.toUtf8());
    return r;
}

// Makes the kept writes again over the freshly seeded business, each at its own time.
void replay(FakeServer &server, State &state)
{
    // While this is set, authorized() lets requests through without a token and leaves the chosen
    // store alone, so a replay does not alter what the owner chose last.
    state.replaying = true;
    for (const QJsonValue &v : std::as_const(state.journal)) {
        const QJsonObject entry = v.toObject();
        // Set before the dispatch, so that whatever the handler dates by sampleNow() gets the day
        // it first had. The journal holds UTC, and the handlers expect local time.
        g_replayClock = QDateTime::fromString(entry.value("at").toString(), Qt::ISODateWithMs).toLocalTime();
        // Goes straight to the route, without the wire and so without the callback that install()
        // sets. A replayed write is therefore not written to the journal a second time. The answer
        // is not looked at.
        server.dispatch(requestOf(entry));
    }
    // Must be cleared: as long as the clock is valid, sampleNow() would stay at the time of the
    // last write.
    g_replayClock = QDateTime();
    state.replaying = false;
}
} // namespace

QJsonArray sampleStores()
{
    return storeList();
}

// The clock of the sample business. Handlers should use it in place of the system clock, or their
// records would move to the present day at each restart.
QDateTime sampleNow()
{
    return g_replayClock.isValid() ? g_replayClock : QDateTime::currentDateTime();
}

// An empty string means that there is no such warehouse.
QString sampleWarehouseName(qint64 id)
{
    if (id == 1)
        return QStringLiteral("米东总仓");
    if (id == 2)
        return QStringLiteral("旗舰店前仓");
    return QString();
}

const QList<SampleCustomer> &sampleCustomers()
{
    // Retail members of three levels, restaurants, canteens and a hotel buying on credit (within their limit or
    // beyond it, by the debt book), repurchase, VIP-repurchase and online-shop customers, and two disabled ones.
    // clang-format off
    static const QList<SampleCustomer> list{
        {kWalkInCustomer, "散客", "", "", "", "retail", 0, 0, "", 100, 1268, 186420.5},
        {1, "艾力·买买提", "ئەلى مەمەت", "13899001122", "VIP0088", "retail", 2, 0, "A", 100, 46, 12880.4, true, "乌鲁木齐市天山区新华南路 112 号"},
        {2, "古丽娜尔·吐尔逊", "گۈلنار تۇرسۇن", "13999112233", "VIP0102", "retail", 3, 0, "A", 100, 71, 25410, true, "乌鲁木齐市沙依巴克区友好北路 9 号"},
        {3, "阿不都热合曼餐厅", "ئابدۇراخمان ئاشخانىسى", "0991-2856633", "", "wholesale", 0, 0, "B", 96, 15, 21480, true, "乌鲁木齐市天山区解放南路 56 号"},
        {4, "迪丽拜尔·艾山", "", "18009915566", "VIP0131", "retail", 2, 0, "", 100, 19, 4870, true, "乌鲁木齐市米东区"},
        {5, "天山区第三小学食堂", "", "0991-4821907", "", "wholesale", 0, 8000, "A", 95, 31, 72800, true, "乌鲁木齐市天山区和平南路 8 号"},
        {6, "买合木提·艾买提", "", "13579886655", "", "vip_hui_gou", 0, 300, "C", 88.88, 27, 15236.6},
        {7, "王建国", "", "", "VIP0047", "retail", 1, 0, "", 100, 12, 2380},
        {8, "乌鲁木齐丝路大酒店", "", "0991-5817722", "", "wholesale", 0, 20000, "A", 90, 52, 132600, true, "乌鲁木齐市新市区北京南路 388 号"},
        {9, "红山社区便民超市", "", "18999120033", "", "hui_gou", 0, 0, "", 95, 9, 8640, true, "乌鲁木齐市天山区红山路 51 号"},
        {11, "迪丽努尔餐厅", "دىلنۇر ئاشخانىسى", "0991-4812235", "", "wholesale", 0, 5000, "B", 92.5, 38, 64300.8, true, "乌鲁木齐市水磨沟区南湖路 27 号"},
        {12, "新疆大学第二食堂", "شىنجاڭ ئۇنىۋېرسىتېتى", "0991-8582201", "", "wholesale", 0, 30000, "A", 93, 44, 110250, true, "乌鲁木齐市天山区胜利路 666 号"},
        {13, "乌鲁木齐市第十中学食堂", "", "0991-2608810", "", "wholesale", 0, 5000, "C", 95, 22, 98650, true, "乌鲁木齐市新市区北京南路 420 号"},
        {14, "红山宾馆", "", "0991-5553018", "", "wholesale", 0, 3000, "B", 94, 17, 28740, true, "乌鲁木齐市天山区红山路 2 号"},
        {15, "天山区阳光幼儿园", "", "0991-2316650", "", "wholesale", 0, 3000, "B", 95, 10, 26400, true, "乌鲁木齐市天山区光明路 17 号"},
        {16, "米东区老马拌面馆", "", "13565870092", "", "wholesale", 0, 0, "", 100, 8, 7460},
        {17, "沙依巴克社区超市", "", "18099120455", "", "hui_gou", 0, 3000, "B", 95, 12, 18800},
        {18, "喀什老城回购点", "قەشقەر كونا شەھەر", "0998-2827739", "", "hui_gou", 0, 0, "", 92.5, 9, 8640, true, "喀什市艾提尕尔街道"},
        {19, "小程序用户 8821", "", "18299110821", "", "h5", 0, 0, "", 100, 3, 268.9},
        {20, "张丽", "", "13709912233", "", "retail", 0, 0, "", 100, 0, 0, false},
        {21, "努尔兰·叶尔肯", "نۇرلان يەركىن", "15199002231", "", "retail", 0, 0, "", 100, 4, 612.5},
        {22, "热娜古丽·吐尔逊", "رەناگۈل تۇرسۇن", "13899112233", "VIP0166", "retail", 3, 0, "", 100, 33, 9960},
        {23, "线上用户 阿迪力", "ئادىل", "17799118899", "", "h5", 0, 0, "", 100, 6, 731},
        {24, "帕提古丽·卡德尔", "پاتىگۈل قادىر", "18999012345", "", "vip_hui_gou", 0, 0, "", 90, 14, 5320},
        {25, "李明", "", "", "VIP0071", "retail", 1, 0, "", 100, 8, 1460, false},
        {26, "库尔班·吐尔地", "قۇربان تۇردى", "13519903344", "", "hui_gou", 0, 0, "", 95, 5, 1890},
        {27, "阿依夏木·买买提", "ئايشەم مەمەت", "15909917766", "VIP0188", "retail", 2, 0, "", 100, 21, 3650},
        {28, "小程序用户 9034", "", "18399019034", "", "h5", 0, 0, "", 100, 1, 59.9},
        {29, "赵磊", "", "13309915544", "", "retail", 0, 0, "", 100, 2, 186},
    };
    // clang-format on
    return list;
}

// Points into a static list, so the pointer stays good for the whole run. It is null for an
// unknown id, which the caller has to check.
const SampleCustomer *sampleCustomer(qint64 id)
{
    for (const SampleCustomer &c : sampleCustomers())
        if (c.id == id)
            return &c;
    return nullptr;
}

// How many base units one pack holds. Product and unit must both match: two 箱 of product 20 are 24
// pieces. Any other pair gives 1, so callers can multiply without asking first whether the unit is
// a pack.
double samplePackRate(qint64 product, const QString &unitName)
{
    // The cases of beer and kvass and the yoghurt trays, each with its own code (the barcode lookup's packs).
    static const QList<std::tuple<qint64, QString, double>> packs{
        {20, QStringLiteral("箱"), 12}, {19, QStringLiteral("箱"), 6}, {17, QStringLiteral("提"), 12}};
    for (const auto &[id, unit, rate] : packs)
        if (id == product && unit == unitName)
            return rate;
    return 1;
}

// The product's stock as pairs of warehouse and quantity, since the book's key is product and then
// warehouse. Entries that have come down to 0 are included, and a product the book does not know
// gives an empty list.
QList<std::pair<qint64, double>> StockBook::of(qint64 product) const
{
    QList<std::pair<qint64, double>> out;
    for (auto it = onHand.cbegin(); it != onHand.cend(); ++it)
        if (it.key().first == product)
            out.append({it.key().second, it.value()});
    return out;
}

QJsonValue sampleMoney(double v)
{
    return QString::number(v, 'f', 2);
}

// Rounds to whole cents but stays a number, for sums that are worked on further: 3.14159 becomes
// 3.14.
double sampleCents(double v)
{
    return std::round(v * 100) / 100;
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

// Needs the session routes to be installed on the server already. waitFor() runs an event loop
// until the login is answered, which lets a server in the same thread answer it.
std::unique_ptr<ErpApiClient> signedInClient(FakeServer &server)
{
    std::unique_ptr<ErpApiClient> client = server.makeClient();
    const ApiResult login =
        QCoro::waitFor(client->post("/login", QJsonObject{{"account", account}, {"password", password}}));
    // Null when the login was refused or failed, so test the pointer before use.
    if (!login.ok())
        return nullptr;
    client->setToken(login.value().value("token").toString());
    return client;
}

// Puts the sign-in check in front of a handler. The check runs on each request, so a token dropped
// by /logout is refused from the next request on.
std::function<FakeResponse(const FakeRequest &)> signedIn(std::weak_ptr<State> weak,
                                                          std::function<FakeResponse(const FakeRequest &)> handler)
{
    return [weak, handler](const FakeRequest &r) {
        // The shared pointer is held until the handler has returned, so the business cannot go
        // away halfway through an answer.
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
    // A missing header or one that is no number becomes 0, which no store has. An id outside the
    // account's list ends as 0 as well, so callers treat it as not named.
    const qint64 id = r.header("x-store-id").toLongLong();
    for (const QJsonValue &s : storeList())
        if (s.toObject().value("id").toInteger() == id)
            return id;
    return 0;
}

// Falls back to the first store for 0 or an unknown id, so the answer is never empty.
QJsonObject storeById(qint64 id)
{
    for (const QJsonValue &s : storeList())
        if (s.toObject().value("id").toInteger() == id)
            return s.toObject();
    return storeList().at(0).toObject();
}
} // namespace

// More than a check: a valid request that names another store makes that store the chosen one.
// Handlers that call it rely on this for the store to be remembered.
bool State::authorized(const FakeRequest &r)
{
    if (replaying)
        return true;
    const QByteArray auth = r.header("authorization");
    // The token is what follows "Bearer ", whose length is the 7 skipped here.
    if (!auth.startsWith("Bearer ") || !tokens.contains(QString::fromUtf8(auth.mid(7))))
        return false;
    // Saved only when the store really changes; otherwise the state file would be written on each
    // request.
    if (const qint64 store = namedStore(r); store != 0 && store != chosenStore) {
        chosenStore = store;
        save();
    }
    return true;
}

// The store in the request comes first, then the one chosen last, then the first of the list.
// Unlike authorized() it changes nothing.
qint64 State::storeOf(const FakeRequest &r) const
{
    if (const qint64 named = namedStore(r))
        return named;
    return chosenStore != 0 ? chosenStore : storeList().at(0).toObject().value("id").toInteger();
}

// The one place here that changes the stock on hand and writes the matching ledger line, so the
// two stay in step. The moves of one call share a single time.
void State::moveStock(const QList<StockMove> &moves)
{
    const QString at = sampleNow().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000000Z"));
    for (const StockMove &m : moves) {
        // A product not yet in that warehouse starts from 0. The amount on hand is not checked, so
        // a caller that must not go below zero has to test that beforehand.
        stock.onHand[{m.product, m.warehouse}] += m.delta;
        // Without the product hook the object is empty, and the ledger line then carries no
        // product name or spec.
        const QJsonObject p = product ? product(m.product) : QJsonObject{};
        // Put in front, so the ledger reads newest first and the moves of one call stand in
        // reverse order. The line holds only the size of the move: a delta of -3 lowers the stock
        // by 3 and is listed as 3.
        stock.ledger.prepend(QJsonObject{{"id", stock.nextMovement++},
                                         {"type", m.type},
                                         {"quantity", sampleQuantity(std::abs(m.delta))},
                                         {"product_id", m.product},
                                         {"warehouse_id", m.warehouse},
                                         {"warehouse_name", sampleWarehouseName(m.warehouse)},
                                         {"reference_type", m.reference},
                                         {"reference_id", m.referenceId},
                                         {"notes", m.notes.isEmpty() ? QJsonValue() : QJsonValue(m.notes)},
                                         {"created_at", at},
                                         {"product_name", p.value("name")},
                                         {"product_sku", p.value("spec")}});
    }
}

// An empty object means that the supplier is unknown or that no supplier list has been hooked in.
// The same holds for customer().
QJsonObject State::supplier(qint64 id) const
{
    if (suppliers)
        for (const QJsonObject &o : suppliers())
            if (o.value("id").toInteger() == id)
                return o;
    return QJsonObject{};
}

QJsonObject State::customer(qint64 id) const
{
    if (customers)
        for (const QJsonObject &o : customers())
            if (o.value("id").toInteger() == id)
                return o;
    return QJsonObject{};
}

// The counter is saved together with the tokens, so a restart neither forgets a client's token nor
// gives the same one out twice.
QString State::issueToken()
{
    const QString token = QStringLiteral("sample-token-%1").arg(nextToken++);
    tokens.insert(token);
    save();
    return token;
}

void State::dropToken(const QString &token)
{
    // An unknown or empty token changes nothing, and the file is then left alone.
    if (tokens.remove(token))
        save();
}

void State::load()
{
    QFile f(file);
    // No file name, or a file that is not there yet, is a normal first start: the fields keep
    // their initial values.
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    // Text that is not valid JSON gives an empty object, so the business starts with no tokens, no
    // chosen store and an empty journal.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    nextToken = std::max(1, o.value("next_token").toInt(1));
    for (const QJsonValue &t : o.value("tokens").toArray())
        tokens.insert(t.toString());
    chosenStore = o.value("store").toInteger();
    journal = o.value("journal").toArray();
}

void State::save() const
{
    // Without a file name the business lives in memory only.
    if (file.isEmpty())
        return;
    QJsonArray list;
    for (const QString &t : tokens)
        list.append(t);
    // QSaveFile writes beside the real file and replaces it on commit(), so a write that breaks
    // off leaves the earlier state whole.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return;
    // The keys have to match those that load() reads.
    f.write(QJsonDocument(
                QJsonObject{{"next_token", nextToken}, {"tokens", list}, {"store", chosenStore}, {"journal", journal}})
                .toJson(QJsonDocument::Compact));
    f.commit();
}

std::shared_ptr<State> install(FakeServer &server, const QString &stateFile, bool reset)
{
    // The routes and the journal callback hold this weakly. If the caller drops the returned
    // pointer, guarded routes answer 401 and nothing more is recorded.
    auto state = std::make_shared<State>();
    state->file = stateFile;
    state->load();
    // A reset forgets the business's writes but keeps the tokens and the chosen store, so a client
    // stays signed in over it. It is saved at once, because otherwise the old journal would be
    // back at the next start.
    if (reset) {
        state->journal = QJsonArray{};
        state->save();
    }
    // Later routes win in FakeServer, so the order of these calls decides where two of them
    // register the same method and path.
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
    installCustomers(server, state);
    installOrders(server, state);
    installSales(server, state);
    installStockChecks(server, state);
    installBatches(server, state);
    installPosOps(server, state);
    installSalesDesk(server, state);
    installSystem(server, state);
    installSystemExtra(server, state);
    installFinance(server, state);
    installCloud(server, state);
    installCloudShop(server, state);
    installCloudTrade(server, state);
    installCloudChats(server, state);
    installDebts(server, state);
    installCashbook(server, state);
    installDepositsAndTaxes(server, state);
    installFinanceReports(server, state);
    installCrm(server, state);
    installMembers(server, state);
    // Has to come after all the installers, since a kept write finds its handler only once the
    // route is there. New writes are recorded from the next statement on, so they always follow
    // the replayed ones.
    replay(server, *state);
    if (!stateFile.isEmpty())
        server.setAnswered([weak = std::weak_ptr<State>(state)](const FakeRequest &r, const FakeResponse &answer) {
            auto s = weak.lock();
            if (!s || !isBusinessWrite(r, answer))
                return;
            // The store is worked out now and kept with the write. If it were left open, a write
            // without a store header would go to whichever store is chosen at the time of the
            // replay.
            s->journal.append(journalEntry(r, s->storeOf(r)));
            s->save();
        });
    return state;
}

void installSession(FakeServer &server, std::weak_ptr<State> weak)
{

    server.on("POST", "/login", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        const QJsonObject body = r.json();
        // A wrong account, a wrong password and a business that is gone all get the same 422.
        if (!s || body.value("account").toString() != account || body.value("password").toString() != password)
            return FakeResponse::json(QJsonObject{{"message", "账号或密码错误"}}, 422);
        // Each login adds a token and leaves the earlier ones valid, so several clients can be
        // signed in at once.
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
        // Nothing named and nothing chosen leaves current at 0, which storeById() turns into the
        // first store.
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
        // Adds a new token while the one that asked stays valid until /logout drops it, so
        // requests already under way with it still pass.
        return FakeResponse::json(QJsonObject{{"token", s->issueToken()}});
    });
    server.on("POST", "/logout", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        // The answer is "ok" whether or not the token was known. A missing header gives an empty
        // token, which dropToken() ignores.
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
        // The seeded figures, and what the console sold in the store today.
        const auto [count, amount] =
            s->consoleSales ? s->consoleSales(s->storeOf(r), sampleNow().date()) : std::pair<int, double>{0, 0};
        // What customers owe is the debt book's, whichever store asks.
        const double receivable = s->debts ? sampleDebtTotals(s->debts(true)).open : 0.0;
        // In store 2, three console sales worth 200 give 6620.5 for today, 44 orders and 152500
        // for the month. The same amount goes into the day and the month, while the trend
        // percentage stays fixed.
        return FakeResponse::json(
            QJsonObject{{"data", QJsonObject{{"today_sales", (second ? 6420.5 : 18650.8) + amount},
                                             {"today_trend", second ? -3.2 : 12.6},
                                             {"today_orders", (second ? 41 : 126) + count},
                                             {"receivable_amount", receivable},
                                             {"month_sales", (second ? 152300.0 : 412870.35) + amount}}}});
    });
    server.on("GET", "/dashboard/trend", [weak](const FakeRequest &r) {
        auto s = weak.lock();
        if (!s || !s->authorized(r))
            return unauthorized();
        // Seven fixed days, the same for either store. The last one equals the first store's
        // seeded sales of today (18650.8), so change the two together.
        return FakeResponse::json(QJsonObject{
            {"data",
             QJsonObject{{"sales", QJsonArray{12880.5, 15420.0, 11236.8, 16980.2, 19875.4, 17240.0, 18650.8}}}}});
    });
}

} // namespace SampleBusiness
