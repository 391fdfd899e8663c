/*
 * A line edit that keeps a stored number apart from the text being typed. setValue stores the
 * number and shows it unless the user is typing; commit puts the stored number back and signals
 * the typed one, leaving the owner to answer with setValue. QLineEdit's modified flag links them:
 * typing sets it and setText clears it.
 */
#include "order_number_field.h"

#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cmath>

namespace {
// The style's own text margin.
constexpr int kInset = 8;
} // namespace

OrderNumberField::OrderNumberField(Kind kind, const QString &prefix, QWidget *parent)
    : QLineEdit(parent)
    , m_kind(kind)
    , m_prefix(prefix)
{
    setAlignment(Qt::AlignCenter);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpFilterInput(this, [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
    connect(this, &QLineEdit::editingFinished, this, &OrderNumberField::commit);
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_live)
            Q_EMIT committed(parseDecimalText(text.trimmed()).value_or(0));
    });
    setText(format(0, m_kind));
}

void OrderNumberField::setLive(bool live)
{
    m_live = live;
    if (live)
        clear();
}

QString OrderNumberField::format(double value, Kind kind)
{
    // Below 9e15, just under 2^53, a double holds every integer exactly, so the cast loses
    // nothing. A quantity of 3 gives "3" and 2.5 gives "2.50".
    if (kind == Kind::quantity && std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9e15)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 2);
}

void OrderNumberField::setValue(double value)
{
    m_value = value;
    if (!isEditing())
        setText(format(value, m_kind));
}

void OrderNumberField::commit()
{
    // Leaving the field after Enter can finish editing a second time; the first commit cleared the
    // flag, so the number is not signalled twice.
    if (m_live || !isEditing())
        return;
    // Read before the text is replaced below.
    const std::optional<double> typed = parseDecimalText(text().trimmed());
    // Shown afresh first: the operation may answer with another value (a clamp), or with none.
    setText(format(m_value, m_kind));
    if (typed && *typed != m_value)
        Q_EMIT committed(*typed);
}

bool OrderNumberField::event(QEvent *e)
{
    const bool handled = QLineEdit::event(e);
    // After the style's polish, which sets every line edit's margins.
    if (e->type() == QEvent::Polish && !m_prefix.isEmpty())
        setTextMargins(kInset + fontMetrics().horizontalAdvance(m_prefix) + 4, 0, kInset, 0);
    return handled;
}

void OrderNumberField::paintEvent(QPaintEvent *e)
{
    QLineEdit::paintEvent(e);
    if (m_prefix.isEmpty())
        return;
    QPainter p(this);
    p.setPen(ErpTheme::semantic().textMuted);
    const QMargins m = textMargins();
    const QRect area = rect().adjusted(10, 0, 0, 0);
    p.drawText(QRect(area.left(), area.top(), m.left() + 2, area.height()), Qt::AlignLeft | Qt::AlignVCenter, m_prefix);
}
