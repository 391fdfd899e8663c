#pragma once

#include "erp_core/api/erp_api_client.h"
#include "erp_test_await.h"
#include "fake_server.h"

#include <QTest>

#include <QJsonArray>
#include <QJsonObject>
#include <QList>

#include <functional>

// One server-paged list of the fake server: its rows in order, served a page at a time ("page", "per_page"
// as asked, 20 by default) in the suite's envelope: the rows under "data", the paging under "meta"
// (current_page, last_page, per_page, total). A filter reads the request's query; failures and delays on
// demand. The resource must outlive the server's routes (a member of the test or of its fixture).
//
//   FakePagedResource products;
//   products.rows = ...;
//   products.filter = [](const QJsonObject &row, const FakeRequest &r) { return ...; };
//   products.install(server, "/products");
//   products.failNext = 3;               // the next three answers fail with `failure`
struct FakePagedResource {
    using Filter = std::function<bool(const QJsonObject &row, const FakeRequest &request)>;

    QList<QJsonObject> rows;
    Filter filter;
    int defaultPerPage = 20;
    int delayMs = 0;
    bool itemsUnderData = false; // the rows at "data" then "items", the paging beside them (itemsPage)
    int failNext = 0;            // so many next answers fail
    bool failAlways = false;     // every answer fails
    FakeResponse failure = FakeResponse::json(QJsonObject{{"message", "服务繁忙"}}, 422);

    void install(FakeServer &server, const QString &path, const QString &method = QStringLiteral("GET"));
    // The answer to one request as install() serves it.
    FakeResponse answer(const FakeRequest &request);

    // One page of rows in the envelope, the page and its size read from the request (per_page 1..500).
    static QJsonObject page(const FakeRequest &request, const QList<QJsonObject> &rows, int defaultPerPage = 20);
    // The same page with the rows at "data" then "items" and the paging beside them: the envelope of the
    // catalogue views and the sales-side lists.
    static QJsonObject itemsPage(const FakeRequest &request, const QList<QJsonObject> &rows, int defaultPerPage = 20);
    // The first per_page rows (20 by default) at "data" then "items" with a total beside them (none: the rows'
    // count) and no paging: the answer to a list read in one capped request.
    static QJsonObject firstItems(const FakeRequest &request, const QList<QJsonObject> &rows, int total = -1);
    // A page answer as the server sends it, for canned answers.
    static QJsonObject envelope(const QJsonArray &data, int page, int lastPage, int total);
};

// The request a list sends for its filters as they now stand, sent alone. Quick changes in a row send requests
// that travel on parallel connections and reach the server in any order, so the last to arrive is not the last
// one sent: this waits until every request of api has been answered and the list is idle, reads page 1 once
// more, and answers that one request.
template <typename List>
FakeRequest settledRequest(FakeServer &server, ErpApiClient &api, List &list, const QString &path)
{
    if (!QTest::qWaitFor([&] { return !list.loading() && api.inFlight() == 0 && api.waiting() == 0; }, 20000))
        qFatal("settledRequest: the list at %s did not settle", qPrintable(path));
    const int before = server.count(path);
    ERP_AWAIT(list.refresh());
    const QList<FakeRequest> sent = server.requestsTo(path);
    if (sent.size() != before + 1)
        qFatal("settledRequest: %lld requests to %s, one expected", static_cast<long long>(sent.size() - before),
               qPrintable(path));
    return sent.last();
}
