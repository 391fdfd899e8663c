#include "erp_option.h"

#include "app/models/biz_extra.h"

#include <QJsonArray>
#include <QJsonObject>

QList<ErpOption> ErpOption::listFrom(const QJsonValue &value)
{
    QList<ErpOption> out;
    if (!value.isArray())
        return out;
    for (const QJsonValue &e : value.toArray()) {
        if (!e.isObject())
            continue;
        const QJsonObject o = e.toObject();
        // Read leniently: a server that sends the id as a text still offers its choice.
        ErpOption option{lenient::_int(o.value(QStringLiteral("value"))),
                         lenient::_str(o.value(QStringLiteral("label")))};
        if (option.value > 0)
            out.append(option);
    }
    return out;
}
