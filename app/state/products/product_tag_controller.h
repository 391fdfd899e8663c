#pragma once

#include "app/models/product_tag.h"
#include "app/state/list/capped_list_controller.h"

#include <QList>

// Every product tag of the business, read in one request of at most 200.
class ProductTagController : public CappedListController
{
    Q_OBJECT
public:
    explicit ProductTagController(ErpApiClient &api, QObject *parent = nullptr);

    QList<ProductTag> tags() const { return m_tags; }
    int heldCount() const override { return int(m_tags.size()); }

protected:
    void take(const QList<QJsonObject> &rows) override;

private:
    QList<ProductTag> m_tags;
};
