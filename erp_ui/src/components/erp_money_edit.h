#pragma once

#include <QLineEdit>

#include <optional>

// A money field of the dialogs: "¥" inside before the digits (the fields' one unit, erpFieldUnit), monospaced 13-pixel
// text, the numeric keyboard, and only digits and one "." let through (typed or pasted; no sign). What is left may
// still not read ("", "."): amount() then answers none, and the form refuses the save with the field's message.
class ErpMoneyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ErpMoneyEdit(const QString &text = {}, QWidget *parent = nullptr);

    // The trimmed text read as a decimal number; none when empty or unreadable.
    std::optional<double> amount() const;
    // Written with exactly two decimals and no group separators (234.5 gives "234.50").
    static QString plainText(double amount);
};
