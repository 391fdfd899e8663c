#pragma once

#include "app/models/system_extra.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <optional>

class AnnouncementController;
class ErpChipGroup;
class MasterSwitchRow;
class QLineEdit;
class QPlainTextEdit;

// Publishes an announcement or edits one: title, content, type and whether it is in force. It saves through the
// controller while open and closes only once the server has taken it; a refusal stays inside with the text typed.
// The pinned flag, the period, the time and the author are carried over as they were.
class AnnouncementDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    AnnouncementDialog(AnnouncementController &announcements, std::optional<Announcement> existing,
                       QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    QLineEdit *titleInput() const { return m_title; }
    QPlainTextEdit *contentInput() const { return m_content; }
    ErpChipGroup *typeChips() const { return m_types; }
    MasterSwitchRow *activeRow() const { return m_active; }
    QString chosenType() const { return m_type; }
    // The record the save sends.
    Announcement edited() const;

    QCoro::Task<void> submit();

private:
    QCoro::Task<FormOutcome> send(Announcement announcement, std::optional<qint64> id);

    AnnouncementController &m_announcements;
    std::optional<Announcement> m_existing;
    QString m_type;
    QLineEdit *m_title = nullptr;
    QPlainTextEdit *m_content = nullptr;
    ErpChipGroup *m_types = nullptr;
    MasterSwitchRow *m_active = nullptr;
};
