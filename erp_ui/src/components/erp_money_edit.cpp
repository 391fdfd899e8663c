#include "erp_money_edit.h"

#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

ErpMoneyEdit::ErpMoneyEdit(const QString &text, QWidget *parent)
    : QLineEdit(text, parent)
{
    setFont(ErpText::mono(13).font());
    setMinimumHeight(ErpMetrics::fieldHeight);
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpDecimalInput(this);
    erpFieldUnit(this, QStringLiteral("¥"));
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
