#include "csv_exporter.h"

#include "app/models/biz_extra.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_toast.h"

#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: return true;
    case QMetaType::QJsonValue: return v.toJsonValue().isDouble();
    default: return false;
    }
}

QString textOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: return numberText(v.toDouble());
    case QMetaType::QJsonValue: return lenient::_str(v.toJsonValue());
    default: return v.toString();
    }
}

// A text a spreadsheet would take as a formula (or that hides one behind a tab or carriage return).
// A plain number such as "-12.50" runs nothing and stays as it is.
bool runsAsFormula(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    if (c != u'=' && c != u'+' && c != u'-' && c != u'@' && c != u'\t' && c != u'\r')
        return false;
    return !parseDecimalText(text).has_value();
}

} // namespace

QString CsvExporter::cell(const QVariant &value)
{
    QString text = textOf(value);
    // A NUL ends the text for many readers of the file: it is never written.
    text.remove(QChar(u'\0'));
    if (!isNumber(value) && runsAsFormula(text))
        text.prepend(QLatin1Char('\''));
    if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) ||
        text.contains(QLatin1Char('\r'))) {
        text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + text + QLatin1Char('"');
    }
    return text;
}

QString CsvExporter::build(const QStringList &headers, const QList<Row> &rows)
{
    const QString eol = QStringLiteral("\r\n");
    QString out(QChar(0xFEFF));
    QStringList fields;
    for (const QString &h : headers)
        fields << cell(h);
    out += fields.join(QLatin1Char(',')) + eol;
    for (const Row &row : rows) {
        fields.clear();
        for (const QVariant &v : row)
            fields << cell(v);
        out += fields.join(QLatin1Char(',')) + eol;
    }
    return out;
}

namespace {
QString g_folder;
} // namespace

void CsvExporter::setFolder(const QString &dir)
{
    g_folder = dir;
}

QString CsvExporter::folder()
{
    if (!g_folder.isEmpty())
        return g_folder;
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir;
}

QString CsvExporter::freeName(const QString &fileName, int n)
{
    if (n <= 1)
        return fileName;
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    return dot > 0 ? fileName.left(dot) + suffix + fileName.mid(dot) : fileName + suffix;
}

std::optional<QString> CsvExporter::saveNow(const QString &fileName, const QString &content)
{
    const QString dir = folder();
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return std::nullopt;
    // Written whole beside its place first, then given the first free name: an export never replaces a file
    // (two exports in one second share a stamp), and a failed write leaves nothing behind.
    QTemporaryFile file(dir + QStringLiteral("/.export-XXXXXX.part"));
    if (!file.open())
        return std::nullopt;
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return std::nullopt;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    file.close();
    const QString written = file.fileName();
    for (int n = 1; n <= kMaxNameTries; ++n) {
        const QString path = dir + QLatin1Char('/') + freeName(fileName, n);
        // QFile::rename never replaces: it fails when the name is taken, even by a file made meanwhile.
        if (QFile::exists(path))
            continue;
        if (QFile::rename(written, path)) {
            file.setAutoRemove(false);
            return path;
        }
        if (!QFile::exists(path))
            return std::nullopt; // not taken, yet not writable: no other name would do better
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> CsvExporter::save(QString fileName, QString content)
{
    auto path = saveNow(fileName, content);
    co_return path;
}

QString CsvExporter::stamp()
{
    return stamp(QDateTime::currentDateTime());
}

QString CsvExporter::stamp(const QDateTime &at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    return QString::number(d.year()) + two(d.month()) + two(d.day()) + QLatin1Char('_') + two(t.hour()) +
           two(t.minute()) + two(t.second());
}

QString CsvExporter::nothingMessage(const QString &label)
{
    return QStringLiteral("当前没有可导出的") + label;
}

QString CsvExporter::successMessage(int rows, const QString &path)
{
    return QStringLiteral("已导出 ") + QString::number(rows) + QStringLiteral(" 条到 ") + path;
}

QString CsvExporter::failureMessage()
{
    return QStringLiteral("导出失败：无法写入文件");
}

QCoro::Task<bool> CsvExporter::run(QWidget *page, QString fileName, QStringList headers, QString label, QList<Row> rows,
                                   QString notice)
{
    QPointer<QWidget> guard(page);
    if (rows.isEmpty()) {
        ErpToast::warning(page, nothingMessage(label));
        co_return false;
    }
    const int count = int(rows.size());
    const std::optional<QString> path = co_await save(fileName, build(headers, rows));
    const bool written = path.has_value();
    if (!guard)
        co_return written; // the page has gone: the file is written, nobody is told
    if (written && !notice.isEmpty())
        ErpToast::info(page, successMessage(count, *path) + QLatin1Char('\n') + notice);
    else if (written)
        ErpToast::success(page, successMessage(count, *path));
    else
        ErpToast::error(page, failureMessage());
    co_return written;
}
