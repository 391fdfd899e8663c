#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// The records of the membership pages: member levels, the points shop's products, the movements of the
// members' points and the exchanges made at the till. Each is a plain value read fresh from one answer; no
// reader fails on a missing or mistyped field.

// A numbered tier of members. The discount is the percentage of the normal price its members pay (100 = none),
// shown the Chinese way in "折" (85 is 8.5 折).
struct MemberLevel {
    qint64 id = 0;
    QString name;
    qint64 level = 0; // shown as "V" and the number; larger is higher
    qint64 minPoints = 0;
    double discountRate = 100;
    bool isDefault = false;
    bool status = true; // enabled
    qint64 membersCount = 0;

    static MemberLevel fromJson(const QJsonObject &map);
    // "原价" from 99.99 on (or not a number), else the rate in 折 with no or one decimal and " 折".
    QString discountLabel() const;
    bool hasDiscount() const { return discountRate < 99.99; }
};

// The discount of a rate typed in 折: whole values with no decimals, others with exactly one (a half goes up):
// 10 gives "10", 8.75 gives "8.8".
QString memberTrimZero(double x);

// A catalogue product offered for points.
struct PointProduct {
    qint64 id = 0;
    qint64 productId = 0;
    QString name; // "name", else the embedded product's "name"
    qint64 pointsRequired = 0;
    double price = 0;   // reference selling price, 0 when not set
    qint64 stock = 0;   // 0 or less: sold out
    bool status = true; // on the shelf

    static PointProduct fromJson(const QJsonObject &map);
    bool soldOut() const { return stock <= 0; }
    // The name, or "商品 #" and the product id.
    QString shownName() const;
    // "未设售价", or "每积分 ≈ ¥" and the price of one point with three decimals.
    QString costValueLabel() const;
};

// A price as the dialog writes it into its field: the shortest text that reads back, ".0" after a whole number
// ("35.0", "12.5"); empty for 0 or less.
QString pointPriceText(double price);

// One movement of a member's points.
struct PointLogRow {
    qint64 memberId = 0;
    std::optional<QString> memberName;
    QString typeLabel;
    qint64 points = 0; // above 0 adds to the balance
    qint64 balanceAfter = 0;
    std::optional<QString> remark;
    QString createdAt;

    static PointLogRow fromJson(const QJsonObject &map);
    // The member's name, or "会员 #" and the id.
    QString shownMember() const;
    // "+12", "+0", "-30".
    QString pointsText() const;
};

// One exchange of points for goods.
struct PointExchangeRow {
    qint64 id = 0;
    QString exchangeNo;
    std::optional<QString> memberName;
    std::optional<QString> productName;
    qint64 quantity = 0;
    qint64 pointsSpent = 0;
    QString status;
    QString statusLabel;
    QString createdAt;

    static PointExchangeRow fromJson(const QJsonObject &map);
    // The product's name, or "兑换商品 #" and the exchange's id.
    QString shownProduct() const;
    // Member (when known), "×" and the quantity, the number and the time, joined by " · ".
    QString detailLine() const;
};

// The page lists' payload: the answer's "data" when it is an object, else the answer itself.
QJsonObject memberCenterPayload(const QJsonObject &answer);
// An integer of a payload or row: a number truncated toward zero, a whole decimal text; else the fallback.
qint64 memberCenterInt(const QJsonValue &v, qint64 fallback = 0);
