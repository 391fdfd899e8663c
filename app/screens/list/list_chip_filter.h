#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class ErpChip;
class ErpChipGroup;

// A list's filter by one code as a row of chips, one per code, in the kit's one chip look: the chosen one filled, the
// others outlined, in one row that does not wrap. Choosing another emits chosen(code); the chosen one again sends
// nothing. Names: "<area>Filter" (the row), "<area>Filter_<code>" ("<area>Filter_all" for the empty code).
class ListChipFilter : public QWidget
{
    Q_OBJECT
public:
    ListChipFilter(const QString &area, const QList<QPair<QString, QString>> &codesAndLabels,
                   QWidget *parent = nullptr);
    void setCurrent(const QString &code);
    QString current() const { return m_current; }
    ErpChip *button(const QString &code) const;

Q_SIGNALS:
    void chosen(const QString &code);

private:
    ErpChipGroup *m_chips = nullptr;
    QString m_current;
};
