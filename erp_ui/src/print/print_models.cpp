/*
 * Turns the print enumerations into their codes, Chinese labels and measures, and server JSON into
 * an ErpPrinter. ErpPrinter::fromJson reads the type, form, paper and name through textOr, so a
 * number or a boolean is taken as text and a missing value gets a fallback. It then settles the
 * channel from type and form, and the paper through ErpPaperSize::fromCode. The resulting channel
 * and active flag are what serverPushed later judges by.
 */
#include "print_models.h"

#include <QJsonValue>
#include <QLocale>

#include <cmath>

namespace {
// The text form of a JSON value; fallback when it is absent or null (or a list or an object, which carry no
// text these readers could use).
QString textOr(const QJsonValue &v, const QString &fallback)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers below 2^53 print without a decimal part, so 58.0 gives "58" while 58.5
        // falls through and gives "58.5". The range test also guards the cast, since converting a
        // double that does not fit qint64 is undefined. NaN fails the first comparison and goes to
        // the last return.
        if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    default: return fallback;
    }
}
} // namespace

QList<ErpPaperSize> ErpPaperSize::all()
{
    return {thermal58, thermal80, dotMatrix, a4, a5};
}

ErpPaperSize ErpPaperSize::fromCode(const QString &code)
{
    // Searches the list from all(), so a new size must be added there as well as to code(), or its
    // code would be read as thermal80.
    for (const ErpPaperSize p : all())
        if (p.code() == code)
            return p;
    return thermal80;
}

QString ErpPaperSize::code() const
{
    switch (m_value) {
    case thermal58: return QStringLiteral("58mm");
    case thermal80: return QStringLiteral("80mm");
    case dotMatrix: return QStringLiteral("241x140");
    case a4: return QStringLiteral("A4");
    case a5: return QStringLiteral("A5");
    }
    // Reached only by a value outside the enumeration. With no default case above, a compiler can
    // warn when a new size is left out of the switch.
    return QString();
}

QString ErpPaperSize::label() const
{
    switch (m_value) {
    case thermal58: return QStringLiteral("58mm 热敏小票");
    case thermal80: return QStringLiteral("80mm 热敏小票");
    case dotMatrix: return QStringLiteral("241×140 针式多联");
    case a4: return QStringLiteral("A4 普通纸");
    case a5: return QStringLiteral("A5 普通纸");
    }
    return QString();
}

double ErpPaperSize::widthMm() const
{
    switch (m_value) {
    case thermal58: return 58;
    case thermal80: return 80;
    case dotMatrix: return 241;
    case a4: return 210;
    case a5: return 148;
    }
    return 0;
}

double ErpPaperSize::heightMm() const
{
    switch (m_value) {
    case thermal58:
    case thermal80: return 0;
    case dotMatrix: return 140;
    case a4: return 297;
    case a5: return 210;
    }
    return 0;
}

bool ErpPaperSize::thermal() const
{
    return m_value == thermal58 || m_value == thermal80;
}

QString ErpPaperSize::deviceHint() const
{
    if (thermal())
        return QStringLiteral("热敏小票机");
    if (m_value == dotMatrix)
        return QStringLiteral("针式打印机");
    return QStringLiteral("激光 / 喷墨打印机");
}

QList<ErpPrintChannel> ErpPrintChannel::all()
{
    return {cloud, network, local, browser};
}

QString ErpPrintChannel::code() const
{
    switch (m_value) {
    case cloud: return QStringLiteral("cloud");
    case network: return QStringLiteral("network");
    case local: return QStringLiteral("local");
    case browser: return QStringLiteral("browser");
    }
    return QString();
}

QString ErpPrintChannel::label() const
{
    switch (m_value) {
    case cloud: return QStringLiteral("云打印机");
    case network: return QStringLiteral("网口热敏机");
    case local: return QStringLiteral("本地 USB / 串口");
    case browser: return QStringLiteral("系统打印（A4 / 针式）");
    }
    return QString();
}

bool ErpPrinter::serverPushed() const
{
    return isActive && (channel == ErpPrintChannel::cloud || channel == ErpPrintChannel::network);
}

ErpPrinter ErpPrinter::fromJson(const QJsonObject &json)
{
    // An absent type or form becomes an empty string, which matches none of the names compared
    // below, so a printer with neither ends as local.
    const QString type = textOr(json.value(QLatin1String("type")), QString());
    const QString form = textOr(json.value(QLatin1String("form")), QString());
    // A missing paper and an unknown one both end at thermal80. A JSON number does too: 58 becomes
    // "58", which is not the code "58mm".
    const QString paper = textOr(json.value(QLatin1String("paper")), QStringLiteral("80mm"));

    ErpPrinter p;
    // The type is tested before the form, so type "wifi" with form "laser" is a network printer
    // and the form counts only when the type settles nothing.
    if (type == QLatin1String("yilianyun") || type == QLatin1String("feiyun"))
        p.channel = ErpPrintChannel::cloud;
    else if (type == QLatin1String("network") || type == QLatin1String("wifi"))
        p.channel = ErpPrintChannel::network;
    else if (form == QLatin1String("laser") || form == QLatin1String("dot"))
        p.channel = ErpPrintChannel::browser;
    else
        p.channel = ErpPrintChannel::local;
    p.name = textOr(json.value(QLatin1String("name")), QStringLiteral("打印机"));
    p.paper = ErpPaperSize::fromCode(paper);
    // Only a JSON true makes the default printer; the text "true" or the number 1 leaves it false.
    p.isDefault = json.value(QLatin1String("is_default")).isBool() && json.value(QLatin1String("is_default")).toBool();
    const QJsonValue active = json.value(QLatin1String("is_active"));
    // The opposite leaning to is_default: absent, null, 0 and the text "false" all leave the
    // printer active.
    p.isActive = !(active.isBool() && !active.toBool());
    return p;
}
