/*
 * Builds labelled form fields and search fields, and attaches input behaviour to plain line edits
 * without subclassing them. The input rules and the unit each live in a helper object that is a
 * direct child of the edit and is found again by its object name, so several calls on one edit
 * share one set of rules. A user edit runs through the rules in a textEdited handler, which writes
 * the corrected text back; text set from code is not corrected. A unit is drawn by an event filter
 * on top of the edit's own painting.
 */
#include "erp_field.h"

#include "erp_text_label.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
// The input rules of one line edit: a character filter and a length limit, applied in that order to every
// user edit (typed or pasted). QLineEdit reports a user edit with textEdited and then textChanged, both with
// the text as typed even when a textEdited handler has already changed it: the text before an edit is
// therefore read back from the edit, never taken from the signal.
class InputRules : public QObject
{
public:
    // Answers the edit's one rules object, made on first use. The cast rests on the object name
    // alone, so no other direct child of the edit may carry that name.
    static InputRules *of(QLineEdit *edit)
    {
        if (QObject *rules = edit->findChild<QObject *>(name(), Qt::FindDirectChildrenOnly))
            return static_cast<InputRules *>(rules);
        return new InputRules(edit);
    }

    // An empty function, a limit of 0, false and no pattern each switch their rule off.
    std::function<bool(QChar)> keep;
    // With a limit of 5, "abcd" grown to 7 characters is cut to 5. A stored text of 8 grown to 9
    // is cut back to 8, and shrunk to 7 it stays.
    int maxLength = 0;
    bool oneDot = false;
    std::optional<QRegularExpression> prefix;

private:
    static QString name() { return QStringLiteral("erpInputRules"); }

    explicit InputRules(QLineEdit *edit)
        : QObject(edit)
        , m_edit(edit)
        , m_before(edit->text())
    {
        setObjectName(name());
        connect(edit, &QLineEdit::textEdited, this, [this](const QString &text) { edited(text); });
        // This also fires for text set from code, which raises no textEdited: such text passes
        // unfiltered but becomes the state the next edit is compared with.
        connect(edit, &QLineEdit::textChanged, this, [this] { m_before = m_edit->text(); });
    }

    // Runs while m_before still holds the text before the edit, because textChanged comes only
    // after textEdited. The rules work on a copy, and the edit is written at most once, at the
    // end.
    void edited(const QString &typed)
    {
        QString text = typed;
        int pos = m_edit->cursorPosition();
        // Without a match captured(0) is empty and the edit is emptied, so the pattern has to
        // accept half-typed values too.
        if (prefix) {
            text =
                prefix->match(typed, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption)
                    .captured(0);
            pos = std::min(pos, int(text.size()));
        }
        if (keep) {
            QString kept;
            for (int i = 0; i < typed.size(); ++i) {
                if (keep(typed.at(i)))
                    kept.append(typed.at(i));
                else if (i < pos)
                    --pos;
            }
            text = kept;
        }
        if (oneDot)
            text = singleDot(text, pos);
        // Beyond the limit only what the text held before the edit stays (a longer stored value may shrink).
        if (maxLength > 0 && text.size() > maxLength && text.size() > m_before.size())
            text.truncate(std::max<qsizetype>(maxLength, m_before.size()));
        // setText moves the cursor to the end, so it is called only when a rule changed something,
        // and the cursor is set again after it. It raises textChanged but not textEdited, so this
        // handler does not call itself.
        if (text != typed) {
            m_edit->setText(text);
            m_edit->setCursorPosition(std::clamp(pos, 0, int(text.size())));
        }
        m_before = m_edit->text();
    }

    // Drops the dots an edit brought beyond the one the text may hold: a dot that was there before the edit
    // stays, else the first dot the edit brought.
    QString singleDot(const QString &text, int &pos) const
    {
        if (text.count(QLatin1Char('.')) <= 1)
            return text;
        // The edit replaced the part between the text's common prefix and common suffix with the old text.
        const QString &before = m_before;
        // A dot typed right after the one in "1.5" gives "1..5": the prefix is "1.", the suffix
        // "5", and only position 2 counts as inserted.
        qsizetype prefix = 0;
        while (prefix < text.size() && prefix < before.size() && text.at(prefix) == before.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        // Both bounds stop short of the prefix. Without them the dot of "1.5" would be matched in
        // the prefix and again in the suffix, and the typed dot of "1..5" would pass for old text.
        while (suffix < text.size() - prefix && suffix < before.size() - prefix &&
               text.at(text.size() - 1 - suffix) == before.at(before.size() - 1 - suffix))
            ++suffix;
        const qsizetype end = text.size() - suffix;
        // Only inserted dots can be dropped. "1.2.3" pasted into an empty edit has no dot outside
        // the inserted part, so its first dot stays, the second goes and the cursor moves from 5
        // to 4.
        bool dotKept = text.left(prefix).contains(QLatin1Char('.')) || text.mid(end).contains(QLatin1Char('.'));
        QString out;
        out.reserve(text.size());
        // A fixed copy, because i counts positions in the uncut text while pos shrinks with each
        // dropped dot.
        const int cursor = pos;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            const bool inserted = i >= prefix && i < end;
            if (ch == QLatin1Char('.') && inserted) {
                if (dotKept) {
                    if (i < cursor)
                        --pos;
                    continue;
                }
                dotKept = true;
            }
            out.append(ch);
        }
        return out;
    }

    QLineEdit *m_edit;
    QString m_before;
};
// The unit inside a line edit: it widens the edit's text margin on the unit's side after every polish (the style
// sets the margins then) and draws the unit after the edit has painted.
class FieldUnit : public QObject
{
public:
    static QString name() { return QStringLiteral("erpFieldUnit"); }

    FieldUnit(QLineEdit *edit, const QString &unit, ErpUnitSide side)
        : QObject(edit)
        , unit(unit)
        , m_edit(edit)
        , m_side(side)
    {
        setObjectName(name());
        edit->installEventFilter(this);
        applyMargins();
    }

    QString unit;

protected:
    // The edit handles these events first, through a direct event() call that bypasses event
    // filters and so does not come back here. Answering true then keeps Qt from delivering the
    // same event a second time.
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched != m_edit)
            return false;
        switch (e->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::FontChange: {
            // The edit first (the style's polish sets the margins), then the room for the unit.
            static_cast<QObject *>(m_edit)->event(e);
            applyMargins();
            return true;
        }
        case QEvent::Paint: {
            static_cast<QObject *>(m_edit)->event(e);
            // The paint event is still being delivered here, which is when Qt lets a QPainter open
            // on a widget.
            paintUnit();
            return true;
        }
        default: return false;
        }
    }

private:
    static constexpr int kInset = 8; // the style's own text margin
    static constexpr int kGap = 6;   // between the unit and the text

    // Sets both side margins outright instead of adding to them, so repeated calls do not pile up.
    // A unit 7 pixels wide takes 8 + 7 + 6 = 21 on its side; top and bottom stay as they are.
    void applyMargins()
    {
        const int room = kInset + m_edit->fontMetrics().horizontalAdvance(unit) + kGap;
        const QMargins m = m_edit->textMargins();
        if (m_side == ErpUnitSide::leading)
            m_edit->setTextMargins(room, m.top(), kInset, m.bottom());
        else
            m_edit->setTextMargins(kInset, m.top(), room, m.bottom());
    }

    void paintUnit()
    {
        // Filled by hand because QLineEdit's own initStyleOption is protected.
        QStyleOptionFrame opt;
        opt.initFrom(m_edit);
        opt.rect = m_edit->rect();
        opt.lineWidth =
            m_edit->hasFrame() ? m_edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, m_edit) : 0;
        const QRect contents = m_edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, m_edit);
        // Where the edit's text would start without the unit: the style's margin and the edit's own 2 pixels.
        const int width = m_edit->fontMetrics().horizontalAdvance(unit);
        // The trailing side mirrors the leading one: with contents from 0 to 99 and a unit 14
        // wide, x is 76 and the unit ends before 90, leaving the same 10 pixels as in front of a
        // leading unit.
        const int x =
            m_side == ErpUnitSide::leading ? contents.left() + kInset + 2 : contents.right() - kInset - 1 - width;
        QPainter p(m_edit);
        p.setFont(m_edit->font());
        p.setPen(ErpTheme::semantic().textMuted);
        p.drawText(QRect(x, contents.top(), width + 1, contents.height()), Qt::AlignLeft | Qt::AlignVCenter, unit);
    }

    QLineEdit *m_edit;
    ErpUnitSide m_side;
};
} // namespace

void erpFieldUnit(QLineEdit *edit, const QString &unit, ErpUnitSide side)
{
    if (!edit)
        return;
    // Deleted at once, not later: the old helper would still answer to the name and paint its unit
    // beside the new one. The new helper sets both margins, so changing sides also gives the old
    // side its plain inset back.
    if (QObject *old = edit->findChild<QObject *>(FieldUnit::name(), Qt::FindDirectChildrenOnly))
        delete old;
    new FieldUnit(edit, unit, side);
    edit->update();
}

QString erpFieldUnitOf(const QLineEdit *edit)
{
    if (!edit)
        return {};
    if (auto *u = static_cast<FieldUnit *>(edit->findChild<QObject *>(FieldUnit::name(), Qt::FindDirectChildrenOnly)))
        return u->unit;
    return {};
}

QString erpTooLongMessage(int maxLength)
{
    return QStringLiteral("不能超过 %1 个字符").arg(maxLength);
}

// Leaves the present text alone; the limit acts from the next user edit on. A limit of 0 or less
// is ignored, so it does not lift one set before.
void erpLimitLength(QLineEdit *edit, int maxLength)
{
    if (edit && maxLength > 0)
        InputRules::of(edit)->maxLength = maxLength;
}

// The edit must not be null here, unlike in the line edit overload.
QString erpLimitLength(QPlainTextEdit *edit, int maxLength)
{
    QString text = edit->toPlainText();
    if (text.size() <= maxLength)
        return text;
    // Without the blocker setPlainText would raise textChanged and call the handler this runs in
    // again.
    const QSignalBlocker block(edit);
    // Read before setPlainText, which puts the cursor back to the start. With a limit of 10 a
    // cursor at 12 lands on 10 and one at 4 stays.
    const int at = qMin(edit->textCursor().position(), maxLength);
    text.truncate(maxLength);
    edit->setPlainText(text);
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(at);
    edit->setTextCursor(cursor);
    return text;
}

void erpFilterInput(QLineEdit *edit, std::function<bool(QChar)> keep)
{
    if (edit)
        InputRules::of(edit)->keep = std::move(keep);
}

ErpSearchField erpSearchField(const QString &placeholder, const QString &area, QWidget *parent,
                              const ErpSearchFieldOptions &options)
{
    const QColor faint = ErpTheme::semantic().textFaint;
    ErpSearchField f;
    f.edit = new QLineEdit(parent);
    f.edit->setObjectName(area + QStringLiteral("Search"));
    f.edit->setPlaceholderText(placeholder);
    if (options.width > 0)
        f.edit->setFixedWidth(options.width);
    if (options.height > 0)
        f.edit->setFixedHeight(options.height);
    if (options.font)
        f.edit->setFont(*options.font);
    // Applied after options.font, so a pixel size given with a font overrides only that font's
    // size.
    if (options.textPixelSize > 0) {
        QFont font = f.edit->font();
        font.setPixelSize(options.textPixelSize);
        f.edit->setFont(font);
    }
    f.edit->addAction(ErpIcons::icon(QStringLiteral("search"), faint, 18), QLineEdit::LeadingPosition);
    if (!options.clearable)
        return f;
    f.clear = f.edit->addAction(ErpIcons::icon(QStringLiteral("close"),
                                               options.clearColor.isValid() ? options.clearColor : faint,
                                               options.clearIconSize),
                                QLineEdit::TrailingPosition);
    f.clear->setObjectName(area + QStringLiteral("SearchClear"));
    f.clear->setToolTip(QStringLiteral("清除"));
    // Starts hidden to match the empty field; erpConnectSearch or the page has to show it.
    f.clear->setVisible(false);
    return f;
}

// Both callbacks must be set, as calling an empty std::function throws. Call this before filling
// the edit: the clear icon reacts to changes and does not look at text already there.
void erpConnectSearch(const ErpSearchField &field, std::function<void(const QString &)> typed,
                      std::function<void(const QString &)> entered)
{
    QLineEdit *edit = field.edit;
    if (QAction *clear = field.clear) {
        // textChanged, not textEdited, so the icon also follows text set from code.
        QObject::connect(edit, &QLineEdit::textChanged, clear,
                         [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
        // clear() raises no textEdited, so typed has to be called by hand.
        QObject::connect(clear, &QAction::triggered, edit, [edit, typed] {
            edit->clear();
            typed(QString());
        });
    }
    QObject::connect(edit, &QLineEdit::textEdited, edit, [typed](const QString &text) { typed(text); });
    QObject::connect(edit, &QLineEdit::returnPressed, edit, [edit, entered] { entered(edit->text()); });
}

void erpPrefixInput(QLineEdit *edit, const QRegularExpression &pattern)
{
    if (!edit)
        return;
    InputRules *rules = InputRules::of(edit);
    // The character filter must go: it starts again from the typed text and would overwrite what
    // the pattern kept.
    rules->keep = nullptr;
    rules->oneDot = false;
    rules->prefix = pattern;
}

void erpDecimalInput(QLineEdit *edit)
{
    if (!edit)
        return;
    InputRules *rules = InputRules::of(edit);
    // Compares with the ASCII digits, so digits of other scripts, signs and group commas are
    // dropped: "1,234.5" pasted becomes "1234.5".
    rules->keep = [](QChar ch) { return (ch >= u'0' && ch <= u'9') || ch == u'.'; };
    rules->oneDot = true;
}

// The input may be null: the field then has no input row, and checkLength finds nothing to refuse.
ErpField::ErpField(const QString &label, QWidget *input, const ErpFieldOptions &options, QWidget *parent)
    : QWidget(parent)
    , m_input(input)
    , m_maxLength(options.maxLength)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const bool small = options.label == ErpFieldLabel::small;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    const ErpTextStyle labelStyle = small ? ErpText::micro().withWeight(600) : ErpText::bodySmall().withWeight(500);
    m_label = erpLabel(label, labelStyle, c.textMuted, this);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    head->addWidget(m_label);
    if (options.required) {
        auto *mark = erpLabel(QStringLiteral(" *"), labelStyle, c.dangerColor, this);
        mark->setObjectName(QStringLiteral("requiredMark"));
        head->addWidget(mark);
    }
    head->addStretch(1);
    col->addLayout(head);
    col->addSpacing(small ? 4 : 5);
    if (input) {
        input->setParent(this);
        // Only one-line inputs get the common height; another input, such as a plain text edit,
        // keeps its own.
        if (qobject_cast<QLineEdit *>(input) || qobject_cast<QComboBox *>(input) ||
            qobject_cast<QAbstractSpinBox *>(input))
            input->setFixedHeight(ErpMetrics::fieldHeight);
        col->addWidget(input);
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            erpLimitLength(edit, options.maxLength);
    }
    m_error = erpLabel(QString(), ErpText::micro().withSize(11.5).withWeight(400), c.dangerColor, this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setWordWrap(true);
    m_error->hide();
    col->addWidget(m_error);
    if (!options.note.isEmpty()) {
        col->addSpacing(2);
        auto *note = erpLabel(options.note, ErpText::micro().withWeight(400), c.textFaint, this);
        note->setObjectName(QStringLiteral("fieldHint"));
        note->setWordWrap(true);
        col->addWidget(note);
    }
}

QString ErpField::label() const
{
    return m_label->text();
}

void ErpField::setError(const std::optional<QString> &error)
{
    m_error->setText(error.value_or(QString()));
    // Visibility follows whether a value is present, so an empty string still counts as an error
    // and shows a blank line.
    m_error->setVisible(error.has_value());
}

std::optional<QString> ErpField::error() const
{
    // isHidden tells whether the label itself was hidden. isVisible would also be false while the
    // form is not yet on screen and would lose an error set before that.
    if (m_error->isHidden())
        return std::nullopt;
    return m_error->text();
}

// Counts the trimmed text: with a limit of 5, "abcde" plus trailing spaces passes. A pass clears
// the error line, whoever set it, so checks with their own message should run after this one.
std::optional<QString> ErpField::checkLength()
{
    auto *edit = qobject_cast<QLineEdit *>(m_input);
    std::optional<QString> refusal;
    if (edit && m_maxLength > 0 && edit->text().trimmed().size() > m_maxLength)
        refusal = erpTooLongMessage(m_maxLength);
    setError(refusal);
    return refusal;
}
