#pragma once

#include "app/models/cloud_chat.h"
#include "app/screens/list/cloud_list_scaffold.h"

#include <QColor>
#include <QCoroTask>

class ErpApiClient;
class ErpSession;

// "cloud.chats", "消息中心": the store's conversations with other businesses of the market, as buyer and as seller,
// in the server's order, on the market's list frame. A card opens its conversation over the console
// (CloudChatDetailPage); once that is left the inbox is read again, so unread counts and previews are fresh.
// Conversations are only followed and answered here, never started.
//
// Names: those of the frame with the area "cloudChat".
class CloudChatsPage : public CloudListScaffold<CloudChatItem>
{
    Q_OBJECT
public:
    static constexpr int kPerPage = 30;
    static constexpr int kAvatar = 40;

    CloudChatsPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);

    // What a conversation's card says.
    struct CardTexts {
        QString initial; // the peer's first character as a reader sees it, "?" without a peer
        QString role;    // "我是卖家" or "我是买家"
        QColor roleColor;
        QString preview; // the last message, "（暂无消息）" without one
        QString time;
        QString badge; // the unread count, "99+" above 99; empty without unread messages
    };
    static CardTexts textsOf(const CloudChatItem &item);

    struct CardLayout {
        QRect avatar;
        QRect peer;
        QRect time;
        QRect role;
        QRect product; // empty without a product
        QRect preview;
        QRect badge; // empty without unread messages
        int height = 0;
    };
    static CardLayout layoutOf(const CloudChatItem &item, const QRect &rect);

    // Opens the conversation over the console and reads the inbox again once it is left.
    QCoro::Task<void> open(CloudChatItem item);

private:
    static Config config(CloudChatsPage *self, ErpApiClient &api);
    static void paintCard(QPainter &p, const QRect &rect, const CloudChatItem &item, int hovered);

    ErpApiClient &m_api;
};
