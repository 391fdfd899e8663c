#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class QWidget;

// Writes the rows of a list to a CSV file in the downloads folder (else the documents folder) and tells
// the user the outcome. The file opens directly in spreadsheet programs: UTF-8 with a byte order mark,
// CR LF after every line, RFC 4180 quoting. Text cells that a spreadsheet would run as a formula are
// written with a leading "'".
class CsvExporter
{
public:
    using Row = QList<QVariant>;

    // Nothing to export: the warning "当前没有可导出的" + label. Otherwise writes the file, then, while
    // page still exists, the success or the failure toast. A page's notice about the export (rows not
    // loaded) is said together with where the file went, in one message under it, and only after a
    // successful write. Answers whether the file was written.
    static QCoro::Task<bool> run(QWidget *page, QString fileName, QStringList headers, QString label, QList<Row> rows,
                                 QString notice = {});

    // The whole file content: BOM, the header line, one line per row, each ended by CR LF.
    static QString build(const QStringList &headers, const QList<Row> &rows);
    // One field: the value's text form (none gives ""), without NUL characters, guarded against formulas, quoted
    // when needed.
    static QString cell(const QVariant &value);
    // Writes content (UTF-8) in the export folder, atomically, as fileName or, when a file of that name is there,
    // the first free name of freeName ("销售单_x (2).csv"): no file is ever replaced. A failure leaves no partial
    // file. The full path written, or none.
    static QCoro::Task<std::optional<QString>> save(QString fileName, QString content);
    static std::optional<QString> saveNow(const QString &fileName, const QString &content);
    // The n-th name tried for fileName: itself, then " (n)" before its extension.
    static QString freeName(const QString &fileName, int n);
    static constexpr int kMaxNameTries = 999;
    // The export folder: downloads, else documents; empty when the platform reports neither.
    static QString folder();
    // Tests export into a folder of their own (empty: the platform's again); nothing else sets it.
    static void setFolder(const QString &dir);
    // The local time as yyyyMMdd_HHmmss for file names ("20250307_091502").
    static QString stamp();
    static QString stamp(const QDateTime &at);

    // The message texts.
    static QString nothingMessage(const QString &label);
    static QString successMessage(int rows, const QString &path);
    static QString failureMessage();
};
