#include "list_page_scaffold.h"

#include "app/screens/list/list_card_row.h"
#include "app/state/capped_list_controller.h"
#include "app/state/paginated_list_controller.h"
#include "app/state/whole_list_controller.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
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

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

ListPageScaffold::ListPageScaffold(ErpPage *page, PaginatedListBase *list, ListPageConfig config)
    : QObject(page)
    , m_list(list)
    , m_config(std::move(config))
    , m_page(page)
{
    const QString &area = m_config.area;
    const bool chipRow = !m_config.chips.isEmpty() || m_config.cappedNote || !m_config.countUnit.isEmpty();
    if (chipRow)
        m_chipRow = buildChipRow(page);
    if (!m_config.refreshInToolbar) {
        m_refresh = list_parts::refreshButton(area + QStringLiteral("Refresh"), page,
                                              m_config.refreshLook.value_or(m_config.look), nullptr);
        connect(m_refresh, &QPushButton::clicked, this, &ListPageScaffold::readAgain);
    }

    ErpFlowLayout *flow = nullptr;
    m_toolbar = list_parts::toolbar({}, area + QStringLiteral("Toolbar"), page, m_config.look, &flow);
    const bool searchInToolbar = !m_config.searchHint.isEmpty() && !(m_chipRow && m_config.searchAfterChips);
    if (!m_config.searchHint.isEmpty()) {
        ErpSearchFieldOptions options = m_config.searchOptions;
        options.width = m_config.searchWidth;
        QWidget *home = searchInToolbar ? m_toolbar : m_chipRow;
        const ErpSearchField search = erpSearchField(m_config.searchHint, area, home, options);
        if (m_config.typed)
            erpConnectSearch(search, m_config.typed, m_config.entered);
        m_search = search.edit;
        m_searchClear = search.clear;
        if (searchInToolbar) {
            flow->addWidget(m_search);
        } else {
            // Right after the chips, before the stretch that pushes the count to the row's end.
            auto *row = static_cast<QHBoxLayout *>(m_chipRow->layout());
            row->insertWidget(row->indexOf(m_chips) + 1, m_search);
        }
    }
    if (m_config.filters)
        m_config.filters(flow, m_toolbar);
    m_clearFilters = list_parts::clearFiltersButton(area + QStringLiteral("ClearFilters"), m_toolbar, m_config.look);
    if (!m_config.clearFiltersText.isEmpty())
        m_clearFilters->setText(m_config.clearFiltersText);
    if (m_config.clearFiltersOwnHeight) {
        m_clearFilters->setMinimumHeight(0);
        m_clearFilters->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    connect(m_clearFilters, &QPushButton::clicked, this, &ListPageScaffold::clearFiltersAndField);
    flow->addWidget(m_clearFilters);
    // A page of no search or filters of its own has no toolbar, nor "清空筛选".
    if (!searchInToolbar && !m_config.filters && !m_config.refreshInToolbar) {
        delete m_toolbar;
        m_toolbar = nullptr;
        m_clearFilters = nullptr;
    }
    if (m_config.refreshInToolbar) {
        m_refreshIcon = erpIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), m_toolbar);
        m_refreshIcon->setObjectName(area + QStringLiteral("Refresh"));
        connect(m_refreshIcon, &QToolButton::clicked, this, &ListPageScaffold::readAgain);
        flow->addWidget(m_refreshIcon);
    }

    if (!m_config.figuresInCardRow)
        m_figures = new ListFigureRow(area + QStringLiteral("Summary"), page, m_config.figureSpacing);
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
    if (m_figures) {
        m_figureWidget = m_figures;
    } else {
        const QList<QWidget *> cards(m_cards.cbegin(), m_cards.cend());
        m_figureWidget =
            new ListCardRow(cards, QList<int>(cards.size(), 1), {}, area + QStringLiteral("Figures"), page);
    }
}

QWidget *ListPageScaffold::buildChipRow(ErpPage *page)
{
    const QString &area = m_config.area;
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *filters = new QWidget(page);
    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_chips = new ErpChipGroup(filters);
    m_chips->setObjectName(area + QStringLiteral("Chips"));
    for (const auto &[code, label] : std::as_const(m_config.chips))
        m_chips->addChip(label, code)
            ->setObjectName(area + QStringLiteral("Chip_") + (code.isEmpty() ? QStringLiteral("all") : code));
    m_chips->setValue(QString());
    connect(m_chips, &ErpChipGroup::chosen, this, [this](const QVariant &v) {
        if (m_config.chipChosen)
            m_config.chipChosen(v.toString());
    });
    row->addWidget(m_chips);
    row->addStretch(1);
    if (m_config.cappedNote) {
        m_cappedNote = erpLabel(QString(), ErpText::caption(), sem.warningColor, filters);
        m_cappedNote->setObjectName(area + QStringLiteral("Capped"));
        m_cappedNote->setVisible(false);
        row->addWidget(m_cappedNote);
    }
    if (!m_config.countUnit.isEmpty()) {
        m_count = erpLabel(QString(), ErpText::caption(), sem.textFaint, filters);
        m_count->setObjectName(area + QStringLiteral("Count"));
        row->addWidget(m_count);
    }
    return filters;
}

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

ListPageScaffold::ListPageScaffold(ErpPage *page, WholeListController *list, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
    m_whole = list;
}

ListPageScaffold::ListPageScaffold(ErpPage *page, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
    // Such a page most often lays out its own column (addBody): figures it never places must not stand over it.
    m_figureWidget->hide();
    m_figuresHeld = true;
}

void ListPageScaffold::addBody(ErpPagedListBody *body, std::function<std::optional<ListEmptyText>()> emptyOf)
{
    m_ownBodies.append({body, std::move(emptyOf)});
}

void ListPageScaffold::readAgain()
{
    if (m_config.refresh)
        m_config.refresh();
    else if (m_whole)
        m_whole->load();
    else if (m_list)
        m_list->refresh();
}

bool ListPageScaffold::listLoading() const
{
    if (!m_whole && !m_list)
        return m_config.listLoading && m_config.listLoading();
    return m_whole ? m_whole->loading() : m_list->loading();
}

bool ListPageScaffold::listLoaded() const
{
    if (!m_whole && !m_list)
        return m_config.listLoaded && m_config.listLoaded();
    return m_whole ? m_whole->heldCount() > 0 || m_whole->settled() : m_list->loaded();
}

QWidget *ListPageScaffold::column(ErpPagedListBody *body, QWidget *notice)
{
    m_body = body;
    if (m_config.tallFrom > 0) {
        // The height below the toolbar is the page's body scroll's viewport.
        m_page->setBodyScrollsWhenShort(true);
        if (auto *scroll = m_page->findChild<QScrollArea *>(QStringLiteral("erpPageBodyScroll"))) {
            scroll->viewport()->installEventFilter(this);
            placeListHeight(scroll->viewport()->height());
        }
    }
    if (m_figuresHeld)
        erpSetShown(m_figureWidget, true);
    m_figuresHeld = false;
    QWidget *top = m_figureWidget;
    if (notice || m_chipRow) {
        top = new QWidget(m_page);
        auto *col = new QVBoxLayout(top);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(m_config.columnSpacing);
        col->addWidget(m_figureWidget);
        if (m_chipRow)
            col->addWidget(m_chipRow);
        if (notice)
            col->addWidget(notice);
    }
    QWidget *column = list_parts::listColumn(top, body, m_page);
    // The gap over the body is the third item of the list column (after the top's gap and the figures).
    if (m_config.columnSpacing != 12)
        if (QSpacerItem *gap = column->layout()->itemAt(2)->spacerItem())
            gap->changeSize(0, m_config.columnSpacing, QSizePolicy::Minimum, QSizePolicy::Fixed);
    return column;
}

bool ListPageScaffold::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched->isWidgetType())
        placeListHeight(static_cast<QWidget *>(watched)->height());
    return QObject::eventFilter(watched, event);
}

void ListPageScaffold::placeListHeight(int available)
{
    // A short body scrolls as a whole and keeps the list at a readable height.
    if (m_body && m_config.tallFrom > 0)
        m_body->setListHeight(available < m_config.tallFrom ? std::optional<int>(m_config.shortListHeight)
                                                            : std::nullopt);
}

void ListPageScaffold::rebuild()
{
    const bool loading = listLoading();
    if (m_refresh)
        m_refresh->setEnabled(!loading);
    const bool filtered = m_config.hasFilter && m_config.hasFilter();
    if (m_clearFilters)
        m_clearFilters->setVisible(filtered);

    std::optional<bool> placeholders;
    switch (m_config.figurePlaceholders) {
    case ListFigurePlaceholders::firstRead: placeholders = loading && !listLoaded(); break;
    case ListFigurePlaceholders::everyRead: placeholders = loading; break;
    case ListFigurePlaceholders::none: break;
    }
    if (placeholders && m_figures)
        m_figures->setLoading(*placeholders);
    else if (placeholders)
        for (ErpStatCard *card : std::as_const(m_cards))
            card->setLoading(*placeholders);
    const bool readOnce = m_config.figuresFromFirstRead && m_whole ? m_whole->readOnce() : listLoaded();
    const bool figuresLoaded = m_config.figuresLoaded ? m_config.figuresLoaded() : readOnce;
    // Figures over a capped list count what was read, and say so.
    const bool capped = m_whole && m_whole->capped();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const ListFigure &f = m_config.figures[i];
        if (m_config.cappedFigureLabels)
            m_cards[i]->setLabel(capped ? f.label + QStringLiteral("（前 %1 条）").arg(CappedListController::kPerPage)
                                        : f.label);
        m_cards[i]->setValue(list_parts::figure(figuresLoaded, f.value()));
        if (f.accentOf)
            m_cards[i]->setAccent(f.accentOf());
        if (f.suffixOf)
            m_cards[i]->setSuffix(f.suffixOf());
    }
    if (m_chipRow)
        rebuildChipRow(readOnce);

    if (m_body) {
        const bool held = m_whole ? m_whole->heldCount() > 0 : m_list && m_list->count() > 0;
        if (m_config.emptyFilteredWhileHeld ? held : filtered)
            showEmpty(m_body, m_config.emptyFiltered, [this] { clearFiltersAndField(); });
        else
            showEmpty(m_body, m_config.empty, {});
    }
    for (const auto &[body, emptyOf] : std::as_const(m_ownBodies))
        if (const std::optional<ListEmptyText> text = emptyOf())
            showEmpty(body, *text, {});
}

void ListPageScaffold::rebuildChipRow(bool figuresLoaded)
{
    if (m_config.chipOf) {
        const QSignalBlocker block(m_chips);
        m_chips->setValue(m_config.chipOf());
    }
    if (m_count) {
        const int shown = m_config.countOf ? m_config.countOf() : 0;
        m_count->setText(
            list_parts::figure(figuresLoaded, QStringLiteral("共 %1 %2").arg(shown).arg(m_config.countUnit)));
    }
    if (m_cappedNote) {
        m_cappedNote->setText(QStringLiteral("只显示前 %1 条").arg(CappedListController::kPerPage));
        m_cappedNote->setVisible(m_whole && m_whole->capped());
    }
}

void ListPageScaffold::showEmpty(ErpPagedListBody *body, const ListEmptyText &text, std::function<void()> fallback)
{
    ErpEmptyState *empty = body->emptyState();
    empty->setIcon(ErpIcons::icon(text.icon, ErpTheme::semantic().textFaint, m_config.emptyIconSize));
    empty->setTitle(text.title);
    empty->setMessage(text.message);
    if (text.action.isEmpty())
        empty->setAction(QString(), {});
    else
        empty->setAction(text.action, text.onAction ? text.onAction : fallback);
}

void ListPageScaffold::clearFiltersAndField()
{
    if (m_search && !m_config.clearKeepsSearch)
        m_search->clear();
    if (m_config.clearFilters)
        m_config.clearFilters();
}
