/*
 * Small factories for table cells and form inputs, giving the pages one look for badges, empty
 * values and length limits. The inputs come back without a parent, so the caller must put them
 * into a layout or give them one.
 */
#include "master_cells.h"

#include "app/screens/list/master_form_dialog.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>
#include <QTextCursor>

namespace master_cells {

ErpCell enabledBadge(bool enabled)
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    return ErpCell::badge(enabled ? QStringLiteral("启用") : QStringLiteral("停用"),
                          enabled ? sem.successColor : sem.textFaint);
}

ErpCell textOrDash(const QString &text, const QColor &color, bool monospace, qreal size)
{
    // Only an empty text counts, so blanks are shown as they are. The dash keeps size but ignores
    // color and monospace.
    if (text.isEmpty())
        return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, size);
    ErpCell c = ErpCell::plain(text, color, size);
    c.monospace = monospace;
    return c;
}

// text alone decides; the caller has already built cell, even when the dash replaces it.
ErpCell cellOrDash(const QString &text, const ErpCell &cell)
{
    if (text.isEmpty())
        return ErpCell::plain(QStringLiteral("—"), ErpTheme::semantic().textFaint, 11);
    return cell;
}

QLineEdit *input(const QString &text, const QString &placeholder, int maxLength, const QString &name)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(name);
    MasterFormDialog::deco(edit, placeholder);
    if (maxLength > 0)
        erpLimitLength(edit, maxLength);
    return edit;
}

QLineEdit *input(const QString &name, bool mono)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setFixedHeight(ErpMetrics::fieldHeight);
    edit->setFont(mono ? ErpText::mono(13).font() : ErpText::bodySmall().font());
    return edit;
}

QPlainTextEdit *textArea(const QString &text, const QString &placeholder, int maxLength, const QString &name)
{
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setFont(ErpText::bodySmall().font());
    // Tab moves to the next field instead of typing a tab character.
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // Room for two lines: with a line spacing of 18 px the height is 2 * 18 + 20 = 56.
    edit->setFixedHeight(2 * line + 20);
    // Unlike input(), a maxLength of 0 leaves no text here, since any text is then too long.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, maxLength] {
        const QString t = edit->toPlainText();
        if (t.size() <= maxLength)
            return;
        // Typed or pasted beyond the limit: keep the first maxLength characters, the cursor at their end.
        const QSignalBlocker block(edit);
        // setPlainText() emits textChanged, so without the blocker this slot would enter itself
        // again. With maxLength 5, "abcdefg" becomes "abcde".
        edit->setPlainText(t.left(maxLength));
        edit->moveCursor(QTextCursor::End);
    });
    return edit;
}

} // namespace master_cells
