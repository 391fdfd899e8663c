/*
 * Reads the market's conversations and their messages from JSON into value structs, with texts
 * that may be missing kept as optionals.
 */
#include "cloud_chat.h"

#include "app/models/biz_extra.h"
#include "app/models/cloud_readers.h"

CloudChatItem CloudChatItem::fromJson(const QJsonObject &map)
{
    CloudChatItem c;
    c.id = cloud::_i(map.value(QStringLiteral("id")));
    c.peer = lenient::_str(map.value(QStringLiteral("peer")));
    c.unread = cloud::_i(map.value(QStringLiteral("unread")));
    // Kept as sent, since storeSells() compares it exactly with "seller"; a missing role therefore
    // counts as buying.
    c.role = lenient::_str(map.value(QStringLiteral("role")));
    c.productName = cloud::textOrNone(map.value(QStringLiteral("product_name")));
    c.lastMessagePreview = cloud::textOrNone(map.value(QStringLiteral("last_message_preview")));
    c.lastMessageAt = cloud::textOrNone(map.value(QStringLiteral("last_message_at")));
    return c;
}

CloudChatMessageItem CloudChatMessageItem::fromJson(const QJsonObject &map)
{
    CloudChatMessageItem m;
    m.id = cloud::_i(map.value(QStringLiteral("id")));
    // Decides which side wrote the message; no sender is compared here, the server's flag is
    // taken.
    m.mine = cloud::_b(map.value(QStringLiteral("mine")));
    m.content = lenient::_str(map.value(QStringLiteral("content")));
    m.createdAt = cloud::textOrNone(map.value(QStringLiteral("created_at")));
    m.msgType = lenient::_str(map.value(QStringLiteral("msg_type")));
    m.imageUrl = cloud::textOrNone(map.value(QStringLiteral("image_url")));
    return m;
}
