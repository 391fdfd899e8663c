#pragma once

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "erp_ui/components/erp_field.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class ErpChipGroup;
class ErpBanner;
class WholeListController;
class ErpCard;
class ErpEmptyState;
class ErpErrorCard;
class ErpFlowLayout;
class MemberCenterListBase;
enum class ErpPagedView;
class ErpPage;
class ErpEmptyState;
class ErpPagedListBody;
class ErpStatCard;
class ListFigureRow;
class PaginatedListBase;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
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
    std::optional<QColor> iconColor;    // none: the faint text colour
    std::function<QString()> messageOf; // a message that follows the list, read on every rebuild (none: message)
};

// When the figure cards show their placeholders: while the first read runs, while any read runs, or never (their
// dash until a first read).
enum class ListFigurePlaceholders { firstRead, everyRead, none };

// A status chip over a list: the code handed to the list ("all" by the market's convention for none) and its label.
struct ListStatusChip {
    QString value;
    QString label;
};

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

    // Tabs and lists whose refresh differs (a tab laying out the parts itself takes setBody()).
    bool refreshByPage = false; // no "刷新" of its own: the page's "刷新" (or ListRefreshGroup) reads the list
    bool refreshWhileLoading = false; // "刷新" stays enabled while the list loads, a click superseding the read
    bool noClearFilters = false;      // no "清空筛选" in the toolbar (the filtered empty state's action clears)
    // Rows × height of the skeleton card that stands, with the failure card ("<area>Skeleton", "<area>Error"), in
    // place of the whole content of faces() while no row is held and no read has settled (the member levels).
    std::optional<std::pair<int, int>> firstReadFaces;
    // The market's lists: a body of painted cards and status chips over it.
    // cardSource: the scaffold builds the cards ("<area>Cards", cards()) and their body (cardBody(): bare cards, no
    // footer, the failure in place of a list showing no card, a skeleton of cards cardSkeletonHeight high), the
    // cards reset by a first page and extended by a next; a next page is asked for by scrolling within
    // cardLoadMoreDistance of the end (0: never, a list read in one answer). The page sets the body's state.
    std::optional<CardListView::Source> cardSource;
    int cardSkeletonHeight = 72;
    int cardLoadMoreDistance = 0;
    // Chips "<area>Chips" (one "<area>Chip_<value>" each), statusChosen chosen at first; a pick is told to
    // statusPicked (statusChips()).
    QList<ListStatusChip> statusChips;
    QString statusChosen;
    std::function<void(const QString &)> statusPicked;

    // Lists inside a page that reads them itself (the CRM centre's tabs, the dashboards' batch); a tab under its page's
    // "刷新" takes refreshByPage above.
    // "新建" of the list beside its figures ("<area>Add", filled), moved under them, right-aligned, while a card
    // would not show its whole value beside it or in a compact window; each card's tool tip holds its whole line.
    QString addText;
    QString addIcon;
    std::function<void()> add;
    int addSpacing = 12; // between the figures and "新建" beside them
    // The note over the list while it holds fewer rows than the server has (held, total): "只显示前 N 条，共 M
    // 条" ("<area>Cap"); none: no note.
    std::function<std::pair<int, int>()> capOf;
    bool withoutFigureRow = false; // no figures: the note straight over the list, 12 px under the toolbar
    // While a read runs over an empty list of a body without skeleton, the empty state's message says this.
    QString emptyLoadingMessage;
    // The state of a list of none of the scaffold's kinds (ListPageScaffold(page, config)).
    std::function<bool()> loading;
    std::function<bool()> loaded;
    // The figures (and "新建") only while the list holds rows: the empty state (and the faces of firstReadFaces) take
    // their place. column() then starts with the figures: the page gives the space above (the segments).
    bool figuresOverRowsOnly = false;

    // The administration's tabs lay out the parts themselves: no toolbar is made (filters is not asked), the page
    // places the search field, "清空筛选" and the figure row (made only when there are figures), and hands its body
    // to setBody. buttonFont is the font of "刷新" and "清空筛选".
    bool ownLayout = false;
    std::optional<QFont> buttonFont;
    QString figureRowName; // none: "<area>Summary"
    // faces() of a list that may be empty (the roles, the settings): facesEmptyCard shows the empty texts in a card
    // ("<area>EmptyCard" holding "<area>Empty") in place of the content once a read found nothing; facesKeepContent
    // keeps the content, not the skeleton, while a list read empty is read again.
    bool facesEmptyCard = false;
    bool facesKeepContent = false;

    // The stock alerts' tabs and reports, the till's holds and shift (a tab under its page's "刷新" takes
    // refreshByPage, a list of its own kind loading and loaded above).
    bool searchAfterFilters = false; // the search after the page's own filters rather than before them
    // A count in the muted small type at the toolbar's right end ("<area>Count"), read on every rebuild.
    std::function<QString()> countText;
    QWidget *figuresTrailing = nullptr; // a part of the page's own at the figures' right (a "新建" button)
    int noticeSpacing = 12;             // between the figures and column()'s notice
    // No figure row: the page shows its figures its own way (the till's shift card); columnAround() answers the
    // list as it is.
    bool noFigures = false;
    bool countFaint = false; // the count in the faint caption type (the stock reports)
    QString countName;       // the count's name when not "<area>Count"
    int toolbarSpacing = 8;  // between the toolbar's controls

    // The catalogue's pages (products, combos, barcodes, tags): each off by default.
    std::function<bool()> figuresWaiting; // the cards' placeholders while it holds (over figurePlaceholders)
    int emptyIconSize = 0;                // the empty state's icon in px (0: 40)
    bool refreshIconStyleSize = false;    // refreshInToolbar's icon drawn at the style's button icon size, not 20 px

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
    int bodySpacing = 12; // the gap over the list body in column() (the salaries: 8)
    // "刷新" as the kit's icon-only button (its tool tip "刷新"), for a title bar of icon actions (the salaries).
    bool refreshIconOnly = false;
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
    // page: the page, or the tab of a page, that holds the parts.
    ListPageScaffold(QWidget *page, PaginatedListBase *list, ListPageConfig config);
    // Over a list read whole: "刷新" loads it again (unless config.refresh), its figures are loaded once it holds
    // rows or a read has settled.
    ListPageScaffold(QWidget *page, WholeListController *list, ListPageConfig config);
    // Over a member centre list: "刷新" reads page 1 anew, its figures are loaded once a page has been read.
    ListPageScaffold(QWidget *page, MemberCenterListBase *list, ListPageConfig config);
    // Over a list the page reads in a way of its own: config.loading and config.loaded tell its state, config.refresh
    // reads it again.
    ListPageScaffold(QWidget *page, ListPageConfig config);
    // Over a controller with filters of its own (hasFilter(), clearFilters()): the config's hooks default to them.
    template <typename List>
    requires requires(List &l)
    {
        l.hasFilter();
        l.clearFilters();
    }
    ListPageScaffold(QWidget *page, List *list, ListPageConfig config)
        : ListPageScaffold(page, listOf(list), withFilterHooks(list, std::move(config)))
    {
    }

    QPushButton *refreshButton() const { return m_refresh; }   // none with refreshInToolbar
    QToolButton *refreshIcon() const { return m_refreshIcon; } // the toolbar's "刷新" of refreshInToolbar
    QWidget *toolbar() const { return m_toolbar; }             // none without a search or filters of the page's own
    QLineEdit *searchEdit() const { return m_search; }
    QAction *searchClear() const { return m_searchClear; }
    QPushButton *clearFiltersButton() const { return m_clearFilters; }
    // None with ownLayout and no figures, or with figuresInCardRow.
    ListFigureRow *figureRow() const { return m_figures; }
    ErpChipGroup *chips() const { return m_chips; }             // with config.chips
    QLabel *countLabel() const { return m_bookCount; }          // with config.countUnit
    QLabel *cappedLabel() const { return m_cappedNote; }        // with config.cappedNote
    CardListView *cards() const { return m_cardView; }          // with cardSource
    ErpPagedListBody *cardBody() const { return m_cardBody; }   // with cardSource
    ErpChipGroup *statusChips() const { return m_statusChips; } // with statusChips
    QPushButton *addButton() const { return m_add; }            // none without config.addText
    ErpBanner *capNote() const { return m_cap; }                // none without config.capOf
    // The card of config.figures[index].
    ErpStatCard *figureCard(int index) const { return m_cards.value(index); }

    // The figures over the list body (the body's empty state follows the config), and a notice of the page's own
    // between them when given (12 px under the figures; the page shows and hides it).
    QWidget *column(ErpPagedListBody *body, QWidget *notice = nullptr);
    // The list body whose empty texts rebuild() keeps, for a page that lays out the parts itself.
    void setBody(ErpPagedListBody *body) { m_body = body; }
    // With firstReadFaces: content (the page's figures and body) under the first read's skeleton and failure.
    QWidget *faces(QWidget *content);
    // Which of faces() shows: skeleton, error, empty (facesEmptyCard) or rows for the content.
    ErpPagedView faceShown() const;
    ErpErrorCard *firstReadError() const { return m_faceError; }
    // The figures over content of the page's own that holds its lists (tabs of lists, each with its own frame).
    QWidget *columnOver(QWidget *content);
    // An empty state of the page's own (none of a body) whose texts rebuild() keeps; with facesEmptyCard, the card's.
    void attachEmpty(ErpEmptyState *empty) { m_empty = empty; }
    ErpEmptyState *emptyState() const { return m_empty; }
    // The figures over a list in a frame of the page's own (a card holding a banner and the body), whose body's
    // empty state follows the config.
    // A notice of the page's own stands between the figures and the list, 12 px from each; without a paged body
    // (a report's own list card) no empty state follows the config there.
    QWidget *columnAround(QWidget *list, ErpPagedListBody *body, QWidget *notice = nullptr);
    // An empty state of the page's own, outside a paged body (a report tab's faces): config.emptyFiltered's texts
    // when filtered, else config.empty's.
    void showEmptyIn(ErpEmptyState *empty, bool filtered);
    // A body in a column of the page's own, its empty texts read on every rebuild (a report under its tabs, a
    // statement beside its partner list); none leaves the texts as they are (the body shows no empty state now).
    void addBody(ErpPagedListBody *body, std::function<std::optional<ListEmptyText>()> emptyOf);
    void rebuild();
    // The search field emptied (unless clearKeepsSearch) and every filter off.
    void clearFiltersAndField();

private:
    template <typename List> static auto listOf(List *list)
    {
        if constexpr (std::is_base_of_v<WholeListController, List>)
            return static_cast<WholeListController *>(list);
        else if constexpr (std::is_base_of_v<MemberCenterListBase, List>)
            return static_cast<MemberCenterListBase *>(list);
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
    void showEmpty(ErpEmptyState *empty, const ListEmptyText &text, std::function<void()> fallback);

    bool listLoading() const;
    bool listLoaded() const;
    // The figures and "新建" beside them, or under them when the cards would not show their values beside it.
    void placeHead();
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *buildChipRow(QWidget *page);
    void rebuildChipRow(bool figuresLoaded);
    void placeListHeight(int available);
    // The gap over the body of a list column made by list_parts::listColumn, when config.bodySpacing differs.
    QWidget *withBodyGap(QWidget *column) const;

    PaginatedListBase *m_list;
    WholeListController *m_whole = nullptr;
    MemberCenterListBase *m_center = nullptr;
    ListPageConfig m_config;
    QPushButton *m_refresh = nullptr;
    QToolButton *m_refreshIcon = nullptr;
    QWidget *m_toolbar = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_searchClear = nullptr;
    QPushButton *m_clearFilters = nullptr;
    ListFigureRow *m_figures = nullptr;
    QWidget *m_figuresTop = nullptr; // the figures, or the figures and config.figuresTrailing
    QLabel *m_count = nullptr;
    QList<ErpStatCard *> m_cards;
    ErpPagedListBody *m_body = nullptr;
    QStackedWidget *m_faces = nullptr;
    QWidget *m_faceSkeleton = nullptr;
    ErpErrorCard *m_faceError = nullptr;
    QWidget *m_faceContent = nullptr;
    CardListView *m_cardView = nullptr;
    ErpPagedListBody *m_cardBody = nullptr;
    ErpChipGroup *m_statusChips = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_head = nullptr;        // the figures and "新建", with config.addText
    QWidget *m_figureBlock = nullptr; // the figures and the space under them, with figuresOverRowsOnly
    QBoxLayout *m_headLayout = nullptr;
    QPushButton *m_add = nullptr;
    ErpBanner *m_cap = nullptr;
    ErpCard *m_faceEmpty = nullptr;
    ErpEmptyState *m_empty = nullptr;
    QWidget *m_cardRow = nullptr; // the figures with figuresInCardRow
    QWidget *m_chipRow = nullptr;
    ErpChipGroup *m_chips = nullptr;
    QLabel *m_bookCount = nullptr;
    QLabel *m_cappedNote = nullptr;
    QWidget *m_viewport = nullptr; // the page body's, watched for the tall/short rule
    QList<std::pair<ErpPagedListBody *, std::function<std::optional<ListEmptyText>()>>> m_ownBodies;
};
