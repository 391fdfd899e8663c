#pragma once

#include <QStyledItemDelegate>
#include <QWidget>

// A name with an optional smaller second line (the Uyghur name, or an address): name 13 px weight 500 in the
// text colour, second line 11 px weight 500 in the faint colour, each one line cut with "…", centred
// vertically. Without a second line it is one line. A right-to-left second line is laid out right to left
// but kept at the start of the left-to-right row, so its digits and punctuation stay in place.
class ErpNameCell : public QWidget
{
    Q_OBJECT
public:
    explicit ErpNameCell(const QString &name = {}, const QString &secondLine = {}, QWidget *parent = nullptr);

    void setName(const QString &name);
    QString name() const { return m_name; }
    void setSecondLine(const QString &text);
    QString secondLine() const { return m_second; }
    bool hasSecondLine() const { return !m_second.trimmed().isEmpty(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static QFont nameFont();
    static QFont secondFont();
    // Shared with ErpNameCellDelegate: draws the cell into rect.
    static void paintCell(QPainter *p, const QRect &rect, const QString &name, const QString &second,
                          const QColor &nameColor, const QColor &secondColor);
    static QSize cellSize(const QString &name, const QString &second);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    QString m_second;
};

// The same cell in a QTableView / QListView column: the name from Qt::DisplayRole, the second line from
// secondLineRole (Qt::UserRole + 1 unless set).
class ErpNameCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ErpNameCellDelegate(QObject *parent = nullptr, int secondLineRole = Qt::UserRole + 1);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_role;
};
