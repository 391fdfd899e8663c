#pragma once

#include "app/screens/list/card_list_view.h"

#include <QAbstractItemModel>
#include <QScrollBar>
#include <QtTest>

// Clicks button `button` of card `row` of a card list where it stands on screen.
inline bool clickCard(CardListView *cards, int row, int button)
{
    cards->scrollTo(cards->model()->index(row, 0));
    const QList<CardButton> buttons = cards->buttonsOf(row);
    if (button >= buttons.size())
        return false;
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, buttons.at(button).rect.center());
    return true;
}

inline void scrollToEnd(CardListView *cards)
{
    QScrollBar *bar = cards->verticalScrollBar();
    bar->setValue(bar->maximum());
}
