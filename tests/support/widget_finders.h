#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QString>
#include <QWidget>
#include <QtTest>

// Finders for tests over live pages, scoped to the widget they are asked of: in a shell that holds a hundred
// pages, an objectName says which part of which page (the names carry their page's area, CONTRIBUTING.md). A part that
// is missing answers nullptr with a warning; a name that two parts carry fails the test, since the test could
// not know which one it drives.
//   auto *save = erpChild<QPushButton>(dialog, "productFormSave");
//   auto *form = erpShownDialog<ProductFormDialog>();
template <typename T> T *erpChild(const QObject *scope, const QString &name)
{
    if (!scope) {
        qWarning("no scope to find %s in", qPrintable(name));
        return nullptr;
    }
    const QList<T *> found = scope->findChildren<T *>(name);
    if (found.isEmpty()) {
        qWarning("no %s under %s", qPrintable(name), qPrintable(scope->objectName()));
        return nullptr;
    }
    if (found.size() > 1)
        QTest::qFail(
            qPrintable(QStringLiteral("%1 parts named %2 under %3").arg(found.size()).arg(name, scope->objectName())),
            __FILE__, __LINE__);
    return found.first();
}

// The one dialog of type T on screen, wherever it was opened (a popup is a top-level window of its own).
template <typename T> T *erpShownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = qobject_cast<T *>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Shown, as its window would show it: the widget and its parents up to scope are not hidden.
inline bool erpShownIn(const QWidget *w, const QWidget *scope)
{
    return w && w->isVisibleTo(scope);
}
