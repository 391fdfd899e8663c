/*
 * Chooses between two layouts for a row of figure cards and its button by comparing the width left
 * for each card with the widest card's size hint.
 */
#include "crm_center_parts.h"

#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QBoxLayout>
#include <QWidget>

namespace crm_center_parts {

void placeFigureHead(QBoxLayout *head, const QList<ErpStatCard *> &cards, QWidget *button, int width, int besideSpacing)
{
    // The division by the number of cards below needs at least one.
    if (cards.isEmpty())
        return;
    int needed = 0;
    for (ErpStatCard *card : cards) {
        needed = std::max(needed, card->sizeHint().width());
        card->setToolTip(card->suffix().isEmpty() ? card->value() : card->value() + QLatin1Char(' ') + card->suffix());
    }
    // Three cards in 900 px, with a 100 px button and besideSpacing 12, get (900 - 100 - 12 - 24)
    // / 3 = 254 px each; a card needing 260 sends the button below.
    const int gaps = 12 * int(cards.size() - 1);
    const int beside = (width - button->sizeHint().width() - besideSpacing - gaps) / int(cards.size());
    const bool compact = button->window() && button->window()->width() < ErpMetrics::compactBelow;
    const bool under = compact || beside < needed;
    head->setDirection(under ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    head->setSpacing(under ? 8 : besideSpacing);
    head->setAlignment(button, under ? Qt::AlignRight : Qt::AlignVCenter);
}

} // namespace crm_center_parts
