#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Readers of the administration's further records (departments, print templates, announcements).
namespace system_extra {
// A flag: a truth value as is, a number when not 0, a text "1", "true", "yes" or "on" trimmed in any case; anything
// else (null and absent included) is false.
bool _bool(const QJsonValue &v);
} // namespace system_extra

// A department of the enterprise; staff are assigned to it in the user editor.
struct Department {
    qint64 id = 0;
    QString name;
    QString description;
    bool status = false; // enabled
    int usersCount = 0;

    static Department fromJson(const QJsonObject &o);
    // "name", "description", "status": the body of a create or an update.
    QJsonObject toPayload() const;
};

// One choice of a print template's drop-downs: the code sent and the name shown.
struct PrintOption {
    QString value;
    QString label;

    static PrintOption fromJson(const QJsonObject &o);
    // The object elements of a list value, in order; anything but a list gives none.
    static QList<PrintOption> listFrom(const QJsonValue &v);
};

// The choice lists that come with the templates, at the top level of the answer.
struct PrintTemplateOptions {
    QList<PrintOption> documentTypes;
    QList<PrintOption> paperSizes;
    QList<PrintOption> printerTypes;

    static PrintTemplateOptions fromJson(const QJsonObject &o);
};

// How one kind of document is printed. Built-in templates belong to the platform; canEdit says whether the
// business may change and delete this one.
struct PrintTemplate {
    qint64 id = 0;
    QString name;
    QString documentType;
    QString documentLabel;
    QString printerType;
    QString paperSize;
    QString paperLabel;
    int copies = 1;
    double fontScale = 1.0;
    bool isDefault = false;
    bool status = false;
    bool isBuiltin = false;
    bool canEdit = true;
    QString watermarkText;
    QString footerRemark;
    bool printBilingual = false;
    bool printLogo = false;
    bool printAddress = false;
    bool printMemberInfo = false;
    bool printQrcode = false;
    bool printWatermark = false;

    static PrintTemplate fromJson(const QJsonObject &o);
};

// One backup file the server keeps.
struct BackupRecord {
    QString id; // the key of the deletion, normally the file name
    QString fileName;
    qint64 size = 0;
    QString sizeText; // the server's own rendering of the size
    QString createdAt;

    static BackupRecord fromJson(const QJsonObject &o);
    // The size text, else "—", "512 B", "1.5 KB", "1.0 MB" or "1.00 GB".
    QString sizeLabel() const;
    // "SQL", "GZ", "ZIP" or "FILE", by the file name's ending.
    QString format() const;
};

// One entry of the server's record of what the staff added, changed and deleted.
struct OperationLog {
    qint64 id = 0;
    QString userName;
    QString module;
    QString action;
    QString description;
    QString ip;
    QString createdAt;

    static OperationLog fromJson(const QJsonObject &o);
    // "module.action", the module alone, ".action", or empty.
    QString tag() const;
};

// One choice of the log's module filter.
struct LogModuleOption {
    QString value;
    QString label;

    static LogModuleOption fromJson(const QJsonObject &o);
};

// A notice published to the staff.
struct Announcement {
    qint64 id = 0;
    QString title;
    QString content;
    QString type = QStringLiteral("info"); // "info", "warning", "danger"
    QString status = QStringLiteral("active");
    bool pinned = false;
    std::optional<QString> startAt;
    std::optional<QString> endAt;
    QString createdAt;
    QString author;

    static Announcement fromJson(const QJsonObject &o);
    bool isActive() const { return status == QLatin1String("active"); }
    // The first 10 characters of the creation time (the whole text when shorter).
    QString dateOnly() const;
    // "title", "content", "type", "status", "start_at", "end_at" (none as null).
    QJsonObject toPayload() const;

    // The label of a type code ("通知" for one outside the table).
    static QString typeLabel(const QString &type);
};
