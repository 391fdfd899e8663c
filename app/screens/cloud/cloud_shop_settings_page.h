#pragma once

#include "app/models/cloud_market_extra.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

#include <optional>

class CloudShopController;
class ErpApiClient;
class ErpErrorCard;
class ErpSession;
class ErpViewStack;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "cloud.shop", "店铺信息设置": the store's shop on the market — its name and three figures, and its introduction,
// edited and saved. A save reads the shop again, so the field shows what the server stored.
//
// Names: "cloudShopSave", "cloudShopName", "cloudShopOnSale", "cloudShopOrders", "cloudShopRating",
// "cloudShopIntro", "cloudShopIntroCount", "cloudShopError" (its "erpErrorRetry").
class CloudShopSettingsPage : public ErpPage
{
    Q_OBJECT
public:
    static constexpr int kIntroLimit = 2000;
    enum Face { loadingFace, errorFace, contentFace };

    CloudShopSettingsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    Face face() const;
    bool edited() const { return m_edited; }
    bool saving() const { return m_saving; }
    std::optional<CloudShopInfo> shop() const;
    QPlainTextEdit *introEdit() const { return m_intro; }
    QPushButton *saveButton() const { return m_save; }

    QCoro::Task<void> load();
    QCoro::Task<void> save();

private:
    QWidget *buildContent();
    void sync();
    void takeShop();

    CloudShopController *m_read;
    ErpViewStack *m_stack = nullptr;
    ErpErrorCard *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_onSale = nullptr;
    QLabel *m_orders = nullptr;
    QLabel *m_rating = nullptr;
    QPlainTextEdit *m_intro = nullptr;
    QLabel *m_count = nullptr;
    bool m_saving = false;
    bool m_edited = false;
    bool m_refilling = false;
};
