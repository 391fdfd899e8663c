#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Input refused before anything is sent ("请输入分类名称").
struct FormValidationError {
    QString message;
};

// The server refused the request; message is the failure's userMessage.
struct FormSubmitError {
    QString message;
};

// What a submit action answers. Nothing throws here: a refusal is one of these values.
class FormOutcome
{
public:
    enum class Kind { saved, stay, validation, submit, failed };

    FormOutcome()
        : FormOutcome(Kind::stay, {})
    {
    }
    static FormOutcome saved() { return FormOutcome(Kind::saved, {}); }
    // Stay open without a message.
    static FormOutcome stay() { return FormOutcome(Kind::stay, {}); }
    // Any other failure; the banner reads "保存失败：" and what.
    static FormOutcome failed(QString what) { return FormOutcome(Kind::failed, std::move(what)); }
    FormOutcome(FormValidationError e)
        : FormOutcome(Kind::validation, std::move(e.message))
    {
    }
    FormOutcome(FormSubmitError e)
        : FormOutcome(Kind::submit, std::move(e.message))
    {
    }

    Kind kind() const { return m_kind; }
    QString message() const { return m_message; }
    // The banner text of a refusal, empty for saved and stay.
    QString bannerText() const;

private:
    FormOutcome(Kind kind, QString message)
        : m_kind(kind)
        , m_message(std::move(message))
    {
    }
    Kind m_kind;
    QString m_message;
};

// The create / edit dialog frame of the master records: header with icon, title and close button, the
// fields in a scrolling body under an error banner, and "取消" / submit. The submit action validates,
// calls setBusy(true), sends, and answers a FormOutcome; the dialog closes with Accepted on saved and
// shows refusals in its banner. While busy it cannot be closed (close, cancel, Esc) and the submit button
// shows a spinner. Open it with open() and await qCoro(dialog, &QDialog::finished).
//
// Either give the action to the constructor, or derive and override onSubmit():
//   auto *dlg = new MasterFormDialog(QStringLiteral("新增分类"), QStringLiteral("category"), {nameField, ...},
//                                    QStringLiteral("创建分类"), 560, parent);
//   dlg->setOnSubmit([form](MasterFormDialog &d) { return form->save(&d); }); // save: a member coroutine
class MasterFormDialog : public QDialog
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

    // Sets the busy state while the dialog is shown; ignored once it has closed.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The banner's text; empty while no banner shows.
    QString errorText() const;

    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    QToolButton *closeButton() const { return m_close; }

    // The common look of the forms' inputs: hint in the faint colour, 13 px, dense, 10 px inner inset.
    static void deco(QLineEdit *edit, const QString &hint);
    static void deco(QComboBox *box);

    void reject() override;

protected:
    // The submit action; by default the one given to setOnSubmit.
    virtual QCoro::Task<FormOutcome> onSubmit();
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    QCoro::Task<void> submit();
    void showError(const QString &text);
    void fitToContent();

    SubmitAction m_action;
    bool m_busy = false;
    bool m_closed = false;
    QString m_submitLabel;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_fields = nullptr;
    QWidget *m_banner = nullptr;
    QLabel *m_bannerText = nullptr;
    QPushButton *m_submit = nullptr;
    QPushButton *m_cancel = nullptr;
    QToolButton *m_close = nullptr;
    QWidget *m_spinner = nullptr;
};

// A labelled input of a master form: the label (with " *" when required), the input, and an optional
// hint under it.
class MasterField : public QWidget
{
    Q_OBJECT
public:
    MasterField(const QString &label, QWidget *child, const QString &hint = {}, bool required = false,
                QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};
