#pragma once

#include <QListView>
#include <QRect>

#include <functional>

class QPainter;
class QVariantAnimation;

// A clickable text (or icon and text) drawn on a card.
struct CardButton {
    QRect rect;
    std::function<void()> onClick;
    bool enabled = true;
};

// A vertical list of cards painted from their records (a list of any length holds no widget per card): the
// page says how tall a card is at a width, paints it and names its buttons. 8 px between cards unless the source
// says otherwise. An optional
// tail after the last card shows a turning ring (a next page on its way). The view scrolls by pixels.
//
//   list->setSource({.count = ..., .height = ..., .paint = ..., .buttons = ...});
//   list->resetCards();            // after the records changed (cardsAppended after a next page)
//   list->setTail(loading);        // the ring row at the end
class CardListView : public QListView
{
    Q_OBJECT
public:
    struct Source {
        std::function<int()> count;
        // The card's height at the card's width.
        std::function<int(int row, int width)> height;
        // Paints card row into rect; hovered is the index of the button under the pointer, or -1.
        std::function<void(QPainter &, const QRect &rect, int row, int hovered)> paint;
        // The card's buttons, their rects inside rect.
        std::function<QList<CardButton>(int row, const QRect &rect)> buttons;
        // The space under each card.
        int gap = 8;
    };
    static constexpr int kGap = 8;

    explicit CardListView(QWidget *parent = nullptr);
    ~CardListView() override;

    void setSource(Source source);
    // The records changed: every card is laid out again.
    void resetCards();
    // count records were added at first (the end): the cards shown keep their place.
    void cardsAppended(int first, int count);
    // Shows or hides the ring row at the end (tailHeight high).
    void setTail(bool on, int tailHeight = 52);
    bool hasTail() const { return m_tail; }
    int cardCount() const;

    // Where card row stands and its buttons (viewport coordinates).
    QRect cardRect(int row) const;
    QList<CardButton> buttonsOf(int row) const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Model;
    class Delegate;
    struct Hit {
        int row = -1;
        int button = -1;
        bool operator==(const Hit &) const = default;
    };
    Hit hitAt(const QPoint &pos) const;

    Source m_source;
    Model *m_model;
    bool m_tail = false;
    int m_tailHeight = 52;
    Hit m_hover;
    Hit m_pressed;
    QVariantAnimation *m_turn;
    int m_lastWidth = -1;
};

// The frame of a painted card of a list without one of its own: the surface with a 1-px border and 10 px corners.
void paintCardFrame(QPainter &p, const QRect &rect);
