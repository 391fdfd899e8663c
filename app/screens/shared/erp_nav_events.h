#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

// Lets any page ask the shell to show another navigation key. The shell puts one above its pages.
class ErpNavEvents : public QObject
{
    Q_OBJECT
public:
    ErpNavEvents(std::function<void(const QString &)> onSelect, QWidget *host);

    // Finds the nearest ErpNavEvents above `from` and hands it the key; does nothing when there is none.
    static void select(QWidget *from, const QString &key);

private:
    std::function<void(const QString &)> m_onSelect;
};
