#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The market's conversations with other businesses, in which the store buys or sells.

// One conversation of the inbox.
struct CloudChatItem {
    qint64 id = 0;
    QString peer; // the other business's name
    qint64 unread = 0;
    QString role; // "seller" when the store sells in this conversation; anything else: it buys
    std::optional<QString> productName;
    std::optional<QString> lastMessagePreview;
    std::optional<QString> lastMessageAt;

    bool storeSells() const { return role == QLatin1String("seller"); }
    static CloudChatItem fromJson(const QJsonObject &map);
};

// One message of a conversation. Every message shows as text, whatever its type.
struct CloudChatMessageItem {
    qint64 id = 0;
    bool mine = false; // written by the store
    QString content;
    std::optional<QString> createdAt;
    QString msgType;
    std::optional<QString> imageUrl;

    static CloudChatMessageItem fromJson(const QJsonObject &map);
};
