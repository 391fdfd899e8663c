/*
 * Shows a list's codes as chips and passes a choice on as a string. The group's chosen signal is
 * forwarded, while m_current changes only in setCurrent(), so the owner has to call that for
 * current() to follow a click.
 */
#include "list_chip_filter.h"

#include "erp_ui/components/erp_chip.h"

#include <QHBoxLayout>

ListChipFilter::ListChipFilter(const QString &area, const QList<QPair<QString, QString>> &codesAndLabels,
                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(area + QStringLiteral("Filter"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_chips = new ErpChipGroup(this, 8);
    m_chips->setWraps(false);
    for (const auto &[code, label] : codesAndLabels)
        m_chips->addChip(label, code)
            ->setObjectName(area + QStringLiteral("Filter_") + (code.isEmpty() ? QStringLiteral("all") : code));
    connect(m_chips, &ErpChipGroup::chosen, this, [this](const QVariant &v) { Q_EMIT chosen(v.toString()); });
    row->addWidget(m_chips);
    row->addStretch(1);
    setCurrent(QString());
}

void ListChipFilter::setCurrent(const QString &code)
{
    m_current = code;
    m_chips->setValue(code);
}

// Finds a chip by comparing values as strings; the first match wins, and an unknown code gives
// null.
ErpChip *ListChipFilter::button(const QString &code) const
{
    for (ErpChip *chip : m_chips->chips())
        if (chip->value().toString() == code)
            return chip;
    return nullptr;
}
