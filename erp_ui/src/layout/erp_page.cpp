/*
 * Builds the page frame in the constructor and later moves widgets between its containers and
 * adjusts margins, caps and visibility. relayout() reads the window's width, sets the mode and
 * hands on to placeActions() and placeToolbar(); it runs after setters, after show and reparent
 * events, and on window resizes seen through an event filter. Actions and toolbar each have a
 * plain and a scrolling home and change parent between them. Sizes that depend on size hints wait
 * until the page is visible, and the show event then sets them.
 */
#include "erp_page.h"

#include "erp_flow_layout.h"
#include "erp_layout_util.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

// The breadcrumb trail: micro faint texts joined by 13-pixel chevrons with 4 on either side.
class ErpBreadcrumbs : public QWidget
{
public:
    using QWidget::QWidget;
    QStringList items;

    QSize sizeHint() const override
    {
        const QFontMetrics fm(ErpText::micro().font());
        int w = 0;
        // Each entry after the first adds 4 + 13 + 4 pixels for its chevron, so three entries take
        // their text widths plus 42. paintEvent() uses the same steps; change them together.
        for (int i = 0; i < items.size(); ++i)
            w += fm.horizontalAdvance(items.at(i)) + (i ? 4 + 13 + 4 : 0);
        return QSize(w + 1, qMax(fm.height(), ErpText::micro().lineHeightPx()));
    }
    QSize minimumSizeHint() const override { return QSize(0, sizeHint().height()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFont f = ErpText::micro().font();
        const QFontMetrics fm(f);
        const QColor c = ErpTheme::semantic().textFaint;
        int x = 0;
        for (int i = 0; i < items.size() && x < width(); ++i) {
            if (i) {
                x += 4;
                p.drawPixmap(x, (height() - 13) / 2,
                             ErpIcons::pixmap(ErpIconName::chevronRight, c, 13, devicePixelRatioF()));
                x += 13 + 4;
            }
            const int w = qMin(fm.horizontalAdvance(items.at(i)) + 1, width() - x);
            ErpElidedLabel::paintLine(&p, QRect(x, 0, w, height()), items.at(i), f, c);
            x += w;
        }
    }
};

namespace {
// A horizontal scroller without frame or background, with the thin bar under its content.
QScrollArea *makeScroller(QWidget *parent)
{
    auto *s = new QScrollArea(parent);
    s->setFrameShape(QFrame::NoFrame);
    s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The content keeps the size it is given, so sizeActionsRow() and placeToolbar() must size it
    // by hand and fix the scroller's height as well.
    s->setWidgetResizable(false);
    s->setAutoFillBackground(false);
    s->viewport()->setAutoFillBackground(false);
    s->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return s;
}

// The header band: the surface colour with a bottom border in the border colour.
class HeaderBand : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ErpTheme::current().surface);
        p.fillRect(QRect(0, height() - 1, width(), 1), ErpTheme::semantic().borderColor);
    }
};
} // namespace

ErpPage::ErpPage(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground); // the page background of the theme shows through
    setAutoFillBackground(false);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_header = new HeaderBand(this);
    m_header->setObjectName(QStringLiteral("erpPageHeader"));
    m_header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_headerCol = new QVBoxLayout(m_header);
    m_headerCol->setSpacing(0);

    m_crumbsView = new ErpBreadcrumbs(m_header);
    m_crumbsView->setObjectName(QStringLiteral("erpPageBreadcrumbs"));
    m_headerCol->addWidget(m_crumbsView);
    // relayout() finds this spacer as item 1 of the column, so it must stay right after the trail.
    m_headerCol->addSpacing(4);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(16);
    auto *titleBlock = new QVBoxLayout;
    titleBlock->setSpacing(2);
    m_title = new ErpElidedLabel(title, m_header);
    m_title->setObjectName(QStringLiteral("erpPageTitle"));
    m_title->setTextStyle(ErpText::headline().withSize(22));
    m_subtitle = new ErpElidedLabel(subtitle, m_header);
    m_subtitle->setObjectName(QStringLiteral("erpPageSubtitle"));
    m_subtitle->setTextStyle(ErpText::bodySmall());
    m_subtitle->setColorRole(ErpColorRole::muted);
    m_titleLine = new QHBoxLayout;
    m_titleLine->setSpacing(8);
    m_titleLine->addWidget(m_title);
    m_titleLine->addStretch(1);
    titleBlock->addLayout(m_titleLine);
    titleBlock->addWidget(m_subtitle);
    titleRow->addLayout(titleBlock, 1);
    m_actionsWrap = new QWidget(m_header);
    m_actionsWrap->setObjectName(QStringLiteral("erpPageActions"));
    m_actionsFlow = new ErpFlowLayout(m_actionsWrap, 8, 8);
    m_actionsFlow->setAlignment(Qt::AlignRight);
    m_actionsWrap->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    titleRow->addWidget(m_actionsWrap, 0, Qt::AlignVCenter);
    m_headerCol->addLayout(titleRow);

    m_actionsScroll = makeScroller(m_header);
    m_actionsScroll->setObjectName(QStringLiteral("erpPageCompactActions"));
    m_actionsRowHost = new QWidget;
    m_actionsRowHost->setAutoFillBackground(false);
    m_actionsRow = new QHBoxLayout(m_actionsRowHost);
    m_actionsRow->setContentsMargins(0, 0, 0, 0);
    m_actionsRow->setSpacing(8);
    m_actionsScroll->setWidget(m_actionsRowHost);
    // Needed a second time: QScrollArea::setWidget() turns the background fill on.
    m_actionsRowHost->setAutoFillBackground(false); // on the header band's colour
    m_headerCol->addSpacing(0);                     // index of this spacer: the 8-pixel gap above the compact actions
    m_headerCol->addWidget(m_actionsScroll);

    m_toolbarSlot = new QWidget(m_header);
    m_toolbarSlot->setObjectName(QStringLiteral("erpPageToolbarSlot"));
    m_toolbarSlotLayout = new QVBoxLayout(m_toolbarSlot);
    m_toolbarSlotLayout->setContentsMargins(0, 12, 0, 0);
    m_toolbarSlotLayout->setSpacing(0);
    m_toolbarScroll = makeScroller(m_toolbarSlot);
    m_toolbarScroll->setObjectName(QStringLiteral("erpPageToolbarScroll"));
    m_toolbarScrollHost = new QWidget;
    m_toolbarScroll->setWidget(m_toolbarScrollHost);
    m_toolbarScrollHost->setAutoFillBackground(false);
    m_toolbarSlotLayout->addWidget(m_toolbarScroll);
    m_headerCol->addWidget(m_toolbarSlot);
    m_toolbarSlot->hide();
    m_actionsWrap->hide();
    m_actionsScroll->hide();

    outer->addWidget(m_header);

    m_bodyHost = new QWidget(this);
    m_bodyHost->setObjectName(QStringLiteral("erpPageBodyHost"));
    m_bodyRow = new QHBoxLayout(m_bodyHost);
    m_bodyRow->setSpacing(0);
    // Spare width beyond the capped body goes to both sides equally: the body stays centred.
    m_bodyRow->addStretch(0);
    // setBody() inserts the body at index 1, between these two stretches; with 1952 pixels to fill
    // and the cap of 1600, 176 remain on either side.
    m_bodyRow->addStretch(0);
    outer->addWidget(m_bodyHost, 1);

    relayout();
}

QString ErpPage::title() const
{
    return m_title->text();
}

QString ErpPage::subtitle() const
{
    return m_subtitle->text();
}

void ErpPage::setTitle(const QString &title)
{
    m_title->setText(title);
}

void ErpPage::setTitleTrailing(QWidget *widget)
{
    if (m_titleTrailing == widget)
        return;
    delete m_titleTrailing;
    m_titleTrailing = widget;
    if (widget) {
        widget->setParent(m_header);
        // Index 1 lies between the title and the stretch that ends the line.
        m_titleLine->insertWidget(1, widget, 0, Qt::AlignVCenter);
    }
}

void ErpPage::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    erpSetShown(m_subtitle, !subtitle.isEmpty());
}

void ErpPage::setBreadcrumbs(const QStringList &crumbs)
{
    m_crumbs = crumbs;
    relayout();
}

void ErpPage::setActions(const QList<QWidget *> &actions)
{
    // An action that is in both lists survives and is placed anew in the order of the new list.
    // m_actions holds plain pointers, so an action must not be deleted elsewhere while it is
    // listed.
    for (QWidget *a : std::as_const(m_actions))
        if (!actions.contains(a))
            delete a;
    m_actions.clear();
    for (QWidget *a : actions)
        if (a)
            m_actions << a;
    placeActions();
}

void ErpPage::addAction(QWidget *action)
{
    if (!action)
        return;
    m_actions << action;
    placeActions();
}

void ErpPage::setToolbar(QWidget *toolbar)
{
    if (m_toolbar == toolbar)
        return;
    delete m_toolbar;
    m_toolbar = toolbar;
    placeToolbar();
}

void ErpPage::setBody(QWidget *body)
{
    if (m_body == body)
        return;
    delete m_body;
    m_body = body;
    if (body) {
        body->setParent(m_bodyHost);
        m_bodyRow->insertWidget(1, body, 1);
        erpSetShown(body, true);
    }
    relayout();
}

// Moves the body host between the page's own column and a scroller made for it; m_bodyScroll
// doubles as the record of the mode.
void ErpPage::setBodyScrollsWhenShort(bool on)
{
    if (on == bodyScrollsWhenShort())
        return;
    auto *outer = static_cast<QVBoxLayout *>(layout());
    if (on) {
        m_bodyScroll = erpVerticalScroller(this);
        m_bodyScroll->setObjectName(QStringLiteral("erpPageBodyScroll"));
        outer->removeWidget(m_bodyHost);
        m_bodyScroll->setWidget(m_bodyHost);
        outer->addWidget(m_bodyScroll, 1);
    } else {
        outer->removeWidget(m_bodyScroll);
        // Taking the host out first keeps it from being deleted with the scroller. Its change of
        // parent hides it, hence the show() below.
        m_bodyHost = m_bodyScroll->takeWidget();
        m_bodyHost->setParent(this);
        outer->addWidget(m_bodyHost, 1);
        m_bodyHost->show();
        delete m_bodyScroll;
        m_bodyScroll = nullptr;
    }
}

// A page without a parent is its own window, so its own width counts until it is embedded; the
// ParentChange and Show events then bring the layout up to date.
int ErpPage::windowWidth() const
{
    const QWidget *w = window();
    return w ? w->width() : width();
}

int ErpPage::actionsMaxWidth() const
{
    // A window of 700 gives 320; from 1020 on the cap stays at 640.
    return qBound(200, windowWidth() - 380, 640);
}

bool ErpPage::toolbarScrolls() const
{
    return windowWidth() < wideFrom;
}

int ErpPage::bodyMaxWidth() const
{
    return windowWidth() >= wideFrom ? bodyCap : QWIDGETSIZE_MAX;
}

QStringList ErpPage::shownBreadcrumbs() const
{
    if (m_crumbs.isEmpty())
        return {};
    return m_compact ? QStringList{m_crumbs.last()} : m_crumbs;
}

// Moves the event filter to the window the page is now in, so that its resizes reach
// eventFilter(). A page that is its own window needs none, as resizeEvent() covers that case.
void ErpPage::watchWindow()
{
    QWidget *w = window();
    if (w == m_window)
        return;
    if (m_window && m_window != this)
        m_window->removeEventFilter(this);
    m_window = w;
    if (w && w != this)
        w->installEventFilter(this);
}

bool ErpPage::event(QEvent *e)
{
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
        watchWindow();
        relayout();
        // relayout() places the actions only when the mode changes, so a row filled while the page
        // was hidden would otherwise keep an unmeasured size.
        if (e->type() == QEvent::Show && m_compact)
            sizeActionsRow(); // now that it is on screen
    }
    return QWidget::event(e);
}

bool ErpPage::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_window && e->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(o, e);
}

void ErpPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Inside a window the mode depends on the window's width, which eventFilter() follows; when
    // the page's own width changes, only the toolbar's room has to be worked out again.
    if (window() == this)
        relayout();
    else
        placeToolbar(); // the available width changed
}

void ErpPage::relayout()
{
    const bool compact = windowWidth() < compactBelow;
    // m_compact starts as false, so the first pass in a wide window would look unchanged;
    // m_laidOut makes it place the actions all the same.
    const bool modeChanged = compact != m_compact || !m_laidOut;
    // Set before the calls below, because sideInset() and shownBreadcrumbs() read it.
    m_compact = compact;
    m_laidOut = true;
    const int side = sideInset();
    m_headerCol->setContentsMargins(side, 16, side, 12);
    m_bodyRow->setContentsMargins(side, 0, side, 0);

    m_crumbsView->items = shownBreadcrumbs();
    erpSetShown(m_crumbsView, !m_crumbs.isEmpty());
    // The gap closes with the trail. changeSize() takes effect only once the layout is
    // invalidated, which the last line of this method does.
    if (auto *gap = m_headerCol->itemAt(1)->spacerItem())
        gap->changeSize(0, m_crumbs.isEmpty() ? 0 : 4, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_crumbsView->updateGeometry();
    m_crumbsView->update();
    erpSetShown(m_subtitle, !m_subtitle->text().isEmpty());

    m_actionsWrap->setMaximumWidth(actionsMaxWidth());
    if (m_body)
        m_body->setMaximumWidth(bodyMaxWidth());
    if (modeChanged)
        placeActions();
    placeToolbar();
    m_headerCol->invalidate();
}

void ErpPage::placeActions()
{
    // Each action lives in the wrap (wide) or in the scrolling row (compact).
    for (QWidget *a : std::as_const(m_actions)) {
        // Taken out of both layouts, since nothing records which one holds it; removeWidget() does
        // nothing for a widget the layout lacks. Adding them all again keeps the list's order.
        m_actionsFlow->removeWidget(a);
        m_actionsRow->removeWidget(a);
    }
    const bool any = !m_actions.isEmpty();
    for (QWidget *a : std::as_const(m_actions)) {
        if (m_compact) {
            a->setParent(m_actionsRowHost);
            m_actionsRow->addWidget(a);
        } else {
            a->setParent(m_actionsWrap);
            m_actionsFlow->addWidget(a);
        }
        // A widget that changes parent is hidden by Qt and must be shown again.
        erpSetShown(a, true);
    }
    erpSetShown(m_actionsWrap, !m_compact && any);
    erpSetShown(m_actionsScroll, m_compact && any);
    // Looked up from the scroller, so rows added above do not shift it, but the spacer must stay
    // directly before the scroller.
    const int gapIndex = m_headerCol->indexOf(m_actionsScroll) - 1;
    if (auto *gap = m_headerCol->itemAt(gapIndex)->spacerItem())
        gap->changeSize(0, m_compact && any ? 8 : 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The row is sized once the page is on screen (asking for sizes lays the actions out): the show sizes it.
    if (isVisible())
        sizeActionsRow();
    m_headerCol->invalidate();
}

void ErpPage::sizeActionsRow()
{
    m_actionsRowHost->adjustSize();
    const int barH = m_actionsScroll->horizontalScrollBar()->sizeHint().height();
    // The bar's height is reserved in compact mode whether or not the bar is showing, so that it
    // does not cover the actions when it appears.
    m_actionsScroll->setFixedHeight(m_actionsRowHost->sizeHint().height() + (m_compact ? barH : 0));
    m_headerCol->invalidate();
}

// Puts the toolbar into the slot's layout in a wide window, or else into the scroller's host,
// which has no layout, so its geometry is set by hand there. It runs again on each width change,
// but the parent changes only when the toolbar is not yet in the right place.
void ErpPage::placeToolbar()
{
    erpSetShown(m_toolbarSlot, m_toolbar != nullptr);
    if (!m_toolbar)
        return;
    const bool scroll = toolbarScrolls();
    const int available = qMax(0, width() - 2 * sideInset());
    if (scroll) {
        if (m_toolbar->parentWidget() != m_toolbarScrollHost) {
            m_toolbarSlotLayout->removeWidget(m_toolbar);
            m_toolbar->setParent(m_toolbarScrollHost);
            erpSetShown(m_toolbar, true);
        }
        erpSetShown(m_toolbarScroll, true);
        m_scrollToolbar = scroll;
        // Sized once the page is on screen: the show places the toolbar again.
        if (!isVisible())
            return;
        // Between the available width and the larger of it and 600: narrow windows scroll the toolbar
        // rather than squeeze it.
        const int natural = m_toolbar->sizeHint().width();
        // With 468 available, a toolbar that wants 800 gets 600 and scrolls, one that wants 520
        // gets 520, and one that wants 300 is widened to 468. With 652 available it gets 652
        // whatever its hint.
        const int w = qBound(available, natural, qMax(available, 600));
        // A toolbar that wraps gets higher as it gets narrower, so its height is asked for the
        // width just chosen.
        const int h = m_toolbar->hasHeightForWidth() ? m_toolbar->heightForWidth(w) : m_toolbar->sizeHint().height();
        m_toolbar->setGeometry(0, 0, w, qMax(h, m_toolbar->minimumSizeHint().height()));
        m_toolbarScrollHost->resize(m_toolbar->size());
        const int barH = w > available ? m_toolbarScroll->horizontalScrollBar()->sizeHint().height() : 0;
        m_toolbarScroll->setFixedHeight(m_toolbar->height() + barH);
    } else {
        if (m_toolbar->parentWidget() != m_toolbarSlot) {
            m_toolbar->setParent(m_toolbarSlot);
            m_toolbarSlotLayout->addWidget(m_toolbar);
            erpSetShown(m_toolbar, true);
        }
        erpSetShown(m_toolbarScroll, false);
    }
    m_scrollToolbar = scroll;
}
