/*
 * Lays a page over a root widget and lets a coroutine wait for its result. push() finds the root,
 * creates the route as its child and suspends on a separate answer object until finish() or the
 * destructor emits on it. The back button and Esc go through goBack(), which honours the block and
 * the guard, while pop() finishes the route directly. An event filter on the root keeps the route
 * at the root's size.
 */
#include "erp_page_route.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QApplication>
#include <QCoroSignal>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int barHeight = 44;
const char *rootProperty = "erpRouteRoot";

// The nearest ancestor marked with the property wins, the opener itself included; failing that,
// the route covers the whole window.
QWidget *rootFor(QWidget *opener)
{
    for (QWidget *w = opener; w; w = w->parentWidget()) {
        if (w->property(rootProperty).toBool())
            return w;
        if (w->isWindow())
            return w;
    }
    return nullptr;
}
} // namespace

ErpPageRoute::ErpPageRoute(QWidget *root, QWidget *page)
    : QWidget(root)
    , m_root(root)
    , m_page(page)
{
    setObjectName(QStringLiteral("erpPageRoute"));
    // Qt does not clear the background for this widget, so paintEvent() has to fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("erpPageRouteBar"));
    bar->setFixedHeight(barHeight);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 6, 12, 6);
    m_back = new QPushButton(QStringLiteral("返回"), bar);
    m_back->setObjectName(QStringLiteral("erpPageRouteBack"));
    m_back->setFlat(true);
    m_back->setIcon(ErpIcons::icon(ErpIconName::chevronLeft, palette().color(QPalette::WindowText)));
    m_back->setToolTip(QStringLiteral("返回 (Esc)"));
    m_back->setFont(ErpText::label().font());
    connect(m_back, &QPushButton::clicked, this, [this] { goBack(); });
    barRow->addWidget(m_back);
    barRow->addStretch(1);
    column->addWidget(bar);

    page->setParent(this);
    column->addWidget(page, 1);
    page->show();

    root->installEventFilter(this);
    setGeometry(root->rect());
}

ErpPageRoute::~ErpPageRoute()
{
    // Gone with its root (or deleted outright): the opener still gets its answer.
    if (!m_finished && m_answer)
        Q_EMIT m_answer->answered(QVariant());
}

QCoro::Task<QVariant> ErpPageRoute::push(QWidget *opener, QWidget *page)
{
    QWidget *root = opener ? rootFor(opener) : nullptr;
    if (!root || !page) {
        delete page;
        co_return QVariant();
    }
    auto *route = new ErpPageRoute(root, page);
    // The answer has no parent, so it outlives a route that goes down with its root, and push()
    // can still be resumed through it.
    auto *answer = new erp_detail::RouteAnswer;
    route->m_answer = answer;
    route->m_previousFocus = QApplication::focusWidget();
    route->show();
    route->raise();
    // A page that focused a part of its own while it was shown (a conversation its message box) keeps it;
    // another gets its first part.
    QWidget *own = page->focusWidget();
    // The route takes the focus first, so that Esc reaches it even when the page has nothing to
    // focus.
    route->setFocus(Qt::OtherFocusReason);
    if (own && page->isAncestorOf(own))
        own->setFocus(Qt::OtherFocusReason);
    else if (QWidget *first = page->nextInFocusChain(); first && page->isAncestorOf(first))
        first->setFocus(Qt::OtherFocusReason);

    const auto result = co_await qCoro(answer, &erp_detail::RouteAnswer::answered, std::chrono::milliseconds(-1));
    answer->deleteLater();
    QVariant value = result ? *result : QVariant();
    co_return value;
}

ErpPageRoute *ErpPageRoute::routeOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *route = qobject_cast<ErpPageRoute *>(w))
            return route;
    return nullptr;
}

QList<ErpPageRoute *> ErpPageRoute::routesOver(QWidget *root)
{
    QList<ErpPageRoute *> out;
    if (!root)
        return out;
    // A finished route stays a child until the event loop deletes it, so its flag keeps it out of
    // the list.
    for (QObject *child : root->children())
        if (auto *route = qobject_cast<ErpPageRoute *>(child); route && !route->m_finished)
            out << route;
    return out;
}

// Closes the nearest route around the widget without asking the block or the guard, which bind
// only goBack().
bool ErpPageRoute::pop(QWidget *pageOrChild, const QVariant &result)
{
    ErpPageRoute *route = routeOf(pageOrChild);
    if (!route || route->m_finished)
        return false;
    route->finish(result);
    return true;
}

void ErpPageRoute::setLeaveBlocked(QWidget *pageOrChild, bool blocked)
{
    if (ErpPageRoute *route = routeOf(pageOrChild)) {
        route->m_blocked = blocked;
        route->m_back->setEnabled(!blocked);
    }
}

void ErpPageRoute::setLeaveGuard(QWidget *pageOrChild, std::function<void()> guard)
{
    if (ErpPageRoute *route = routeOf(pageOrChild))
        route->m_guard = std::move(guard);
}

// Returns true only when it closed the route itself: with a guard it returns false even if the
// guard popped the page.
bool ErpPageRoute::goBack()
{
    if (m_blocked || m_finished)
        return false;
    if (m_guard) {
        // A copy: the guard may pop the page, and with it clear the guard.
        const std::function<void()> guard = m_guard;
        guard();
        return false;
    }
    finish(QVariant());
    return true;
}

void ErpPageRoute::finish(const QVariant &result)
{
    // Set first, so that a handler of the signals below that pops again is turned away, and the
    // destructor does not answer a second time.
    m_finished = true;
    hide();
    if (m_root)
        m_root->removeEventFilter(this);
    // Done after hide(), which may itself move the focus.
    if (m_previousFocus)
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    // The page hears it first (it stops its own work), then the opener.
    Q_EMIT closed(result);
    if (m_answer)
        Q_EMIT m_answer->answered(result);
    // Deleted later: the page's own code may be running (it popped itself from a handler).
    deleteLater();
}

bool ErpPageRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_root && event->type() == QEvent::Resize)
        setGeometry(m_root->rect());
    return QWidget::eventFilter(watched, event);
}

void ErpPageRoute::keyPressEvent(QKeyEvent *event)
{
    // Esc is accepted even when leaving is blocked, so it does not travel on to the parent
    // widgets.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        goBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ErpPageRoute::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(ErpTheme::semantic().borderColor);
    // The bar is 44 high, so y = 43.5 is the middle of its last pixel row.
    painter.drawLine(QPointF(0, barHeight - 0.5), QPointF(width(), barHeight - 0.5));
}
