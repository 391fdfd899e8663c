#pragma once

#include "app/models/product_option.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ErpApiClient;

// The products a dialog's picker offers: the first page of "/products", with the server's total so that a cap
// can be said.
struct ProductOptionList {
    QList<ProductOption> items;
    int total = 0;
    std::optional<QString> error; // the failure as the user reads it
};

QCoro::Task<ProductOptionList> fetchProductOptions(ErpApiClient &api, int limit);
