#pragma once

#include <QList>
#include <QPair>
#include <QScrollArea>
#include <QString>

#include <functional>

class QPushButton;

// One row of pill-shaped filter buttons, 46 px high, scrolling sideways when narrow. The selected pill is filled
// in the brand teal; a pill that is not selected calls back with its code, the selected one does nothing.
class FinanceFilterBar : public QScrollArea
{
    Q_OBJECT
public:
    FinanceFilterBar(QList<QPair<QString, QString>> options, QString selected, std::function<void(QString)> onChosen,
                     const QString &area, QWidget *parent = nullptr);

    QString selected() const { return m_selected; }
    void setSelected(const QString &code);
    // The pill of a code ("<area>Filter_<code>").
    QPushButton *pill(const QString &code) const;

private:
    void restyle();

    QList<QPair<QString, QString>> m_options;
    QString m_selected;
    std::function<void(QString)> m_onChosen;
    QList<QPushButton *> m_pills;
};
