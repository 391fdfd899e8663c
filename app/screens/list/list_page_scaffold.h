#pragma once

#include "app/screens/list/list_page_parts.h"
#include "erp_ui/components/erp_field.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class WholeListController;
class ErpChipGroup;
class ErpFlowLayout;
class ErpPage;
class ErpPagedListBody;
class ErpStatCard;
class ListFigureRow;
class PaginatedListBase;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

// A figure card of a list page: its value read from the page's list on every rebuild, "—" until the figures
// are loaded.
struct ListFigure {
    QString label;
    QString icon;
    std::optional<QColor> accent;
    QString name;
    std::function<QString()> value;
    QString suffix;
    // An accent or a suffix that follows the list, read on every rebuild (none: the fixed one above).
    std::function<std::optional<QColor>()> accentOf;
    std::function<QString()> suffixOf;
    std::function<void()> onTap; // a tappable card
};

// What the empty list says: an icon, a title, a message and, when action is not empty, a button that calls
// onAction (with a filter set, the filters are cleared when onAction is none).
struct ListEmptyText {
    QString icon;
    QString title;
    QString message;
    QString action;
    std::function<void()> onAction;
};

// When the figure cards show their placeholders: while the first read runs, while any read runs, or never (their
// dash until a first read).
enum class ListFigurePlaceholders { firstRead, everyRead, none };

// A list page declared: its search, its own filters, its figures and its two empty texts.
struct ListPageConfig {
    QString area; // names: "<area>Refresh", "<area>Toolbar", "<area>Search", "<area>ClearFilters", "<area>Summary"
    ListLook look = ListLook::stock;
    std::optional<ListLook> refreshLook; // "刷新" in another look than the toolbar's parts
    // "刷新" as an icon at the toolbar's end instead of a button of the page's actions; it stays enabled, a click
    // while the list loads reading it again.
    bool refreshInToolbar = false;
    // The search field (none without a hint): typed gets every edit, entered the text on Enter. Without typed the
    // page connects the field itself (searchEdit(), searchClear()).
    QString searchHint;
    int searchWidth = 240;
    ErpSearchFieldOptions searchOptions; // the field's look; its width is searchWidth
    std::function<void(const QString &)> typed;
    std::function<void(const QString &)> entered;
    // The page's own filters, put into the toolbar after the search and before "清空筛选".
    std::function<void(ErpFlowLayout *flow, QWidget *toolbar)> filters;
    std::function<bool()> hasFilter;
    // Every filter off and a reload; the scaffold empties the search field first unless clearKeepsSearch.
    std::function<void()> clearFilters;
    bool clearKeepsSearch = false;
    // "清空筛选" of the page's own: another text, a button's own height rather than the stock look's.
    QString clearFiltersText;
    bool clearFiltersOwnHeight = false;
    QList<ListFigure> figures;
    QList<std::pair<int, int>> figureSteps; // ListFigureRow::setSteps
    int figureSpacing = 12;
    ListFigurePlaceholders figurePlaceholders = ListFigurePlaceholders::firstRead;
    std::function<bool()> figuresLoaded; // none: the list's first page was read
    ListEmptyText empty;
    ListEmptyText emptyFiltered;
    std::function<void()> refresh; // what "刷新" does (none: the list's first page again)

    // A book read whole and narrowed by chips (the finance books; bookPageConfig sets the usual ones), each off by
    // default. chips: (code, label), the empty code first, in a row under the figures ("<area>Chips",
    // "<area>Chip_<code>", "all" for the empty code); chipChosen gets a chosen code, chipOf is the one shown.
    QList<QPair<QString, QString>> chips;
    std::function<void(const QString &)> chipChosen;
    std::function<QString()> chipOf;
    // At that row's end "共 12 笔" ("<area>Count"): countOf rows in countUnit, a dash until the figures are loaded.
    QString countUnit;
    std::function<int()> countOf;
    // The search right after the chips rather than in a toolbar (the page then has none without filters of its own).
    bool searchAfterChips = false;
    // Over a capped list: "只显示前 200 条" ("<area>Capped") before the count while it is capped, and with
    // cappedFigureLabels each figure's label followed by "（前 200 条）" (figures counted over the rows read).
    bool cappedNote = false;
    bool cappedFigureLabels = false;
    // The figures in a ListCardRow ("<area>Figures"): equal shares in one row, one under another when narrow.
    bool figuresInCardRow = false;
    // Below tallFrom px of page body the body scrolls as a whole and the list is shortListHeight high; from it on,
    // the list takes the height left. 0: no rule.
    int tallFrom = 0;
    int shortListHeight = 320;
    // Over a list read whole: figures loaded from the first successful read on (kept through a failed reload of an
    // empty list), and the filtered empty texts only while rows are held (an empty book says so, filtered or not).
    bool figuresFromFirstRead = false;
    bool emptyFilteredWhileHeld = false;
    // The gaps between the figures, a notice and the list body in column() (the top's 12 px stays), and the size
    // of the empty state's icon.
    int columnSpacing = 12;
    int emptyIconSize = 40;
    // For the scaffold made without a list (a report, a partner list of the page's own kind): whether the page's
    // list loads and whether it was read; `refresh` says what "刷新" does.
    std::function<bool()> listLoading;
    std::function<bool()> listLoaded;
};

// The options of a book read whole and narrowed by chips: the plain look, the figures in a ListCardRow with their
// placeholders on every read, the capped note and labels, the 460-px rule, figures from the first read on and the
// filtered empty texts only while rows are held.
ListPageConfig bookPageConfig(const QString &area);

// The parts every list page of an area builds the same way, built from its ListPageConfig: "刷新" (a refresh of
// the list), the toolbar, the figure row and the column of figures and list body; rebuild() copies the list's state
// onto them (refresh enabled while nothing loads, "清空筛选" shown while a filter is set, the figures and their
// placeholders, the empty texts). The page keeps what is its own: its filters' widgets, its table and its row
// actions, and a rebuild of what only it shows.
//
//   m_parts = new ListPageScaffold(this, m_controller, {.area = QStringLiteral("salesReturn"), …});
//   setActions({m_parts->refreshButton()});
//   setToolbar(m_parts->toolbar());
//   setBody(m_parts->column(m_body));
//   bindPagedTable(this, m_controller, m_table, m_body, [this] { m_parts->rebuild(); rebuild(); });
class ListPageScaffold : public QObject
{
    Q_OBJECT
public:
    ListPageScaffold(ErpPage *page, PaginatedListBase *list, ListPageConfig config);
    // Over a list read whole: "刷新" loads it again (unless config.refresh), its figures are loaded once it holds
    // rows or a read has settled.
    ListPageScaffold(ErpPage *page, WholeListController *list, ListPageConfig config);
    // Over a list of the page's own kind, neither paged nor read whole: config.listLoading, listLoaded and refresh
    // stand for it.
    ListPageScaffold(ErpPage *page, ListPageConfig config);
    // Over a controller with filters of its own (hasFilter(), clearFilters()): the config's hooks default to them.
    template <typename List>
    requires requires(List &l)
    {
        l.hasFilter();
        l.clearFilters();
    }
    ListPageScaffold(ErpPage *page, List *list, ListPageConfig config)
        : ListPageScaffold(page, listOf(list), withFilterHooks(list, std::move(config)))
    {
    }

    QPushButton *refreshButton() const { return m_refresh; } // none with refreshInToolbar
    QWidget *toolbar() const { return m_toolbar; }           // none without a search or filters of the page's own
    QLineEdit *searchEdit() const { return m_search; }
    QAction *searchClear() const { return m_searchClear; }
    QPushButton *clearFiltersButton() const { return m_clearFilters; }
    ListFigureRow *figureRow() const { return m_figures; } // none with figuresInCardRow
    ErpStatCard *card(int index) const { return m_cards.value(index); }
    ErpChipGroup *chips() const { return m_chips; }
    QLabel *countLabel() const { return m_count; }
    QLabel *cappedLabel() const { return m_cappedNote; }

    // The figures over the list body (the body's empty state follows the config), and a notice of the page's own
    // between them when given (12 px under the figures; the page shows and hides it).
    QWidget *column(ErpPagedListBody *body, QWidget *notice = nullptr);
    // A body in a column of the page's own, its empty texts read on every rebuild (a report under its tabs, a
    // statement beside its partner list); none leaves the texts as they are (the body shows no empty state now).
    void addBody(ErpPagedListBody *body, std::function<std::optional<ListEmptyText>()> emptyOf);
    void rebuild();
    // The search field emptied (unless clearKeepsSearch) and every filter off.
    void clearFiltersAndField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    template <typename List> static auto listOf(List *list)
    {
        if constexpr (std::is_base_of_v<WholeListController, List>)
            return static_cast<WholeListController *>(list);
        else
            return static_cast<PaginatedListBase *>(list);
    }
    template <typename List> static ListPageConfig withFilterHooks(List *list, ListPageConfig config)
    {
        if (!config.hasFilter)
            config.hasFilter = [list] { return list->hasFilter(); };
        if (!config.clearFilters)
            config.clearFilters = [list] { list->clearFilters(); };
        return config;
    }

    // What "刷新" does, as a button or as the toolbar's icon.
    void readAgain();
    void showEmpty(ErpPagedListBody *body, const ListEmptyText &text, std::function<void()> fallback);
    QWidget *buildChipRow(ErpPage *page);
    void placeListHeight(int available);
    void rebuildChipRow(bool figuresLoaded);

    bool listLoading() const;
    bool listLoaded() const;

    PaginatedListBase *m_list;
    WholeListController *m_whole = nullptr;
    ListPageConfig m_config;
    QPushButton *m_refresh = nullptr;
    QToolButton *m_refreshIcon = nullptr;
    QWidget *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchClear = nullptr;
    QPushButton *m_clearFilters = nullptr;
    ListFigureRow *m_figures = nullptr;
    QList<ErpStatCard *> m_cards;
    ErpPagedListBody *m_body = nullptr;
    ErpPage *m_page = nullptr;
    QWidget *m_figureWidget = nullptr; // the figure row or the card row
    bool m_figuresHeld = false;        // hidden until column() places them
    QWidget *m_chipRow = nullptr;
    ErpChipGroup *m_chips = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_cappedNote = nullptr;
    QList<std::pair<ErpPagedListBody *, std::function<std::optional<ListEmptyText>()>>> m_ownBodies;
};
