#pragma once

#include "erp_core/api/api_result.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_field.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class MasterListBase;
class PaginatedListBase;
class QComboBox;
class QLabel;
class QLineEdit;

// The create / edit dialog of the master records, on the shared dialog frame: header with icon, title and
// close button, the fields in a scrolling body under the banner, and "取消" / submit. The submit action
// validates, calls setBusy(true), sends, and answers a FormOutcome; the dialog closes with Accepted on saved
// and shows refusals in its banner. While busy it cannot be closed (close, cancel, Esc) and the submit
// button shows a spinner. Open it with erpAsk() / erpAskAccepted().
//
// Either give the action to the constructor, or derive and override onSubmit():
//   auto *dlg = new MasterFormDialog(QStringLiteral("新增分类"), QStringLiteral("category"), {nameField, ...},
//                                    QStringLiteral("创建分类"), 560, parent);
//   dlg->setOnSubmit([form](MasterFormDialog &d) { return form->save(&d); }); // save: a member coroutine
class MasterFormDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    using SubmitAction = std::function<QCoro::Task<FormOutcome>(MasterFormDialog &)>;

    // icon: an ErpIcons name ("category"), drawn in the info colour before the title.
    MasterFormDialog(const QString &title, const QString &icon, const QList<QWidget *> &fields,
                     const QString &submitLabel, double width = 560, QWidget *parent = nullptr);
    ~MasterFormDialog() override;

    void setOnSubmit(SubmitAction action) { m_action = std::move(action); }
    void addField(QWidget *field);

    // The banner's text; empty while no banner shows.
    QString errorText() const;

    // The save of a master record form: refused with emptyNameMessage while name is blank, else body created
    // (no id) or updated (its id) through list, the server's refusal in the banner.
    // The outcome of a save's answer over list: a refusal as it came; an answer that never came reads list again
    // first and answers an unknown outcome (the form then offers no second save).
    static QCoro::Task<FormOutcome> outcomeOver(ApiResult result, PaginatedListBase *list);
    static QCoro::Task<FormOutcome> saveRecord(MasterListBase &list, std::optional<qint64> id, QString name,
                                               QString emptyNameMessage, QJsonObject body);

    // The common look of the forms' inputs: hint in the faint colour, 13 px, dense, 10 px inner inset.
    static void deco(QLineEdit *edit, const QString &hint);
    static void deco(QComboBox *box);

protected:
    // The submit action; by default the one given to setOnSubmit.
    virtual QCoro::Task<FormOutcome> onSubmit();
    // The checks of the fields before a save starts (their messages under them); false sends nothing and leaves
    // the banner as it was. Passes by default.
    virtual bool validate() { return true; }

private:
    SubmitAction m_action;
    QVBoxLayout *m_fields = nullptr;
};

// A labelled input of a master form: the label (with " *" when required), the input, and an optional
// hint under it.
class MasterField : public ErpField
{
    Q_OBJECT
public:
    MasterField(const QString &label, QWidget *child, const QString &hint = {}, bool required = false,
                QWidget *parent = nullptr);
    QWidget *child() const { return input(); }
};

// A dense switch line of a master form: a title (and an optional faint subtitle) with the switch at the end.
// The title may follow the switch (setTitles).
class MasterSwitchRow : public QWidget
{
    Q_OBJECT
public:
    MasterSwitchRow(const QString &title, const QString &subtitle, bool on, QWidget *parent = nullptr);

    QCheckBox *toggle() const { return m_toggle; }
    bool isOn() const;
    QString title() const;
    // The title reads onTitle while the switch is on and offTitle while it is off.
    void setTitles(const QString &onTitle, const QString &offTitle);

private:
    QCheckBox *m_toggle;
    QLabel *m_title;
};

// Two fields side by side (the left and the right half of a form row), 12 px apart.
QWidget *masterFieldPair(QWidget *left, QWidget *right);
