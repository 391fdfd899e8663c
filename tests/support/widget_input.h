#pragma once

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

// Input as a user gives it, for page tests.

// Picks an entry of a drop-down as a click on it would (activated follows).
inline void erpChoose(QComboBox *box, int index)
{
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// Types any text, Chinese included, as key presses into the widget (QTest::keyClicks takes Latin-1 only).
inline void erpTypeText(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
    }
}
