#include "preference_store.h"

#include "erp_core/util/json_readers.h"

#include <QMutex>
#include <QSettings>
#include <QThreadPool>

#include <functional>

namespace {
// One writer for every store: the files are written one after another, in the order of the changes.
QThreadPool &writerPool()
{
    static QThreadPool pool;
    static const bool once = (pool.setMaxThreadCount(1), true);
    Q_UNUSED(once);
    return pool;
}
} // namespace

// The latest state of one store still to write, taken by the writer thread.
struct PreferenceStore::Writer {
    std::function<std::unique_ptr<QSettings>()> open;
    QMutex mutex;
    std::optional<QVariantMap> latest;
    bool queued = false;

    // On the writer thread: the file becomes exactly the latest state handed on.
    void write()
    {
        std::optional<QVariantMap> values;
        {
            QMutexLocker lock(&mutex);
            values.swap(latest);
            queued = false;
        }
        if (!values)
            return;
        const std::unique_ptr<QSettings> settings = open();
        settings->clear();
        for (auto it = values->cbegin(); it != values->cend(); ++it)
            settings->setValue(it.key(), it.value());
        settings->sync();
    }
};

namespace {
std::shared_ptr<PreferenceStore::Writer> openedWriter(std::function<std::unique_ptr<QSettings>()> open,
                                                      QVariantMap *values, QString *fileName)
{
    // A file another store has just changed is read once that change is written.
    writerPool().waitForDone();
    auto writer = std::make_shared<PreferenceStore::Writer>();
    writer->open = std::move(open);
    const std::unique_ptr<QSettings> settings = writer->open();
    for (const QString &key : settings->allKeys())
        values->insert(key, settings->value(key));
    *fileName = settings->fileName();
    return writer;
}
} // namespace

PreferenceStore::PreferenceStore()
    : m_writer(openedWriter(
          [] {
              return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("tarvic"), QStringLiteral("tarvic_quarn"));
          },
          &m_values, &m_fileName))
{
}

PreferenceStore::PreferenceStore(const QString &filePath)
    : m_writer(openedWriter([filePath] { return std::make_unique<QSettings>(filePath, QSettings::IniFormat); },
                            &m_values, &m_fileName))
{
}

PreferenceStore::~PreferenceStore()
{
    sync();
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

std::optional<QString> PreferenceStore::text(const QString &key) const
{
    if (!m_values.contains(key))
        return std::nullopt;
    const QVariant v = m_values.value(key);
    // An unquoted hand-written value with a comma reads back as a list; it was meant as one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> PreferenceStore::integer(const QString &key) const
{
    if (!m_values.contains(key))
        return std::nullopt;
    const QVariant v = m_values.value(key);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return parseIntegerText(v.toString().trimmed(), false);
}

std::optional<QStringList> PreferenceStore::textList(const QString &key) const
{
    if (!m_values.contains(key))
        return std::nullopt;
    const QVariant v = m_values.value(key);
    // An empty list is written as "@Invalid()" and a one-element list as a plain text.
    if (!v.isValid())
        return QStringList();
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QString)
        return v.toStringList();
    return std::nullopt;
}

void PreferenceStore::setText(const QString &key, const QString &value)
{
    m_values.insert(key, value);
    changed();
}

void PreferenceStore::setInteger(const QString &key, qint64 value)
{
    m_values.insert(key, value);
    changed();
}

void PreferenceStore::setTextList(const QString &key, const QStringList &value)
{
    m_values.insert(key, value);
    changed();
}

void PreferenceStore::remove(const QString &key)
{
    if (m_values.remove(key) > 0)
        changed();
}

void PreferenceStore::changed()
{
    save();
}

void PreferenceStore::save()
{
    QMutexLocker lock(&m_writer->mutex);
    m_writer->latest = m_values;
    if (m_writer->queued)
        return; // the write still waiting takes this state
    m_writer->queued = true;
    writerPool().start([writer = m_writer] { writer->write(); });
}

void PreferenceStore::sync()
{
    writerPool().waitForDone();
}

QString PreferenceStore::fileName() const
{
    return m_fileName;
}
