#include "main.h"

#include <QLabel>

QWidget *createQuarnView(QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("栖禾台 · 鸢衡版"), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}
