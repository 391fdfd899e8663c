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

bool ErpDesktopKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !m_root)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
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
