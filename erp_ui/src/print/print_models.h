#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// The receipt printing models: plain values over Qt Core. The print service of the core fills them and the
// print panel of the kit shows them; this header is the only one the two libraries share.

// A receipt paper. Members in the order the panel offers them.
class ErpPaperSize
{
public:
    enum Value { thermal58, thermal80, dotMatrix, a4, a5 };

    constexpr ErpPaperSize(Value value = thermal80)
        : m_value(value)
    {
    }
    constexpr Value value() const { return m_value; }
    constexpr bool operator==(const ErpPaperSize &) const = default;

    static QList<ErpPaperSize> all();
    // The member whose code is exactly code (case matters), else thermal80.
    static ErpPaperSize fromCode(const QString &code);

    QString code() const;  // "58mm", "80mm", "241x140" (the letter x), "A4", "A5"
    QString label() const; // "58mm 热敏小票" … "A5 普通纸"
    double widthMm() const;
    double heightMm() const; // 0 for a roll
    bool thermal() const;
    QString deviceHint() const; // "热敏小票机", "针式打印机", "激光 / 喷墨打印机"

private:
    Value m_value;
};

// How a printer is reached.
class ErpPrintChannel
{
public:
    enum Value { cloud, network, local, browser };

    constexpr ErpPrintChannel(Value value = local)
        : m_value(value)
    {
    }
    constexpr Value value() const { return m_value; }
    constexpr bool operator==(const ErpPrintChannel &) const = default;

    static QList<ErpPrintChannel> all();
    QString code() const;  // "cloud", "network", "local", "browser"
    QString label() const; // "云打印机", "网口热敏机", "本地 USB / 串口", "系统打印（A4 / 针式）"

private:
    Value m_value;
};

// A printer of the store.
struct ErpPrinter {
    QString name;
    ErpPrintChannel channel;
    ErpPaperSize paper;
    bool isDefault = false;
    bool isActive = true;

    // Active and reached through the cloud or the network: the server can print on it without the browser.
    bool serverPushed() const;

    // Channel: type "yilianyun"/"feiyun" is cloud, "network"/"wifi" network; otherwise form "laser"/"dot" is
    // browser, anything else local. Only a JSON false makes a printer inactive.
    static ErpPrinter fromJson(const QJsonObject &json);
    bool operator==(const ErpPrinter &) const = default;
};

// What one printer made of a push.
struct ErpPrintResultEntry {
    QString message;
    QString name;
    bool ok = false;
    bool operator==(const ErpPrintResultEntry &) const = default;
};

// The outcome of a print action: overall, and per printer the server tried.
struct ErpPrintResult {
    bool ok = false;
    QString message;
    QList<ErpPrintResultEntry> results;
    bool operator==(const ErpPrintResult &) const = default;
};
