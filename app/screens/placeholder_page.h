#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

#include <optional>

// Shown for a menu item whose key has no page yet: which module it stands for, the server interface it is
// meant to use and the permission that guards it.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    PlaceholderPage(const QString &title, const QString &groupLabel, const QString &icon, const QString &navKey,
                    const std::optional<QString> &permission, QWidget *parent = nullptr);

    // Navigation key -> "GET /api/…" (display text only; nothing is requested from it).
    static const QHash<QString, QString> &interfaceNotes();
};
