#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One parameter of the business as the server reports it: the platform's value or this business's own.
struct SystemSetting {
    QString group;
    QString key;
    QString value; // the text form ("" for null)
    bool overridden = false;
    QString label; // the key when the server gives none

    static SystemSetting fromJson(const QJsonObject &map);
    // The value as loaded reads as a decimal number (2.5, -3, 1e3).
    bool isNumeric() const;
};

// How a parameter is edited, judged on the loaded value and the key.
enum class SettingKind { toggle, number, text };
SettingKind settingKindOf(const SystemSetting &setting);
// The position of a switch showing value: on for "1" or "true" in any case and blanks around.
bool settingSwitchOn(const QString &value);

// The parameters of one group, in the order of the answer.
struct SettingGroup {
    QString key;
    QList<SystemSetting> settings;

    QString label() const;
    int overriddenCount() const;
};

// The Chinese name of a group code; a code not in the table is its own name.
QString settingGroupLabel(const QString &code);
