/*
 * Builds the body of a paged list once, with its faces as pages of one stack above a footer, and
 * then switches between them as states arrive. setState stores the state, derives the view from it
 * and updates the stack, progress bar and footer; the scroll handlers later read that stored state
 * to decide whether to ask for another page. Requests leave as signals, and nothing here loads
 * data. The list either takes the height left over or, after setListHeight with a value, has a
 * fixed height that fitShortList recomputes whenever rows, view or table size change.
 */
#include "erp_paged_list.h"

#include "erp_busy_ring.h"
#include "erp_card.h"
#include "erp_empty_state.h"
#include "erp_error_card.h"
#include "erp_skeleton.h"
#include "erp_text_label.h"
#include "erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

ErpPagedListOptions ErpPagedListOptions::tablePage(const QString &area)
{
    ErpPagedListOptions o;
    o.area = area;
    o.carded = false;
    o.skeletonRowHeight = 44;
    o.errorRule = ErpPagedErrorRule::noRows;
    o.retryLabel = QStringLiteral("重新加载");
    o.retryKind = ErpButtonKind::filled;
    o.retryIcon = QStringLiteral("refresh");
    o.errorMaxWidth = 380;
    o.loadMoreKind = ErpButtonKind::text;
    o.progressOnTop = true;
    o.footerNeedsRows = true;
    o.allLoadedText = QStringLiteral("已加载全部");
    return o;
}

// The rules differ once a list has loaded: with loaded true, an error and shown 0, nothingLoaded
// gives empty while noRows gives error. A failed first load with no rows gives error under both.
// If the error is cleared before anything has loaded, the skeleton comes back.
ErpPagedView erpPagedViewFor(const ErpPagedState &s, ErpPagedErrorRule rule)
{
    if (!s.loaded && !s.error)
        return ErpPagedView::skeleton;
    const bool failed = s.error && (rule == ErpPagedErrorRule::nothingLoaded ? !s.loaded : s.shown == 0);
    if (failed)
        return ErpPagedView::error;
    return s.shown == 0 ? ErpPagedView::empty : ErpPagedView::rows;
}

namespace {
// With total 120 and held 50 this reads "共 120 条 · 已加载 50".
QString defaultFooter(const ErpPagedState &s)
{
    return QStringLiteral("共 ") + QString::number(s.total) + QStringLiteral(" 条 · 已加载 ") + QString::number(s.held);
}
} // namespace

ErpPagedListBody::ErpPagedListBody(QWidget *rows, QScrollBar *scroll, ErpPagedListOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_rowsView(rows)
    , m_scroll(scroll)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const QString &area = m_options.area;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // The stack has to exist before the faces are built, because face() adds each one to it.
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(area + QStringLiteral("Body"));
    // In a short window the list keeps a few rows and the page scrolls instead.
    m_stack->setMinimumHeight(ErpMetrics::listMinimumHeight);

    auto *skeleton = new ErpSkeleton(m_options.skeletonRows, m_options.skeletonRowHeight);
    skeleton->setObjectName(area + QStringLiteral("Skeleton"));
    skeleton->setMinimumHeight(1); // its rows are cut in a short window rather than holding it open
    m_skeletonFace = face(skeleton);

    // errorCard wins if errorTextOnly is set too. In this branch m_errorText stays null, so
    // setState tests m_errorCard before choosing where to write the message. The retry label, icon
    // and kind from the options are not applied here.
    if (m_options.errorCard) {
        m_errorCard = new ErpErrorCard;
        m_errorCard->setObjectName(area + QStringLiteral("Error"));
        m_retry = m_errorCard->retryButton();
        m_retry->setObjectName(area + QStringLiteral("Retry"));
        if (!m_options.hasRetry)
            m_retry->hide();
        connect(m_errorCard, &ErpErrorCard::retry, this, &ErpPagedListBody::retryRequested);
        m_stack->addWidget(m_errorCard);
        m_errorFace = m_errorCard;
    } else if (m_options.errorTextOnly) {
        auto *error = new QWidget;
        error->setObjectName(area + QStringLiteral("Error"));
        auto *v = new QVBoxLayout(error);
        v->setContentsMargins(0, 0, 0, 0);
        m_errorText = erpLabel(QString(), ErpText::micro(), c.textMuted, error);
        m_errorText->setObjectName(area + QStringLiteral("ErrorText"));
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setWordWrap(true);
        v->addWidget(m_errorText);
        // Present and hidden, as with hasRetry off: the page's own "刷新" reads again.
        m_retry = erpButton(m_options.retryLabel, m_options.retryIcon, m_options.retryKind, error);
        m_retry->setObjectName(area + QStringLiteral("Retry"));
        m_retry->hide();
        m_errorFace = face(error);
    } else {
        auto *error = new QWidget;
        error->setObjectName(area + QStringLiteral("Error"));
        auto *outer = new QVBoxLayout(error);
        // The stretches above and below keep the message block in the vertical middle of the face.
        outer->addStretch(1);
        auto *inner = new QWidget(error);
        inner->setMaximumWidth(m_options.errorMaxWidth);
        auto *v = new QVBoxLayout(inner);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(12);
        auto *icon = new QLabel(inner);
        icon->setPixmap(ErpIcons::pixmap(ErpIconName::cloudOff, c.textFaint, 40, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        v->addWidget(icon);
        m_errorText = erpLabel(QString(), ErpText::body(), c.textMuted, inner);
        m_errorText->setObjectName(area + QStringLiteral("ErrorText"));
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setWordWrap(true);
        v->addWidget(m_errorText);
        m_retry = erpButton(m_options.retryLabel, m_options.retryIcon, m_options.retryKind, inner);
        m_retry->setObjectName(area + QStringLiteral("Retry"));
        connect(m_retry, &QPushButton::clicked, this, &ErpPagedListBody::retryRequested);
        v->addWidget(m_retry, 0, Qt::AlignHCenter);
        if (!m_options.hasRetry)
            m_retry->hide();
        outer->addWidget(inner, 0, Qt::AlignHCenter);
        outer->addStretch(1);
        m_errorFace = face(error);
    }

    m_empty = new ErpEmptyState;
    m_empty->setObjectName(area + QStringLiteral("Empty"));
    m_emptyFace = face(m_empty);

    // The rows get a box of their own so that the progress bar can be laid out beneath them,
    // within the same card.
    auto *rowsBox = new QWidget;
    auto *rl = new QVBoxLayout(rowsBox);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    rl->addWidget(rows, 1);
    if (m_options.rowsCarded) {
        auto *card = new ErpCard;
        card->setPadding(0);
        card->setBody(rowsBox);
        m_rowsCard = card;
    } else {
        m_rowsCard = rowsBox;
    }
    m_rowsCard->setObjectName(area + QStringLiteral("Rows"));
    m_progress = erpProgressLine();
    m_progress->setObjectName(area + QStringLiteral("LoadingMore"));
    if (m_options.progressOnTop) {
        // Over the card's top edge, clear of its border.
        m_progress->setParent(m_rowsCard);
        // The bar is in no layout here, so its geometry has to be set by eventFilter each time
        // m_rowsCard is resized.
        m_rowsCard->installEventFilter(this);
    } else {
        rl->addWidget(m_progress);
    }
    m_stack->addWidget(m_rowsCard);
    col->addWidget(m_stack, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(area + QStringLiteral("Footer"));
    auto *foot = new QHBoxLayout(m_footer);
    foot->setContentsMargins(0, 8, 0, 8);
    m_footerText = erpLabel(QString(), ErpText::caption(), c.textFaint, m_footer);
    m_footerText->setObjectName(area + QStringLiteral("FooterText"));
    foot->addWidget(m_footerText);
    m_footerHint = erpLabel(m_options.footerHint, ErpText::micro().withWeight(400), c.textFaint, m_footer);
    m_footerHint->setObjectName(area + QStringLiteral("FooterHint"));
    m_footerHint->setVisible(!m_options.footerHint.isEmpty());
    foot->addSpacing(12);
    foot->addWidget(m_footerHint);
    foot->addStretch(1);
    m_loadMore = erpButton(QStringLiteral("加载更多"), QString(), m_options.loadMoreKind, m_footer);
    m_loadMore->setObjectName(area + QStringLiteral("LoadMore"));
    connect(m_loadMore, &QPushButton::clicked, this, &ErpPagedListBody::loadMoreRequested);
    foot->addWidget(m_loadMore);
    m_allLoaded = erpLabel(m_options.allLoadedText, ErpText::caption(), c.textFaint, m_footer);
    m_allLoaded->setObjectName(area + QStringLiteral("AllLoaded"));
    foot->addWidget(m_allLoaded);
    col->addWidget(m_footer);

    // A null scroll bar is accepted: onScroll, which dereferences m_scroll, is then not connected,
    // and paging is left to the button and the page's scroll.
    if (scroll)
        connect(scroll, &QScrollBar::valueChanged, this, &ErpPagedListBody::onScroll);
    // A table's rows counted anew (a page read, a page more, a filter): a list as tall as its rows follows.
    if (auto *table = qobject_cast<QTableView *>(rows); table && table->model()) {
        // The table needs its model before the body is built: these connections are made once, to
        // the model it has now.
        QAbstractItemModel *model = table->model();
        connect(model, &QAbstractItemModel::modelReset, this, &ErpPagedListBody::fitShortList);
        connect(model, &QAbstractItemModel::rowsInserted, this, &ErpPagedListBody::fitShortList);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &ErpPagedListBody::fitShortList);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ErpPagedListBody::fitShortList);
        table->installEventFilter(this);
    }
    // Applies the default state, so the body starts on the skeleton with its footer hidden, before
    // the page has supplied any state.
    setState(m_state);
}

// Returns the widget that was put in the stack, which is the card when carded is on.
// setCurrentWidget needs that outer widget; the content inside a card is not a page of the stack.
QWidget *ErpPagedListBody::face(QWidget *content)
{
    QWidget *shown = content;
    if (m_options.carded) {
        auto *card = new ErpCard;
        card->setPadding(16);
        card->setBody(content);
        shown = card;
    }
    m_stack->addWidget(shown);
    return shown;
}

void ErpPagedListBody::setState(const ErpPagedState &state)
{
    m_state = state;
    // The view must be settled before fitShortList runs below, since that lets the height grow
    // only for the rows view. reportFailure reads it later as well.
    m_view = erpPagedViewFor(state, m_options.errorRule);
    switch (m_view) {
    case ErpPagedView::skeleton: m_stack->setCurrentWidget(m_skeletonFace); break;
    case ErpPagedView::error:
        if (m_errorCard)
            m_errorCard->setMessage(state.error.value_or(QString()));
        else
            m_errorText->setText(state.error.value_or(QString()));
        m_stack->setCurrentWidget(m_errorFace);
        break;
    case ErpPagedView::empty: m_stack->setCurrentWidget(m_emptyFace); break;
    case ErpPagedView::rows: m_stack->setCurrentWidget(m_rowsCard); break;
    }
    fitShortList();
    // The bar is a child of the rows page, so even when set visible it appears only while that
    // page is the current one.
    m_progress->setVisible(state.loadingMore);
    if (m_options.progressOnTop)
        m_progress->raise();

    // Its counts are figures: none stands before the list has read once (a failed first load included).
    m_footer->setVisible(m_options.hasFooter && state.loaded && (!m_options.footerNeedsRows || state.held > 0));
    m_footerText->setText(m_options.footerText ? m_options.footerText(state) : defaultFooter(state));
    // If hasMore stays true during a load, the button remains in place, disabled and reading
    // "加载中…", which blocks a second click.
    m_loadMore->setVisible(state.hasMore);
    m_loadMore->setEnabled(!state.loadingMore);
    m_loadMore->setText(state.loadingMore ? QStringLiteral("加载中…") : QStringLiteral("加载更多"));
    // Requiring hasMore to be false keeps this label and the load button from showing together.
    m_allLoaded->setVisible(!m_options.allLoadedText.isEmpty() && state.complete && !state.hasMore);
}

// Passing no height restores the flexible range and the table's own scroll bar. m_pageScroll and
// its connection are kept, but onPageScroll does nothing while m_shortHeight is empty.
void ErpPagedListBody::setListHeight(std::optional<int> height)
{
    m_shortHeight = height;
    auto *table = qobject_cast<QTableView *>(m_rowsView);
    if (!height) {
        if (table)
            table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_stack->setMinimumHeight(ErpMetrics::listMinimumHeight);
        m_stack->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // The page scrolls: a table showing its rows is as tall as they are, and never scrolls them itself as well;
    // the next page is then asked for near the end of the page's scroll.
    if (table) {
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Takes the nearest QScrollArea above the body and keeps it for later calls. The body must
        // already sit inside that area when this runs; if none is found, the next call with a
        // height searches again.
        for (QWidget *up = parentWidget(); up && !m_pageScroll; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up))
                m_pageScroll = area->verticalScrollBar();
        // The unique connection lets this be called repeatedly, for example on every window
        // resize, without one scroll step asking for several pages.
        if (m_pageScroll)
            connect(m_pageScroll, &QScrollBar::valueChanged, this, &ErpPagedListBody::onPageScroll,
                    Qt::UniqueConnection);
    }
    fitShortList();
}

// Stands in for onScroll while the page does the scrolling. With a distance of 300 and a maximum
// of 2000, a value of 1750 leaves 250 and asks for a page. The visibility test keeps a hidden body
// from asking when a shared page is scrolled.
void ErpPagedListBody::onPageScroll(int value)
{
    if (m_shortHeight && m_pageScroll && isVisible())
        if (m_state.hasMore && m_pageScroll->maximum() - value < m_options.loadMoreDistance)
            Q_EMIT loadMoreRequested();
}

// With a list height set, the stack is fixed and the layout's own hint already includes it, so the
// height is replaced only when none is set.
QSize ErpPagedListBody::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    if (!m_shortHeight)
        hint.setHeight(minimumSizeHint().height());
    return hint;
}

void ErpPagedListBody::fitShortList()
{
    // Setting the height lays the rows out again, which may ask once more: the height asked for is already set.
    if (!m_shortHeight || m_fitting)
        return;
    // The given height is the floor, and the skeleton, error and empty faces use it unchanged.
    int height = *m_shortHeight;
    auto *table = qobject_cast<QTableView *>(m_rowsView);
    if (table && m_view == ErpPagedView::rows) {
        // What surrounds the rows: the table's frame, header and sideways scroll bar, and the card's border.
        const QScrollBar *sideways = table->horizontalScrollBar();
        // isVisibleTo tells whether a part would show if the table were shown, so the sum also
        // holds while the body is hidden. The last term is whatever the card has beyond the table,
        // which takes in a progress bar laid out under the rows.
        const int around = 2 * table->frameWidth() +
                           (table->horizontalHeader()->isVisibleTo(table) ? table->horizontalHeader()->height() : 0) +
                           (sideways->isVisibleTo(table) ? sideways->height() : 0) +
                           qMax(0, m_rowsCard->height() - table->height());
        // With 44 around the rows and a floor of 400, 30 rows of 44 give 1320 + 44 = 1364, while 3
        // rows give 176 and the height stays 400.
        height = qMax(height, around + table->verticalHeader()->length());
    }
    // Both limits are compared because setFixedHeight sets both; when they already match, no new
    // layout pass is started.
    if (m_stack->minimumHeight() != height || m_stack->maximumHeight() != height) {
        m_fitting = true;
        m_stack->setFixedHeight(height);
        m_fitting = false;
    }
}

// Judges by the view from the last setState, so the state carrying the failure has to be set
// first. In the other order, a failure about to fill the body would be shown as a toast too.
void ErpPagedListBody::reportFailure(const QString &message)
{
    // Never silent: where the body does not show the failure, a toast says it and the rows stay.
    if (m_view != ErpPagedView::error)
        ErpToast::error(this, message);
}

// Maximum minus value is the distance left to the end. When all rows fit, the bar has no range and
// does not move, so this is not reached; that is why a table at full height relies on
// onPageScroll.
void ErpPagedListBody::onScroll(int value)
{
    if (m_state.hasMore && m_scroll->maximum() - value < m_options.loadMoreDistance)
        Q_EMIT loadMoreRequested(); // the controller ignores it while a page is on its way
}

// Watches the table for the height and the rows page for the bar. Events are passed on to the base
// class rather than consumed, so both widgets still handle their own resize.
bool ErpPagedListBody::eventFilter(QObject *o, QEvent *e)
{
    // A sideways scroll bar shown or hidden changes what surrounds the rows.
    if (o == m_rowsView && e->type() == QEvent::Resize && m_shortHeight)
        fitShortList();
    if (o == m_rowsCard && e->type() == QEvent::Resize) {
        // Leaves one pixel free on either side: in a card 802 wide the bar starts at 1 and is 800
        // wide.
        m_progress->setGeometry(1, 0, m_rowsCard->width() - 2, ErpMetrics::progressHeight);
        m_progress->raise();
    }
    return QWidget::eventFilter(o, e);
}
