#include "list_page_scaffold.h"

#include "app/state/paginated_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

ListPageScaffold::ListPageScaffold(ErpPage *page, PaginatedListBase *list, ListPageConfig config)
    : QObject(page)
    , m_list(list)
    , m_config(std::move(config))
{
    const QString &area = m_config.area;
    if (!m_config.refreshInToolbar)
        m_refresh = list_parts::refreshButton(area + QStringLiteral("Refresh"), page,
                                              m_config.refreshLook.value_or(m_config.look), list);

    ErpFlowLayout *flow = nullptr;
    m_toolbar = list_parts::toolbar({}, area + QStringLiteral("Toolbar"), page, m_config.look, &flow);
    if (!m_config.searchHint.isEmpty()) {
        ErpSearchFieldOptions options = m_config.searchOptions;
        options.width = m_config.searchWidth;
        const ErpSearchField search = erpSearchField(m_config.searchHint, area, m_toolbar, options);
        if (m_config.typed)
            erpConnectSearch(search, m_config.typed, m_config.entered);
        m_search = search.edit;
        m_searchClear = search.clear;
        flow->addWidget(m_search);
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
    if (m_config.refreshInToolbar) {
        m_refreshIcon = erpIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), m_toolbar);
        m_refreshIcon->setObjectName(area + QStringLiteral("Refresh"));
        connect(m_refreshIcon, &QToolButton::clicked, list, [list] { list->refresh(); });
        flow->addWidget(m_refreshIcon);
    }

    m_figures = new ListFigureRow(area + QStringLiteral("Summary"), page, m_config.figureSpacing);
    for (const ListFigure &f : std::as_const(m_config.figures))
        m_cards.append(m_figures->addCard(f.label, f.icon, f.accent, f.name, f.suffix));
    if (!m_config.figureSteps.isEmpty())
        m_figures->setSteps(m_config.figureSteps);
}

QWidget *ListPageScaffold::column(ErpPagedListBody *body)
{
    m_body = body;
    return list_parts::listColumn(m_figures, body, m_figures->parentWidget());
}

void ListPageScaffold::rebuild()
{
    const bool loading = m_list->loading();
    if (m_refresh)
        m_refresh->setEnabled(!loading);
    const bool filtered = m_config.hasFilter && m_config.hasFilter();
    m_clearFilters->setVisible(filtered);

    if (m_config.figurePlaceholders)
        m_figures->setLoading(loading && !m_list->loaded());
    const bool figuresLoaded = m_config.figuresLoaded ? m_config.figuresLoaded() : m_list->loaded();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const ListFigure &f = m_config.figures[i];
        m_cards[i]->setValue(list_parts::figure(figuresLoaded, f.value()));
        if (f.accentOf)
            m_cards[i]->setAccent(f.accentOf());
        if (f.suffixOf)
            m_cards[i]->setSuffix(f.suffixOf());
    }

    if (m_body) {
        if (filtered)
            showEmpty(m_config.emptyFiltered, [this] { clearFiltersAndField(); });
        else
            showEmpty(m_config.empty, {});
    }
}

void ListPageScaffold::showEmpty(const ListEmptyText &text, std::function<void()> fallback)
{
    ErpEmptyState *empty = m_body->emptyState();
    empty->setIcon(ErpIcons::icon(text.icon, ErpTheme::semantic().textFaint, 40));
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
