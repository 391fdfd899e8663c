#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSettings;

// The console's persistent preferences: texts, integers and lists of texts under string keys, in an INI file.
// The default file is ~/.config/tarvic/tarvic_quarn.conf (keys under [General]). Secrets never go here.
//
// Reads and changes are served from memory; every change is handed to a writer thread, so the calling thread (the
// window's) never waits for the disk, whose write ends in syncs that take long on a busy machine. The writes of all
// stores run one after another in their order; a store opened afterwards, sync() and a store's end wait for them,
// so nothing is lost when the console quits right after a change.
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

    // Hands the changes to the writer thread now (changes are handed on by themselves as well); returns at once.
    void save();
    // Waits until every change so far is in the file.
    void sync();
    QString fileName() const;

    struct Writer;

private:
    void changed();

    // Filled while the writer is opened: declared before it.
    QVariantMap m_values;
    QString m_fileName;
    std::shared_ptr<Writer> m_writer;
};
