#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class ErpFlowLayout;
class ErpPagedListBody;
class ErpStatCard;
class PaginatedListBase;
class QGridLayout;
class QAbstractScrollArea;
class QPushButton;

// The parts the stock list pages share: the warehouse filter, the toolbar row, the figure cards and the column
// that holds figures and list.

// A warehouse filter: a first entry for no warehouse ("全部仓库"), then the options in their order. It shows
// what it is told without signalling, and says chosen(id or none) when the user picks an entry.
class StockWarehouseBox : public QComboBox
{
    Q_OBJECT
public:
    explicit StockWarehouseBox(const QString &noneLabel = QStringLiteral("全部仓库"), QWidget *parent = nullptr);

    // Options as (id, name); the entries are rebuilt only when they differ from those shown.
    void setOptions(const QList<std::pair<qint64, QString>> &options);
    template <typename W> void setWarehouses(const QList<W> &warehouses)
    {
        QList<std::pair<qint64, QString>> options;
        options.reserve(warehouses.size());
        for (const W &w : warehouses)
            options.append({w.id, w.name});
        setOptions(options);
    }
    // The entry of id (the first entry for none, or for an id not among the options).
    void setChosen(std::optional<qint64> id);
    std::optional<qint64> chosenId() const;

Q_SIGNALS:
    void chosen(std::optional<qint64> id);

private:
    QString m_noneLabel;
    QList<std::pair<qint64, QString>> m_options;
};

// A filter of a list's toolbar: a StockWarehouseBox of the given width, named, in 13 px text.
StockWarehouseBox *stockFilterBox(const QString &noneLabel, int width, const QString &name, QWidget *parent);

// A toolbar of one row that wraps, 8 px between its parts.
QWidget *stockToolbar(const QString &name, QWidget *parent, ErpFlowLayout **flow);
// A list page's outlined "刷新" action, which reads the list's first page again.
QPushButton *stockRefreshButton(const QString &name, PaginatedListBase *list, QWidget *parent);
// The toolbar's "清空筛选" (shown by the page only while a filter is set).
QPushButton *stockClearFiltersButton(const QString &name, QWidget *parent);

// Figure cards of equal width, 12 px apart: all in one row, or as many to a row as the bar's width allows by its
// steps.
class StockSummaryBar : public QWidget
{
    Q_OBJECT
public:
    explicit StockSummaryBar(const QString &name, QWidget *parent = nullptr);
    // The icon is tinted with the card's accent (the default one when none).
    ErpStatCard *addCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name);
    // Another tile of the same width (a card of the page's own).
    void addWidget(QWidget *tile);
    // The placeholders of every card.
    void setLoading(bool loading);
    // Cards to a row by the bar's width: the first step (least width, cards) whose width is reached, widest first;
    // one to a row below them all. No steps: every card in one row.
    void setSteps(QList<std::pair<int, int>> steps);
    int cardsPerRow() const { return m_perRow; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void place();

    QGridLayout *m_grid;
    QList<ErpStatCard *> m_cards;
    QList<QWidget *> m_tiles; // the cards and the page's own tiles, in their order
    QList<std::pair<int, int>> m_steps;
    int m_perRow = 0;
};

// The content of a stock list page: 12 px, the figures, 12 px, and the list taking the rest.
QWidget *stockListColumn(QWidget *summary, QWidget *list, QWidget *parent);

// The value of a figure card: a dash until a first page was read (a failed first load is no zero).
QString stockFigure(bool loaded, const QString &value);

// The body of a stock list that pages by scrolling only: no footer, the failure in place only while nothing was
// ever loaded, a skeleton of the given rows.
ErpPagedListBody *stockListBody(QAbstractScrollArea *rows, const QString &area, int skeletonRows,
                                qreal skeletonRowHeight);
