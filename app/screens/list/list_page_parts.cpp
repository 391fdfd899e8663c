#include "list_page_parts.h"

#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace list_parts {

QLineEdit *searchField(const QString &name, int width, const QString &hint, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedSize(width, ErpMetrics::toolbarControlHeight);
    edit->setPlaceholderText(hint);
    edit->setFont(ErpText::bodySmall().font());
    edit->addAction(ErpIcons::icon(ErpIconName::search, ErpTheme::semantic().textFaint), QLineEdit::LeadingPosition);
    return edit;
}

QComboBox *filterBox(const QString &name, int width, const QList<QPair<QString, QVariant>> &choices, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFixedSize(width, ErpMetrics::toolbarControlHeight);
    box->setFont(ErpText::bodySmall().font());
    for (const auto &[label, value] : choices)
        box->addItem(label, value);
    return box;
}

ErpSegmentedButton *statusFilter(const QString &name, QWidget *parent)
{
    auto *status = new ErpSegmentedButton(parent);
    status->setObjectName(name);
    status->addSegment(QStringLiteral("全部"), QVariant());
    status->addSegment(QStringLiteral("启用"), true);
    status->addSegment(QStringLiteral("停用"), false);
    status->setShowCheckmark(false);
    status->setCompact(true);
    status->setLabelSize(12.5);
    status->setSelectedValue(QVariant());
    return status;
}

QPushButton *clearFiltersButton(const QString &name, QWidget *parent)
{
    QPushButton *b = erpButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text,
                               parent, ErpTheme::semantic().textMuted, 16);
    b->setObjectName(name);
    return b;
}

QPushButton *refreshButton(const QString &name, QWidget *parent)
{
    QPushButton *b = erpButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined, parent,
                               ErpTheme::current().text, 16);
    b->setObjectName(name);
    return b;
}

ErpStatCard *statCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name,
                      QWidget *parent, const QString &suffix)
{
    auto *card = new ErpStatCard(label, figure(false, QString()),
                                 ErpIcons::icon(icon, accent.value_or(ErpTheme::brand()), 18), parent);
    card->setObjectName(name);
    card->setAccent(accent);
    if (!suffix.isEmpty())
        card->setSuffix(suffix);
    return card;
}

QString figure(bool loaded, const QString &value)
{
    return loaded ? value : QStringLiteral("—");
}

QWidget *cardRow(const QList<ErpStatCard *> &cards, const QString &name, QWidget *parent, int spacing)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (ErpStatCard *c : cards)
        l->addWidget(c, 1);
    return row;
}

QWidget *toolbar(const QList<QWidget *> &controls, const QString &name, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(name);
    auto *flow = new ErpFlowLayout(bar, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : controls) {
        w->setParent(bar);
        flow->addWidget(w);
    }
    return bar;
}

int choiceIndex(const QComboBox *box, const QVariant &value)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i) == value)
            return i;
    return 0;
}

} // namespace list_parts
