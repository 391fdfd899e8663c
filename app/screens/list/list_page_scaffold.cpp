/*
 * Builds the standing parts of a list page from one config (toolbar, search, chips, figure cards,
 * refresh and add buttons, notes, empty states) and keeps them in step with the page's list. The
 * constructor creates the parts, a column method then arranges them around the list's body, and
 * rebuild copies the current state into them. That state comes from one of three list kinds, or
 * from callbacks of the config, which take precedence where both exist. rebuild takes its inputs
 * afresh on each call, so it has to run again after a change in the list or the filters. Refresh
 * and retry clicks meet in readAgain, clear clicks in clearFiltersAndField.
 */
#include "list_page_scaffold.h"

#include "app/screens/list/list_card_row.h"
#include "app/state/list/capped_list_controller.h"
#include "app/state/members/membership_controllers.h"
#include "app/state/list/paginated_list_controller.h"
#include "app/state/list/whole_list_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

// Creates the parts in dependency order: the chip row comes before the search field that may stand
// in it, the toolbar before its controls, the figures before the head that wraps them. Parts the
// config does not ask for stay null, and the other methods test for that. list may be null; the
// delegating constructors rely on it.
ListPageScaffold::ListPageScaffold(QWidget *page, PaginatedListBase *list, ListPageConfig config)
    : QObject(page)
    , m_list(list)
    , m_config(std::move(config))
    , m_page(page)
{
    // Taken from m_config, since the config parameter has been moved from by now.
    const QString &area = m_config.area;
    const bool ownLayout = m_config.ownLayout;
    if (!m_config.chips.isEmpty() || m_config.cappedNote || !m_config.countUnit.isEmpty())
        m_chipRow = buildChipRow(page);
    // searchAfterChips has an effect only when a chip row was built; otherwise the field goes to
    // the toolbar or the page.
    const bool searchInChips = m_chipRow && m_config.searchAfterChips;
    if (!m_config.refreshInToolbar && !m_config.refreshByPage) {
        // No list is handed to the button, because its click goes to readAgain, which knows which
        // kind of list, or which callback of the page, to read.
        m_refresh = list_parts::refreshButton(area + QStringLiteral("Refresh"), page,
                                              m_config.refreshLook.value_or(m_config.look), nullptr);
        if (m_config.buttonFont)
            m_refresh->setFont(*m_config.buttonFont);
        if (m_config.refreshIconOnly)
            erpMakeIconOnly(m_refresh, QStringLiteral("refresh"), QStringLiteral("刷新"), ErpTheme::current().text);
        connect(m_refresh, &QPushButton::clicked, this, &ListPageScaffold::readAgain);
    }

    // Without a toolbar the parts stand on the page until the page places them.
    ErpFlowLayout *flow = nullptr;
    if (!ownLayout) {
        m_toolbar = list_parts::toolbar({}, area + QStringLiteral("Toolbar"), page, m_config.look, &flow);
        flow->setHorizontalSpacing(m_config.toolbarSpacing);
    }
    // The parent of the loose controls: the toolbar, or the page itself when the page lays out its
    // own parts and flow stays null.
    QWidget *holder = ownLayout ? page : m_toolbar;
    // Runs at most once, before or after the page's filters. The flow layout shows its controls in
    // the order they were added, so the moment of the call decides where the field stands.
    const auto addSearch = [&] {
        if (m_config.searchHint.isEmpty())
            return;
        ErpSearchFieldOptions options = m_config.searchOptions;
        options.width = m_config.searchWidth;
        const ErpSearchField search =
            erpSearchField(m_config.searchHint, area, searchInChips ? m_chipRow : holder, options);
        // When only typing is handled, an empty function stands in for the enter handler, so the
        // connection gets a callable one in either case.
        if (m_config.typed)
            erpConnectSearch(search, m_config.typed,
                             m_config.entered ? m_config.entered
                                              : std::function<void(const QString &)>([](const QString &) {}));
        m_search = search.edit;
        m_searchClear = search.clear;
        if (searchInChips) {
            // Right after the chips, before the stretch that pushes the count to the row's end.
            auto *row = static_cast<QHBoxLayout *>(m_chipRow->layout());
            row->insertWidget(row->indexOf(m_chips) + 1, m_search);
        } else if (flow) {
            flow->addWidget(m_search);
        }
    };
    if (!m_config.searchAfterFilters)
        addSearch();
    // The page adds its own filter controls to the flow here. A page with its own layout has no
    // flow, so its callback is not run.
    if (m_config.filters && flow)
        m_config.filters(flow, m_toolbar);
    if (m_config.searchAfterFilters)
        addSearch();
    if (!m_config.noClearFilters) {
        m_clearFilters = list_parts::clearFiltersButton(area + QStringLiteral("ClearFilters"), holder, m_config.look);
        if (!m_config.clearFiltersText.isEmpty())
            m_clearFilters->setText(m_config.clearFiltersText);
        if (m_config.clearFiltersOwnHeight) {
            // Lifts the fixed or limited height the button was given for its look: a minimum of 0
            // and Qt's largest maximum let its size hint decide again.
            m_clearFilters->setMinimumHeight(0);
            m_clearFilters->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        if (m_config.buttonFont)
            m_clearFilters->setFont(*m_config.buttonFont);
        connect(m_clearFilters, &QPushButton::clicked, this, &ListPageScaffold::clearFiltersAndField);
        if (flow)
            flow->addWidget(m_clearFilters);
    }
    // A page of no search or filters of its own has no toolbar, nor "清空筛选".
    if (!ownLayout && (m_config.searchHint.isEmpty() || searchInChips) && !m_config.filters &&
        !m_config.refreshInToolbar && !m_config.countText) {
        // The clear button is a child of the toolbar and is deleted with it, so both pointers are
        // reset together; rebuild would otherwise write to a deleted button. flow dies here too,
        // and the code below uses it only where the toolbar still exists.
        delete m_toolbar;
        m_toolbar = nullptr;
        m_clearFilters = nullptr;
    }
    if (m_config.refreshInToolbar && m_toolbar) {
        m_refreshIcon = erpIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), m_toolbar);
        m_refreshIcon->setObjectName(area + QStringLiteral("Refresh"));
        // An invalid size makes Qt take the icon size from the style instead of the one set on the
        // button.
        if (m_config.refreshIconStyleSize)
            m_refreshIcon->setIconSize(QSize());
        connect(m_refreshIcon, &QToolButton::clicked, this, &ListPageScaffold::readAgain);
        flow->addWidget(m_refreshIcon);
    }
    if (m_config.countText) {
        // The controls wrap on the left, the count keeps the right end.
        auto *bar = new QWidget(page);
        // The outer bar takes over the toolbar's object name and the inner widget gives it up, so
        // that a lookup or style rule by that name meets one widget, the one that also holds the
        // count.
        bar->setObjectName(m_toolbar->objectName());
        m_toolbar->setObjectName(QString());
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        m_toolbar->setParent(bar);
        row->addWidget(m_toolbar);
        row->addStretch(1);
        m_count = m_config.countFaint ? erpLabel(QString(), ErpText::caption(), ErpTheme::semantic().textFaint, bar)
                                      : erpLabel(QString(), ErpText::bodySmall(), ErpTheme::semantic().textMuted, bar);
        m_count->setObjectName(m_config.countName.isEmpty() ? area + QStringLiteral("Count") : m_config.countName);
        row->addWidget(m_count);
        // From here on the toolbar is the bar with the count, so whoever places m_toolbar places
        // both.
        m_toolbar = bar;
    }

    // No row is left over the page when it has no figures: a body of cards, a tab laying out its parts itself, or a
    // page that shows its figures its own way.
    if (!m_config.noFigures && !m_config.figuresInCardRow &&
        ((!m_config.cardSource && !ownLayout) || !m_config.figures.isEmpty()))
        m_figures = new ListFigureRow(m_config.figureRowName.isEmpty() ? area + QStringLiteral("Summary")
                                                                       : m_config.figureRowName,
                                      page, m_config.figureSpacing);
    // One card is made for each configured figure, in the same order. rebuild pairs m_cards[i]
    // with m_config.figures[i], so no figure may be skipped here, nor the list in m_config changed
    // later.
    for (const ListFigure &f : std::as_const(m_config.figures)) {
        ErpStatCard *card = m_figures ? m_figures->addCard(f.label, f.icon, f.accent, f.name, f.suffix)
                                      : list_parts::statCard(f.label, f.icon, f.accent, f.name, page, f.suffix);
        if (f.onTap) {
            card->setTappable(true);
            connect(card, &ErpStatCard::tapped, this, f.onTap);
        }
        m_cards.append(card);
    }
    if (m_figures && !m_config.figureSteps.isEmpty())
        m_figures->setSteps(m_config.figureSteps);
    // The other form of the figures: the cards stand in a ListCardRow and m_figures stays null, so
    // rebuild sets the placeholders card by card.
    if (m_config.figuresInCardRow) {
        const QList<QWidget *> cards(m_cards.cbegin(), m_cards.cend());
        m_cardRow = new ListCardRow(cards, QList<int>(cards.size(), 1), {}, area + QStringLiteral("Figures"), page);
    }

    if (!m_config.statusChips.isEmpty()) {
        const ErpThemeData &th = ErpTheme::current();
        m_statusChips = new ErpChipGroup(page, 8);
        m_statusChips->setObjectName(area + QStringLiteral("Chips"));
        for (const ListStatusChip &c : std::as_const(m_config.statusChips)) {
            ErpChip *chip = m_statusChips->addChip(c.label, c.value);
            chip->setObjectName(area + QStringLiteral("Chip_") + c.value);
            // The kit's chip, chosen filled in the brand teal; the others stand on the surface colour.
            chip->setColors(th.surface, th.semantic.textMuted, th.semantic.borderColor);
        }
        m_statusChips->setValue(m_config.statusChosen);
        // The handler looks up statusPicked at the time of the click and passes the chip's value
        // as a string.
        connect(m_statusChips, &ErpChipGroup::chosen, this, [this](const QVariant &value) {
            if (m_config.statusPicked)
                m_config.statusPicked(value.toString());
        });
    }

    if (m_config.cardSource) {
        m_cardView = new CardListView;
        m_cardView->setObjectName(area + QStringLiteral("Cards"));
        m_cardView->setSource(*m_config.cardSource);
        // A distance of 0 or less turns loading by scroll off: the body gets no scroll bar to
        // watch, and the default distance merely fills the option. With 300, the body watches the
        // view's scroll bar and 300 is passed on.
        const int distance = m_config.cardLoadMoreDistance;
        m_cardBody =
            new ErpPagedListBody(m_cardView, distance > 0 ? m_cardView->verticalScrollBar() : nullptr,
                                 list_parts::cardListOptions(area, 6, m_config.cardSkeletonHeight,
                                                             distance > 0 ? distance : ErpMetrics::loadMoreDistance),
                                 page);
        // Set here already, so that rebuild finds the empty state of the cards even if the page
        // never calls column.
        m_body = m_cardBody;
        // Only a paginated list is connected to the view here. For the other list kinds m_list is
        // null.
        if (m_list) {
            connect(m_list, &PaginatedListBase::rowsReset, m_cardView, &CardListView::resetCards);
            connect(m_list, &PaginatedListBase::rowsAppended, m_cardView, &CardListView::cardsAppended);
        }
    }
    if (!m_config.addText.isEmpty()) {
        // The head holds the figures and the add button in one layout, whose direction placeHead
        // turns when they do not fit side by side. The figures take the stretch, the button its
        // own width.
        m_head = new QWidget(page);
        m_head->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        m_headLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_head);
        m_headLayout->setContentsMargins(0, 0, 0, 0);
        m_headLayout->setSpacing(m_config.addSpacing);
        m_headLayout->addWidget(m_figures, 1);
        m_add = erpButton(m_config.addText, m_config.addIcon, ErpButtonKind::filled, m_head);
        m_add->setObjectName(area + QStringLiteral("Add"));
        if (m_config.add)
            connect(m_add, &QPushButton::clicked, this, m_config.add);
        m_headLayout->addWidget(m_add, 0, Qt::AlignVCenter);
        // Each resize of the head runs placeHead again through eventFilter.
        m_head->installEventFilter(this);
    }
    // The note starts hidden; rebuild shows it once capOf reports a total above the number held.
    if (m_config.capOf) {
        m_cap = new ErpBanner(page);
        m_cap->setObjectName(area + QStringLiteral("Cap"));
        m_cap->setSpacingBelow(8);
        m_cap->hide();
    }
    // The widget that stands for the figures in the columns: the figure row, else the card row,
    // else null, which column takes as a page without figures.
    m_figuresTop = m_figures ? static_cast<QWidget *>(m_figures) : m_cardRow;
    // Figures and the page's trailing widget share one row, and that row replaces the bare figures
    // as m_figuresTop.
    if (m_config.figuresTrailing) {
        auto *top = new QWidget(page);
        auto *row = new QHBoxLayout(top);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(m_figures, 1);
        m_config.figuresTrailing->setParent(top);
        row->addWidget(m_config.figuresTrailing, 0, Qt::AlignVCenter);
        m_figuresTop = top;
    }
}

// Lays out the chips on the left and the capped note and count on the right. The layout must stay
// a QHBoxLayout with m_chips directly in it: the constructor casts to that type and finds the
// place of the search field by the index of the chips.
QWidget *ListPageScaffold::buildChipRow(QWidget *page)
{
    const QString &area = m_config.area;
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *filters = new QWidget(page);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_chips = new ErpChipGroup(filters);
    m_chips->setObjectName(area + QStringLiteral("Chips"));
    // A chip without a code would get a name ending in the underscore, so it is named with "all":
    // for area "orders" the names are "ordersChip_all" and, for code "open", "ordersChip_open".
    for (const auto &[code, label] : std::as_const(m_config.chips))
        m_chips->addChip(label, code)
            ->setObjectName(area + QStringLiteral("Chip_") + (code.isEmpty() ? QStringLiteral("all") : code));
    m_chips->setValue(QString());
    connect(m_chips, &ErpChipGroup::chosen, this, [this](const QVariant &v) {
        if (m_config.chipChosen)
            m_config.chipChosen(v.toString());
    });
    row->addWidget(m_chips);
    // The stretch takes the free width, so what is added after it sits at the right end.
    row->addStretch(1);
    if (m_config.cappedNote) {
        m_cappedNote = erpLabel(QString(), ErpText::caption(), sem.warningColor, filters);
        m_cappedNote->setObjectName(area + QStringLiteral("Capped"));
        m_cappedNote->setVisible(false);
        row->addWidget(m_cappedNote);
    }
    if (!m_config.countUnit.isEmpty()) {
        m_bookCount = erpLabel(QString(), ErpText::caption(), sem.textFaint, filters);
        m_bookCount->setObjectName(area + QStringLiteral("Count"));
        row->addWidget(m_bookCount);
    }
    return filters;
}

// Presets for a page over a list read whole: figures in a card row, placeholders on every read,
// and the notes for a capped list. The caller adds chips, figures and texts to the returned copy.
// Below a height of 460 px the list is held at 320 px, see placeListHeight.
ListPageConfig bookPageConfig(const QString &area)
{
    ListPageConfig c;
    c.area = area;
    c.look = ListLook::plain;
    c.figurePlaceholders = ListFigurePlaceholders::everyRead;
    c.cappedNote = true;
    c.cappedFigureLabels = true;
    c.figuresInCardRow = true;
    c.tallFrom = 460;
    c.shortListHeight = 320;
    c.figuresFromFirstRead = true;
    c.emptyFilteredWhileHeld = true;
    return c;
}

// The shared constructor runs to its end before m_whole is set, so nothing in it may depend on the
// list. What differs by list kind is decided later, in methods such as rebuild and readAgain.
ListPageScaffold::ListPageScaffold(QWidget *page, WholeListController *list, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
    m_whole = list;
}

// As with the whole list, m_center is set only after the shared constructor has finished.
ListPageScaffold::ListPageScaffold(QWidget *page, MemberCenterListBase *list, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
    m_center = list;
}

// For a page that holds its data itself: without a list, loading and loaded are false unless the
// config's callbacks say otherwise, and readAgain does nothing without a refresh callback.
ListPageScaffold::ListPageScaffold(QWidget *page, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
}

// Registers a further body whose empty state rebuild fills. emptyOf is called on each rebuild and
// must be callable; when it returns none, the texts shown stay as they are. The body must live as
// long as rebuild may run.
void ListPageScaffold::addBody(ErpPagedListBody *body, std::function<std::optional<ListEmptyText>()> emptyOf)
{
    m_ownBodies.append({body, std::move(emptyOf)});
}

// Watches the head for its width and the page's viewport for its height. It hands the event on to
// the base class, so the watched widgets still get their resize.
bool ListPageScaffold::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_head && event->type() == QEvent::Resize)
        placeHead();
    if (watched == m_viewport && event->type() == QEvent::Resize)
        placeListHeight(m_viewport->height());
    return QObject::eventFilter(watched, event);
}

// available is the viewport's height. With tallFrom 460 and shortListHeight 320, a height of 459
// fixes the list at 320 px, while 460 passes none and lifts the fixed height. A tallFrom of 0
// switches this off.
void ListPageScaffold::placeListHeight(int available)
{
    // A short body scrolls as a whole and keeps the list at a readable height.
    if (m_body && m_config.tallFrom > 0)
        m_body->setListHeight(available < m_config.tallFrom ? std::optional<int>(m_config.shortListHeight)
                                                            : std::nullopt);
}

// Relies on the item order of list_parts::listColumn: gap, figures, gap, list, so index 2 is the
// gap over the body. If that item were a widget, spacerItem would return null and the column would
// stay unchanged. A bodySpacing of 12 needs no change, as the column comes with it.
QWidget *ListPageScaffold::withBodyGap(QWidget *column) const
{
    // The gap over the body is the third item of the list column (after the top's gap and the figures).
    if (m_config.bodySpacing != 12)
        if (QSpacerItem *gap = column->layout()->itemAt(2)->spacerItem())
            gap->changeSize(0, m_config.bodySpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    return column;
}

// Decides whether the add button fits beside the figures or goes under them. It returns early
// without cards, which also keeps the division by their number valid.
void ListPageScaffold::placeHead()
{
    if (!m_head || m_cards.isEmpty())
        return;
    // The widest size hint among the cards. They share the row equally, so each must get at least
    // this width.
    int needed = 0;
    for (ErpStatCard *card : std::as_const(m_cards)) {
        needed = std::max(needed, card->sizeHint().width());
        // The tooltip carries the value and, after a space, the suffix in full, also where the
        // card is narrow.
        card->setToolTip(card->suffix().isEmpty() ? card->value() : card->value() + QLatin1Char(' ') + card->suffix());
    }
    const int gaps = m_config.figureSpacing * int(m_cards.size() - 1);
    // The width left for one card with the button beside it. For a head of 1000 px, a button of
    // 100, addSpacing 12 and four cards 12 px apart: (1000 - 100 - 12 - 36) / 4 = 213. A card that
    // needs 220 sends the button below.
    const int beside = (m_head->width() - m_add->sizeHint().width() - m_config.addSpacing - gaps) / int(m_cards.size());
    // Measured on the whole window, not the head: in a compact window the button goes under the
    // figures even if it would fit.
    const bool compact = m_add->window() && m_add->window()->width() < ErpMetrics::compactBelow;
    const bool under = compact || beside < needed;
    m_headLayout->setDirection(under ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_headLayout->setSpacing(under ? 8 : m_config.addSpacing);
    m_headLayout->setAlignment(m_add, under ? Qt::AlignRight : Qt::AlignVCenter);
}

// Reads the list again by the first source that exists: the page's own refresh, then the whole
// list, the member list, the paginated list. A refresh callback therefore replaces the list's own
// read and must start it itself if it is wanted.
void ListPageScaffold::readAgain()
{
    if (m_config.refresh)
        m_config.refresh();
    else if (m_whole)
        m_whole->load();
    else if (m_center)
        m_center->load(true);
    else if (m_list)
        m_list->refresh();
}

// The config's callback wins over the list; with neither, nothing counts as loading.
bool ListPageScaffold::listLoading() const
{
    if (m_config.loading)
        return m_config.loading();
    if (m_center)
        return m_center->loading();
    if (!m_list && !m_whole)
        return false;
    // The check above guarantees that m_list is set when m_whole is not.
    return m_whole ? m_whole->loading() : m_list->loading();
}

// Whether there is something to show as read, with the same precedence as listLoading.
bool ListPageScaffold::listLoaded() const
{
    if (m_config.loaded)
        return m_config.loaded();
    if (m_center)
        return m_center->readOnce();
    if (!m_list && !m_whole)
        return false;
    // A whole list counts as loaded as soon as it holds rows, even while it is read again. An
    // empty one counts only once its read has settled.
    return m_whole ? m_whole->heldCount() > 0 || m_whole->settled() : m_list->loaded();
}

// Wraps the content in a stack with a skeleton and an error card for the first read, and an empty
// card if asked. Without firstReadFaces the content comes back unwrapped and rebuild leaves the
// faces alone. The caller must place the returned widget, not the content.
QWidget *ListPageScaffold::faces(QWidget *content)
{
    if (!m_config.firstReadFaces)
        return content;
    const QString &area = m_config.area;
    // The content's parent is read before the content joins the stack, as adding it changes its
    // parent.
    m_faces = new QStackedWidget(content->parentWidget());
    m_faceSkeleton = list_parts::skeletonCard(m_config.firstReadFaces->first, m_config.firstReadFaces->second,
                                              area + QStringLiteral("Skeleton"));
    // Added first, so the stack shows the skeleton until rebuild picks a face.
    m_faces->addWidget(m_faceSkeleton);
    m_faceError = list_parts::errorCard(area + QStringLiteral("Error"));
    connect(m_faceError, &ErpErrorCard::retry, this, &ListPageScaffold::readAgain);
    m_faces->addWidget(m_faceError);
    m_faceContent = content;
    m_faces->addWidget(content);
    if (m_config.facesEmptyCard) {
        m_faceEmpty = new ErpCard;
        m_faceEmpty->setObjectName(area + QStringLiteral("EmptyCard"));
        // rebuild writes the empty texts into this state when no body is set.
        m_empty = new ErpEmptyState;
        m_empty->setObjectName(area + QStringLiteral("Empty"));
        m_faceEmpty->setBody(m_empty);
        m_faces->addWidget(m_faceEmpty);
    }
    return m_faces;
}

// Translates the current face for callers that do not know the stack. Without a stack the content
// is what shows. A missing empty card is null and cannot match, because the stack has a current
// page.
ErpPagedView ListPageScaffold::faceShown() const
{
    if (!m_faces)
        return ErpPagedView::rows;
    QWidget *w = m_faces->currentWidget();
    if (w == m_faceEmpty)
        return ErpPagedView::empty;
    return w == m_faceSkeleton ? ErpPagedView::skeleton : w == m_faceError ? ErpPagedView::error : ErpPagedView::rows;
}

// Arranges the figures, notes and body in one column and remembers the body, whose empty state
// rebuild fills. The result is what the page places; it is the body itself when there are no
// figures. notice is an optional widget of the page's own under the figures.
QWidget *ListPageScaffold::column(ErpPagedListBody *body, QWidget *notice)
{
    m_body = body;
    auto *erpPage = qobject_cast<ErpPage *>(m_page);
    if (m_config.tallFrom > 0 && erpPage) {
        // The height below the toolbar is the page's body scroll's viewport.
        erpPage->setBodyScrollsWhenShort(true);
        // Found by its object name. If no scroll area has that name, the list's height is not
        // adjusted to the page.
        if (auto *scroll = erpPage->findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll"))) {
            m_viewport = scroll->viewport();
            m_viewport->installEventFilter(this);
            // The event filter hears only later resizes, so the present height is applied once by
            // hand.
            placeListHeight(m_viewport->height());
        }
    }
    if (!m_figuresTop) // a body of cards without figures stands alone
        return body;
    QWidget *page = m_page;
    // With an add button the figures already sit in the head, so the head is placed. Placing the
    // figures alone would take them out of it.
    QWidget *figures = m_head ? m_head : m_figuresTop;
    if (m_config.withoutFigureRow) {
        // The figure row is none of the column's: it stays, hidden, for the scaffold's rebuilds.
        m_figures->hide();
        auto *column = new QWidget(page);
        auto *col = new QVBoxLayout(column);
        col->setContentsMargins(0, 12, 0, 0);
        col->setSpacing(0);
        if (m_cap)
            col->addWidget(m_cap);
        if (notice)
            col->addWidget(notice);
        col->addWidget(body, 1);
        return column;
    }
    // Applies only without a notice or cap note; with either, the ordinary column below is built.
    if (m_config.figuresOverRowsOnly && !notice && !m_cap) {
        // Hidden with the space under it, so that the empty state stands where the figures stood; the page gives the
        // space above, over the first read's faces too.
        m_figureBlock = new QWidget(page);
        auto *block = new QVBoxLayout(m_figureBlock);
        block->setContentsMargins(0, 0, 0, 12);
        block->setSpacing(0);
        block->addWidget(figures);
        auto *column = new QWidget(page);
        auto *col = new QVBoxLayout(column);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        col->addWidget(m_figureBlock);
        col->addWidget(body, 1);
        return column;
    }
    // Chips, cap note and notice are folded into one notice widget, so that the end of the method
    // has only two cases.
    if (m_chipRow) {
        // The chips go between the figures and a notice of the page's own.
        if (!notice) {
            notice = m_chipRow;
        } else {
            auto *rows = new QWidget(page);
            auto *lines = new QVBoxLayout(rows);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(12);
            lines->addWidget(m_chipRow);
            lines->addWidget(notice);
            notice = rows;
        }
    }
    // Wrapped after the chips, so the cap note ends above them: from the top the order is figures,
    // cap note, chips, the page's notice.
    if (m_cap) {
        // The note goes between the figures and a notice of the page's own.
        if (!notice) {
            notice = m_cap;
        } else {
            auto *notes = new QWidget(page);
            auto *lines = new QVBoxLayout(notes);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(12);
            lines->addWidget(m_cap);
            lines->addWidget(notice);
            notice = notes;
        }
    }
    if (!notice)
        return withBodyGap(list_parts::listColumn(figures, body, page));
    // Figures and notice become one block, which takes the place of the figures in the list
    // column. That keeps the gap over the body at the index withBodyGap expects.
    auto *top = new QWidget(page);
    auto *col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(m_config.noticeSpacing);
    col->addWidget(figures);
    col->addWidget(notice);
    return withBodyGap(list_parts::listColumn(top, body, page));
}

// For a list widget that contains or surrounds the body: list is placed, while body is kept only
// for its empty state. The gaps here are fixed at 12 px, whatever noticeSpacing and bodySpacing
// say.
QWidget *ListPageScaffold::columnAround(QWidget *list, ErpPagedListBody *body, QWidget *notice)
{
    m_body = body;
    if (!m_figuresTop)
        return list;
    QWidget *page = m_figuresTop->parentWidget();
    if (!notice)
        return list_parts::listColumn(m_figuresTop, list, page);
    auto *top = new QWidget(page);
    auto *col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(m_figuresTop);
    col->addWidget(notice);
    return list_parts::listColumn(top, list, page);
}

// Picks between the two empty texts. For the filtered one, an action without a handler of its own
// clears the filters; for the plain one there is no such fallback.
void ListPageScaffold::showEmptyIn(ErpEmptyState *empty, bool filtered)
{
    if (filtered)
        showEmpty(empty, m_config.emptyFiltered, [this] { clearFiltersAndField(); });
    else
        showEmpty(empty, m_config.empty, {});
}

// Puts the figures over content that is not a paged body. m_body is left as it was.
QWidget *ListPageScaffold::columnOver(QWidget *content)
{
    return list_parts::listColumn(m_head ? m_head : static_cast<QWidget *>(m_figures), content, m_page);
}

// Reads the state of the list and the callbacks once more and writes it to the parts that exist.
// The figures' values are set before placeHead measures the cards, and the empty texts come before
// the loading message that may replace one of them.
void ListPageScaffold::rebuild()
{
    const bool loading = listLoading();
    // Blocks a second read during a running one, unless the config allows it. This concerns the
    // outlined button; the toolbar's icon button is not disabled here.
    if (m_refresh)
        m_refresh->setEnabled(!loading || m_config.refreshWhileLoading);
    const bool filtered = m_config.hasFilter && m_config.hasFilter();
    if (m_clearFilters)
        m_clearFilters->setVisible(filtered);
    if (m_count)
        m_count->setText(m_config.countText());

    // None means that the cards' placeholders are left as they are, which differs from false,
    // which takes them away.
    std::optional<bool> placeholders;
    if (m_figures && m_config.figuresWaiting)
        placeholders = m_config.figuresWaiting();
    else
        switch (m_figures || m_cardRow ? m_config.figurePlaceholders : ListFigurePlaceholders::none) {
        // With firstRead a reload over held rows keeps the old figures in view; with everyRead the
        // placeholders return on each read.
        case ListFigurePlaceholders::firstRead: placeholders = loading && !listLoaded(); break;
        case ListFigurePlaceholders::everyRead: placeholders = loading; break;
        case ListFigurePlaceholders::none: break;
        }
    if (placeholders && m_figures)
        m_figures->setLoading(*placeholders);
    else if (placeholders)
        for (ErpStatCard *card : std::as_const(m_cards))
            card->setLoading(*placeholders);
    // For a whole list, figuresFromFirstRead asks readOnce instead of listLoaded. The config's
    // figuresLoaded then overrides the answer for the cards alone; the chip row's count still goes
    // by readOnce.
    const bool readOnce = m_config.figuresFromFirstRead && m_whole ? m_whole->readOnce() : listLoaded();
    const bool figuresLoaded = m_config.figuresLoaded ? m_config.figuresLoaded() : readOnce;
    // Figures over a capped list count what was read, and say so.
    const bool capped = m_whole && m_whole->capped();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const ListFigure &f = m_config.figures[i];
        // The plain label is written back when the list is no longer capped, so the added part
        // does not stay behind.
        if (m_config.cappedFigureLabels)
            m_cards[i]->setLabel(capped ? f.label + QStringLiteral("（前 %1 条）").arg(CappedListController::kPerPage)
                                        : f.label);
        // value() is called even before anything was loaded, as figure receives the finished
        // string and then chooses the dash. The callbacks must therefore cope with an empty list.
        m_cards[i]->setValue(list_parts::figure(figuresLoaded, f.value()));
        if (f.accentOf)
            m_cards[i]->setAccent(f.accentOf());
        if (f.suffixOf)
            m_cards[i]->setSuffix(f.suffixOf());
    }
    // Has to follow the new values and suffixes, since they change the width a card needs.
    placeHead();
    if (m_chipRow)
        rebuildChipRow(readOnce);
    // The figures and the gap under them show only while rows are held, so an empty list leaves no
    // blank space at the top.
    if (m_figureBlock)
        erpSetShown(m_figureBlock, m_whole    ? m_whole->heldCount() > 0
                                   : m_center ? m_center->count() > 0
                                              : m_list && m_list->count() > 0);
    if (m_cap) {
        // With 200 held of 350 the note is shown; with 200 of 200 it is cleared. isHidden tells of
        // an explicit hide, so the test also holds while the page itself is not on screen.
        const auto [held, total] = m_config.capOf();
        if (total > held)
            m_cap->showMessage(QStringLiteral("只显示前 %1 条，共 %2 条").arg(held).arg(total), ErpBannerTone::info);
        else if (!m_cap->isHidden())
            m_cap->clear();
    }

    if (m_faces) {
        // A first read's skeleton and failure stand for the whole content until rows are held or a read has settled.
        const bool none = m_whole    ? m_whole->heldCount() == 0
                          : m_center ? m_center->count() == 0
                                     : m_list->count() == 0;
        const std::optional<QString> error = m_whole    ? m_whole->error()
                                             : m_center ? m_center->error()
                                                        : m_list->error();
        // facesKeepContent: a list read empty keeps its content while it is read again.
        const bool readOnce = m_whole ? m_whole->readOnce() : listLoaded();
        // The order of the tests decides. Loading comes before the error, so a retry after a
        // failed first read shows the skeleton, not the old message. Every test but the last needs
        // an empty list: once rows are held, a failed reload leaves the content in place.
        if (none && loading && !(m_config.facesKeepContent && readOnce))
            m_faces->setCurrentWidget(m_faceSkeleton);
        else if (none && error) {
            m_faceError->setMessage(*error);
            m_faces->setCurrentWidget(m_faceError);
        } else if (none && !listLoaded() && !(m_config.facesKeepContent && readOnce))
            m_faces->setCurrentWidget(m_faceSkeleton);
        else if (none && m_faceEmpty)
            m_faces->setCurrentWidget(m_faceEmpty);
        else
            m_faces->setCurrentWidget(m_faceContent);
    }

    const bool held = m_whole ? m_whole->heldCount() > 0 : m_list && m_list->count() > 0;
    // The body's empty state is used when there is a body, else the one on the empty card of
    // faces, if that was built.
    if (ErpEmptyState *empty = m_body ? m_body->emptyState() : m_empty) {
        // With emptyFilteredWhileHeld the filtered text depends on held rows: 40 rows held and
        // none matching gives the filtered text, while a list that holds nothing gives the plain
        // one even with a filter set.
        showEmptyIn(empty, m_config.emptyFilteredWhileHeld ? held : filtered);
        // Must follow showEmptyIn, which sets the message too and would overwrite this one.
        if (!m_config.emptyLoadingMessage.isEmpty() && loading)
            empty->setMessage(m_config.emptyLoadingMessage);
    }
    for (const auto &[body, emptyOf] : std::as_const(m_ownBodies))
        if (const std::optional<ListEmptyText> text = emptyOf())
            showEmpty(body->emptyState(), *text, {});
}

// Brings the chips, the count and the capped note up to date. figuresLoaded decides between the
// count and a dash.
void ListPageScaffold::rebuildChipRow(bool figuresLoaded)
{
    if (m_config.chipOf) {
        // The chip is set from the page's state here, so chosen is blocked: it would call
        // chipChosen as if the user had picked the chip.
        const QSignalBlocker block(m_chips);
        m_chips->setValue(m_config.chipOf());
    }
    if (m_bookCount) {
        const int shown = m_config.countOf ? m_config.countOf() : 0;
        m_bookCount->setText(
            list_parts::figure(figuresLoaded, QStringLiteral("共 %1 %2").arg(shown).arg(m_config.countUnit)));
    }
    if (m_cappedNote) {
        m_cappedNote->setText(QStringLiteral("只显示前 %1 条").arg(CappedListController::kPerPage));
        // Only a whole list can be capped, so the note stays hidden for the other kinds.
        m_cappedNote->setVisible(m_whole && m_whole->capped());
    }
}

// Writes one text into an empty state. The same state is used again for different texts, so each
// field is set on every call, and a missing action is set as empty to remove an earlier button.
// messageOf wins over the fixed message, onAction over fallback, and an emptyIconSize of 0 gives
// 40 px.
void ListPageScaffold::showEmpty(ErpEmptyState *empty, const ListEmptyText &text, std::function<void()> fallback)
{
    empty->setIcon(ErpIcons::icon(text.icon, text.iconColor.value_or(ErpTheme::semantic().textFaint),
                                  m_config.emptyIconSize > 0 ? m_config.emptyIconSize : 40));
    empty->setTitle(text.title);
    empty->setMessage(text.messageOf ? text.messageOf() : text.message);
    if (text.action.isEmpty())
        empty->setAction(QString(), {});
    else
        empty->setAction(text.action, text.onAction ? text.onAction : fallback);
}

// Empties the search field first, then lets the page drop its filters. clearKeepsSearch leaves the
// typed text alone, and a page without a search field goes straight to its callback.
void ListPageScaffold::clearFiltersAndField()
{
    if (m_search && !m_config.clearKeepsSearch)
        m_search->clear();
    if (m_config.clearFilters)
        m_config.clearFilters();
}
