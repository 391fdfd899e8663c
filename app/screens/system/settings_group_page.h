#pragma once

#include "app/models/system_setting.h"

#include <QCoroTask>
#include <QMap>
#include <QWidget>

#include <optional>

class ErpBanner;
class ErpStatusBadge;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsController;

// The parameters of one settings group, pushed over the console: switches, numeric and text fields, what the user
// changed marked, and the whole group saved at once. It answers true once saved and false when left through its
// way back; unsaved changes are asked about before they are thrown away.
class SettingsGroupPage : public QWidget
{
    Q_OBJECT
public:
    SettingsGroupPage(SettingsController &settings, SettingGroup group, QWidget *parent = nullptr);

    const SettingGroup &group() const { return m_group; }
    QMap<QString, QString> values() const { return m_values; }
    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    // The parameters whose current text differs from the loaded one.
    int changedCount() const;
    bool isChanged(const QString &key) const;

    QPushButton *saveButton() const { return m_save; }
    QLabel *dirtyNote() const { return m_dirtyNote; }
    QLabel *changedLabel() const { return m_changedLabel; }
    ErpBanner *errorBox() const { return m_error; }
    QLineEdit *inputOf(const QString &key) const { return m_inputs.value(key); }
    QCheckBox *switchOf(const QString &key) const { return m_switches.value(key); }
    ErpStatusBadge *changedBadgeOf(const QString &key) const { return m_changedBadges.value(key); }

    // Leaves with false, asking first when something was changed.
    QCoro::Task<void> confirmLeaveIfDirty();
    QCoro::Task<void> save();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *buildRow(const SystemSetting &setting, QWidget *parent);
    void edited(const QString &key, const QString &value);
    void refreshMarks();
    void markInput(const QString &key);

    bool writable(const SystemSetting &s) const;
    static QString unnamedNote();

    SettingsController &m_settings;
    SettingGroup m_group;
    QMap<QString, QString> m_loaded;
    QMap<QString, QString> m_values;
    QMap<QString, QLineEdit *> m_inputs;
    QMap<QString, QCheckBox *> m_switches;
    QMap<QString, ErpStatusBadge *> m_changedBadges;
    bool m_saving = false;
    bool m_outcomeUnknown = false;
    bool m_dirty = false;
    bool m_asking = false;
    bool m_guarded = false;
    QLabel *m_dirtyNote = nullptr;
    QPushButton *m_save = nullptr;
    QLabel *m_changedLabel = nullptr;
    ErpBanner *m_error = nullptr;
};
