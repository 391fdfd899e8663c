/*
 * Lets blank text pass before parsing, then refuses unreadable text, and tests the sign last on
 * the parsed value.
 */
#include "number_checks.h"

#include "erp_core/util/json_readers.h"

std::optional<QString> nonNegativeNumberError(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const std::optional<double> v = parseDecimalText(t);
    if (!v)
        return QStringLiteral("请输入数字");
    if (*v < 0)
        return QStringLiteral("不能为负数");
    return std::nullopt;
}
