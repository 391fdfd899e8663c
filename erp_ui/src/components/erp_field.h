#pragma once

#include "erp_ui/tokens/erp_theme.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRegularExpression;

// How a field's label is drawn: small and bold above editor inputs (11 px, 600, 4 px gap), or in body type
// above the pickers of a compact dialog (13 px, 500, 5 px gap).
enum class ErpFieldLabel { small, body };

struct ErpFieldOptions {
    bool required = false; // a red " *" after the label
    QString note;          // a faint line under the input
    int maxLength = 0;     // for a QLineEdit input: typed and pasted text is held to it (erpLimitLength)
    ErpFieldLabel label = ErpFieldLabel::small;
};

// The one labelled field of the console's forms: the label (with the required mark), the input, an error
// line that shows only while set, and an optional note. One field look: a one-line input (a line edit, a
// drop-down, a spin box) is made as high as every other one of the editors (ErpMetrics::fieldHeight); the style
// puts the text of each at the same inset inside the same box.
//
//   auto *name = new QLineEdit;
//   auto *field = new ErpField(QStringLiteral("商品名称"), name, {.required = true, .maxLength = 255});
//   field->setError(QStringLiteral("请输入商品名称"));   // std::nullopt clears it
//
// Parts for finders: "fieldLabel", "requiredMark", "fieldError", "fieldHint" (the note).
class ErpField : public QWidget
{
    Q_OBJECT
public:
    ErpField(const QString &label, QWidget *input, const ErpFieldOptions &options = {}, QWidget *parent = nullptr);

    QWidget *input() const { return m_input; }
    QString label() const;
    QLabel *errorLabel() const { return m_error; }

    void setError(const std::optional<QString> &error);
    std::optional<QString> error() const;

    // The check of a text input's length: "不能超过 N 个字符" when the trimmed text is longer than maxLength.
    // Answers the refusal, if any, and shows it.
    std::optional<QString> checkLength();

private:
    QWidget *m_input;
    int m_maxLength;
    QLabel *m_label = nullptr;
    QLabel *m_error = nullptr;
};

// A unit drawn inside a line edit, before its text ("¥") or after it ("折"), in the muted colour; the text keeps
// clear of it. A field's unit belongs inside the field, never beside it.
enum class ErpUnitSide { leading, trailing };
void erpFieldUnit(QLineEdit *edit, const QString &unit, ErpUnitSide side = ErpUnitSide::leading);
// The unit a line edit carries inside (erpFieldUnit); empty when none.
QString erpFieldUnitOf(const QLineEdit *edit);

// Holds a line edit to maxLength characters for typing and pasting alike. A text set from code that is
// already longer (a stored record) stays as it is, so that a save check can name it; it can only shrink.
void erpLimitLength(QLineEdit *edit, int maxLength);
// Cuts a plain text edit's text to maxLength characters, for its textChanged handler: no signal of the cut goes out,
// and the cursor stays where it was (at the end when that is cut off). Answers the text as it stands.
QString erpLimitLength(QPlainTextEdit *edit, int maxLength);

// Keeps only the characters keep() accepts, in typed and pasted text alike; the cursor stays where it was.
void erpFilterInput(QLineEdit *edit, std::function<bool(QChar)> keep);

// The search field of a list page's toolbar: the search icon in front and a clear icon at the end, which the
// page shows while a keyword is stored; as high as the toolbar's controls. Named "<area>Search" and
// "<area>SearchClear" (tool tip "清除"). The page connects typing, Enter and the clear icon to its list, or has
// erpConnectSearch do it.
struct ErpSearchField {
    QLineEdit *edit = nullptr;
    QAction *clear = nullptr; // none when the options ask for no clear icon
};
struct ErpSearchFieldOptions {
    int width = 0;                                 // a fixed width; 0 leaves it to the layout
    int height = ErpMetrics::toolbarControlHeight; // a fixed height; 0 leaves it to the style
    bool clearable = true;
    QColor clearColor; // the faint text colour when invalid
    int clearIconSize = 18;
    std::optional<QFont> font; // the field's own when none
    int textPixelSize = 0;     // the font's size in px; 0 keeps it
};
ErpSearchField erpSearchField(const QString &placeholder, const QString &area, QWidget *parent = nullptr,
                              const ErpSearchFieldOptions &options = {});
// A list's search: every edit goes to typed (the debounced search), Enter hands the text to entered (a search at
// once); the clear icon, shown while the field holds text, empties it and hands typed the empty text.
void erpConnectSearch(const ErpSearchField &field, std::function<void(const QString &)> typed,
                      std::function<void(const QString &)> entered);

// Digits and at most one ".", in typed and pasted text alike: a dot the text holds stays and the edit's extra
// dots are dropped ("12.5" with "." typed before the "1" stays "12.5"; "1.2.3" pasted into nothing gives
// "1.23"). What remains may still not read as a number ("", "."): the form's check says so.
void erpDecimalInput(QLineEdit *edit);

// Keeps the longest start of every edit (typed or pasted) that pattern matches from the text's first character:
// with "[0-9]*\\.?[0-9]{0,2}" a letter, a second "." or a third decimal is dropped with all that follows it.
// Replaces the character rules of erpFilterInput and erpDecimalInput; a length limit still applies after it.
void erpPrefixInput(QLineEdit *edit, const QRegularExpression &pattern);

// The text of a refused length: "不能超过 255 个字符".
QString erpTooLongMessage(int maxLength);
