/*
 * Lays cards out in a grid whose column count follows the row's width. Each resize picks a column
 * count and whether the given shares apply, and place() rebuilds the grid only when that pair
 * changes.
 */
#include "list_card_row.h"

#include <QGridLayout>
#include <QResizeEvent>

ListCardRow::ListCardRow(QList<QWidget *> cards, QList<int> shares, Qt::Alignment alignment, const QString &name,
                         QWidget *parent, int narrowColumns)
    : QWidget(parent)
    , m_cards(std::move(cards))
    , m_shares(std::move(shares))
    , m_alignment(alignment)
    , m_narrowColumns(narrowColumns > 0 ? narrowColumns : int(m_cards.size()))
{
    setObjectName(name);
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    place(int(m_cards.size()), true);
}

void ListCardRow::setStackBelow(int width)
{
    // Does not lay out anew; the new limit is first used at the next resize.
    m_stackBelow = width;
}

void ListCardRow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const int w = e->size().width();
    if (w < m_stackBelow)
        place(1, false);
    else if (w < kEqualBelow)
        place(m_narrowColumns, false);
    else
        place(int(m_cards.size()), true);
}

void ListCardRow::place(int columns, bool shared)
{
    // With no cards the constructor's call ends here, as 0 columns and shared are the initial
    // state.
    if (columns == m_columns && shared == m_shared)
        return;
    m_columns = columns;
    m_shared = shared;
    for (QWidget *w : m_cards)
        m_grid->removeWidget(w);
    // Columns past the count go back to 0, or they would keep width from a wider layout. A card
    // without a share counts as 1.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->setColumnStretch(i, i < columns ? (shared ? m_shares.value(i, 1) : 1) : 0);
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards[i], i / columns, i % columns, m_alignment);
}
