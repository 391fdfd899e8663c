#pragma once

#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class ProductTagController;
class ProductTagTiles;
class QLabel;

// "basic.tags": every product tag with its colour and the number of products that carry it. Changes
// nothing: tags are given to products in the product editor, as its banner says.
//
// Names: "tagRefresh", "tagBanner", "tagTiles", "tagCapped" and the list body's "tagBody" (the stack),
// "tagSkeleton", "tagError", "tagErrorText", "tagEmpty".
class ProductTagPage : public ErpPage
{
    Q_OBJECT
public:
    ProductTagPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    ProductTagController *controller() const { return m_controller; }
    // The state the tag area shows: "skeleton", "error", "empty" or "tiles".
    QString areaState() const;

private:
    void rebuild();

    ProductTagController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QWidget *m_tilesPane = nullptr;
    QLabel *m_capped = nullptr;
    ProductTagTiles *m_tiles = nullptr;
};
