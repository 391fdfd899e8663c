#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

// The console's persistent preferences: texts, integers and lists of texts under string keys, in an INI file.
// The default file is ~/.config/tarvic/tarvic_quarn.conf (keys under [General]). Secrets never go here.
class PreferenceStore
{
public:
    PreferenceStore();
    // A store over the given file, for tests and separate profiles.
    explicit PreferenceStore(const QString &filePath);
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore &) = delete;
    PreferenceStore &operator=(const PreferenceStore &) = delete;

    bool contains(const QString &key) const;
    // A missing key, or a value that does not read as the asked type, is none.
    std::optional<QString> text(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<QStringList> textList(const QString &key) const;

    void setText(const QString &key, const QString &value);
    void setInteger(const QString &key, qint64 value);
    void setTextList(const QString &key, const QStringList &value);
    void remove(const QString &key);

    // Writes pending changes to the file.
    void sync();
    QString fileName() const;

private:
    std::unique_ptr<QSettings> m_settings;
};
