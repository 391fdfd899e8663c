/*
 * Shows short messages in a floating bar at the bottom of a window, one at a time. The static
 * ErpToast calls find the host for a widget and hand it the message. The host holds the current
 * message and a queue; present() puts a message on screen and starts the single-shot timer, whose
 * timeout runs next() to present the following one or hide the bar. place() and paintEvent() both
 * lay the text out through layOut() at the same width, so the bar's height and the drawn lines
 * agree.
 */
#include "erp_toast.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTimer>

#include <memory>
#include <vector>

namespace {
constexpr int margin = 16;
constexpr int padH = 16;
constexpr int padV = 14;
constexpr int iconSize = 18;
constexpr int iconGap = 8;

ErpTextStyle messageStyle()
{
    ErpTextStyle s = ErpText::body().withSize(14);
    s.lineHeight = 1.4;
    return s;
}

ErpIconName iconOf(ErpToastKind kind)
{
    switch (kind) {
    case ErpToastKind::success: return ErpIconName::checkCircle;
    case ErpToastKind::error: return ErpIconName::error;
    case ErpToastKind::warning: return ErpIconName::warning;
    case ErpToastKind::info: return ErpIconName::info;
    }
    return ErpIconName::info;
}

// The message in lines of the message style: each line the text breaks itself ("\n", which QTextLayout does not
// break at), wrapped at width. Measured and drawn from this one layout, so the toast is as tall as what it draws.
struct MessageLines {
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    int lines = 0;
};

// Lays out each paragraph on its own but places its lines on one shared grid, so all the layouts
// can later be drawn from the same origin. The result's line count covers the whole text, and an
// empty text counts as one line.
MessageLines layOut(const QString &text, int width)
{
    const ErpTextStyle s = messageStyle();
    const int lineHeight = s.lineHeightPx();
    QTextOption opt;
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    MessageLines out;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, s.font());
        layout->setTextOption(opt);
        layout->beginLayout();
        int lines = 0;
        while (true) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            // At least 1, because a very narrow window can leave no room, or a negative width, for
            // the text.
            line.setLineWidth(qMax(1, width));
            line.setPosition(QPointF(0, (out.lines + lines) * lineHeight + (lineHeight - line.height()) / 2));
            ++lines;
        }
        layout->endLayout();
        out.lines += qMax(1, lines); // an empty line still takes its height
        out.paragraphs.push_back(std::move(layout));
    }
    return out;
}

// The width left for text: a bar 300 wide leaves 300 - 32 = 268, or 242 with an icon and its gap.
// The result can be negative for a tiny bar.
int textWidth(int toastWidth, bool hasIcon)
{
    return toastWidth - 2 * padH - (hasIcon ? iconSize + iconGap : 0);
}
} // namespace

QColor ErpToast::background(ErpToastKind kind)
{
    switch (kind) {
    case ErpToastKind::success: return QColor::fromRgba(0xFF15803D);
    case ErpToastKind::error: return QColor::fromRgba(0xFFC62828);
    case ErpToastKind::warning: return QColor::fromRgba(0xFFB45309);
    case ErpToastKind::info: return QColor::fromRgba(0xFF24282E);
    }
    return QColor::fromRgba(0xFF24282E);
}

ErpToastHost::ErpToastHost(QWidget *window)
    : QWidget(window)
    , m_timer(new QTimer(this))
    , m_window(window)
{
    setObjectName(QStringLiteral("erpToastHost"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &ErpToastHost::next);
    if (window)
        window->installEventFilter(this);
    hide();
}

// Looks for a host among the direct children of the widget's window, then goes on from that
// window's parent. A dialog without a host thus reaches the window it was opened from; a window
// without a parent ends the search.
ErpToastHost *ErpToastHost::of(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        QWidget *win = w->window();
        if (auto *host = win->findChild<ErpToastHost *>(QString(), Qt::FindDirectChildrenOnly))
            return host;
        w = win; // continue with the window's opener
    }
    return nullptr;
}

QString ErpToastHost::currentText() const
{
    return m_current ? m_current->text : QString();
}

std::optional<ErpToastKind> ErpToastHost::currentKind() const
{
    return m_current ? m_current->kind : std::nullopt;
}

QColor ErpToastHost::currentColor() const
{
    return m_current ? m_current->color : QColor();
}

std::optional<int> ErpToastHost::currentWidth() const
{
    return m_current ? m_current->width : std::nullopt;
}

int ErpToastHost::remainingMs() const
{
    return m_current ? m_timer->remainingTime() : 0;
}

void ErpToastHost::showToast(ErpToastKind kind, const QString &text)
{
    // A toast replaces the message on screen and everything waiting behind it.
    m_queue.clear();
    // Presenting while another message shows restarts the timer, so the toast gets its full time.
    present({text, kind, ErpToast::background(kind), std::nullopt, toastDuration});
}

void ErpToastHost::showSnack(const QString &text, const ErpSnackOptions &o)
{
    // The colour is settled now, so a snack bar that waits in the queue keeps the theme colour of
    // the moment it was asked for. A duration of zero or less becomes 1 ms.
    Message m{text, std::nullopt, o.color.value_or(ErpTheme::current().snackBg), o.width,
              std::max(o.duration, std::chrono::milliseconds(1))};
    if (m_current)
        m_queue.push_back(m);
    else
        present(m);
}

void ErpToastHost::present(const Message &m)
{
    // Set before place(), which does nothing without a current message.
    m_current = m;
    m_timer->start(m.duration);
    place();
    show();
    raise();
    update();
}

void ErpToastHost::next()
{
    m_current.reset();
    if (!m_queue.empty()) {
        // Copied before pop_front() destroys the queue's element, since present() takes a
        // reference.
        const Message m = m_queue.front();
        m_queue.pop_front();
        present(m);
        return;
    }
    hide();
}

void ErpToastHost::place()
{
    if (!m_window || !m_current)
        return;
    const int available = qMax(0, m_window->width() - 2 * margin);
    const int w = m_current->width ? qMin(*m_current->width, available) : available;
    const int lines = layOut(m_current->text, textWidth(w, m_current->kind.has_value())).lines;
    const int h = qMax(iconSize, qMax(1, lines) * messageStyle().lineHeightPx()) + 2 * padV;
    setGeometry((m_window->width() - w) / 2, m_window->height() - margin - h, w, h);
}

bool ErpToastHost::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_window && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)) {
        // A new window width can wrap the text differently, so the height is worked out again
        // along with the position.
        place();
        raise();
    } else if (o == m_window && e->type() == QEvent::ChildAdded) {
        raise(); // stay above pages added later
    }
    return QWidget::eventFilter(o, e);
}

void ErpToastHost::paintEvent(QPaintEvent *)
{
    if (!m_current)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_current->color);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    int x = padH;
    const QColor white(Qt::white);
    if (m_current->kind) {
        p.drawPixmap(x, padV, ErpIcons::pixmap(iconOf(*m_current->kind), white, iconSize, devicePixelRatioF()));
        x += iconSize + iconGap;
    }
    p.setPen(white);
    const MessageLines text = layOut(m_current->text, textWidth(width(), m_current->kind.has_value()));
    const int textHeight = text.lines * messageStyle().lineHeightPx();
    // The offset is zero when the text is at least as tall as the icon; shorter text is centred on
    // the icon's height.
    const QPointF origin(x, padV + (height() - 2 * padV - textHeight) / 2.0);
    for (const auto &paragraph : text.paragraphs)
        paragraph->draw(&p, origin);
}

void ErpToast::show(QWidget *context, ErpToastKind kind, const QString &message)
{
    if (ErpToastHost *host = ErpToastHost::of(context))
        host->showToast(kind, message);
}

void ErpToast::success(QWidget *context, const QString &message)
{
    show(context, ErpToastKind::success, message);
}

void ErpToast::error(QWidget *context, const QString &message)
{
    show(context, ErpToastKind::error, message);
}

void ErpToast::warning(QWidget *context, const QString &message)
{
    show(context, ErpToastKind::warning, message);
}

void ErpToast::info(QWidget *context, const QString &message)
{
    show(context, ErpToastKind::info, message);
}

void ErpToast::snack(QWidget *context, const QString &message, const ErpSnackOptions &options)
{
    if (ErpToastHost *host = ErpToastHost::of(context))
        host->showSnack(message, options);
}
