#include "list_page_scaffold.h"

#include "app/state/membership_controllers.h"
#include "app/state/paginated_list_controller.h"
#include "app/state/whole_list_controller.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_error_card.h"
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
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

ListPageScaffold::ListPageScaffold(QWidget *page, PaginatedListBase *list, ListPageConfig config)
    : QObject(page)
    , m_list(list)
    , m_config(std::move(config))
{
    const QString &area = m_config.area;
    if (!m_config.refreshInToolbar && !m_config.refreshByPage) {
        m_refresh = list_parts::refreshButton(area + QStringLiteral("Refresh"), page,
                                              m_config.refreshLook.value_or(m_config.look), nullptr);
        connect(m_refresh, &QPushButton::clicked, this, &ListPageScaffold::readAgain);
    }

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
    if (m_config.noClearFilters) {
        delete m_clearFilters;
        m_clearFilters = nullptr;
    }
    // A page of no search or filters of its own has no toolbar, nor "清空筛选".
    if (m_config.searchHint.isEmpty() && !m_config.filters && !m_config.refreshInToolbar) {
        delete m_toolbar;
        m_toolbar = nullptr;
        m_clearFilters = nullptr;
    }
    if (m_config.refreshInToolbar) {
        m_refreshIcon = erpIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), m_toolbar);
        m_refreshIcon->setObjectName(area + QStringLiteral("Refresh"));
        if (m_config.refreshIconStyleSize)
            m_refreshIcon->setIconSize(QSize());
        connect(m_refreshIcon, &QToolButton::clicked, this, &ListPageScaffold::readAgain);
        flow->addWidget(m_refreshIcon);
    }

    m_figures =
        new ListFigureRow(m_config.figureRowName.isEmpty() ? area + QStringLiteral("Summary") : m_config.figureRowName,
                          page, m_config.figureSpacing);
    for (const ListFigure &f : std::as_const(m_config.figures)) {
        ErpStatCard *card = m_figures->addCard(f.label, f.icon, f.accent, f.name, f.suffix);
        if (f.onTap) {
            card->setTappable(true);
            connect(card, &ErpStatCard::tapped, this, f.onTap);
        }
        m_cards.append(card);
    }
    if (!m_config.figureSteps.isEmpty())
        m_figures->setSteps(m_config.figureSteps);
}

ListPageScaffold::ListPageScaffold(QWidget *page, WholeListController *list, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
    m_whole = list;
}

ListPageScaffold::ListPageScaffold(QWidget *page, MemberCenterListBase *list, ListPageConfig config)
    : ListPageScaffold(page, static_cast<PaginatedListBase *>(nullptr), std::move(config))
{
    m_center = list;
}

void ListPageScaffold::readAgain()
{
    if (m_config.refresh)
        m_config.refresh();
    else if (m_whole)
        m_whole->load();
    else if (m_center)
        m_center->load(true);
    else
        m_list->refresh();
}

bool ListPageScaffold::listLoading() const
{
    if (m_center)
        return m_center->loading();
    return m_whole ? m_whole->loading() : m_list->loading();
}

bool ListPageScaffold::listLoaded() const
{
    if (m_center)
        return m_center->readOnce();
    return m_whole ? m_whole->heldCount() > 0 || m_whole->settled() : m_list->loaded();
}

QWidget *ListPageScaffold::faces(QWidget *content)
{
    if (!m_config.firstReadFaces)
        return content;
    const QString &area = m_config.area;
    m_faces = new QStackedWidget(content->parentWidget());
    m_faceSkeleton = list_parts::skeletonCard(m_config.firstReadFaces->first, m_config.firstReadFaces->second,
                                              area + QStringLiteral("Skeleton"));
    m_faces->addWidget(m_faceSkeleton);
    m_faceError = list_parts::errorCard(area + QStringLiteral("Error"));
    connect(m_faceError, &ErpErrorCard::retry, this, &ListPageScaffold::readAgain);
    m_faces->addWidget(m_faceError);
    m_faceContent = content;
    m_faces->addWidget(content);
    return m_faces;
}

ErpPagedView ListPageScaffold::faceShown() const
{
    if (!m_faces)
        return ErpPagedView::rows;
    QWidget *w = m_faces->currentWidget();
    return w == m_faceSkeleton ? ErpPagedView::skeleton : w == m_faceError ? ErpPagedView::error : ErpPagedView::rows;
}

QWidget *ListPageScaffold::column(ErpPagedListBody *body, QWidget *notice)
{
    m_body = body;
    QWidget *page = m_figures->parentWidget();
    if (!notice)
        return list_parts::listColumn(m_figures, body, page);
    auto *top = new QWidget(page);
    auto *col = new QVBoxLayout(top);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addWidget(m_figures);
    col->addWidget(notice);
    return list_parts::listColumn(top, body, page);
}

void ListPageScaffold::rebuild()
{
    const bool loading = listLoading();
    if (m_refresh)
        m_refresh->setEnabled(!loading || m_config.refreshWhileLoading);
    const bool filtered = m_config.hasFilter && m_config.hasFilter();
    if (m_clearFilters)
        m_clearFilters->setVisible(filtered);

    if (m_config.figuresWaiting) {
        m_figures->setLoading(m_config.figuresWaiting());
    } else {
        switch (m_config.figurePlaceholders) {
        case ListFigurePlaceholders::firstRead: m_figures->setLoading(loading && !listLoaded()); break;
        case ListFigurePlaceholders::everyRead: m_figures->setLoading(loading); break;
        case ListFigurePlaceholders::none: break;
        }
    }
    const bool figuresLoaded = m_config.figuresLoaded ? m_config.figuresLoaded() : listLoaded();
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const ListFigure &f = m_config.figures[i];
        m_cards[i]->setValue(list_parts::figure(figuresLoaded, f.value()));
        if (f.accentOf)
            m_cards[i]->setAccent(f.accentOf());
        if (f.suffixOf)
            m_cards[i]->setSuffix(f.suffixOf());
    }

    if (m_faces) {
        // A first read's skeleton and failure stand for the whole content until rows are held or a read has settled.
        const bool none = m_whole    ? m_whole->heldCount() == 0
                          : m_center ? m_center->count() == 0
                                     : m_list->count() == 0;
        const std::optional<QString> error = m_whole    ? m_whole->error()
                                             : m_center ? m_center->error()
                                                        : m_list->error();
        if (none && loading)
            m_faces->setCurrentWidget(m_faceSkeleton);
        else if (none && error) {
            m_faceError->setMessage(*error);
            m_faces->setCurrentWidget(m_faceError);
        } else if (none && !listLoaded())
            m_faces->setCurrentWidget(m_faceSkeleton);
        else
            m_faces->setCurrentWidget(m_faceContent);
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
    empty->setIcon(ErpIcons::icon(text.icon, ErpTheme::semantic().textFaint,
                                  m_config.emptyIconSize > 0 ? m_config.emptyIconSize : 40));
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
