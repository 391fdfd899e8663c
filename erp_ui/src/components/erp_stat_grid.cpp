/*
 * Arranges the cards in a grid and rebuilds the whole arrangement from the card list whenever a
 * card is added or the narrow state flips.
 */
#include "erp_stat_grid.h"

#include "erp_stat_card.h"

#include <QGridLayout>

ErpStatGrid::ErpStatGrid(int spacing, QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
}

void ErpStatGrid::addCard(ErpStatCard *card)
{
    card->setParent(this);
    m_cards.append(card);
    place();
}

void ErpStatGrid::setNarrow(bool narrow)
{
    if (narrow == m_narrow)
        return;
    m_narrow = narrow;
    place();
}

void ErpStatGrid::place()
{
    for (ErpStatCard *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    // The layout keeps columns it once had, so stretch left from a wider arrangement would still
    // claim space.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    const int columns = m_narrow ? 2 : int(m_cards.size());
    // Counting from 0, card 3 in narrow mode lands in row 1, column 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], i / std::max(1, columns), i % std::max(1, columns));
    // Equal widths, whatever the cards' own sizes.
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
}
