#pragma once

#include "app/models/system_role.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QSet>

#include <optional>

class ErpChip;
class PermissionGroupEntry;
class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;
class RoleController;

// Creates a role or edits one: its display name, for a new role an optional code, and the permissions it holds,
// chosen by group from the tree the roles controller reads for it. It saves through the controller and closes
// once the roles have been read again. "保存" waits for the tree: a save sends the complete set the role is to
// hold, and without the tree that set is not known.
class RoleEditorDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    enum class BodyFace { loading, error, empty, groups };

    RoleEditorDialog(RoleController &roles, std::optional<SystemRole> existing, QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    QList<qint64> chosenIds() const { return m_chosen; }
    QSet<QString> expandedGroups() const { return m_expanded; }
    BodyFace bodyFace() const;

    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *codeInput() const { return m_code; }
    QLabel *countLabel() const { return m_count; }
    QLabel *emptyNote() const { return m_emptyNote; }
    QList<PermissionGroupEntry *> groupEntries() const { return m_entries; }
    PermissionGroupEntry *entryOf(const QString &key) const;

    void toggleGroup(const QString &key, bool value);
    void toggleExpanded(const QString &key);
    void setChosen(qint64 id, bool chosen);
    QCoro::Task<void> submit();

private:
    void loadPermissions();
    void rebuildTree();
    void refreshChoices();
    QCoro::Task<FormOutcome> send(std::optional<qint64> id, QString name, QString code, QList<qint64> ids);

    RoleController &m_roles;
    std::optional<SystemRole> m_existing;
    QList<qint64> m_chosen;
    QSet<QString> m_expanded{QStringLiteral("general")};
    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_loadingFace = nullptr;
    QWidget *m_errorFace = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_emptyFace = nullptr;
    QWidget *m_groupsFace = nullptr;
    QVBoxLayout *m_groupsColumn = nullptr;
    QList<PermissionGroupEntry *> m_entries;
    QLabel *m_count = nullptr;
    QLabel *m_emptyNote = nullptr;
};

// One group of the permission tree: a header row (arrow, label, "n / m", "全选" or "取消全选" and the box) that
// opens and closes the group, and the group's items as chips while open.
class PermissionGroupEntry : public QWidget
{
    Q_OBJECT
public:
    PermissionGroupEntry(const PermissionGroup &group, const QList<PermissionItem> &items, QWidget *parent = nullptr);

    QString key() const { return m_group.key; }
    QCheckBox *box() const { return m_box; }
    QLabel *countLabel() const { return m_countLabel; }
    QLabel *wordLabel() const { return m_word; }
    QList<ErpChip *> chips() const { return m_chips; }
    bool isExpanded() const;
    // Shows what is chosen and whether the group is open.
    void refresh(const QList<qint64> &chosen, bool expanded);

Q_SIGNALS:
    void headerTapped();
    void boxToggled(bool on);
    void chipToggled(qint64 id, bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PermissionGroup m_group;
    QList<PermissionItem> m_items;
    QWidget *m_header = nullptr;
    QLabel *m_arrow = nullptr;
    QLabel *m_countLabel = nullptr;
    QLabel *m_word = nullptr;
    QCheckBox *m_box = nullptr;
    QWidget *m_chipsHost = nullptr;
    QList<ErpChip *> m_chips;
};
