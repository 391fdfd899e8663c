/*
 * Supplies the pieces list pages are put together from: filters, toolbars, rows of figures, cards
 * and options for paged lists. The id filter keeps its choice when its options are replaced. The
 * figure row regroups its tiles by width and reports a height measured from them, asking the
 * layout above for room when that height differs from the last one it gave. The remaining
 * functions make preset widgets or option values and hand them to the caller, with parents set so
 * that Qt deletes the widgets.
 */
#include "list_page_parts.h"

#include "app/state/list/paginated_list_controller.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractScrollArea>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

ListIdFilterBox::ListIdFilterBox(const QString &noneLabel, QWidget *parent)
    : QComboBox(parent)
    , m_noneLabel(noneLabel)
{
    setFixedHeight(ErpMetrics::toolbarControlHeight);
    // The first entry carries no data, which is how "no id" is told apart from a real id, 0
    // included.
    addItem(m_noneLabel);
    // activated comes from the user's choice alone, so setChosen() and setOptions() do not send
    // chosen.
    connect(this, &QComboBox::activated, this, [this](int index) {
        const QVariant id = itemData(index);
        Q_EMIT chosen(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
}

void ListIdFilterBox::setOptions(const QList<std::pair<qint64, QString>> &options)
{
    // Equal options leave the box untouched, so a reload with the same list does not rebuild its
    // entries.
    if (options == m_options)
        return;
    // Read before clear(), which drops the current item and its data.
    const std::optional<qint64> before = chosenId();
    const QSignalBlocker block(this);
    clear();
    addItem(m_noneLabel);
    for (const auto &[id, name] : options)
        addItem(name, id);
    m_options = options;
    setChosen(before);
}

void ListIdFilterBox::setChosen(std::optional<qint64> id)
{
    const QSignalBlocker block(this);
    // findData() gives -1 for an id no longer offered, and max() turns that into entry 0. If 7 was
    // chosen and the options are now 3 and 5, the box falls back to the none label.
    setCurrentIndex(id ? std::max(0, findData(*id)) : 0);
}

std::optional<qint64> ListIdFilterBox::chosenId() const
{
    const QVariant id = currentData();
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}

ListFigureRow::ListFigureRow(const QString &name, QWidget *parent, int spacing)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName(name);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(spacing);
    // As tall as its tallest tile and no taller: the tiles of a row then share one height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ListFigureRow::setSteps(QList<std::pair<int, int>> steps)
{
    // Widest first, so that place() can stop at the first step that fits. With steps {0, 2} and
    // {900, 4}, a width of 1000 gives 4 to a row and 700 gives 2.
    std::sort(steps.begin(), steps.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    m_steps = std::move(steps);
    place();
}

void ListFigureRow::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    place();
    // Narrower or wider cards may change their height: ask the layout above for the row's new one.
    if (heightAtWidth() != m_shownHeight)
        updateGeometry();
}

bool ListFigureRow::event(QEvent *e)
{
    const bool done = QWidget::event(e);
    // A card's height changed (its figure or suffix): the grid is laid out anew, and the row follows.
    if (e->type() == QEvent::LayoutRequest && heightAtWidth() != m_shownHeight)
        updateGeometry();
    return done;
}

// Measures the row from its tiles at their present widths. Five tiles at 2 to a row, of heights
// 80, 90, 80, 80 and 70 with a spacing of 12, make lines of 90, 80 and 70, so 240 + 2 * 12 = 264.
// Before there is a width, a tile or a placement, the grid's own hint is used.
int ListFigureRow::heightAtWidth() const
{
    if (width() <= 0 || m_tiles.isEmpty() || m_perRow <= 0)
        return m_grid->sizeHint().height();
    // Each line of tiles as tall as its tallest at the width the grid gave it.
    int total = 0;
    int lines = 0;
    for (qsizetype first = 0; first < m_tiles.size(); first += m_perRow, ++lines) {
        int tallest = 0;
        for (qsizetype i = first; i < qMin(m_tiles.size(), first + m_perRow); ++i) {
            QWidget *tile = m_tiles[i];
            const auto *card = qobject_cast<const ErpStatCard *>(tile);
            // A stat card's height depends on the width it has, so it is asked for that; other
            // tiles give their plain hint.
            tallest = qMax(tallest, card ? card->heightForWidth(tile->width()) : tile->sizeHint().height());
        }
        total += tallest;
    }
    return total + m_grid->verticalSpacing() * qMax(0, lines - 1);
}

QSize ListFigureRow::sizeHint() const
{
    QSize s = QWidget::sizeHint();
    // Records the height handed to the layout. resizeEvent() and event() compare against it, so
    // updateGeometry() is called only on a real difference; without the record, each layout
    // request could bring on another.
    const_cast<ListFigureRow *>(this)->m_shownHeight = heightAtWidth();
    s.setHeight(m_shownHeight);
    return s;
}

// Gives the same measured height as sizeHint() but does not record it, so m_shownHeight stays what
// sizeHint() last reported.
QSize ListFigureRow::minimumSizeHint() const
{
    QSize s = QWidget::minimumSizeHint();
    s.setHeight(heightAtWidth());
    return s;
}

void ListFigureRow::place()
{
    // Without steps all tiles share one row. With steps, a width below the smallest one leaves a
    // single column.
    int perRow = int(m_tiles.size());
    if (!m_steps.isEmpty()) {
        perRow = 1;
        for (const auto &[least, cards] : std::as_const(m_steps))
            if (width() >= least) {
                perRow = cards;
                break;
            }
    }
    // Keeps the divisor below at 1 or more when there are no tiles yet.
    perRow = qMax(1, perRow);
    if (perRow == m_perRow)
        return;
    m_perRow = perRow;
    for (QWidget *tile : std::as_const(m_tiles))
        m_grid->removeWidget(tile);
    // QGridLayout does not give up columns once used. Going from 4 to a row to 2, columns 2 and 3
    // would keep their stretch and hold half the width empty.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_grid->addWidget(m_tiles[i], int(i) / perRow, int(i) % perRow);
    for (int c = 0; c < perRow; ++c)
        m_grid->setColumnStretch(c, 1);
}

ErpStatCard *ListFigureRow::addCard(const QString &label, const QString &icon, std::optional<QColor> accent,
                                    const QString &name, const QString &suffix)
{
    ErpStatCard *card = list_parts::statCard(label, icon, accent, name, this, suffix);
    // Kept in m_cards as well as among the tiles, because setLoading() reaches the cards through
    // this list.
    m_cards.append(card);
    addWidget(card);
    return card;
}

void ListFigureRow::addWidget(QWidget *tile)
{
    tile->setParent(this);
    // A tile may grow to its row's height (a card with a second line beside cards without one).
    tile->setSizePolicy(tile->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    m_tiles.append(tile);
    // Forces place() past its early return. With steps the number to a row may be unchanged, and
    // the new tile would then not enter the grid.
    m_perRow = 0;
    place();
}

// Switches the cards made by addCard(). Tiles given to addWidget(), those from figureRow()
// included, are not touched.
void ListFigureRow::setLoading(bool loading)
{
    for (ErpStatCard *card : std::as_const(m_cards))
        card->setLoading(loading);
}

namespace list_parts {

// The value of a choice is stored as its item data, which is what choiceIndex() searches.
QComboBox *filterBox(const QString &name, int width, const QList<QPair<QString, QVariant>> &choices, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setFixedSize(width, ErpMetrics::toolbarControlHeight);
    box->setFont(ErpText::bodySmall().font());
    for (const auto &[label, value] : choices)
        box->addItem(label, value);
    return box;
}

ErpSegmentedButton *statusFilter(const QString &name, QWidget *parent)
{
    auto *status = new ErpSegmentedButton(parent);
    status->setObjectName(name);
    // An invalid value stands for no filter, distinct from false, which picks the disabled
    // entries. It is also the value selected at the start.
    status->addSegment(QStringLiteral("全部"), QVariant());
    status->addSegment(QStringLiteral("启用"), true);
    status->addSegment(QStringLiteral("停用"), false);
    status->setShowCheckmark(false);
    status->setCompact(true);
    status->setLabelSize(12.5);
    status->setSelectedValue(QVariant());
    return status;
}

ListIdFilterBox *idFilterBox(const QString &noneLabel, int width, const QString &name, QWidget *parent)
{
    auto *box = new ListIdFilterBox(noneLabel, parent);
    box->setObjectName(name);
    box->setFixedWidth(width);
    QFont font = box->font();
    font.setPixelSize(13);
    box->setFont(font);
    return box;
}

// The stock look keeps the button's default colour and takes the toolbar's height; the other look
// is muted and keeps its own height.
QPushButton *clearFiltersButton(const QString &name, QWidget *parent, ListLook look)
{
    QPushButton *b =
        look == ListLook::stock
            ? erpButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text, parent)
            : erpButton(QStringLiteral("清空筛选"), QStringLiteral("filter_alt_off"), ErpButtonKind::text, parent,
                        ErpTheme::semantic().textMuted, 16);
    b->setObjectName(name);
    if (look == ListLook::stock)
        b->setFixedHeight(ErpMetrics::toolbarControlHeight);
    return b;
}

QPushButton *refreshButton(const QString &name, QWidget *parent, ListLook look, PaginatedListBase *list)
{
    QPushButton *b = look == ListLook::stock
                         ? erpButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined, parent)
                         : erpButton(QStringLiteral("刷新"), QStringLiteral("refresh"), ErpButtonKind::outlined, parent,
                                     ErpTheme::current().text, 16);
    b->setObjectName(name);
    // The list is the connection's context object, so the connection goes when the list is
    // destroyed and the captured pointer is not used after that. With a null list the caller
    // connects the button itself.
    if (list)
        QObject::connect(b, &QPushButton::clicked, list, [list] { list->refresh(); });
    return b;
}

ErpStatCard *statCard(const QString &label, const QString &icon, std::optional<QColor> accent, const QString &name,
                      QWidget *parent, const QString &suffix)
{
    // Starts on the dash that figure() gives for a value not yet loaded. Without an accent the
    // icon takes the brand colour, while the card is still told that there is none.
    auto *card = new ErpStatCard(label, figure(false, QString()),
                                 ErpIcons::icon(icon, accent.value_or(ErpTheme::brand()), 18), parent);
    card->setObjectName(name);
    card->setAccent(accent);
    if (!suffix.isEmpty())
        card->setSuffix(suffix);
    return card;
}

// Moves the cards into a new row, which becomes their parent. No steps are set, so they stay side
// by side until the caller uses setSteps().
ListFigureRow *figureRow(const QList<ErpStatCard *> &cards, const QString &name, QWidget *parent, int spacing)
{
    auto *row = new ListFigureRow(name, parent, spacing);
    for (ErpStatCard *c : cards)
        row->addWidget(c);
    return row;
}

QWidget *toolbar(const QList<QWidget *> &controls, const QString &name, QWidget *parent, ListLook look,
                 ErpFlowLayout **flow)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(name);
    auto *layout = new ErpFlowLayout(bar, 8, 8);
    layout->setContentsMargins(0, 0, 0, 0);
    if (look == ListLook::stock)
        layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (QWidget *w : controls) {
        // The bar becomes the parent of the controls and so deletes them with itself.
        w->setParent(bar);
        layout->addWidget(w);
    }
    // Lets a caller adjust the layout later. The bar owns it, so the pointer is good only as long
    // as the bar.
    if (flow)
        *flow = layout;
    return bar;
}

// Gives 0, not -1, when no item holds the value, so the box falls back to its first entry. An
// empty box gives 0 too.
int choiceIndex(const QComboBox *box, const QVariant &value)
{
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i) == value)
            return i;
    return 0;
}

QWidget *listColumn(QWidget *figures, QWidget *list, QWidget *parent)
{
    auto *column = new QWidget(parent);
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addSpacing(12);
    col->addWidget(figures);
    col->addSpacing(12);
    // The list alone has a stretch, so it takes the height left over by the figures and the two
    // gaps.
    col->addWidget(list, 1);
    return column;
}

// The value is ignored until loaded is true, so a caller may pass a placeholder such as 0 without
// it being shown.
QString figure(bool loaded, const QString &value)
{
    return loaded ? value : QStringLiteral("—");
}

ErpPagedListOptions cardListOptions(const QString &area, int skeletonRows, qreal skeletonRowHeight,
                                    int loadMoreDistance)
{
    ErpPagedListOptions options;
    options.area = area;
    options.hasFooter = false;
    options.rowsCarded = false;
    options.skeletonRows = skeletonRows;
    options.skeletonRowHeight = skeletonRowHeight;
    options.errorRule = ErpPagedErrorRule::noRows;
    options.loadMoreDistance = loadMoreDistance;
    return options;
}

ErpPagedListOptions batchListOptions(const QString &area, int skeletonRows)
{
    ErpPagedListOptions options;
    options.area = area;
    options.hasFooter = false;
    options.hasRetry = false;
    // Keeps one placeholder row at least: a count of 0 becomes 1.
    options.skeletonRows = std::max(1, skeletonRows);
    options.skeletonRowHeight = 44;
    options.errorRule = ErpPagedErrorRule::noRows;
    return options;
}

// Wraps a view that scrolls by itself: paging follows the view's own vertical scroll bar. Unlike
// the option builders above, it uses the nothingLoaded error rule.
ErpPagedListBody *scrollPagedBody(QAbstractScrollArea *rows, const QString &area, int skeletonRows,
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

ErpErrorCard *errorCard(const QString &name, QWidget *parent)
{
    auto *card = new ErpErrorCard(QString(), parent);
    card->setObjectName(name);
    card->setMessageColor(ErpColorRole::muted);
    card->setMessageMaxWidth(380);
    return card;
}

ErpCard *skeletonCard(int rows, int rowHeight, const QString &name, QWidget *parent)
{
    auto *card = new ErpCard(parent);
    card->setObjectName(name);
    card->setPadding(16);
    auto *skeleton = new ErpSkeleton(rows, rowHeight);
    card->bodyLayout()->addWidget(skeleton);
    // Takes up spare height, so the placeholder rows stay at the top of a taller card.
    card->bodyLayout()->addStretch(1);
    return card;
}

ErpPagedListOptions wholeListOptions(const QString &area, int skeletonRows, qreal skeletonRowHeight)
{
    // The card list's rule over rows in a card of their own, its failure as narrow as the error cards'.
    ErpPagedListOptions options = cardListOptions(area, skeletonRows, skeletonRowHeight);
    options.rowsCarded = true;
    options.errorMaxWidth = 380;
    return options;
}

// Whole values get no decimals and others get two: 1200 is formatted with 0 places, 12.5 with 2.
QString groupedQuantity(double value)
{
    return ErpMoney::formatNumber(value, std::trunc(value) == value ? 0 : 2);
}
} // namespace list_parts
