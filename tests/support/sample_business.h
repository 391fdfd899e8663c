#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class ErpApiClient;
class FakeServer;
struct FakeRequest;
struct FakeResponse;

// A small sample business served by the fake server: a demo account with every permission, two stores,
// the batch/expiry plugins, dashboard figures and, as pages are added, their records. Used standalone
// (tarvic_sample_server) so the console can be run and photographed without the real server.
namespace SampleBusiness {
inline const QString account = QStringLiteral("demo");
inline const QString password = QStringLiteral("demo123");

// Shared by the routes of every area: the tokens handed out by "/login" and "/refresh", and the store the
// owner works in. With a file they are kept across runs, so a stored sign-in still works the next time.
struct State {
    int nextToken = 1;
    QSet<QString> tokens;
    // The store the last request named in "X-Store-Id" (one of the account's stores), as a server that keeps
    // the owner's choice does; 0 until one does.
    qint64 chosenStore = 0;
    QString file;

    // Whether the request carries a valid token; a valid one's "X-Store-Id" also becomes the chosen store.
    bool authorized(const FakeRequest &request);
    QString issueToken();
    void dropToken(const QString &token);
    void load();
    void save() const;
    // The catalogue's product record by id, as "/products" lists it (an empty object when there is none), for
    // the areas whose records name products.
    std::function<QJsonObject(qint64)> product;
    // The purchase order by id as "/purchases" lists it, with its lines (an empty object when there is none), for
    // the returns made against it.
    std::function<QJsonObject(qint64)> purchase;
};

// Money travels as the decimal texts the server's database gives ("18.50"); quantities as integers when whole.
QJsonValue sampleMoney(double v);
QJsonValue sampleQuantity(double v);

// The answer to a request without a valid token.
FakeResponse unauthorized();

// A route's handler that answers only a signed-in request (unauthorized() otherwise).
std::function<FakeResponse(const FakeRequest &)> signedIn(std::weak_ptr<State> state,
                                                          std::function<FakeResponse(const FakeRequest &)> handler);

// Installs every route on the server; the state lives as long as the routes. With a state file, sessions and
// the chosen store are read from it and kept in it.
std::shared_ptr<State> install(FakeServer &server, const QString &stateFile = QString());

// A client of the server signed in with the sample's account, for the sample's own checks; none when the
// sign-in is refused.
std::unique_ptr<ErpApiClient> signedInClient(FakeServer &server);

// One function per business area, each in its own sample_<area>.cpp, called by install().
void installSession(FakeServer &server, std::weak_ptr<State> state);
void installDashboard(FakeServer &server, std::weak_ptr<State> state);
void installProducts(FakeServer &server, std::weak_ptr<State> state);
void installTill(FakeServer &server, std::weak_ptr<State> state);
void installPurchases(FakeServer &server, std::weak_ptr<State> state);
void installPurchaseReturns(FakeServer &server, std::weak_ptr<State> state);
void installInquiries(FakeServer &server, std::weak_ptr<State> state);
void installStock(FakeServer &server, std::weak_ptr<State> state);
void installStockTransfers(FakeServer &server, std::weak_ptr<State> state);
void installStockAlerts(FakeServer &server, std::weak_ptr<State> state);
void installMaster(FakeServer &server, std::weak_ptr<State> state);
void installCrm(FakeServer &server, std::weak_ptr<State> state);
void installDebts(FakeServer &server, std::weak_ptr<State> state);

// The seeded product catalogue as the products list sends it (before any edit), for the areas that show it.
QList<QJsonObject> sampleCatalogue();
void installOrders(FakeServer &server, std::weak_ptr<State> state);
void installSales(FakeServer &server, std::weak_ptr<State> state);
void installStockChecks(FakeServer &server, std::weak_ptr<State> state);
// The stock reports, batches and serial numbers.
void installBatches(FakeServer &server, std::weak_ptr<State> state);
void installPosOps(FakeServer &server, std::weak_ptr<State> state);
void installSalesDesk(FakeServer &server, std::weak_ptr<State> state);
} // namespace SampleBusiness
