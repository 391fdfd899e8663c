#include "preference_store.h"

#include "erp_core/util/json_readers.h"

#include <QSettings>

PreferenceStore::PreferenceStore()
    : m_settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("tarvic"),
                                             QStringLiteral("tarvic_quarn")))
{
}

PreferenceStore::PreferenceStore(const QString &filePath)
    : m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

PreferenceStore::~PreferenceStore()
{
    m_settings->sync();
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_settings->contains(key);
}

std::optional<QString> PreferenceStore::text(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    // An unquoted hand-written value with a comma reads back as a list; it was meant as one text.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QStringLiteral(", "));
    if (!v.canConvert<QString>())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> PreferenceStore::integer(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return parseIntegerText(v.toString().trimmed(), false);
}

std::optional<QStringList> PreferenceStore::textList(const QString &key) const
{
    if (!m_settings->contains(key))
        return std::nullopt;
    const QVariant v = m_settings->value(key);
    // An empty list is written as "@Invalid()" and a one-element list as a plain text.
    if (!v.isValid())
        return QStringList();
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QString)
        return v.toStringList();
    return std::nullopt;
}

void PreferenceStore::setText(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::setInteger(const QString &key, qint64 value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::setTextList(const QString &key, const QStringList &value)
{
    m_settings->setValue(key, value);
}

void PreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
}

void PreferenceStore::sync()
{
    m_settings->sync();
}

QString PreferenceStore::fileName() const
{
    return m_settings->fileName();
}
