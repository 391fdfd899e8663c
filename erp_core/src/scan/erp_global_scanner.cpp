/*
 * Tells a barcode scanner's fast keys from typing and reports the code on Enter, while the page is
 * visible and no editable field has the focus. Listening means an event filter on the application,
 * which updateListening adds or removes as the page is shown, hidden, enabled or disabled. Keys go
 * through onKey and input-method text through onCommit; both feed onCharacter, which builds
 * m_buffer by the time since m_lastKey. forget drops a half-read code, and the idle timer clears
 * it after a pause.
 */
#include "erp_global_scanner.h"

#include "erp_scan_timing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {
const QRegularExpression &scanCharacter()
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Za-z\\-_.]+$"));
    return re;
}

// The focus is in a field that takes typed text (or inside one, as the line edit of a spin box); a read-only
// field does not count.
bool editableFocused(const QWidget *w)
{
    // The first text field or spin box met on the way up decides, even if its parent would answer
    // otherwise. The walk ends at the window, so a dialog does not ask the widgets behind it.
    for (; w; w = w->parentWidget()) {
        if (auto *e = qobject_cast<const QLineEdit *>(w))
            return !e->isReadOnly();
        if (auto *e = qobject_cast<const QTextEdit *>(w))
            return !e->isReadOnly();
        if (auto *e = qobject_cast<const QPlainTextEdit *>(w))
            return !e->isReadOnly();
        if (auto *e = qobject_cast<const QAbstractSpinBox *>(w))
            return !e->isReadOnly();
        if (auto *e = qobject_cast<const QComboBox *>(w); e && e->isEditable())
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}
} // namespace

ErpGlobalScanner::ErpGlobalScanner(QWidget *page, OnScan onScan, int minLength)
    : QObject(page)
    , m_page(page)
    , m_onScan(std::move(onScan))
    , m_minLength(minLength)
    , m_maxGap(ErpScanTiming::current().maxGap)
    , m_idle(new QTimer(this))
{
    m_idle->setSingleShot(true);
    m_idle->setTimerType(Qt::PreciseTimer);
    m_idle->setInterval(ErpScanTiming::current().listenerIdleReset);
    connect(m_idle, &QTimer::timeout, this, [this] {
        m_buffer.clear();
        m_lastKey.reset();
    });
    // This filter stays while the scanner is not listening; without it the page's Show event would
    // not be seen and listening could not start again.
    if (page)
        page->installEventFilter(this);
    updateListening();
}

ErpGlobalScanner::~ErpGlobalScanner()
{
    if (m_listening && qApp)
        qApp->removeEventFilter(this);
}

void ErpGlobalScanner::setEnabled(bool enabled)
{
    m_enabled = enabled;
    updateListening();
}

void ErpGlobalScanner::updateListening()
{
    const bool want = m_enabled && m_page && m_page->isVisible() && qApp;
    // While listening, the page's Show and Hide arrive through both the page's filter and the
    // application's, so a repeated call must change nothing.
    if (want == m_listening)
        return;
    m_listening = want;
    if (want) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
        forget();
    }
}

void ErpGlobalScanner::forget()
{
    m_buffer.clear();
    m_lastKey.reset();
    m_idle->stop();
}

bool ErpGlobalScanner::pageWindowIs(const QObject *window) const
{
    // The null test on window matters: a page without a native window has a null handle, which
    // would otherwise equal a null window.
    return m_page && window && m_page->window()->windowHandle() == window;
}

bool ErpGlobalScanner::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        if (watched == m_page)
            updateListening();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key reaches the window first and is then handed to the focused widget (and its parents); only the
        // first delivery counts, and consuming it there keeps it from every widget.
        if (m_listening && watched->isWindowType() && pageWindowIs(watched))
            return onKey(watched, static_cast<QKeyEvent *>(event));
        break;
    case QEvent::InputMethod:
        if (m_listening)
            return onCommit(watched, static_cast<QInputMethodEvent *>(event));
        break;
    default: break;
    }
    return false;
}

bool ErpGlobalScanner::onKey(QObject *window, QKeyEvent *event)
{
    if (editableFocused(qobject_cast<QWidget *>(static_cast<QWindow *>(window)->focusObject()))) {
        // Dropped so that characters from before the focus moved into a field cannot join a later
        // scan.
        forget();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    const Clock::time_point now = Clock::now();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QString code = m_buffer.trimmed();
        // Cleared before the length test, so a code that is too short is not left for the next
        // scan. Its Enter is passed on and keeps its usual effect.
        forget();
        if (code.size() < m_minLength)
            return false;
        // After the key handling, not inside it: the handler may open a dialog or move the focus.
        QTimer::singleShot(0, this, [this, code] {
            if (m_onScan)
                m_onScan(code);
        });
        // Consumes Enter, so it does not also press the focused button.
        return true;
    }
    const QString text = event->text();
    // Keys without text, such as Shift, return before onCharacter and so do not disturb a code
    // with capitals.
    if (text.isEmpty())
        return false;
    return onCharacter(text, now);
}

bool ErpGlobalScanner::onCommit(QObject *receiver, QInputMethodEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(receiver);
    if (!widget || !m_page || widget->window() != m_page->window() || QApplication::focusWidget() != widget)
        return false;
    if (editableFocused(widget)) {
        forget();
        return false;
    }
    const QString commit = event->commitString();
    if (commit.isEmpty())
        return false;
    const Clock::time_point now = Clock::now();
    QString passOn;
    bool consumed = false;
    // Goes by code point, so a surrogate pair stays one character. All share one time, so after
    // the first they count as fast. With a minimum length of 4 and an empty buffer, "ABC123"
    // passes on "ABC" and consumes "123".
    for (const char32_t cp : commit.toUcs4()) {
        const QString ch = QString::fromUcs4(&cp, 1);
        if (onCharacter(ch, now))
            consumed = true;
        else
            passOn += ch;
    }
    if (!consumed)
        return false;
    // The event can be swallowed only when nothing is left in it; text still being composed has to
    // reach the widget, so the event goes on with the shortened commit.
    if (passOn.isEmpty() && event->preeditString().isEmpty())
        return true;
    event->setCommitString(passOn, event->replacementStart(), event->replacementLength());
    return false;
}

bool ErpGlobalScanner::onCharacter(const QString &text, Clock::time_point now)
{
    const bool fast = m_lastKey && now - *m_lastKey <= m_maxGap;
    if (scanCharacter().match(text).hasMatch()) {
        // A slow character starts a new code: "12", a pause, then "3" leaves "3".
        if (!fast && !m_buffer.isEmpty())
            m_buffer.clear();
        m_buffer += text;
        m_lastKey = now;
        m_idle->start();
        // Characters below the minimum length are kept but still passed on, since they may be
        // ordinary typing; with a minimum of 4 the fourth is the first to be consumed.
        return m_buffer.size() >= m_minLength;
    }
    // A character outside the scan set is ignored within a fast run and leaves the buffer and
    // m_lastKey as they are; after a longer gap it drops the buffer.
    if (!fast)
        forget();
    return false;
}
