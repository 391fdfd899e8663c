#include "erp_money_edit.h"

#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QPainter>

namespace {
const QString kPrefix = QStringLiteral("¥ ");
constexpr int kInset = 8; // the style's own text margin
} // namespace

ErpMoneyEdit::ErpMoneyEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setFont(ErpText::mono(13).font());
    setMinimumHeight(ErpMetrics::fieldHeight);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpDecimalInput(this);
}

std::optional<double> ErpMoneyEdit::amount() const
{
    // Only digits and "." get in, so the text reads as a plain decimal or not at all (no sign, "nan" or "1e5").
    const QString t = text().trimmed();
    for (QChar c : t)
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('.'))
            return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString ErpMoneyEdit::plainText(double amount)
{
    return QString::number(amount, 'f', 2);
}

bool ErpMoneyEdit::event(QEvent *e)
{
    const bool handled = QLineEdit::event(e);
    // After the style's polish, which sets every line edit's margins; again when an ancestor's style sheet
    // polishes the field anew (it sends no second Polish).
    if (e->type() == QEvent::Polish || e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)
        setTextMargins(kInset + fontMetrics().horizontalAdvance(kPrefix), 0, kInset, 0);
    return handled;
}

void ErpMoneyEdit::paintEvent(QPaintEvent *e)
{
    QLineEdit::paintEvent(e);
    QPainter p(this);
    p.setFont(font());
    p.setPen(ErpTheme::semantic().textMuted);
    p.drawText(QRect(kInset + 2, 0, textMargins().left(), height()), Qt::AlignLeft | Qt::AlignVCenter, kPrefix);
}
