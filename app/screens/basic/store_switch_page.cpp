/*
 * Shows the session's stores as tiles and switches the session to the one tapped. The page keeps
 * no store list of its own: render reads the session afresh and rebuilds the tiles, at
 * construction, on each change the session reports, and before and after a switch. A tap runs
 * switchTo, which holds the target's id in m_switchingId while the session works; that id both
 * marks the busy tile and blocks a second switch.
 */
#include "store_switch_page.h"

#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/layout/erp_layout_util.h"

#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// One store: name (with the current badge or a progress mark), address and code.
class StoreTile : public QWidget
{
public:
    // A tile's state is fixed when it is built, so render replaces tiles instead of updating them.
    // The two dynamic properties expose that state to code that sees only a QWidget.
    StoreTile(const ErpStore &store, bool current, bool switching, bool enabled, std::function<void()> onTap)
        : m_current(current)
        , m_enabled(enabled)
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("store_tile_%1").arg(store.id));
        setProperty("current", current);
        setProperty("tappable", enabled);
        setFixedWidth(280);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(4);
        auto *row = new QHBoxLayout;
        QLabel *name = erpLabel(store.name, ErpText::bodySmall().withWeight(600), ErpTheme::current().text);
        name->setObjectName(QStringLiteral("store_name"));
        // The 280 px tile has 252 px inside its side margins; capping the name at 190 leaves the
        // rest for the badge or progress text.
        name->setText(name->fontMetrics().elidedText(store.name, Qt::ElideRight, 190));
        row->addWidget(name, 1);
        // Progress takes precedence over the current badge, so a tile shows at most one of the
        // two.
        if (switching) {
            QLabel *busy = erpLabel(QStringLiteral("切换中…"), ErpText::micro(), ErpTheme::semantic().infoColor);
            busy->setObjectName(QStringLiteral("store_switching"));
            row->addWidget(busy);
        } else if (current) {
            auto *badge = new ErpStatusBadge(QStringLiteral("当前"), ErpStatusKind::custom);
            badge->setColor(ErpTheme::semantic().infoColor);
            badge->setDense(true);
            badge->setObjectName(QStringLiteral("store_current_badge"));
            row->addWidget(badge);
        }
        v->addLayout(row);
        if (store.address && !store.address->isEmpty()) {
            QLabel *addr = erpLabel(*store.address, ErpText::micro(), ErpTheme::semantic().textFaint);
            addr->setObjectName(QStringLiteral("store_address"));
            addr->setWordWrap(true);
            // Room for two lines and 2 px to spare: with a line spacing of 14 the limit is 30 px,
            // and a longer address is cut off there.
            addr->setMaximumHeight(addr->fontMetrics().lineSpacing() * 2 + 2);
            v->addWidget(addr);
        }
        if (store.code && !store.code->isEmpty()) {
            QLabel *code =
                erpLabel(QStringLiteral("编号 ") + *store.code, ErpText::mono(10.5), ErpTheme::semantic().textFaint);
            code->setObjectName(QStringLiteral("store_code"));
            v->addWidget(code);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = m_current ? 1.5 : 1.0;
        QPainterPath path;
        // The pen is centred on the path, so the outline is inset by half its width to keep the
        // whole stroke inside the widget: 0.75 px for the current store's 1.5 px border.
        path.addRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 10, 10);
        p.fillPath(path, ErpTheme::semantic().panelColor);
        p.setPen(QPen(m_current ? ErpTheme::semantic().infoColor : ErpTheme::semantic().borderColor, w));
        p.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Qt delivers the release to the widget that took the press even when the pointer has left
        // it, so the position test lets the user cancel by dragging away. The last test matters
        // because calling an empty std::function throws.
        if (m_enabled && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_current;
    bool m_enabled;
    std::function<void()> m_onTap;
};

} // namespace

StoreSwitchPage::StoreSwitchPage(ErpApiClient &, ErpSession &session, QWidget *parent)
    : QWidget(parent)
    , m_session(session)
{
    setObjectName(QStringLiteral("store_switch_page"));
    // It shows no store's records, so the shell keeps it across a switch (and the snack bar can show).
    setProperty("keepOnStoreSwitch", true);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_page = new ErpPage(QStringLiteral("门店"));
    m_page->setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("门店")});
    outer->addWidget(m_page);

    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 16, 0, 16);
    v->setSpacing(12);
    auto *notice = new QWidget;
    notice->setObjectName(QStringLiteral("store_notice"));
    notice->setAutoFillBackground(true);
    {
        QPalette pal = notice->palette();
        pal.setColor(QPalette::Window, ErpTheme::semantic().infoBg);
        notice->setPalette(pal);
    }
    auto *nh = new QHBoxLayout(notice);
    nh->setContentsMargins(12, 8, 12, 8);
    auto *icon = new QLabel;
    icon->setPixmap(
        ErpIcons::pixmap(QStringLiteral("storefront"), ErpTheme::semantic().infoColor, 16, devicePixelRatioF()));
    nh->addWidget(icon);
    nh->addWidget(erpLabel(QStringLiteral("切换门店后，商品、库存、单据都会换成该门店的数据"), ErpText::micro(),
                           ErpTheme::current().text),
                  1);
    v->addWidget(notice);

    // render picks the page by index: the empty card must be added first (0) and the scrolling
    // tiles second (1).
    m_body = new QStackedWidget;
    auto *emptyCard = new ErpCard;
    auto *empty = new ErpEmptyState(QStringLiteral("没有可切换的门店"),
                                    QStringLiteral("当前账号只属于一家门店，或者门店尚未配置"),
                                    ErpIcons::icon(QStringLiteral("storefront"), ErpTheme::semantic().textFaint));
    empty->setObjectName(QStringLiteral("store_empty"));
    emptyCard->setBody(empty);
    m_body->addWidget(emptyCard);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    m_tiles = new QWidget;
    m_tiles->setObjectName(QStringLiteral("store_tiles"));
    m_tiles->setAutoFillBackground(false);
    // The layout installs itself on m_tiles, and render gets it back through m_tiles->layout().
    new ErpFlowLayout(m_tiles, 8, 8);
    scroll->setWidget(m_tiles);
    m_body->addWidget(scroll);
    v->addWidget(m_body, 1);
    m_page->setBody(body);

    connect(&session, &ErpSession::changed, this, &StoreSwitchPage::render);
    // The signal only reports later changes, so the stores already in the session need this first
    // call.
    render();
}

void StoreSwitchPage::render()
{
    const QList<ErpStore> stores = m_session.stores();
    m_page->setSubtitle(stores.isEmpty() ? QStringLiteral("切换当前门店")
                                         : QStringLiteral("%1 家门店").arg(stores.size()));
    if (stores.isEmpty()) {
        m_body->setCurrentIndex(0);
        return;
    }
    m_body->setCurrentIndex(1);
    QLayout *flow = m_tiles->layout();
    erpClearLayout(flow);
    // Without a current store this is 0, which matches no tile unless a store has that id.
    const qint64 currentId = m_session.currentStore() ? m_session.currentStore()->id : 0;
    for (const ErpStore &s : stores) {
        const bool current = s.id == currentId;
        // While a switch runs every tile is disabled, not just the target, and the current store's
        // tile is never tappable.
        const bool enabled = !current && !m_switchingId;
        // An empty m_switchingId equals no id, so no tile looks busy when idle. The store is
        // captured by value because the list it comes from ends with this call, long before a tap.
        flow->addWidget(new StoreTile(s, current, m_switchingId == s.id, enabled, [this, s] { switchTo(s); }));
    }
}

// The store is taken by value so that the coroutine owns its copy: it is still read after the
// wait, when the tile that passed it may have been replaced.
QCoro::Task<void> StoreSwitchPage::switchTo(ErpStore store)
{
    QPointer<StoreSwitchPage> self(this);
    // Tiles are already disabled during a switch, but this method is public, so the guard also
    // covers direct calls.
    if (m_switchingId)
        co_return;
    m_switchingId = store.id;
    // Redrawn before the wait, so the progress text and the disabled tiles appear while the
    // session is switching.
    render();
    ErpSession *session = &m_session;
    co_await session->switchStore(store);
    // The page can be destroyed during the wait; from here on no member may be touched unless the
    // guarded pointer is still set.
    if (!self)
        co_return;
    // Cleared before the redraw, otherwise the new tiles would still be built as busy and
    // disabled.
    m_switchingId.reset();
    render();
    ErpToast::snack(this, QStringLiteral("已切换到「") + store.name + QStringLiteral("」"));
}
