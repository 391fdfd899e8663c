/*
 * Lays out the shared frame of the finance book pages and keeps it in step with a
 * CappedListController. The constructor builds the actions, cards, chips and count; the derived
 * page then calls setTable(), which adds the list body and binds the list to rebuild(). From
 * rebuild() the page calls syncFrame(), setFigure() and setEmptyTexts() to show the list's current
 * state. The table's height follows the scroll viewport, measured once in setTable() and again on
 * each resize.
 */
#include "finance_book_page.h"

#include "app/screens/finance/finance_card_row.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/capped_list_controller.h"
#include "app/state/finance_whole_list.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The base class is initialised before the members, so title and subtitle are read before config
// is moved into m_config; the body must use m_config from there on.
FinanceBookPage::FinanceBookPage(FinanceBookConfig config, CappedListController *list,
                                 std::function<void(QString)> onChip, std::function<void()> onAdd, QWidget *parent)
    : ErpPage(config.title, config.subtitle, parent)
    , m_config(std::move(config))
    , m_list(list)
    , m_onAdd(std::move(onAdd))
{
    // The page takes ownership of the list, which is destroyed with it.
    list->setParent(this);
    const QString &area = m_config.area;
    const ErpSemanticColors &sem = ErpTheme::semantic();
    setBreadcrumbs(m_config.breadcrumbs);

    m_refresh = list_parts::refreshButton(area + QStringLiteral("Refresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_list->load(); });
    // Without an add label m_add stays null, and setEmptyTexts() relies on that to leave the
    // action out of the empty state too.
    if (m_config.addLabel.isEmpty()) {
        setActions({m_refresh});
    } else {
        m_add = erpButton(m_config.addLabel, m_config.addIcon, ErpButtonKind::filled, this);
        m_add->setObjectName(area + QStringLiteral("Add"));
        connect(m_add, &QPushButton::clicked, this, [this] { m_onAdd(); });
        setActions({m_refresh, m_add});
    }

    m_column = new QWidget(this);
    auto *col = new QVBoxLayout(m_column);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    QList<QWidget *> cards;
    QList<int> shares;
    // m_cards keeps the order of m_config.cards; syncFrame() and setFigure() address a card by
    // that shared index.
    for (const FinanceBookCard &c : m_config.cards) {
        ErpStatCard *card = list_parts::statCard(c.label, c.icon, QColor::fromRgba(c.accent), c.name, m_column);
        m_cards.append(card);
        cards.append(card);
        // Equal shares give the cards equal weight in the row.
        shares.append(1);
    }
    col->addWidget(new FinanceCardRow(cards, shares, {}, area + QStringLiteral("Figures"), m_column));

    auto *filters = new QWidget(m_column);
    auto *row = new QHBoxLayout(filters);
    m_filterRow = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_chips = new ErpChipGroup(filters);
    m_chips->setObjectName(area + QStringLiteral("Chips"));
    for (const auto &[code, label] : m_config.chips)
        m_chips->addChip(label, code)
            ->setObjectName(area + QStringLiteral("Chip_") + (code.isEmpty() ? QStringLiteral("all") : code));
    m_chips->setValue(QString());
    // Connected after the initial value is set, so selecting the first chip here cannot reach
    // onChip.
    connect(m_chips, &ErpChipGroup::chosen, this,
            [onChip = std::move(onChip)](const QVariant &v) { onChip(v.toString()); });
    row->addWidget(m_chips);
    row->addStretch(1);
    m_capped = erpLabel(QString(), ErpText::caption(), sem.warningColor, filters);
    m_capped->setObjectName(area + QStringLiteral("Capped"));
    m_capped->setVisible(false);
    row->addWidget(m_capped);
    m_count = erpLabel(QString(), ErpText::caption(), sem.textFaint, filters);
    m_count->setObjectName(area + QStringLiteral("Count"));
    row->addWidget(m_count);
    col->addWidget(filters);

    setBody(m_column);
    setBodyScrollsWhenShort(true);
    // The viewport's resizes drive the table's height; until setTable() has created m_body,
    // eventFilter() ignores them.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll")))
        scroll->viewport()->installEventFilter(this);
}

FinanceBookPage::~FinanceBookPage() = default;

// Must run before setEmptyTexts(), which needs m_body. Binding is left to the derived page's call
// because rebuild() is pure virtual here and cannot be called from this class's constructor.
void FinanceBookPage::setTable(ErpDataTableView *table, std::function<int()> shownRows)
{
    ErpPagedListOptions options;
    options.area = m_config.area;
    options.hasFooter = false;
    options.skeletonRows = m_config.skeletonRows;
    options.skeletonRowHeight = m_config.skeletonRowHeight;
    options.retryKind = ErpButtonKind::outlined;
    m_body = new ErpPagedListBody(table, table->verticalScrollBar(), options, m_column);
    m_body->emptyState()->setIcon(ErpIcons::icon(m_config.emptyIcon, ErpTheme::semantic().textFaint, 40));
    // The cast holds because the constructor gives m_column a QVBoxLayout; the stretch of 1 lets
    // the table take the height left over.
    static_cast<QVBoxLayout *>(m_column->layout())->addWidget(m_body, 1);
    // Measures once by hand, since the viewport may have had its last resize before m_body
    // existed: 459 px fixes the list at 320, 460 leaves it free to fill.
    if (auto *scroll = findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll")))
        m_body->setListHeight(scroll->viewport()->height() < kTallFrom ? std::optional<int>(kShortListHeight)
                                                                       : std::nullopt);
    bindWholeList(this, m_body, m_list, std::move(shownRows), [this] { rebuild(); });
}

// One search field per page: a second call returns without adding a field or connecting its
// callback.
void FinanceBookPage::addSearch(const QString &hint, int width, std::function<void(QString)> typed)
{
    if (m_search)
        return;
    const ErpSearchField field = erpSearchField(hint, m_config.area, m_chips->parentWidget(), {.width = width});
    m_search = field.edit;
    // Right after the chips, before the stretch that pushes the count to the row's end.
    m_filterRow->insertWidget(m_filterRow->indexOf(m_chips) + 1, m_search);
    erpConnectSearch(field, typed, typed);
}

void FinanceBookPage::syncFrame(const QString &filter, int shown)
{
    m_refresh->setEnabled(!m_list->loading());
    {
        // The chip follows the list's filter with signals blocked; otherwise setting it from
        // rebuild() could come back through onChip as a new choice.
        const QSignalBlocker block(m_chips);
        m_chips->setValue(filter);
    }
    // Until a first read succeeds, figure() puts its placeholder here, so an unread book does not
    // claim to have 0 rows.
    m_count->setText(
        list_parts::figure(m_list->readOnce(), QStringLiteral("共 %1 %2").arg(shown).arg(m_config.countUnit)));
    const bool capped = m_list->capped();
    m_capped->setText(QStringLiteral("只显示前 %1 条").arg(CappedListController::kPerPage));
    m_capped->setVisible(capped);
    for (int i = 0; i < m_cards.size(); ++i) {
        ErpStatCard *card = m_cards.at(i);
        card->setLoading(m_list->loading());
        // Figures over a capped book count what was read, and say so.
        const QString label = m_config.cards.at(i).label;
        // Built from the configured label each time, so the note is not appended twice and
        // disappears once the list is no longer capped.
        card->setLabel(capped && m_config.cardsCountRows
                           ? label + QStringLiteral("（前 %1 条）").arg(CappedListController::kPerPage)
                           : label);
    }
}

// The index must be that of a configured card, as at() does no recovery for one out of range.
void FinanceBookPage::setFigure(int i, const QString &value, const QString &suffix)
{
    const bool read = m_list->readOnce();
    ErpStatCard *target = m_cards.at(i);
    target->setValue(list_parts::figure(read, value));
    target->setSuffix(read ? suffix : QString());
}

// anyHeld means the book has entries and the filter hides them, so adding one is not offered in
// that case.
void FinanceBookPage::setEmptyTexts(bool anyHeld, const QString &filteredTitle, const QString &filteredMessage,
                                    const QString &emptyTitle, const QString &emptyMessage)
{
    ErpEmptyState *empty = m_body->emptyState();
    if (anyHeld) {
        empty->setTitle(filteredTitle);
        empty->setMessage(filteredMessage);
        // Clears the add action that an earlier, truly empty state may have left.
        empty->setAction(QString(), {});
    } else {
        empty->setTitle(emptyTitle);
        empty->setMessage(emptyMessage);
        if (m_add)
            empty->setAction(m_config.addLabel, [this] { m_onAdd(); });
        else
            empty->setAction(QString(), {});
    }
}

bool FinanceBookPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType() && m_body) {
        // A short body scrolls as a whole and keeps the table at a readable height.
        const int available = static_cast<QWidget *>(watched)->height();
        // No value hands the height back to the layout, which undoes the fixed 320 px when the
        // window grows again.
        m_body->setListHeight(available < kTallFrom ? std::optional<int>(kShortListHeight) : std::nullopt);
    }
    // The event is passed on in either case, so the viewport still handles its own resize.
    return ErpPage::eventFilter(watched, event);
}
