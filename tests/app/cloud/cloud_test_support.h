#pragma once

#include "app/screens/list/card_list_view.h"
#include "session_fixture.h"
#include "widget_finders.h"

#include <QAbstractItemModel>
#include <QBuffer>
#include <QImage>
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

// Clicks button `button` of card `row` and answers the dialog of type D it opens (none when none opens: the wait
// fails the test).
template <typename D> D *openCardDialog(CardListView *cards, int row, int button)
{
    clickCard(cards, row, button);
    D *d = nullptr;
    [&] { QTRY_VERIFY_WITH_TIMEOUT((d = erpShownDialog<D>()) != nullptr, 3000); }();
    return d;
}

inline void scrollToEnd(CardListView *cards)
{
    QScrollBar *bar = cards->verticalScrollBar();
    bar->setValue(bar->maximum());
}

// "data:image/png;base64,…" of a small black square.
inline QString pngDataUrl()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

// The page P alone in a window of 1280×800, returned once it holds `expected` records.
template <typename P> P *showWithItems(SessionFixture &f, int expected)
{
    P *page = f.show<P>(QSize(1280, 800));
    [&] { QTRY_COMPARE_WITH_TIMEOUT(int(page->items().size()), expected, 5000); }();
    return page;
}
