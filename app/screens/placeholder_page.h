#pragma once

#include <QString>
#include <QWidget>

// Shown for a menu item whose page this version does not have: its title, and that the page is not available.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    // "当前版本暂未提供此页面": the one line the page says.
    static QString notice() { return QStringLiteral("当前版本暂未提供此页面"); }

    PlaceholderPage(const QString &title, const QString &groupLabel, const QString &icon, QWidget *parent = nullptr);
};
