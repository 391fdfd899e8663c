/*
 * Lays out one button per option in a sideways scrolling row and shows which option is selected.
 * m_options and m_pills run in parallel: the constructor appends one pill for each option, and
 * pill() and restyle() pair them by index. A click only reports its code through the callback; the
 * highlight moves when setSelected() is called, which restyles the pills and does not call back.
 */
#include "finance_filter_bar.h"

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QPushButton>

FinanceFilterBar::FinanceFilterBar(QList<QPair<QString, QString>> options, QString selected,
                                   std::function<void(QString)> onChosen, const QString &area, QWidget *parent)
    : QScrollArea(parent)
    , m_options(std::move(options))
    , m_selected(std::move(selected))
    , m_onChosen(std::move(onChosen))
{
    setObjectName(area + QStringLiteral("Filter"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // 46 is the pill height of 30 plus the margins of 8 above and below, so these numbers change
    // together.
    setFixedHeight(46);
    viewport()->setAutoFillBackground(false);
    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    for (const auto &[code, label] : m_options) {
        auto *pill = new QPushButton(label, row);
        pill->setObjectName(area + QStringLiteral("Filter_") + code);
        pill->setCursor(Qt::PointingHandCursor);
        pill->setFixedHeight(30);
        // The click leaves m_selected as it is, so a callback that accepts the choice has to lead
        // to setSelected(), or the old pill stays highlighted. The lambda keeps its own copy of
        // the code.
        connect(pill, &QPushButton::clicked, this, [this, code] {
            if (code == m_selected)
                return;
            m_onChosen(code);
        });
        m_pills.append(pill);
        layout->addWidget(pill);
    }
    layout->addStretch(1);
    setWidget(row);
    restyle();
}

void FinanceFilterBar::setSelected(const QString &code)
{
    if (code == m_selected)
        return;
    m_selected = code;
    restyle();
}

QPushButton *FinanceFilterBar::pill(const QString &code) const
{
    for (int i = 0; i < m_options.size(); ++i)
        if (m_options.at(i).first == code)
            return m_pills.at(i);
    return nullptr;
}

// Styles all pills again, since a change affects both the old and the new one. A selected code
// that is not among the options leaves no pill highlighted.
void FinanceFilterBar::restyle()
{
    const ErpThemeData &th = ErpTheme::current();
    const QString teal = ErpTheme::brand().name();
    for (int i = 0; i < m_options.size(); ++i) {
        QPushButton *pill = m_pills.at(i);
        const bool on = m_options.at(i).first == m_selected;
        QFont f = ErpText::bodySmall().font();
        f.setPixelSize(13);
        f.setWeight(on ? QFont::DemiBold : QFont::Normal);
        pill->setFont(f);
        pill->setStyleSheet(
            QStringLiteral("QPushButton { border-radius: 15px; padding: 0 14px; border: 1px solid %1; background: %2;"
                           " color: %3; font-size: 13px; font-weight: %4; }")
                .arg(on ? teal : th.outlineVariant.name(), on ? teal : th.surface.name(),
                     on ? QStringLiteral("#ffffff") : th.onSurfaceVariant.name(),
                     on ? QStringLiteral("600") : QStringLiteral("400")));
    }
}
