/*
 * Shows a long list of cards in one painted view: a model that only counts rows, and a delegate
 * that asks the page's Source for heights and drawing. Mouse positions are matched against the
 * same rectangles the cards are painted in, which gives a row and a button index for hover and
 * click. The page has to report changed records through resetCards() or cardsAppended(), because
 * the model keeps its own row count while the delegate reads the live one.
 */
#include "card_list_view.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractListModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

// One row per card, plus a last one for the ring while the tail is shown. m_rows changes only
// between the begin and end calls, so the view never meets a count that was not announced.
class CardListView::Model : public QAbstractListModel
{
public:
    explicit Model(CardListView *view)
        : QAbstractListModel(view)
        , m_view(view)
    {
    }
    // The rows as last announced: the records may already have grown when an insertion is announced.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    QVariant data(const QModelIndex &, int) const override { return {}; }
    void resetAll()
    {
        beginResetModel();
        m_rows = m_view->cardCount() + (m_view->m_tail ? 1 : 0);
        endResetModel();
    }
    // A ring row is pushed down, not replaced: with 20 cards and the ring m_rows is 21; appending
    // 20 at 20 announces rows 20 to 39 and leaves the ring as row 40 of 41.
    void appended(int first, int count)
    {
        beginInsertRows({}, first, first + count - 1);
        m_rows += count;
        endInsertRows();
    }
    // The ring row comes and goes by itself, so that the cards keep their place.
    void tailShown(bool on)
    {
        if (on) {
            beginInsertRows({}, m_rows, m_rows);
            ++m_rows;
            endInsertRows();
        } else if (m_rows > 0) {
            beginRemoveRows({}, m_rows - 1, m_rows - 1);
            --m_rows;
            endRemoveRows();
        }
    }

private:
    CardListView *m_view;
    int m_rows = 0;
};

class CardListView::Delegate : public QStyledItemDelegate
{
public:
    explicit Delegate(CardListView *view)
        : QStyledItemDelegate(view)
        , m_view(view)
    {
    }
    // Any row at or past the live card count is the ring. The gap belongs to the row: a card 100
    // high with a gap of 8 takes 108, and paint() and cardRect() take the 8 off again.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const int w = m_view->viewport()->width();
        if (index.row() >= m_view->cardCount())
            return QSize(w, m_view->m_tailHeight);
        const int h = m_view->m_source.height ? m_view->m_source.height(index.row(), w) : 0;
        return QSize(w, h + m_view->m_source.gap);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (index.row() >= m_view->cardCount()) {
            const QRectF ring(option.rect.center().x() - 10, option.rect.center().y() - 10, 20, 20);
            ErpBusyRing::paintRing(*painter, ring, 2, ErpTheme::brand(), m_view->m_turn->currentValue().toInt());
        } else if (m_view->m_source.paint) {
            // Button indexes count within one card, so every other row gets -1.
            const int hovered = m_view->m_hover.row == index.row() ? m_view->m_hover.button : -1;
            m_view->m_source.paint(*painter, option.rect.adjusted(0, 0, 0, -m_view->m_source.gap), index.row(),
                                   hovered);
        }
        painter->restore();
    }

private:
    CardListView *m_view;
};

CardListView::CardListView(QWidget *parent)
    : QListView(parent)
    , m_model(new Model(this))
    , m_turn(new QVariantAnimation(this))
{
    setFrameShape(QFrame::NoFrame);
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events arrive only while a button is held and hovering would not
    // show.
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    verticalScrollBar()->setSingleStep(24);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(900);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this] {
        if (m_tail)
            viewport()->update(visualRect(m_model->index(cardCount(), 0)));
    });
}

CardListView::~CardListView() = default;

void CardListView::setSource(Source source)
{
    m_source = std::move(source);
    resetCards();
}

int CardListView::cardCount() const
{
    return m_source.count ? m_source.count() : 0;
}

void CardListView::resetCards()
{
    // Row numbers may now stand for other records, so a button pressed before the reset must not
    // fire on release.
    m_hover = {};
    m_pressed = {};
    m_model->resetAll();
}

void CardListView::cardsAppended(int first, int count)
{
    if (count <= 0)
        return;
    m_model->appended(first, count);
}

void CardListView::setTail(bool on, int tailHeight)
{
    m_tailHeight = tailHeight;
    if (on == m_tail)
        return;
    if (on)
        m_turn->start();
    else
        m_turn->stop();
    // m_tail turns true only once the row exists, and false only after the ring has stopped, so
    // the animation's repaint finds its row.
    m_model->tailShown(on);
    m_tail = on;
}

QRect CardListView::cardRect(int row) const
{
    if (row < 0 || row >= cardCount())
        return {};
    return visualRect(m_model->index(row, 0)).adjusted(0, 0, 0, -m_source.gap);
}

QList<CardButton> CardListView::buttonsOf(int row) const
{
    const QRect r = cardRect(row);
    if (!r.isValid() || !m_source.buttons)
        return {};
    return m_source.buttons(row, r);
}

// A point on the gap or on a disabled button still gives the row, with button -1. Where enabled
// buttons overlap, the last one wins, as the loop runs to the end.
CardListView::Hit CardListView::hitAt(const QPoint &pos) const
{
    Hit hit;
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.row() >= cardCount())
        return hit;
    hit.row = index.row();
    const QList<CardButton> buttons = buttonsOf(hit.row);
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons[i].enabled && buttons[i].rect.contains(pos))
            hit.button = int(i);
    return hit;
}

void CardListView::mouseMoveEvent(QMouseEvent *event)
{
    const Hit hit = hitAt(event->position().toPoint());
    if (hit == m_hover)
        return;
    m_hover = hit;
    viewport()->setCursor(hit.button >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    viewport()->update();
}

void CardListView::leaveEvent(QEvent *event)
{
    m_hover = {};
    viewport()->update();
    QListView::leaveEvent(event);
}

void CardListView::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    event->accept();
}

// Press and release must meet the same button of the same row: pressed on button 0 of row 3 and
// released on button 1, nothing happens. m_pressed is cleared before the action runs, since the
// action may come back into this view.
void CardListView::mouseReleaseEvent(QMouseEvent *event)
{
    const Hit hit = event->button() == Qt::LeftButton ? hitAt(event->position().toPoint()) : Hit{};
    const Hit pressed = m_pressed;
    m_pressed = {};
    event->accept();
    if (hit.button < 0 || !(hit == pressed))
        return;
    const QList<CardButton> buttons = buttonsOf(hit.row);
    // A copy: the action may change the records and so this list.
    const std::function<void()> click = buttons.value(hit.button).onClick;
    if (click)
        click();
}

// The second press of a double click arrives here and is not recorded, so the release after it
// finds m_pressed empty and the button fires once.
void CardListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CardListView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Card heights follow the width (wrapped text): lay them out again when it changes.
    if (viewport()->width() != m_lastWidth) {
        // Starts at -1, so the first resize lays out; a change of height alone does not.
        m_lastWidth = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

void paintCardFrame(QPainter &p, const QRect &rect)
{
    const ErpThemeData &th = ErpTheme::current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel inwards, the 1-px pen runs along pixel centres and stays inside rect.
    path.addRoundedRect(QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    p.fillPath(path, th.surface);
    p.setPen(QPen(th.semantic.borderColor, 1));
    p.drawPath(path);
    p.restore();
}
