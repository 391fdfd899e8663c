/*
 * Hands the runner a new QuarnHost with default options under parent.
 */
#include "main.h"

#include "quarn_app.h"

QWidget *createQuarnView(QWidget *parent)
{
    return new QuarnHost(QuarnHost::Options{}, parent);
}
