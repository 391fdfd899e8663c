#pragma once

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/cloud/cloud_list_controller.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/layout/erp_page.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>

class ErpChipGroup;
class QPushButton;
class QVBoxLayout;

// What a market list page's header and cards see of its list: the body of the newest answer (the empty object
// before the first), also after a next page.
struct CloudPage {
    QJsonObject raw;
};

// One status chip: the code handed to the request ("all" by the pages' convention for no filter) and its label.
using CloudFilterChip = ListStatusChip;

// The market's list screen on the one list frame: a page (its title, actions and "刷新", F5 and the quiet read of a
// page shown again after a write) around a ListPageScaffold of the market's kind (the chip row, the body of painted
// cards whose next page is asked for within kLoadMoreDistance of the end, the empty texts), and an optional header
// above the list. CloudListScaffold<T> adds the records.
//
// Names, after the page's area ("cloudFavorite"): "<area>Refresh", "<area>Chips" (with one "<area>Chip_<value>"
// per chip), "<area>Header", "<area>Cards", and those of the list body ("<area>Body", "<area>Skeleton",
// "<area>Error", "<area>ErrorText", "<area>Retry", "<area>Empty", "<area>Rows").
class CloudListScaffoldBase : public ErpPage
{
    Q_OBJECT
public:
    static constexpr int kLoadMoreDistance = 300;

    ~CloudListScaffoldBase() override;

    CloudListBase &listBase() const { return *m_list; }
    CardListView *cards() const { return m_cards; }
    ErpPagedListBody *listBody() const { return m_body; }
    ErpChipGroup *chips() const;
    QWidget *header() const { return m_header; }
    QPushButton *refreshButton() const;
    CloudPage cloudPage() const { return CloudPage{m_list->raw()}; }

    // The page's own parts, set in its constructor (the frame is built by then): a header shown above the cards
    // (or under the empty texts, with Config::headerUnderEmpty; never in place of a failure), kept current by the
    // page's onLoaded; actions at the right of the title, before "刷新". The frame takes them.
    void setHeader(QWidget *header);
    void setPageActions(QList<QWidget *> actions);
    // What else the page shows beside the list and "刷新" (and F5) must read again with it: a page has one refresh
    // that reads all it shows.
    void setAlsoOnRefresh(std::function<void()> read);

    // Page 1 anew (the list empties at once); whatever load runs is superseded, so the list shows what the server
    // holds after the page's own action. Answers when that load has ended.
    QCoro::Task<void> reload();

protected:
    struct Texts {
        QString area;
        QString title;
        QStringList breadcrumbs;
        QString emptyTitle;
        QString emptyHint;
        QString emptyIcon = QStringLiteral("inbox");
        QList<CloudFilterChip> filters;
        bool headerUnderEmpty = false;
    };

    CloudListScaffoldBase(CloudListBase *list, Texts texts, QWidget *parent);

    // Called by the typed part once its cards have their source, with the hook called after every successful load.
    void build(CardListView::Source source, std::function<void(const CloudPage &)> onLoaded);

private:
    void sync();
    void placeHeader(bool underEmpty);
    void refreshAll();

    CloudListBase *m_list;
    Texts m_texts;
    std::function<void(const CloudPage &)> m_onLoaded;
    std::function<void()> m_alsoOnRefresh;
    bool m_answered = false;
    ListPageScaffold *m_parts = nullptr;
    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_headerSlot = nullptr;
    QVBoxLayout *m_column = nullptr;
    QVBoxLayout *m_underSlot = nullptr;
    bool m_headerUnder = false;
    int m_bodyMinimum = 0;
};

// The one paged list screen of the market's list pages, over records T. The page says how to ask for one page
// (for the chosen status), how to read one item and how to draw one card; the frame does the rest: the first load
// after the first turn of the event loop, paging to "last_page", the chips, the reload, the loading, error and
// empty faces. A page that changes the list by an action of its own calls reload(); its header and actions it
// sets in its own constructor (setHeader, setPageActions).
//
//   class CloudFavoritesPage : public CloudListScaffold<CloudFavoriteItem> {
//       CloudFavoritesPage(ErpApiClient &api, ErpSession &, QWidget *parent)
//           : CloudListScaffold(api, config(), parent) {}
//   };
template <typename T> class CloudListScaffold : public CloudListScaffoldBase
{
public:
    // One card: its height at a width, its painting (hovered: the index of the button under the pointer, or -1)
    // and its buttons inside its rect.
    struct Card {
        std::function<int(const T &, int width)> height;
        std::function<void(QPainter &, const QRect &, const T &, const CloudPage &, int hovered)> paint;
        std::function<QList<CardButton>(const T &, const QRect &)> buttons;
    };
    struct Config {
        QString area = QStringLiteral("cloud");
        QString title;
        QStringList breadcrumbs;
        CloudListBase::Fetch fetch;
        typename CloudListController<T>::Parse parse;
        Card card;
        QList<CloudFilterChip> filters;
        QString emptyTitle;
        QString emptyHint;
        QString emptyIcon = QStringLiteral("inbox");
        // The header stands under the empty texts while the list is empty (what it offers stays in reach).
        bool headerUnderEmpty = false;
        // After every successful load, with the state taken (the page's header follows it here).
        std::function<void(const CloudPage &)> onLoaded;
    };

    CloudListScaffold(ErpApiClient &api, Config config, QWidget *parent = nullptr)
        : CloudListScaffoldBase(new CloudListController<T>(api, config.parse), textsOf(config), parent)
        , m_config(std::move(config))
        , m_controller(static_cast<CloudListController<T> *>(&listBase()))
    {
        m_controller->setParent(this);
        m_controller->setFetch(m_config.fetch);
        CardListView::Source source;
        source.count = [this] { return m_controller->count(); };
        source.height = [this](int row, int width) {
            return m_config.card.height ? m_config.card.height(m_controller->at(row), width) : 0;
        };
        source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
            if (m_config.card.paint)
                m_config.card.paint(p, rect, m_controller->at(row), cloudPage(), hovered);
        };
        source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
            return m_config.card.buttons ? m_config.card.buttons(m_controller->at(row), rect) : QList<CardButton>{};
        };
        build(std::move(source), m_config.onLoaded);
    }

    CloudListController<T> &controller() const { return *m_controller; }
    QList<T> items() const { return m_controller->items(); }

private:
    static Texts textsOf(const Config &c)
    {
        Texts t;
        t.area = c.area;
        t.title = c.title;
        t.breadcrumbs = c.breadcrumbs;
        t.emptyTitle = c.emptyTitle;
        t.emptyHint = c.emptyHint;
        t.emptyIcon = c.emptyIcon;
        t.filters = c.filters;
        t.headerUnderEmpty = c.headerUnderEmpty;
        return t;
    }

    Config m_config;
    CloudListController<T> *m_controller;
};
