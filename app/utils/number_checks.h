#pragma once

#include <QString>

#include <optional>

// The field message of an optional amount or count typed by the user: none when blank or a number of at least 0,
// else "请输入数字" or "不能为负数".
std::optional<QString> nonNegativeNumberError(const QString &text);
