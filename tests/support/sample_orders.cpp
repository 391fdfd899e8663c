// The sample business's customer list as the order-entry page picks from it (the walk-in customer first). The
// page's warehouses and suppliers are the master lists' (sample_master.cpp); its new sales and purchases are kept
// where the sales and purchase lists read them (sample_sales.cpp, sample_purchases.cpp).
#include "fake_server.h"
#include "sample_business.h"

#include <QJsonArray>

namespace SampleBusiness {

void installOrders(FakeServer &server, std::weak_ptr<State> weak)
{
    server.on("GET", "/customers", signedIn(weak, [](const FakeRequest &) {
                  QJsonArray rows;
                  for (const SampleCustomer &c : sampleCustomers())
                      rows.append(QJsonObject{{"id", c.id},
                                              {"name", c.name},
                                              {"name_ug", *c.nameUg ? QJsonValue(c.nameUg) : QJsonValue()},
                                              {"phone", c.phone},
                                              {"member_no", *c.memberNo ? QJsonValue(c.memberNo) : QJsonValue()},
                                              {"status", true}});
                  return FakeResponse::json(QJsonObject{
                      {"data", rows},
                      {"meta",
                       QJsonObject{{"current_page", 1}, {"last_page", 1}, {"per_page", 200}, {"total", rows.size()}}}});
              }));
}

} // namespace SampleBusiness
