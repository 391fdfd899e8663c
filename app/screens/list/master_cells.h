#pragma once

#include "app/screens/list/erp_data_table.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

// The cells and inputs the master data pages (categories, suppliers, warehouses, customers) share, and the other
// lists and compact dialogs borrow.
namespace master_cells {
// "启用" in the success colour, "停用" in the faint colour: a dense badge.
ErpCell enabledBadge(bool enabled);
// text in color, or "—" in the faint colour when it is empty.
ErpCell textOrDash(const QString &text, const QColor &color, bool monospace = false, qreal size = 13);
// cell, or a small (11 px) faint "—" when text is empty.
ErpCell cellOrDash(const QString &text, const ErpCell &cell);
// A one-line text input of a master form: the common look, the placeholder and at most maxLength characters
// (0: no limit), starting with text.
QLineEdit *input(const QString &text, const QString &placeholder, int maxLength, const QString &name);
// An empty one-line input of a compact dialog (levels, point products, users, print templates): exactly the field
// height, in body type or, for numbers, phones and addresses, in mono type.
QLineEdit *input(const QString &name, bool mono);
// A two-line text input (an address) of at most maxLength characters, typed or pasted.
QPlainTextEdit *textArea(const QString &text, const QString &placeholder, int maxLength, const QString &name);
} // namespace master_cells
