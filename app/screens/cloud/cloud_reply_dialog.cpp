/*
 * Provides what the dialogs that answer a record with a text have in common: the frame, the text
 * area and the sending. A subclass fills body() first and then calls addReply, which appends the
 * text area and the foot below it. The page sets the send function before the dialog is used, and
 * submit() passes it the trimmed text through runSave.
 */
#include "cloud_reply_dialog.h"

#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CloudReplyDialog::CloudReplyDialog(const QString &name, const QString &title, QWidget *parent)
    : ErpDialogFrame(460, 560, 24, parent)
{
    setObjectName(name);
    addHeader(nullptr, title);
    m_body = addBody(QMargins(20, 12, 20, 12), true);
}

QLabel *CloudReplyDialog::shadedBox(const QString &text, QWidget *parent)
{
    const ErpThemeData &th = ErpTheme::current();
    QLabel *box = erpLabel(text, ErpText::bodySmall(), th.text, parent);
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px; padding: 8px;").arg(th.surfaceContainerHigh.name()));
    return box;
}

QPlainTextEdit *CloudReplyDialog::textArea(const QString &name, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // Heights follow the font: with a line spacing of 20 the area is between 76 and 116 pixels
    // high.
    edit->setMinimumHeight(3 * line + 16);
    edit->setMaximumHeight(5 * line + 16);
    return edit;
}

void CloudReplyDialog::addReply(const QString &name, const QString &label, const QString &hint)
{
    m_reply = textArea(name, this);
    m_reply->setPlaceholderText(hint);
    m_body->addWidget(new ErpField(label, m_reply));
    m_reply->setFocus();

    ErpDialogButtons foot = addFoot(QStringLiteral("发送"), 16);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

void CloudReplyDialog::showEvent(QShowEvent *e)
{
    ErpDialogFrame::showEvent(e);
    // The zero timer sets the focus once the show event is over, after anything that moves it
    // during showing. With m_reply as context the call is dropped if the text area is gone;
    // addReply must have run before.
    QTimer::singleShot(0, m_reply, [edit = m_reply] { edit->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<void> CloudReplyDialog::submit()
{
    if (isBusy())
        co_return;
    const QString text = m_reply->toPlainText().trimmed();
    // Nothing to say: nothing is sent and nothing is shown.
    if (text.isEmpty() || !m_send) {
        reject();
        co_return;
    }
    const Send send = m_send;
    // The step owns copies of the function and the text, so typing during the send changes nothing
    // in it.
    const auto step = [send, text] { return send(text); };
    co_await runSave(step);
}
