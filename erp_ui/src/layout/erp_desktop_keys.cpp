#include "erp_desktop_keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

ErpDesktopKeys::ErpDesktopKeys(QWidget *root, std::function<QWidget *()> refreshScope)
    : QObject(root)
    , m_root(root)
    , m_scope(std::move(refreshScope))
{
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}) {
        auto *shortcut = new QShortcut(keys, root);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] { pressRefresh(); });
    }
    qApp->installEventFilter(this);
}

ErpDesktopKeys::~ErpDesktopKeys()
{
    qApp->removeEventFilter(this);
}

QAbstractButton *ErpDesktopKeys::refreshActionOf(QWidget *scope)
{
    if (!scope)
        return nullptr;
    for (QAbstractButton *b : scope->findChildren<QAbstractButton *>())
        if (b->objectName().endsWith(QLatin1String("refresh"), Qt::CaseInsensitive) && b->isVisible() && b->isEnabled() &&
            !qobject_cast<QDialog *>(b->window()))
            return b;
    return nullptr;
}

bool ErpDesktopKeys::pressRefresh()
{
    QAbstractButton *b = refreshActionOf(m_scope ? m_scope() : nullptr);
    if (!b)
        return false;
    b->click();
    return true;
}

namespace {
bool isRefreshKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_F5 && mods == Qt::NoModifier) ||
           (key->key() == Qt::Key_R && mods == Qt::ControlModifier);
}
} // namespace

bool ErpDesktopKeys::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) || !m_root)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // F5 in the window goes to the shown page's refresh action even where a page holds a shortcut of its own for
    // it (a page shown outside the shell still has one): two shortcuts for one key would answer neither.
    if (isRefreshKey(key)) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != m_root->window() || qobject_cast<QDialog *>(widget->window()))
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (!key->isAutoRepeat())
            pressRefresh();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
        return false;
    // Only the focused button itself, once: the same event is offered again to its parents.
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || button != QApplication::focusWidget() || !button->isEnabled() || !button->isVisible())
        return false;
    if (qobject_cast<QDialog *>(button->window()) || !m_root->isAncestorOf(button))
        return false;
    button->click();
    return true;
}
