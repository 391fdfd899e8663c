#pragma once

#include <QString>

#include <optional>

class QLabel;
class QToolButton;
class QWidget;

namespace erp_detail {
// A 32 × 32 round avatar with the first character of the name, shown in a label (its "initial" property the same).
void setAvatar(QLabel *label, const std::optional<QString> &name);
// A flat 20-px icon button of the shell's bars.
QToolButton *iconButton(const QString &objectName, const QString &icon, const QString &tooltip, QWidget *parent);
} // namespace erp_detail
