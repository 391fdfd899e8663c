#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <variant>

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

// What each warehouse holds of each product, and the ledger of every movement: the one stock book that every
// document the server confirms moves and that every page showing stock or movements reads.
struct StockBook {
    QMap<std::pair<qint64, qint64>, double> onHand; // (product, warehouse) -> quantity
    QList<QJsonObject> ledger;                      // as "/stock-transactions" lists it, newest first
    qint64 nextMovement = 1;

    double quantity(qint64 product, qint64 warehouse) const { return onHand.value({product, warehouse}, 0); }
    // The warehouses that keep a record of the product, with their quantities.
    QList<std::pair<qint64, double>> of(qint64 product) const;
};

// One line of a document that moves stock.
struct StockMove {
    qint64 product = 0;
    qint64 warehouse = 0;
    double delta = 0;  // in the product's own unit; below 0 takes stock out
    QString type;      // the ledger's kind: "in", "out", "transfer"
    QString reference; // the document's kind: "purchase", "sale", "stock_check", …
    qint64 referenceId = 0;
    QString notes;
};

// A payment registered on a debt: when, how much, and its receipt's number.
struct SampleDebtPayment {
    QDateTime at;
    double amount = 0;
    QString no; // "SK…" for a receivable, "FK…" for a payable
};

// One debt of the debt book (a sale left unpaid, a purchase still owed), for the partner statements and the
// figures that sum the debts.
struct SampleDebtEntry {
    qint64 id = 0;
    qint64 customer = 0; // the customer list's id of a receivable
    QString party;       // the supplier's name of a payable
    QString docNo;
    QString docTime; // "yyyy-MM-dd HH:mm"
    double amount = 0;
    double paid = 0; // the sum of the payments
    QDate due;
    QList<SampleDebtPayment> payments; // oldest first

    double remain() const;
    // Still open after its due day (as of sampleNow()).
    bool overdue() const;
};

// The open debts of one side of the book: their sum in cents, how many, how many overdue.
struct SampleDebtTotals {
    double open = 0;
    int count = 0;
    int overdue = 0;
};
SampleDebtTotals sampleDebtTotals(const QList<SampleDebtEntry> &debts);

// Shared by the routes of every area: the tokens handed out by "/login" and "/refresh", the store the owner
// works in, the stock book, and the business's writes. With a file they are kept across runs: a stored sign-in
// still works the next time, and the writes made are made again over the seeded business at the next start.
struct State {
    int nextToken = 1;
    QSet<QString> tokens;
    // The store the last request named in "X-Store-Id" (one of the account's stores), as a server that keeps
    // the owner's choice does; 0 until one does.
    qint64 chosenStore = 0;
    QString file;
    StockBook stock;
    // Every write a route accepted, in order (kept in the file).
    QJsonArray journal;
    // True while the journal is made again at start-up: its requests count as signed in.
    bool replaying = false;

    // Whether the request carries a valid token; a valid one's "X-Store-Id" also becomes the chosen store.
    bool authorized(const FakeRequest &request);
    // The store a request works in: its "X-Store-Id" when it names one of the account's, else the chosen one,
    // else the first.
    qint64 storeOf(const FakeRequest &request) const;
    QString issueToken();
    void dropToken(const QString &token);
    void load();
    void save() const;
    // Moves stock and writes the ledger row of each line.
    void moveStock(const QList<StockMove> &moves);
    // The catalogue's product record by id, as "/products" lists it (an empty object when there is none), for
    // the areas whose records name products.
    std::function<QJsonObject(qint64)> product;
    // The purchase order by id as "/purchases" lists it, with its lines (an empty object when there is none), for
    // the returns made against it.
    std::function<QJsonObject(qint64)> purchase;
    // The supplier list's records, as "/master/suppliers" sends them.
    std::function<QList<QJsonObject>()> suppliers;
    // The supplier record by id (an empty object when there is none).
    QJsonObject supplier(qint64 id) const;
    // Creates a purchase order from the body of a new purchase (supplier, warehouse, lines, freight, paid) and
    // answers it as "/purchases" lists it (an empty object when it is refused), for the inquiries' accepted
    // quotations.
    std::function<QJsonObject(const QJsonObject &)> placePurchase;
    // Adds a sale taken back through the sales page to the returns list: the sale as "/sales/<id>" answers
    // it, the value of the goods taken back and the store.
    std::function<void(const QJsonObject &, double, qint64)> recordSaleReturn;
    // The sales made in the console in a store on a day: their number and amount, for the dashboard's figures.
    std::function<std::pair<int, double>(qint64, QDate)> consoleSales;
    // Adds a sale made in the console to the store's open shift: the amount, what was received and how.
    std::function<void(qint64, double, double, const QString &)> recordTillSale;
    // The customer list as "/master/customers" holds it: sampleCustomers() with the customers page's writes, for
    // order entry and the areas whose records name a customer.
    std::function<QList<QJsonObject>()> customers;
    // The customer record by id (an empty object when there is none).
    QJsonObject customer(qint64 id) const;
    // What a customer (by id) still owes by the debt book, for the customer list's debt.
    std::function<double(qint64)> customerDebt;
    // The debt book's receivables (true) or payables (false) as they stand now.
    std::function<QList<SampleDebtEntry>(bool)> debts;
    // Books a movement of money in the cash-flow book, booked by itself (a settled debt): "income" or
    // "expense", its category, amount, payment method as the book names it ("现金", "银行转账" …) and notes.
    std::function<void(const QString &, const QString &, double, const QString &, const QString &)> bookCash;
};

// The time of the business: now, or while the journal is made again the time its write was first made.
QDateTime sampleNow();

// The business's two warehouses (both of the first store): "米东总仓" and "旗舰店前仓"; empty for any other id.
QString sampleWarehouseName(qint64 id);

// The business's customers as seeded, one list for every area (the walk-in customer "散客" first); what they owe
// is the debt book's. The customers page's writes change the list the routes read (State::customers).
struct SampleCustomer {
    qint64 id;
    const char *name;
    const char *nameUg;
    const char *phone;
    const char *memberNo;
    const char *type = "retail"; // "retail", "wholesale", "hui_gou", "vip_hui_gou", "h5"
    int memberLevel = 0;         // retail customers only; 0: none
    double creditLimit = 0;      // 0: none
    const char *creditLevel = "";
    double discountRate = 100;
    int saleCount = 0;
    double saleAmount = 0;
    bool enabled = true;
    const char *address = "";
};
const QList<SampleCustomer> &sampleCustomers();
const SampleCustomer *sampleCustomer(qint64 id);
// The id of the walk-in customer: a sale to it names no customer.
inline constexpr qint64 kWalkInCustomer = 10;

// The pieces in a pack sold or bought whole ("箱" of beer, "提" of yoghurt), 1 for the product's own unit.
double samplePackRate(qint64 product, const QString &unitName);

// One line of a new sale or purchase (sample_order_lines.cpp).
struct SampleOrderLine {
    qint64 productId = 0;
    QJsonObject product; // the catalogue's record
    double quantity = 0; // in unitName
    double unitPrice = 0;
    QString unitName;
    double unitRate = 1;
};
// The lines of an order-entry body, each of a known product with a quantity above 0 and a price not below 0, and
// their sum less the discount equal to the body's total (when it names one); the refusal otherwise.
std::variant<QList<SampleOrderLine>, FakeResponse> sampleOrderLines(const State &state, const QJsonObject &body);
// A 422 answer naming the field.
FakeResponse sampleFieldError(const QString &field, const QString &message);

// Money travels as the decimal texts the server's database gives ("18.50"); quantities as integers when whole.
QJsonValue sampleMoney(double v);
QJsonValue sampleQuantity(double v);
// An amount rounded to whole cents, as the server's books keep it.
double sampleCents(double v);

// The answer to a request without a valid token.
FakeResponse unauthorized();

// A route's handler that answers only a signed-in request (unauthorized() otherwise).
std::function<FakeResponse(const FakeRequest &)> signedIn(std::weak_ptr<State> state,
                                                          std::function<FakeResponse(const FakeRequest &)> handler);

// Installs every route on the server; the state lives as long as the routes. With a state file, the sessions,
// the chosen store and the business's writes are read from it and kept in it; a reset starts the business from
// its seed again (the sessions stay).
std::shared_ptr<State> install(FakeServer &server, const QString &stateFile = QString(), bool reset = false);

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
// The customer list and its writes ("/master/customers"), kept as State::customers.
void installCustomers(FakeServer &server, std::weak_ptr<State> state);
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
// The cloud market as a buyer: products on offer, the cart, market orders with their QR payment, favourites.
void installCloud(FakeServer &server, std::weak_ptr<State> state);
// The market's shop terms: freight templates, coupons received and offered, the shop's own coupons.
void installCloudShop(FakeServer &server, std::weak_ptr<State> state);
// The market's trade: inquiries and sample requests sent and received.
void installCloudTrade(FakeServer &server, std::weak_ptr<State> state);
// The market's conversations with the shops the store buys from and the buyers of its shop.
void installCloudChats(FakeServer &server, std::weak_ptr<State> state);
// The finance summary and the day book.
void installFinance(FakeServer &server, std::weak_ptr<State> state);
// The cash-flow book, the expense claims and the salaries (and "/stores" for the salary form).
void installCashbook(FakeServer &server, std::weak_ptr<State> state);
// The deposits held and paid ("/deposits", with their use) and the tax book ("/taxes", "/taxes/summary").
void installDepositsAndTaxes(FakeServer &server, std::weak_ptr<State> state);
// The partner statements over the debt book, and the report centre's reports.
void installFinanceReports(FakeServer &server, std::weak_ptr<State> state);
// The account's two stores, as "/stores" lists them.
QJsonArray sampleStores();
// The administration: staff accounts, roles with their permission tree, user options and settings.
void installSystem(FakeServer &server, std::weak_ptr<State> state);
// Membership: member levels, the points shop, the members' point movements and the exchanges at the till.
void installMembers(FakeServer &server, std::weak_ptr<State> state);
// The operations: the operation log, print templates, backups and announcements.
void installSystemExtra(FakeServer &server, std::weak_ptr<State> state);
} // namespace SampleBusiness
