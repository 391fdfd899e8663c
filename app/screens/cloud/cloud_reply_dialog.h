#pragma once

#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

// A market dialog that answers one record with a text (a review's reply, an inquiry's quotation): the record's own
// lines, which the dialog adds to its body first, then the text under its field label and "发送". The trimmed text
// goes to the page's send: saved closes the dialog, a refusal stays inside it with the text kept; a blank text
// closes it and sends nothing.
class CloudReplyDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    using Send = std::function<QCoro::Task<FormOutcome>(QString)>;

    void setSend(Send send) { m_send = std::move(send); }
    QPlainTextEdit *replyEdit() const { return m_reply; }

    // A record's own text on a shaded ground.
    static QLabel *shadedBox(const QString &text, QWidget *parent);
    // A text area three lines high, at most five, Tab moving on.
    static QPlainTextEdit *textArea(const QString &name, QWidget *parent);

protected:
    CloudReplyDialog(const QString &name, const QString &title, QWidget *parent);
    QVBoxLayout *body() const { return m_body; }
    // The text area in its field, and the foot.
    void addReply(const QString &name, const QString &label, const QString &hint);
    void showEvent(QShowEvent *e) override;

private:
    QCoro::Task<void> submit();

    QVBoxLayout *m_body = nullptr;
    QPlainTextEdit *m_reply = nullptr;
    Send m_send;
};
