#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

class CardListView;
class ErpChip;
class ErpChipGroup;
class ErpPagedListBody;
class MemberCenterListBase;
class QPushButton;

// The parts the points ledger and the exchanges pages share.
namespace member_center {

// A row of filter chips, one per code, in the kit's one chip look: the chosen one filled, the others outlined.
// Choosing another emits chosen(code); the chosen one again sends nothing.
// Names: "<area>Filter" (the row), "<area>Filter_<code>" ("<area>Filter_all" for the empty code).
class FilterButtons : public QWidget
{
    Q_OBJECT
public:
    FilterButtons(const QString &area, const QList<QPair<QString, QString>> &codesAndLabels, QWidget *parent = nullptr);
    void setCurrent(const QString &code);
    QString current() const { return m_current; }
    ErpChip *button(const QString &code) const;

Q_SIGNALS:
    void chosen(const QString &code);

private:
    ErpChipGroup *m_chips = nullptr;
    QString m_current;
};

// The list body of a member centre list: bare cards that page by scrolling (the next page within 300 px of the
// end), a skeleton of 8 rows of 44, the failure in place of a list without rows.
struct ListView {
    CardListView *cards = nullptr;
    ErpPagedListBody *body = nullptr;
};
ListView makeListView(const QString &area, QWidget *parent);

// Drives the body and the cards from the list: its state after every change, the ring row while a page is on
// its way, a failure over rows said, "重试" as a reload from page 1 and the scroll rule as the next page.
void bindList(const ListView &view, MemberCenterListBase *list);

// A tile's frame: a bordered card with 10 px corners.
void paintTileFrame(class QPainter &p, const class QRect &rect);

} // namespace member_center
