/*
 * Provides the building blocks of stock list pages: a combo box that maps its entries to optional
 * ids, a toolbar, buttons, a grid of figure cards that reflows with its width, and the column and
 * paged body around a list. The free functions create and set up a widget and leave its further
 * wiring to the caller, apart from the refresh button, which is connected to its list here. The
 * combo box and the card grid keep state: each remembers what it last laid out and skips the work
 * when nothing has changed.
 */
#include "stock_page_parts.h"

#include "app/screens/list/list_page_parts.h"

#include "app/state/paginated_list_controller.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractScrollArea>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

StockWarehouseBox::StockWarehouseBox(const QString &noneLabel, QWidget *parent)
    : QComboBox(parent)
    , m_noneLabel(noneLabel)
{
    setFixedHeight(ErpMetrics::toolbarControlHeight);
    // This entry carries no item data, and the invalid QVariant is what marks "no warehouse". An
    // id of 0 would still count as an id.
    addItem(m_noneLabel);
    // activated is emitted for a pick by the user and not for setCurrentIndex(), so showing a
    // state from code cannot echo back as a choice.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant id = itemData(index);
        Q_EMIT chosen(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
}

void StockWarehouseBox::setOptions(const QList<std::pair<qint64, QString>> &options)
{
    if (options == m_options)
        return;
    // The selection is carried over by id because positions may shift: with 5 chosen among 3 and 5
    // it sits at index 2, and after a change to 5 and 7 at index 1. If the id is gone, setChosen()
    // falls back to the first entry, without a signal.
    const std::optional<qint64> before = chosenId();
    // setChosen() below sets a blocker of its own; each restores the state it found, so signals
    // stay blocked until this method returns.
    const QSignalBlocker block(this);
    clear();
    addItem(m_noneLabel);
    for (const auto &[id, name] : options)
        addItem(name, id);
    m_options = options;
    setChosen(before);
}

void StockWarehouseBox::setChosen(std::optional<qint64> id)
{
    const QSignalBlocker block(this);
    // findData() gives -1 for an unknown id, which would leave the box with no current entry; the
    // lower bound turns that into the first one.
    setCurrentIndex(id ? std::max(0, findData(*id)) : 0);
}

std::optional<qint64> StockWarehouseBox::chosenId() const
{
    const QVariant id = currentData();
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

StockWarehouseBox *stockFilterBox(const QString &noneLabel, int width, const QString &name, QWidget *parent)
{
    auto *box = new StockWarehouseBox(noneLabel, parent);
    box->setObjectName(name);
    box->setFixedWidth(width);
    QFont font = box->font();
    font.setPixelSize(13);
    box->setFont(font);
    return box;
}

// flow receives the layout to which the caller adds its controls. It is written without a check,
// so it must not be null.
QWidget *stockToolbar(const QString &name, QWidget *parent, ErpFlowLayout **flow)
{
    auto *toolbar = new QWidget(parent);
    toolbar->setObjectName(name);
    auto *layout = new ErpFlowLayout(toolbar, 8, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    *flow = layout;
    return toolbar;
}

QPushButton *stockRefreshButton(const QString &name, PaginatedListBase *list, QWidget *parent)
{
    QPushButton *b = erpButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined, parent);
    b->setObjectName(name);
    // The list is the context object, so the connection ends with the list even if the button
    // lives longer.
    QObject::connect(b, &QPushButton::clicked, list, [list] { list->refresh(); });
    return b;
}

QPushButton *stockClearFiltersButton(const QString &name, QWidget *parent)
{
    QPushButton *b =
        erpButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text, parent);
    b->setObjectName(name);
    b->setFixedHeight(ErpMetrics::toolbarControlHeight);
    return b;
}

StockSummaryBar::StockSummaryBar(const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(name);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
}

void StockSummaryBar::setSteps(QList<std::pair<int, int>> steps)
{
    // Widest first lets place() stop at the first match. With steps (600, 2) and (1000, 4), a
    // width of 1200 gives 4 to a row, 800 gives 2 and 500 gives 1.
    std::sort(steps.begin(), steps.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    m_steps = std::move(steps);
    place();
}

void StockSummaryBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    place();
}

void StockSummaryBar::place()
{
    int perRow = int(m_tiles.size());
    if (!m_steps.isEmpty()) {
        perRow = 1;
        for (const auto &[least, cards] : std::as_const(m_steps))
            if (width() >= least) {
                perRow = cards;
                break;
            }
    }
    // perRow is a divisor below, and it is 0 while there are no tiles and no steps.
    perRow = qMax(1, perRow);
    // Resize events arrive in quick succession, and most of the work is needed only when the
    // number to a row changes.
    if (perRow == m_perRow)
        return;
    m_perRow = perRow;
    for (QWidget *tile : std::as_const(m_tiles))
        m_grid->removeWidget(tile);
    // The column count of a QGridLayout does not shrink, so after going from 4 to a row to 2, the
    // stretch left on columns 2 and 3 would keep half the width empty.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], int(i) / perRow, int(i) % perRow);
    for (int c = 0; c < perRow; ++c)
        m_grid->setColumnStretch(c, 1);
}

ErpStatCard *StockSummaryBar::addCard(const QString &label, const QString &icon, std::optional<QColor> accent,
                                      const QString &name)
{
    auto *card = new ErpStatCard(label, QStringLiteral("0"), ErpIcons::icon(icon, ErpTheme::brand(), 18), this);
    card->setObjectName(name);
    card->setAccent(accent);
    m_cards.append(card);
    m_tiles.append(card);
    // place() never computes 0, so this forces a new layout. With steps, the number to a row may
    // stay the same, and the early return would then leave the new card out of the grid.
    m_perRow = 0;
    place();
    return card;
}

void StockSummaryBar::addWidget(QWidget *tile)
{
    tile->setParent(this);
    // The tile is not entered in m_cards, so setLoading() does not reach it; the page has to show
    // its loading state itself.
    m_tiles.append(tile);
    m_perRow = 0;
    place();
}

void StockSummaryBar::setLoading(bool loading)
{
    for (ErpStatCard *card : std::as_const(m_cards))
        card->setLoading(loading);
}

QWidget *stockListColumn(QWidget *summary, QWidget *list, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(12);
    col->addWidget(summary);
    col->addSpacing(12);
    col->addWidget(list, 1);
    return column;
}

QString stockFigure(bool loaded, const QString &value)
{
    return list_parts::figure(loaded, value);
}

ErpPagedListBody *stockListBody(QAbstractScrollArea *rows, const QString &area, int skeletonRows,
                                qreal skeletonRowHeight)
{
    ErpPagedListOptions options;
    options.area = area;
    options.hasFooter = false;
    options.skeletonRows = skeletonRows;
    options.skeletonRowHeight = skeletonRowHeight;
    options.errorRule = ErpPagedErrorRule::nothingLoaded;
    return new ErpPagedListBody(rows, rows->verticalScrollBar(), options);
}
