/*
 * Cuts the name at its first grapheme boundary, so surrogate pairs and combining marks stay whole.
 */
#include "initial_text.h"

#include <QTextBoundaryFinder>

QString initialText(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = f.toNextBoundary();
    return end > 0 ? name.left(end) : name.left(1);
}
