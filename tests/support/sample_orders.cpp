// The sample business's customer list as the order-entry page picks from it: the enabled customers of the one list
// (State::customers, so a customer made or disabled on the customers page shows here), the walk-in customer first.
// The page's warehouses and suppliers are the master lists' (sample_master.cpp); its new sales and purchases are kept
// where the sales and purchase lists read them (sample_sales.cpp, sample_purchases.cpp).
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

namespace SampleBusiness {

void installOrders(FakeServer &server, std::weak_ptr<State> weak)
{
    server.on("GET", "/customers", signedIn(weak, [weak](const FakeRequest &) {
                  QJsonArray rows;
                  auto state = weak.lock();
                  const QList<QJsonObject> customers =
                      state && state->customers ? state->customers() : QList<QJsonObject>{};
                  for (const QJsonObject &c : customers) {
                      if (c.value("status").toInt() == 0)
                          continue;
                      const QString memberNo = c.value("member_no").toString();
                      const QJsonObject row{{"id", c.value("id")},
                                            {"name", c.value("name")},
                                            {"name_ug", c.value("name_ug")},
                                            {"phone", c.value("phone")},
                                            {"member_no", memberNo.isEmpty() ? QJsonValue() : QJsonValue(memberNo)},
                                            {"status", true}};
                      if (c.value("locked").toBool())
                          rows.prepend(row);
                      else
                          rows.append(row);
                  }
                  return FakeResponse::json(QJsonObject{
                      {"data", rows},
                      {"meta",
                       QJsonObject{{"current_page", 1}, {"last_page", 1}, {"per_page", 200}, {"total", rows.size()}}}});
              }));
}

} // namespace SampleBusiness
