/*
 * Cuts a list of JSON rows into pages as a request's query asks and wraps them in an envelope. A
 * request routed by install() goes to answer(), which deals with a pending failure first, then
 * filters the rows, then hands what is left to page() or itemsPage(), so totals count filtered
 * rows only.
 */
#include "fake_paged_resource.h"

#include <algorithm>

namespace {
// A missing or non-numeric value gives the fallback; a number is clamped instead, so per_page=0
// becomes 1 and per_page=9999 becomes 500.
int intParam(const FakeRequest &r, const char *key, int fallback, int low, int high)
{
    bool ok = false;
    const int v = r.query.value(QLatin1String(key)).toInt(&ok);
    return ok ? std::clamp(v, low, high) : fallback;
}
} // namespace

QJsonObject FakePagedResource::envelope(const QJsonArray &data, int page, int lastPage, int total)
{
    return QJsonObject{{"data", data},
                       {"meta", QJsonObject{{"current_page", page}, {"last_page", lastPage}, {"total", total}}}};
}

QJsonObject FakePagedResource::page(const FakeRequest &request, const QList<QJsonObject> &rows, int defaultPerPage)
{
    const int perPage = intParam(request, "per_page", defaultPerPage, 1, 500);
    const int total = int(rows.size());
    // Rounds up: 41 rows at 20 a page give 60 / 20 = 3. An empty list still has one page.
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    // A page past the last is not pulled back: the loop adds no rows and the meta repeats the page
    // asked for.
    const int page = intParam(request, "page", 1, 1, 1'000'000);
    QJsonArray data;
    for (qsizetype i = qsizetype(page - 1) * perPage; i < std::min<qsizetype>(total, qsizetype(page) * perPage); ++i)
        data.append(rows.at(i));
    QJsonObject out = envelope(data, page, lastPage, total);
    // value() returns a copy, so the extended meta has to be inserted again.
    QJsonObject meta = out.value("meta").toObject();
    meta.insert("per_page", perPage);
    out.insert("meta", meta);
    return out;
}

QJsonObject FakePagedResource::itemsPage(const FakeRequest &request, const QList<QJsonObject> &rows, int defaultPerPage)
{
    const QJsonObject flat = page(request, rows, defaultPerPage);
    QJsonObject data = flat.value("meta").toObject();
    data.insert("items", flat.value("data"));
    return QJsonObject{{"data", data}};
}

QJsonObject FakePagedResource::firstItems(const FakeRequest &request, const QList<QJsonObject> &rows, int total)
{
    const int perPage = intParam(request, "per_page", 20, 1, 500);
    QJsonArray items;
    for (qsizetype i = 0; i < std::min<qsizetype>(perPage, rows.size()); ++i)
        items.append(rows.at(i));
    return QJsonObject{{"data", QJsonObject{{"items", items}, {"total", total >= 0 ? total : int(rows.size())}}}};
}

FakeResponse FakePagedResource::answer(const FakeRequest &request)
{
    // failNext counts down even while failAlways is set.
    if (failAlways || failNext > 0) {
        if (failNext > 0)
            --failNext;
        FakeResponse r = failure;
        return r.delayed(delayMs);
    }
    QList<QJsonObject> shown;
    for (const QJsonObject &row : std::as_const(rows))
        if (!filter || filter(row, request))
            shown.append(row);
    return FakeResponse::json(itemsUnderData ? itemsPage(request, shown, defaultPerPage)
                                             : page(request, shown, defaultPerPage))
        .delayed(delayMs);
}

void FakePagedResource::install(FakeServer &server, const QString &path, const QString &method)
{
    // The route reads the fields at each request, so rows or failures changed after install() show
    // in the next answer.
    server.on(method, path, [this](const FakeRequest &r) { return answer(r); });
}
