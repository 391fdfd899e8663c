/*
 * Reads business parameters from the server's JSON, decides how each is edited and names their
 * groups in Chinese. The kind of editor follows from the loaded value, and from the key only when
 * that value is blank.
 */
#include "system_setting.h"

#include "app/models/customer.h"
#include "erp_core/util/json_readers.h"

using namespace lenient;

SystemSetting SystemSetting::fromJson(const QJsonObject &map)
{
    SystemSetting s;
    s.group = _str(map.value(QStringLiteral("group")));
    s.key = _str(map.value(QStringLiteral("key")));
    s.value = _str(map.value(QStringLiteral("value")));
    s.overridden = custBool(map.value(QStringLiteral("overridden")));
    s.label = _str(map.value(QStringLiteral("label")));
    if (s.label.isEmpty())
        s.label = s.key;
    return s;
}

bool SystemSetting::isNumeric() const
{
    const QString t = value.trimmed();
    // The value itself stays untrimmed; only the copy tested here loses its outer blanks.
    return !t.isEmpty() && parseDecimalText(t).has_value();
}

SettingKind settingKindOf(const SystemSetting &s)
{
    // The switch test must come before the number test, since "1" and "0" also read as numbers. So
    // "1" gives a toggle, "10" a number and "abc" text, while a blank value under a key such as
    // "allow_x" gives a toggle.
    const QString v = s.value.trimmed().toLower();
    bool toggle = false;
    if (!v.isEmpty())
        toggle = v == QLatin1String("1") || v == QLatin1String("0") || v == QLatin1String("true") ||
                 v == QLatin1String("false");
    else
        toggle = s.key.startsWith(QLatin1String("is_")) || s.key.startsWith(QLatin1String("enable")) ||
                 s.key.contains(QLatin1String("_enabled")) || s.key.startsWith(QLatin1String("allow"));
    if (toggle)
        return SettingKind::toggle;
    return s.isNumeric() ? SettingKind::number : SettingKind::text;
}

bool settingSwitchOn(const QString &value)
{
    const QString v = value.trimmed().toLower();
    return v == QLatin1String("1") || v == QLatin1String("true");
}

QString SettingGroup::label() const
{
    return settingGroupLabel(key);
}

int SettingGroup::overriddenCount() const
{
    int n = 0;
    for (const SystemSetting &s : settings)
        n += s.overridden ? 1 : 0;
    return n;
}

QString settingGroupLabel(const QString &code)
{
    // The table holds UTF-8 bytes, hence fromUtf8 on the way out. A new group needs a line here,
    // or its bare code is shown.
    static const QList<std::pair<const char *, const char *>> labels{
        {"general", "基础信息"},    {"business", "业务规则"}, {"inventory", "库存设置"}, {"finance", "财务设置"},
        {"print", "打印设置"},      {"notify", "通知提醒"},   {"pos", "收银设置"},       {"member", "会员设置"},
        {"restaurant", "餐饮设置"}, {"system", "系统参数"}};
    for (const auto &[c, label] : labels)
        if (code == QLatin1String(c))
            return QString::fromUtf8(label);
    return code;
}
