#pragma once

#include "fake_paged_resource.h"
#include "fake_server.h"

#include <QJsonArray>
#include <QJsonObject>

// The customer list of the fake server as "/master/customers" answers it: a page of rows (FakePagedResource's
// paging, filters and failures) under "data"."data", with the summary and the two option lists beside them;
// writes answered as the test sets them. The resource must outlive the server's routes.
struct FakeCustomers : FakePagedResource {
    QJsonObject summary;
    QJsonValue levels = QJsonArray{QJsonObject{{"value", "1"}, {"label", "普通会员"}},
                                   QJsonObject{{"value", "2"}, {"label", "黄金会员"}}};
    QJsonValue creditLevels = QJsonArray{QJsonObject{{"value", "A"}, {"label", "A 级（优质）"}},
                                         QJsonObject{{"value", "B"}, {"label", "B 级（良好）"}}};
    FakeResponse writeAnswer = FakeResponse::json(QJsonObject{{"message", "ok"}});

    void install(FakeServer &server)
    {
        server.on("GET", "/master/customers", [this](const FakeRequest &r) {
            FakeResponse plain = answer(r);
            if (plain.status != 200)
                return plain;
            const QJsonObject page = QJsonDocument::fromJson(plain.body).object();
            FakeResponse out = FakeResponse::json(QJsonObject{{"data", QJsonObject{{"data", page.value("data")},
                                                                                   {"meta", page.value("meta")},
                                                                                   {"summary", summary},
                                                                                   {"levels", levels},
                                                                                   {"credit_levels", creditLevels}}}});
            out.delayMs = plain.delayMs;
            return out;
        });
        for (const char *method : {"POST", "PUT", "DELETE"})
            server.on(method,
                      QString::fromLatin1(method) == QLatin1String("POST") ? "/master/customers"
                                                                           : "/master/customers/*",
                      [this](const FakeRequest &) { return writeAnswer; });
    }
};
