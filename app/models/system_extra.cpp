#include "system_extra.h"

#include "app/models/biz_extra.h"
#include "app/models/customer.h"

#include <QJsonArray>
#include <QString>

using lenient::_dbl;
using lenient::_int;
using lenient::_str;

bool system_extra::_bool(const QJsonValue &v)
{
    // custBool's rule, and "on" besides.
    return lenient::custBool(v) || (v.isString() && v.toString().trimmed().toLower() == QLatin1String("on"));
}

namespace {
bool present(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}
} // namespace

// ---- departments -------------------------------------------------------------------------------------------------

Department Department::fromJson(const QJsonObject &o)
{
    Department d;
    d.id = _int(o.value(QStringLiteral("id")));
    d.name = _str(o.value(QStringLiteral("name")));
    d.description = _str(o.value(QStringLiteral("description")));
    d.status = system_extra::_bool(o.value(QStringLiteral("status")));
    d.usersCount = int(_int(present(o, "users_count") ? o.value(QStringLiteral("users_count"))
                                                      : o.value(QStringLiteral("employees_count"))));
    return d;
}

QJsonObject Department::toPayload() const
{
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("status"), status}};
}

// ---- print templates ---------------------------------------------------------------------------------------------

PrintOption PrintOption::fromJson(const QJsonObject &o)
{
    return PrintOption{_str(o.value(QStringLiteral("value"))), _str(o.value(QStringLiteral("label")))};
}

QList<PrintOption> PrintOption::listFrom(const QJsonValue &v)
{
    return lenient::_records<PrintOption>(v);
}

PrintTemplateOptions PrintTemplateOptions::fromJson(const QJsonObject &o)
{
    PrintTemplateOptions options;
    options.documentTypes = PrintOption::listFrom(o.value(QStringLiteral("document_types")));
    options.paperSizes = PrintOption::listFrom(o.value(QStringLiteral("paper_sizes")));
    options.printerTypes = PrintOption::listFrom(o.value(QStringLiteral("printer_types")));
    return options;
}

PrintTemplate PrintTemplate::fromJson(const QJsonObject &o)
{
    using system_extra::_bool;
    const auto flag = [&o](const char *key) { return _bool(o.value(QLatin1String(key))); };
    const auto text = [&o](const char *key) { return _str(o.value(QLatin1String(key))); };
    PrintTemplate t;
    t.id = _int(o.value(QStringLiteral("id")));
    t.name = text("name");
    t.documentType = text("document_type");
    t.documentLabel = text("document_label");
    t.printerType = text("printer_type");
    t.paperSize = text("paper_size");
    t.paperLabel = text("paper_label");
    const qint64 copies = _int(o.value(QStringLiteral("copies")));
    t.copies = copies == 0 ? 1 : int(copies);
    const double scale = _dbl(o.value(QStringLiteral("font_scale")));
    t.fontScale = scale == 0 ? 1.0 : scale;
    t.isDefault = flag("is_default");
    t.status = flag("status");
    t.isBuiltin = flag("is_builtin");
    // A null "can_edit" is the server's word too: read-only.
    t.canEdit = o.contains(QStringLiteral("can_edit")) ? flag("can_edit") : !t.isBuiltin;
    t.watermarkText = text("watermark_text");
    t.footerRemark = text("footer_remark");
    t.printBilingual = flag("print_bilingual");
    t.printLogo = flag("print_logo");
    t.printAddress = flag("print_address");
    t.printMemberInfo = flag("print_member_info");
    t.printQrcode = flag("print_qrcode");
    t.printWatermark = flag("print_watermark");
    return t;
}

// ---- backups -----------------------------------------------------------------------------------------------------

BackupRecord BackupRecord::fromJson(const QJsonObject &o)
{
    BackupRecord b;
    b.id = present(o, "id") ? _str(o.value(QStringLiteral("id"))) : _str(o.value(QStringLiteral("filename")));
    for (const char *key : {"filename", "file_name", "name"})
        if (present(o, key)) {
            b.fileName = _str(o.value(QLatin1String(key)));
            break;
        }
    if (b.fileName.isEmpty())
        b.fileName = b.id;
    b.size = _int(o.value(QStringLiteral("size")));
    b.sizeText = _str(o.value(QStringLiteral("size_formatted")));
    b.createdAt = _str(o.value(QStringLiteral("created_at")));
    return b;
}

QString BackupRecord::sizeLabel() const
{
    if (!sizeText.isEmpty())
        return sizeText;
    if (size <= 0)
        return QStringLiteral("—");
    if (size < 1024)
        return QString::number(size) + QStringLiteral(" B");
    if (size < 1048576)
        return QString::number(double(size) / 1024, 'f', 1) + QStringLiteral(" KB");
    if (size < 1073741824)
        return QString::number(double(size) / 1048576, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(size) / 1073741824, 'f', 2) + QStringLiteral(" GB");
}

QString BackupRecord::format() const
{
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".sql")))
        return QStringLiteral("SQL");
    if (name.endsWith(QLatin1String(".gz")))
        return QStringLiteral("GZ");
    if (name.endsWith(QLatin1String(".zip")))
        return QStringLiteral("ZIP");
    return QStringLiteral("FILE");
}

// ---- operation log -----------------------------------------------------------------------------------------------

OperationLog OperationLog::fromJson(const QJsonObject &o)
{
    OperationLog l;
    l.id = _int(o.value(QStringLiteral("id")));
    l.userName = _str(o.value(QStringLiteral("user_name")));
    l.module = _str(o.value(QStringLiteral("module")));
    l.action = _str(o.value(QStringLiteral("action")));
    l.description = _str(o.value(QStringLiteral("description")));
    l.ip = _str(o.value(QStringLiteral("ip")));
    l.createdAt = _str(o.value(QStringLiteral("created_at")));
    return l;
}

QString OperationLog::tag() const
{
    if (module.isEmpty() && action.isEmpty())
        return QString();
    if (!action.isEmpty())
        return module + QLatin1Char('.') + action;
    return module;
}

LogModuleOption LogModuleOption::fromJson(const QJsonObject &o)
{
    return LogModuleOption{_str(o.value(QStringLiteral("value"))), _str(o.value(QStringLiteral("label")))};
}

// ---- announcements -----------------------------------------------------------------------------------------------

Announcement Announcement::fromJson(const QJsonObject &o)
{
    Announcement a;
    a.id = _int(o.value(QStringLiteral("id")));
    a.title = _str(o.value(QStringLiteral("title")));
    a.content = _str(o.value(QStringLiteral("content")));
    const QString type = _str(o.value(QStringLiteral("type")));
    a.type = type.isEmpty() ? QStringLiteral("info") : type;
    const QString status = _str(o.value(QStringLiteral("status")));
    a.status = status.isEmpty() ? QStringLiteral("active") : status;
    a.pinned = system_extra::_bool(present(o, "is_pinned") ? o.value(QStringLiteral("is_pinned"))
                                                           : o.value(QStringLiteral("pinned")));
    const QString start = _str(o.value(QStringLiteral("start_at")));
    const QString end = _str(o.value(QStringLiteral("end_at")));
    if (!start.isEmpty())
        a.startAt = start;
    if (!end.isEmpty())
        a.endAt = end;
    a.createdAt = _str(o.value(QStringLiteral("created_at")));
    QJsonValue who(QJsonValue::Undefined);
    for (const char *key : {"creator", "user", "author"})
        if (present(o, key)) {
            who = o.value(QLatin1String(key));
            break;
        }
    const QJsonValue name = who.isObject() ? who.toObject().value(QStringLiteral("name")) : QJsonValue();
    a.author = !name.isUndefined() && !name.isNull() ? _str(name) : _str(o.value(QStringLiteral("author_name")));
    return a;
}

QString Announcement::dateOnly() const
{
    return createdAt.size() >= 10 ? createdAt.left(10) : createdAt;
}

QJsonObject Announcement::toPayload() const
{
    return QJsonObject{{QStringLiteral("title"), title},
                       {QStringLiteral("content"), content},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("start_at"), startAt ? QJsonValue(*startAt) : QJsonValue()},
                       {QStringLiteral("end_at"), endAt ? QJsonValue(*endAt) : QJsonValue()}};
}

QString Announcement::typeLabel(const QString &type)
{
    if (type == QLatin1String("warning"))
        return QStringLiteral("警告");
    if (type == QLatin1String("danger"))
        return QStringLiteral("紧急");
    return QStringLiteral("通知");
}
