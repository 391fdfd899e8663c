#pragma once

#include <QList>
#include <QWidget>

class ErpStatCard;
class QGridLayout;

// The figure cards over a list: side by side in one row of equal widths, or, when narrow (the page says when),
// in rows of two. The grid takes the cards it is given.
class ErpStatGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ErpStatGrid(int spacing = 12, QWidget *parent = nullptr);

    void addCard(ErpStatCard *card);
    QList<ErpStatCard *> cards() const { return m_cards; }
    void setNarrow(bool narrow);
    bool isNarrow() const { return m_narrow; }

private:
    void place();

    QGridLayout *m_grid;
    QList<ErpStatCard *> m_cards;
    bool m_narrow = false;
};
