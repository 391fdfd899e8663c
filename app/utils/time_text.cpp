#include "time_text.h"

#include "app/models/product.h"

QString localTimeText(const QString &text, const QString &format)
{
    const auto time = Product::parseTime(text);
    if (!time || time->timeSpec() == Qt::LocalTime)
        return text;
    return time->toLocalTime().toString(format);
}
