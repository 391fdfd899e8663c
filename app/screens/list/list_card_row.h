#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

// Cards side by side in given shares of the width. Where the narrower cards would cut their figures (below
// kEqualBelow) they go in equal shares, narrowColumns to a row; where a row would squeeze them all (below
// kStackBelow, or the width given to setStackBelow for cards of short figures), one under another.
class ListCardRow : public QWidget
{
public:
    static constexpr int kEqualBelow = 960;
    static constexpr int kStackBelow = 560;

    ListCardRow(QList<QWidget *> cards, QList<int> shares, Qt::Alignment alignment, const QString &name,
                QWidget *parent, int narrowColumns = 0);

    // Cards to a row at the present width.
    int columns() const { return m_columns; }
    void setStackBelow(int width);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void place(int columns, bool shared);

    QList<QWidget *> m_cards;
    QList<int> m_shares;
    Qt::Alignment m_alignment;
    int m_narrowColumns;
    int m_stackBelow = kStackBelow;
    QGridLayout *m_grid;
    int m_columns = 0;
    bool m_shared = true;
};
