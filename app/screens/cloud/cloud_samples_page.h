#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/screens/list/cloud_list_scaffold.h"
#include "app/state/list/row_action_guard.h"
#include "app/screens/cloud/cloud_ship_dialog.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>

#include <functional>

class ErpApiClient;
class ErpField;
class ErpSession;
class QLineEdit;

// The body of a sample step, sent by the page while its dialog stays open.
using CloudSampleSend = CloudShipDialog::Send;

// "同意样品申请" (the sample's price and freight, each a number of at least 0; 0 and 0 make a free sample) or
// "拒绝样品申请" (a reason, "卖家暂不提供样品" when none is given). Sends while open; closes when the server accepts.
//
// Names: "cloudSampleDecideDialog", "cloudSamplePrice", "cloudSampleFreight", "cloudSampleReason".
class CloudSampleDecideDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    CloudSampleDecideDialog(const CloudSampleItem &sample, bool approve, QWidget *parent = nullptr);
    void setSend(CloudSampleSend send) { m_send = std::move(send); }
    // The body when the entries read; else the fields say why.
    std::optional<QJsonObject> body();

private:
    QCoro::Task<void> submit();

    bool m_approve;
    CloudSampleSend m_send;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_freight = nullptr;
    QLineEdit *m_reason = nullptr;
    ErpField *m_priceField = nullptr;
    ErpField *m_freightField = nullptr;
};

// "cloud.samples" (the buyer: "我的样品申请", cancelled or confirmed as received) and "cloud.sellerSamples" (the
// seller: "样品单管理", approved with a price or rejected, then shipped) on the market's list frame. Deciding and
// shipping follow the record's flags in either view; cancelling and confirming need the buyer's view too. A card whose
// step runs keeps its buttons off until the list read after it has landed.
//
// Names: those of the frame with the area "cloudSample" (buyer) or "cloudSellerSample" (seller); the questions
// "cloudSampleAsk".
class CloudSamplesPage : public CloudListScaffold<CloudSampleItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;
    enum class Step { reject, approve, ship, cancel, confirm };

    CloudSamplesPage(bool sellerView, ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    bool sellerView() const { return m_seller; }
    bool isBusy(qint64 id) const { return m_guard.isBusy(id); }
    // The steps a card offers, in the order of its buttons.
    QList<Step> stepsOf(const CloudSampleItem &item) const;

    struct CardLayout {
        QRect name;
        QRect tag;
        QRect number;
        QRect amount;  // empty when nothing is payable
        QRect express; // empty without a tracking number
        QRect receiver; // two lines; empty without an address
        QRect created;
        QList<QRect> buttons; // as stepsOf
        int height = 0;
    };
    CardLayout layoutOf(const CloudSampleItem &item, const QRect &rect) const;

    QCoro::Task<void> run(CloudSampleItem item, Step step);

private:
    static Config config(CloudSamplesPage *self, bool seller, ErpApiClient &api);
    void paintCard(QPainter &p, const QRect &rect, const CloudSampleItem &item, int hovered);
    QList<CardButton> buttonsOf(const CloudSampleItem &item, const QRect &rect);
    QCoro::Task<FormOutcome> send(qint64 id, QString path, QJsonObject body, QString done);
    QCoro::Task<void> ask(CloudSampleItem item, QString action, QString question, QString done);

    bool m_seller;
    ErpApiClient &m_api;
    RowActionGuard m_guard;
};
