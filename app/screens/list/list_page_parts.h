#pragma once

#include "erp_ui/tokens/erp_theme.h"

#include <QColor>
#include <QComboBox>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>

class ErpFlowLayout;
struct ErpPagedListOptions;
class ErpPagedListBody;
class ErpCard;
class ErpErrorCard;
class ErpSegmentedButton;
class ErpStatCard;
class PaginatedListBase;
class QAbstractScrollArea;
class QGridLayout;
class QPushButton;

// The parts list pages share: toolbar controls, the id filter, figure cards and their row, the column that holds
// figures and list.

// The two looks of the toolbar parts. plain: icons in the text colours at 16 px, the toolbar's controls at their
// own heights from its top. stock (the inventory, sales and returns pages): icons in the primary colour at 18 px,
// buttons as high as the toolbar's controls, the toolbar centring its row.
enum class ListLook { plain, stock };

// A filter of a list's toolbar by an id: a first entry for none ("全部仓库"), then the options in their order. It
// shows what it is told without signalling, and says chosen(id or none) when the user picks an entry.
class ListIdFilterBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ListIdFilterBox(const QString &noneLabel = QStringLiteral("全部仓库"), QWidget *parent = nullptr);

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

// Figure cards of equal width and, row by row, equal height, 12 px apart (or spacing): all in one row, or as many to
// a row as the row's width allows by its steps.
class ListFigureRow : public QWidget
{
    Q_OBJECT
public:
    explicit ListFigureRow(const QString &name, QWidget *parent = nullptr, int spacing = 12);
    // A card showing "0" until its first figures; accent none: the card's default.
    ErpStatCard *addCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name,
                         const QString &suffix = QString());
    // Another tile of the same width (a card made elsewhere, or a tile of the page's own).
    void addWidget(QWidget *tile);
    // The placeholders of every card of addCard.
    void setLoading(bool loading);
    // Cards to a row by the row's width: the first step (least width, cards) whose width is reached, widest first;
    // one to a row below them all. No steps: every card in one row.
    void setSteps(QList<std::pair<int, int>> steps);
    int cardsPerRow() const { return m_perRow; }

    // As tall as its cards at the widths the row gives them (a card's suffix may take a line of its own).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    bool event(QEvent *e) override;

private:
    void place();
    int heightAtWidth() const;

    QGridLayout *m_grid;
    QList<ErpStatCard *> m_cards;
    QList<QWidget *> m_tiles; // the cards and the page's own tiles, in their order
    QList<std::pair<int, int>> m_steps;
    int m_perRow = 0;
    int m_shownHeight = -1; // the height last asked of the layout above
};

namespace list_parts {
// A toolbar drop-down of the given width; each choice a label and its value.
QComboBox *filterBox(const QString &name, int width, const QList<QPair<QString, QVariant>> &choices, QWidget *parent);
// A ListIdFilterBox of the given width, named, in 13 px text.
ListIdFilterBox *idFilterBox(const QString &noneLabel, int width, const QString &name, QWidget *parent);
// "清空筛选" with a filter-off icon, as a text button (shown by the page only while a filter is set).
QPushButton *clearFiltersButton(const QString &name, QWidget *parent, ListLook look = ListLook::plain);
// The outlined "刷新" of a page's actions; given a list, a click reads its first page again.
QPushButton *refreshButton(const QString &name, QWidget *parent, ListLook look = ListLook::plain,
                           PaginatedListBase *list = nullptr);
// The compact segments "全部" (an invalid QVariant), "启用" (true) and "停用" (false) of a status filter, "全部"
// chosen.
ErpSegmentedButton *statusFilter(const QString &name, QWidget *parent);
// A figure card showing "—" until its first figures; accent none: the card's default.
ErpStatCard *statCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name,
                      QWidget *parent, const QString &suffix = QString());
// The cards in one row of equal widths, spacing px apart.
ListFigureRow *figureRow(const QList<ErpStatCard *> &cards, const QString &name, QWidget *parent, int spacing = 12);
// A toolbar of one row that wraps its controls, 8 px apart; flow, when asked, is its layout for controls added
// later.
QWidget *toolbar(const QList<QWidget *> &controls, const QString &name, QWidget *parent,
                 ListLook look = ListLook::plain, ErpFlowLayout **flow = nullptr);
// The index of the choice whose value equals value (0 when none does).
int choiceIndex(const QComboBox *box, const QVariant &value);
// The content of a list page with figures: 12 px, the figures, 12 px, and the list taking the rest.
QWidget *listColumn(QWidget *figures, QWidget *list, QWidget *parent);
// The value of a figure card: a dash until a first page was read (a failed first load is no zero).
QString figure(bool loaded, const QString &value);
// The body of a list that pages by scrolling only: no footer, the failure in place only while nothing was ever
// loaded, a skeleton of the given rows.
ErpPagedListBody *scrollPagedBody(QAbstractScrollArea *rows, const QString &area, int skeletonRows,
                                  qreal skeletonRowHeight);
// The options of a body of painted cards paged by scrolling only: the cards bare (each its own), no footer, the
// failure in place of a list that shows no card.
ErpPagedListOptions cardListOptions(const QString &area, int skeletonRows, qreal skeletonRowHeight,
                                    int loadMoreDistance = ErpMetrics::loadMoreDistance);
// The card that stands in for content whose first load failed: the message muted, at most 380 wide, and "重试"
// (its "erpErrorRetry"). Named name.
ErpErrorCard *errorCard(const QString &name, QWidget *parent = nullptr);
// A card holding the pulsing placeholder of rows × rowHeight, shown while nothing has loaded yet.
ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent = nullptr);
// The options of a table body over one list of a batch read together: no footer, no retry (the page's "刷新" reads
// the batch again), the failure in place of a list that holds no row, a skeleton of skeletonRows (at least one) of
// 44 px.
ErpPagedListOptions batchListOptions(const QString &area, int skeletonRows);
// The options of the body of a list read whole (bindWholeList): no footer, the failure (at most 380 wide) with
// "重试" only while no row is held, a skeleton of the given rows.
ErpPagedListOptions wholeListOptions(const QString &area, int skeletonRows, qreal skeletonRowHeight);
// A quantity of a stock table in grouped figures: whole without decimals, any other with two ("1,234", "2.50").
QString groupedQuantity(double value);
} // namespace list_parts
