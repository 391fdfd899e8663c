#pragma once

#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ErpCard;
class ErpErrorCard;
class ErpEmptyState;
class ErpSkeleton;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QStackedWidget;

// What a list body shows of a server-paged list. The app fills it from its list controller on every change.
struct ErpPagedState {
    bool loading = false;         // a first page is on its way
    bool loadingMore = false;     // a next page is on its way
    bool loaded = false;          // a first page has been taken once
    std::optional<QString> error; // the newest failure's message
    int shown = 0;                // rows the view shows
    int held = 0;                 // records held
    int total = 0;                // the server's count for the current filters
    bool hasMore = false;         // another page can be asked for now
    bool complete = false;        // every record of the current filters is held
};

// Which of its four faces the body shows.
enum class ErpPagedView { skeleton, error, empty, rows };

// When a failure takes the body's place (the one choice the list pages differ in): only while nothing was ever
// loaded, or whenever no row is shown (a loaded empty list whose reload fails then shows the failure).
enum class ErpPagedErrorRule { nothingLoaded, noRows };

// The rule, first case that holds: never loaded and no failure (loading, or about to): skeleton; the failure
// by the page's rule: error; no rows: empty; else rows.
ErpPagedView erpPagedViewFor(const ErpPagedState &state, ErpPagedErrorRule rule);

// The small choices of a page; the defaults are those of the master list pages.
struct ErpPagedListOptions {
    QString area;           // objectName prefix: "<area>Body", "<area>Skeleton", … (see ErpPagedListBody)
    bool carded = true;     // skeleton, error and empty state each in a card (else bare)
    bool rowsCarded = true; // the rows view in a bordered card (else bare: a list of cards of its own)
    bool hasFooter = true;  // false: no count and no "加载更多" (a page that pages by scrolling only)
    // The scroll rule's distance: the next page is asked for this close to the end.
    int loadMoreDistance = ErpMetrics::loadMoreDistance;
    int skeletonRows = 12;
    qreal skeletonRowHeight = 46;
    ErpPagedErrorRule errorRule = ErpPagedErrorRule::nothingLoaded;
    bool hasRetry = true; // false: the failure says itself only (the page's own "刷新" serves)
    QString retryLabel = QStringLiteral("重试");
    ErpButtonKind retryKind = ErpButtonKind::outlined;
    QString retryIcon; // an ErpIcons name, none by default
    int errorMaxWidth = 400;
    bool errorCard = false; // the failure as the kit's ErpErrorCard ("<area>Error"), in no other card
    ErpButtonKind loadMoreKind = ErpButtonKind::outlined;
    bool progressOnTop = false;   // the 2-px bar over the rows' top edge (else under the rows)
    bool footerNeedsRows = false; // the footer only once loaded with at least one row
    QString allLoadedText;        // said in place of "加载更多" once complete (none: nothing)
    QString footerHint;           // a small faint note after the count ("点击任意行查看…"; none: nothing)
    // The footer's count; default "共 <total> 条 · 已加载 <held>".
    std::function<QString(const ErpPagedState &)> footerText;
    // The failure as its message alone, centred in small muted type: no icon and no retry (the page's own "刷新"
    // serves). Its face is "<area>Error", the message "<area>ErrorText".
    bool errorTextOnly = false;

    // The business list pages whose table stands in its own bordered box: a bare 12-row skeleton of 44 px,
    // a failure in place of a list that shows no row (max. 380 wide, a filled "重新加载" with its icon), the
    // 2-px bar over the rows, a text "加载更多", and the footer only under rows, ending in "已加载全部".
    static ErpPagedListOptions tablePage(const QString &area);
};

// The body of every server-paged list page: the rows view inside a card, the skeleton while the first page
// loads, the failure with its retry button, the empty state, a 2-px bar while the next page loads, the footer
// with the count and "加载更多", and the scroll rule (the next page within the options' loadMoreDistance of the
// end, ErpMetrics::loadMoreDistance unless set). It shows state and asks; the page (app/) binds it to its list
// controller.
//
//   auto *body = new ErpPagedListBody(table, table->verticalScrollBar(), {.area = QStringLiteral("product")});
//   bindPagedList(body, controller);            // app/screens/list/paged_list_binding.h
//   body->emptyState()->setTitle(...);          // the page says what its empty state says
//
// A failure while rows (or the empty state) are shown keeps them and is said in an error toast
// (reportFailure); where the failure takes the body's place it is said there only.
//
// Names: "<area>Body" (the stack), "<area>Skeleton", "<area>Error", "<area>ErrorText", "<area>Retry",
// "<area>Empty", "<area>Rows", "<area>LoadingMore", "<area>Footer", "<area>FooterText", "<area>LoadMore",
// "<area>AllLoaded", "<area>FooterHint".
class ErpPagedListBody : public QWidget
{
    Q_OBJECT
public:
    // rows: the view of the records (the body takes it); scroll: its vertical scroll bar, for the scroll rule.
    ErpPagedListBody(QWidget *rows, QScrollBar *scroll, ErpPagedListOptions options, QWidget *parent = nullptr);

    void setState(const ErpPagedState &state);
    // The list's own height: at least the one given in a page that scrolls as a whole in a short window, where a
    // table of rows is as tall as all its rows so that the page is the one thing that scrolls; or none to take the
    // height left over (at least ErpMetrics::listMinimumHeight), the table scrolling its rows itself.
    void setListHeight(std::optional<int> height);
    // The least height the list was given for a page that scrolls as a whole; none while it takes the height left.
    std::optional<int> listHeight() const { return m_shortHeight; }
    // While the list takes the height left, the body asks for no more than its least height: a page that scrolls
    // when short then sizes its content by what it needs beside the list, and scrolls only when that does not fit.
    QSize sizeHint() const override;
    const ErpPagedState &state() const { return m_state; }
    ErpPagedView view() const { return m_view; }

    // A failure the controller reported: an error toast unless the body shows it in place.
    void reportFailure(const QString &message);

    ErpEmptyState *emptyState() const { return m_empty; }
    QWidget *rowsView() const { return m_rowsView; }
    QWidget *footer() const { return m_footer; }
    QLabel *footerLabel() const { return m_footerText; }
    QLabel *footerHintLabel() const { return m_footerHint; }
    QPushButton *loadMoreButton() const { return m_loadMore; }
    QPushButton *retryButton() const { return m_retry; }
    QProgressBar *progressBar() const { return m_progress; }

Q_SIGNALS:
    void retryRequested();
    void loadMoreRequested();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QWidget *face(QWidget *content);
    void onScroll(int value);
    void fitShortList();
    void onPageScroll(int value);

    ErpPagedListOptions m_options;
    ErpPagedState m_state;
    ErpPagedView m_view = ErpPagedView::skeleton;
    QWidget *m_rowsView;
    QScrollBar *m_scroll;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_skeletonFace = nullptr;
    QWidget *m_errorFace = nullptr;
    QWidget *m_emptyFace = nullptr;
    QWidget *m_rowsCard = nullptr; // an ErpCard unless the rows stand bare
    ErpEmptyState *m_empty = nullptr;
    QLabel *m_errorText = nullptr;
    ErpErrorCard *m_errorCard = nullptr;
    QPushButton *m_retry = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_footer = nullptr;
    QLabel *m_footerText = nullptr;
    QLabel *m_footerHint = nullptr;
    QPushButton *m_loadMore = nullptr;
    QLabel *m_allLoaded = nullptr;
    std::optional<int> m_shortHeight;
    bool m_fitting = false;
    QPointer<QScrollBar> m_pageScroll; // the scroll of the page around, while the page is the one that scrolls
};
