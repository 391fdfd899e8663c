#pragma once

#include "erp_ui/layout/erp_page.h"

class ErpApiClient;
class ErpCard;
class ErpEmptyState;
class ErpSession;
class ProductTagController;
class ProductTagTiles;
class QLabel;
class QPushButton;
class QStackedWidget;

// "basic.tags": every product tag with its colour and the number of products that carry it. Changes
// nothing: tags are given to products in the product editor, as its banner says.
//
// Names: "tagRefresh", "tagBanner", "tagArea" (the stack), "tagSkeleton", "tagError", "tagEmpty", "tagTiles",
// "tagCapped".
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
    QPushButton *m_refresh = nullptr;
    QStackedWidget *m_area = nullptr;
    ErpCard *m_skeleton = nullptr;
    ErpCard *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    ErpCard *m_empty = nullptr;
    QWidget *m_tilesPane = nullptr;
    QLabel *m_capped = nullptr;
    ProductTagTiles *m_tiles = nullptr;
};
