/*
 * Shows one conversation as painted bubbles with a growing message box and a round send button
 * below. The controller reads and sends; its changed signal runs sync, which takes over the
 * messages when their revision has moved, picks which view of the stack is shown and sets the send
 * button's state. The list measures and paints from the page's own copy, m_shown, both through
 * bubbleOf. Text goes out through send, and the box is cleared only when the controller reports it
 * sent. The controller's signals are connected before it is started.
 */
#include "cloud_chat_detail_page.h"

#include "app/screens/cloud/cloud_busy_view.h"
#include "app/screens/list/card_list_view.h"
#include "app/state/cloud/cloud_chat_controller.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/components/erp_view_stack.h"
#include "erp_ui/layout/erp_page_route.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {
// Shared by the user's own bubbles and the send button.
const QColor kMineFill = QColor::fromRgba(0xFF0E7C6B);
constexpr int kSide = 16; // between a bubble and the list's edge
constexpr int kPadX = 12; // inside a bubble
constexpr int kPadY = 8;
constexpr int kRadius = 12;
constexpr int kTailRadius = 2; // the lower corner on the bubble's own side
constexpr int kSendSide = 40;

QFont contentFont()
{
    return ErpText::body().font();
}
QFont timeFont()
{
    return ErpText::caption().font();
}

// The text's lines at width: its own line breaks kept, long words broken where nothing else will do.
QStringList wrapped(const QString &text, const QFont &font, int width, int *widest)
{
    // Works paragraph by paragraph, since QTextLayout doesn't treat '\n' as a line break. widest
    // receives the widest line's width, which lets bubbleOf shrink the box around short text.
    QStringList out;
    *widest = 0;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        // An empty paragraph keeps its row: "a", a blank line and "b" give three lines. Empty text
        // likewise gives one empty line.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        // Each line needs its width set before the next is created, because the width decides
        // where the next one starts. An invalid line marks the end of the paragraph.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            *widest = qMax(*widest, int(std::ceil(line.naturalTextWidth())));
            out << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return out;
}

// Rounded by kRadius but the lower corner on the bubble's own side, which keeps only kTailRadius.
QPainterPath bubblePath(const QRectF &r, bool mine)
{
    // The path runs clockwise from the top left, each arc sweeping -90 degrees. For an own message
    // the lower left radius is 12 and the lower right 2; for the peer's they are swapped. The box
    // must be at least 24 wide, which bubbleOf ensures with its minimum of 40.
    const qreal bl = mine ? kRadius : kTailRadius;
    const qreal br = mine ? kTailRadius : kRadius;
    QPainterPath path;
    path.moveTo(r.left() + kRadius, r.top());
    path.lineTo(r.right() - kRadius, r.top());
    path.arcTo(QRectF(r.right() - 2 * kRadius, r.top(), 2 * kRadius, 2 * kRadius), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + kRadius);
    path.arcTo(QRectF(r.left(), r.top(), 2 * kRadius, 2 * kRadius), 180, -90);
    path.closeSubpath();
    return path;
}

// The round, filled send button: a send icon, or a small white ring while a message is on its way.
class SendButton : public QAbstractButton
{
public:
    explicit SendButton(QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_turn(new QVariantAnimation(this))
    {
        setFixedSize(kSendSide, kSendSide);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setToolTip(QStringLiteral("发送"));
        // The value is the ring's angle in degrees: one turn in 900 ms, repeated without end until
        // setBusy stops it.
        m_turn->setStartValue(0);
        m_turn->setEndValue(360);
        m_turn->setDuration(900);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setBusy(bool busy)
    {
        // sync calls this on each change of the controller, so an unchanged flag must cost
        // nothing.
        if (busy == m_busy)
            return;
        m_busy = busy;
        // Disabled while busy, so a click can't start a second send.
        setEnabled(!busy);
        if (busy)
            m_turn->start();
        else
            m_turn->stop();
        update();
    }
    bool busy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel in on each side, so the antialiased edge isn't cut off by the widget's bounds.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor fill = kMineFill;
        if (isDown())
            fill = fill.darker(115);
        else if (underMouse() && isEnabled())
            fill = fill.darker(108);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(r);
        if (m_busy) {
            const QRectF ring(r.center().x() - 8, r.center().y() - 8, 16, 16);
            ErpBusyRing::paintRing(p, ring, 2, Qt::white, m_turn->currentValue().toInt());
        } else {
            ErpIcons::paint(p, QRectF(r.center().x() - 10, r.center().y() - 10, 20, 20), QStringLiteral("send"),
                            Qt::white);
        }
        if (erpShowsFocusRing(this))
            erpPaintFocusRing(p, r, r.height() / 2, true);
    }

private:
    QVariantAnimation *m_turn;
    bool m_busy = false;
};
} // namespace

// The base class is initialised before the members, so it gets the peer's name as title before
// m_peer moves it away.
CloudChatDetailPage::CloudChatDetailPage(ErpApiClient &api, qint64 chatId, QString peer, QWidget *parent)
    : ErpPage(peer, QString(), parent)
    , m_chatId(chatId)
    , m_peer(std::move(peer))
    , m_c(new CloudChatController(api, chatId, this))
{
    setObjectName(QStringLiteral("cloudChatDetailPage"));
    const ErpThemeData &th = ErpTheme::current();

    m_refresh = erpIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"));
    m_refresh->setObjectName(QStringLiteral("cloudChatRefresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { m_c->load(false); });
    setActions({m_refresh});

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 8, 0, 12);
    col->setSpacing(8);

    m_stack = new ErpViewStack(body);
    // The order of the addView calls (busy, error, messages, empty) must match the numbers of
    // Face, since sync uses the face as the stack's index.
    m_stack->addView(&cloudBusyView);
    m_error = new ErpErrorCard;
    m_error->setObjectName(QStringLiteral("cloudChatError"));
    connect(m_error, &ErpErrorCard::retry, this, [this] { m_c->load(false); });
    auto *errorHost = new QWidget;
    auto *errorCol = new QVBoxLayout(errorHost);
    errorCol->addStretch(1);
    errorCol->addWidget(m_error, 0, Qt::AlignHCenter);
    errorCol->addStretch(2);
    m_stack->addView(errorHost);

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("cloudChatMessages"));
    CardListView::Source source;
    source.count = [this] { return int(m_shown.size()); };
    // Measured with the same function paintBubble uses, so a row is exactly as high as its bubble.
    source.height = [this](int row, int width) { return bubbleOf(m_shown.at(row), width).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int) { paintBubble(p, rect, m_shown.at(row)); };
    m_list->setSource(std::move(source));
    m_stack->addView(m_list);
    m_scroll = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
    m_scroll->setDuration(220);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);

    m_empty = erpLabel(QStringLiteral("还没有消息，发送第一条打个招呼吧"), ErpText::body(), th.semantic.textMuted);
    m_empty->setObjectName(QStringLiteral("cloudChatEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_stack->addView(m_empty);
    col->addWidget(m_stack, 1);

    auto *bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_input = new QPlainTextEdit;
    m_input->setObjectName(QStringLiteral("cloudChatInput"));
    m_input->setPlaceholderText(QStringLiteral("输入消息…"));
    m_input->setTabChangesFocus(true);
    m_input->setFrameShape(QFrame::NoFrame);
    m_input->setStyleSheet(QStringLiteral("QPlainTextEdit#cloudChatInput { background: %1; border: none; "
                                          "border-radius: 20px; }")
                               .arg(th.surfaceContainerHigh.name()));
    m_input->document()->setDocumentMargin(9);
    // Fires when typing, pasting or clearing changes the number of lines, and also when a new
    // width wraps the text differently.
    connect(m_input->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitInput(); });
    // Both this and the send button sit at the bottom, so the button stays beside the last line as
    // the box grows.
    bar->addWidget(m_input, 1, Qt::AlignBottom);
    auto *sendButton = new SendButton;
    sendButton->setObjectName(QStringLiteral("cloudChatSend"));
    m_send = sendButton;
    connect(m_send, &QAbstractButton::clicked, this, [this] { send(); });
    bar->addWidget(m_send, 0, Qt::AlignBottom);
    col->addLayout(bar);
    setBody(body);
    fitInput();

    connect(m_c, &CloudChatController::changed, this, [this] { sync(); });
    connect(m_c, &CloudChatController::newestDue, this, [this] { scrollToNewest(); });
    // Cleared on success only; after a failure the text is still there to be sent again.
    connect(m_c, &CloudChatController::sent, m_input, &QPlainTextEdit::clear);
    connect(m_c, &CloudChatController::sendFailed, this,
            [this](const QString &message) { ErpToast::snack(this, message); });
    // Started after the connections, so that no signal it gives is missed; the sync after it sets
    // the first view even if none came.
    m_c->start();
    sync();
}

CloudChatDetailPage::~CloudChatDetailPage()
{
    // May be the second call, after the route's closed signal has already made one, so dispose has
    // to bear being repeated.
    m_c->dispose();
}

void CloudChatDetailPage::showEvent(QShowEvent *event)
{
    ErpPage::showEvent(event);
    // A conversation is opened to answer in it: the keys go to the message box at once.
    m_input->setFocus(Qt::OtherFocusReason);
    // Leaving the page ends its reads at once, not only when the page is deleted after it.
    if (!m_watchingRoute)
        if (ErpPageRoute *route = ErpPageRoute::routeOf(this)) {
            // A page can be shown many times but must be connected once. Until a route is found,
            // each show looks for it again.
            m_watchingRoute = true;
            connect(route, &ErpPageRoute::closed, m_c, &CloudChatController::dispose);
        }
}

// Loading goes before an error, and an error before the messages. Emptiness is judged by m_shown,
// so sync has to update that before asking.
CloudChatDetailPage::Face CloudChatDetailPage::face() const
{
    if (m_c->loading())
        return loadingFace;
    if (m_c->error())
        return errorFace;
    return m_shown.isEmpty() ? emptyFace : messagesFace;
}

void CloudChatDetailPage::sync()
{
    // The list is rebuilt only for a new revision; a change such as sending on or off leaves its
    // rows and position alone.
    if (m_c->revision() != m_shownRevision) {
        m_shownRevision = m_c->revision();
        // The same place in the conversation after the messages are read again.
        QScrollBar *bar = m_list->verticalScrollBar();
        const int at = bar->value();
        m_shown = m_c->messages();
        m_list->resetCards();
        // Laid out at once so the scroll bar already has its new range; otherwise the old position
        // could be clamped to an outdated one. A position past the new end is held at the end.
        m_list->doItemsLayout();
        bar->setValue(at);
    }
    if (m_c->error())
        m_error->setMessage(*m_c->error());
    m_stack->setCurrentIndex(int(face()));
    // The cast holds because the constructor always puts a SendButton in m_send, whose declared
    // type can't name a class private to this source.
    static_cast<SendButton *>(m_send)->setBusy(m_c->sending());
}

void CloudChatDetailPage::send()
{
    // The conversation sends nothing blank and nothing while a message is on its way.
    m_c->send(m_input->toPlainText());
}

void CloudChatDetailPage::scrollToNewest()
{
    // Counts the requests, including those that end up scrolling nothing.
    ++m_scrolls;
    // After the list has taken its new rows; a list not shown (a failure, the empty face) stays as it is.
    QTimer::singleShot(0, m_list, [this] {
        // Asked when the timer runs, not when the scroll was requested, as the face may have
        // changed in between.
        if (face() != messagesFace)
            return;
        // The scroll bar's maximum is right only after the new rows are laid out.
        m_list->doItemsLayout();
        QScrollBar *bar = m_list->verticalScrollBar();
        // A scroll still running is stopped, and the new one starts from wherever the list is now,
        // so there is no jump back.
        m_scroll->stop();
        m_scroll->setStartValue(bar->value());
        m_scroll->setEndValue(bar->maximum());
        m_scroll->start();
    });
}

// QPlainTextEdit's document layout gives its height in lines, not pixels, so it can be compared
// with kInputLines directly.
void CloudChatDetailPage::fitInput()
{
    // One line high, growing with the text up to kInputLines; beyond that it scrolls.
    const int needed = int(m_input->document()->documentLayout()->documentSize().height());
    const int lines = qBound(1, needed, kInputLines);
    const QFontMetrics fm(m_input->font());
    // With the document margin of 9 and no frame this is 18 + 0 + 2 = 20. At a line spacing of 17
    // one line needs 37 and is raised to the send button's 40; two lines need 54.
    const int margins = int(2 * m_input->document()->documentMargin()) + 2 * m_input->frameWidth() + 2;
    m_input->setVerticalScrollBarPolicy(needed > kInputLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_input->setFixedHeight(qMax(kSendSide, lines * fm.lineSpacing() + margins));
}

// Places a bubble in a row of the given width, with its top at 0; paintBubble moves it to the
// row's real place. In a row 600 wide, an own message with an inner width of 100 gets a box of 124
// starting at 460, so it ends 16 short of the edge; a peer's box starts at 16.
CloudChatDetailPage::Bubble CloudChatDetailPage::bubbleOf(const CloudChatMessageItem &m, int width)
{
    Bubble b;
    // The floor of 80 leaves 56 for text after the padding, so wrapping has a usable width even in
    // a very narrow list.
    const int maxBox = qMax(80, int((width - 2 * kSide) * kBubbleShare));
    const QFontMetrics content(contentFont());
    const QFontMetrics small(timeFont());
    int widest = 0;
    b.lines = wrapped(m.content, contentFont(), maxBox - 2 * kPadX, &widest);
    if (b.lines.isEmpty())
        b.lines << QString();
    const QString time = m.createdAt.value_or(QString());
    const int timeW = small.horizontalAdvance(time);
    // Wide enough for the longer of text and time, but no less than 16 and no more than the
    // wrapping width. A text of 5 with a time of 60 gives 60.
    const int inner = qMin(maxBox - 2 * kPadX, qMax(qMax(widest, timeW), 16));
    const int textH = int(b.lines.size()) * content.lineSpacing();
    // With a text line of 20 and a time line of 15 this is 8 + 20 + 4 + 15 + 8 = 55, and the time
    // starts at 32.
    const int boxH = kPadY + textH + 4 + small.height() + kPadY;
    const int boxW = inner + 2 * kPadX;
    const int left = m.mine ? width - kSide - boxW : kSide;
    b.box = QRect(left, 0, boxW, boxH);
    b.text = QRect(left + kPadX, kPadY, inner, textH);
    b.time = QRect(left + kPadX, kPadY + textH + 4, inner, small.height());
    b.height = boxH;
    return b;
}

void CloudChatDetailPage::paintBubble(QPainter &p, const QRect &rect, const CloudChatMessageItem &m)
{
    const ErpThemeData &th = ErpTheme::current();
    const Bubble b = bubbleOf(m, rect.width());
    const QPoint at = rect.topLeft();
    // The painter belongs to the caller, so its pen, brush, font and hints are put back at the
    // end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel, so the border 1 wide falls on whole pixels and stays inside the
    // box.
    const QRectF box = QRectF(b.box.translated(at)).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m.mine) {
        p.setPen(Qt::NoPen);
        p.setBrush(kMineFill);
    } else {
        p.setPen(QPen(th.semantic.borderColor, 1));
        p.setBrush(th.surface);
    }
    p.drawPath(bubblePath(box, m.mine));
    const QFontMetrics content(contentFont());
    p.setFont(contentFont());
    p.setPen(m.mine ? QColor(Qt::white) : th.text);
    int y = b.text.top() + at.y();
    for (const QString &line : b.lines) {
        p.drawText(QRect(b.text.left() + at.x(), y, b.text.width(), content.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        // The same step bubbleOf counted with, so the lines fill the text's height exactly and end
        // above the time.
        y += content.lineSpacing();
    }
    const QRect time = b.time.translated(at);
    p.setFont(timeFont());
    p.setPen(m.mine ? QColor(255, 255, 255, 178) : th.semantic.textMuted);
    // A time wider than the bubble's inner limit is cut with an ellipsis, not wrapped, since only
    // one line was reserved for it.
    p.drawText(time, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(timeFont()).elidedText(m.createdAt.value_or(QString()), Qt::ElideRight, time.width()));
    p.restore();
}
