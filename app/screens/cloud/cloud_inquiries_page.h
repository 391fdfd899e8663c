#pragma once

#include "app/models/cloud_market_extra.h"
#include "app/screens/list/cloud_list_scaffold.h"
#include "app/screens/cloud/cloud_reply_dialog.h"
#include "app/state/list/row_action_guard.h"

#include <QCoroTask>

class ErpApiClient;
class ErpSession;

// "回复询价": the inquiry, and the quotation or reply typed under it. "发送" sends through the page while the dialog
// stays open (busy, closing refused) and closes once the server accepts; a refusal shows inside with the text kept.
// A blank reply sends nothing and closes the dialog.
//
// Names: "cloudInquiryReplyDialog", "cloudInquiryReplyText", "cloudInquiryReplyMessage" (the buyer's message).
class CloudInquiryReplyDialog : public CloudReplyDialog
{
    Q_OBJECT
public:
    CloudInquiryReplyDialog(const CloudInquiryItem &inquiry, QWidget *parent = nullptr);
};

// "cloud.inquiries" (the buyer: "我的询价单", the inquiries the store sent, each closable) and
// "cloud.sellerInquiries" (the seller: "询价管理", the inquiries buyers sent, each answered with a quotation) on the
// market's list frame. A card's buttons follow the record's flags alone, in either view; a card whose step runs
// keeps them off until the list read after it has landed.
//
// Names: those of the frame with the area "cloudInquiry" (buyer) or "cloudSellerInquiry" (seller); the close
// question "cloudInquiryCloseAsk".
class CloudInquiriesPage : public CloudListScaffold<CloudInquiryItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 20;

    CloudInquiriesPage(bool sellerView, ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    bool sellerView() const { return m_seller; }
    bool isBusy(qint64 id) const { return m_guard.isBusy(id); }

    struct CardLayout {
        QRect name;
        QRect tag;
        QRect quantity;
        QRect party;
        QRect messageBox; // empty without a message
        QStringList messageLines;
        QRect replyBox; // empty without a reply
        QStringList replyLines;
        QRect created;
        QRect reply; // the "回复" button, empty when it cannot reply
        QRect close; // the "关闭" button, empty when it cannot close
        int height = 0;
    };
    static CardLayout layoutOf(const CloudInquiryItem &item, const QRect &rect);
    // "买家：…" in the seller's view, "卖家：…" in the buyer's; "-" for none.
    QString partyText(const CloudInquiryItem &item) const;

    QCoro::Task<void> close(CloudInquiryItem item);
    QCoro::Task<void> reply(CloudInquiryItem item);

private:
    static Config config(CloudInquiriesPage *self, bool seller, ErpApiClient &api);
    void paintCard(QPainter &p, const QRect &rect, const CloudInquiryItem &item, int hovered);
    QList<CardButton> buttonsOf(const CloudInquiryItem &item, const QRect &rect);

    bool m_seller;
    ErpApiClient &m_api;
    RowActionGuard m_guard;
};
