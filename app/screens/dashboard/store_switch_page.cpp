#include "store_switch_page.h"

#include "erp_ui/components/erp_text_label.h"

#include "app/screens/list/list_page_parts.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_page.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One store: name (with the current badge or a progress mark), address and code.
class StoreTile : public QWidget
{
public:
    StoreTile(const ErpStore &store, std::function<void()> onTap)
        : m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("store_tile_%1").arg(store.id));
        setFixedWidth(280);
        auto *v = new QVBoxLayout(this);
        v->setContentsMargins(14, 12, 14, 12);
        v->setSpacing(4);
        m_row = new QHBoxLayout;
        QLabel *name = erpLabel(store.name, ErpText::bodySmall().withWeight(600), ErpTheme::current().text);
        name->setObjectName(QStringLiteral("store_name"));
        name->setText(name->fontMetrics().elidedText(store.name, Qt::ElideRight, 190));
        m_row->addWidget(name, 1);
        v->addLayout(m_row);
        if (store.address && !store.address->isEmpty()) {
            QLabel *addr = erpLabel(*store.address, ErpText::micro(), ErpTheme::semantic().textFaint);
            addr->setObjectName(QStringLiteral("store_address"));
            addr->setWordWrap(true);
            addr->setMaximumHeight(addr->fontMetrics().lineSpacing() * 2 + 2);
            v->addWidget(addr);
        }
        if (store.code && !store.code->isEmpty()) {
            QLabel *code =
                erpLabel(QStringLiteral("编号 ") + *store.code, ErpText::mono(10.5), ErpTheme::semantic().textFaint);
            code->setObjectName(QStringLiteral("store_code"));
            v->addWidget(code);
        }
        setState(false, false, true);
    }

    // The mark at the right of the name: a progress text while this store is being switched to, else the
    // badge of the current store. Both are made the first time they are needed.
    void setState(bool current, bool switching, bool enabled)
    {
        if (m_stateSet && current == m_current && switching == m_switching && enabled == m_enabled)
            return;
        m_stateSet = true;
        m_current = current;
        m_switching = switching;
        m_enabled = enabled;
        setProperty("current", current);
        setProperty("tappable", enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (switching && !m_busy) {
            m_busy = erpLabel(QStringLiteral("切换中…"), ErpText::micro(), ErpTheme::semantic().infoColor);
            m_busy->setObjectName(QStringLiteral("store_switching"));
            m_row->addWidget(m_busy);
        }
        if (current && !switching && !m_badge) {
            m_badge = new ErpStatusBadge(QStringLiteral("当前"), ErpStatusKind::custom);
            m_badge->setColor(ErpTheme::semantic().infoColor);
            m_badge->setDense(true);
            m_badge->setObjectName(QStringLiteral("store_current_badge"));
            m_row->addWidget(m_badge);
        }
        if (m_busy)
            m_busy->setVisible(switching);
        if (m_badge)
            m_badge->setVisible(current && !switching);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = m_current ? 1.5 : 1.0;
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 10, 10);
        p.fillPath(path, ErpTheme::semantic().panelColor);
        p.setPen(QPen(m_current ? ErpTheme::semantic().infoColor : ErpTheme::semantic().borderColor, w));
        p.drawPath(path);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (m_enabled && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    bool m_stateSet = false;
    bool m_current = false;
    bool m_switching = false;
    bool m_enabled = true;
    std::function<void()> m_onTap;
    QHBoxLayout *m_row = nullptr;
    QLabel *m_busy = nullptr;
    ErpStatusBadge *m_badge = nullptr;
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
    // The stores are the session's: "刷新" (and F5) reads them again from the server.
    m_refresh = list_parts::refreshButton(QStringLiteral("storeRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, &StoreSwitchPage::readStoresAgain);
    m_page->setActions({m_refresh});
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

    m_body = new QStackedWidget;
    auto *emptyCard = new ErpCard;
    auto *empty = new ErpEmptyState(QStringLiteral("没有可切换的门店"),
                                    QStringLiteral("当前账号只属于一家门店，或者门店尚未配置"),
                                    ErpIcons::icon(QStringLiteral("storefront"), ErpTheme::semantic().textFaint));
    empty->setObjectName(QStringLiteral("store_empty"));
    emptyCard->setBody(empty);
    m_body->addWidget(emptyCard);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("store_scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_body->addWidget(m_scroll);
    // Also when the tiles made so far do not fill the view: the range then changes without a scroll.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &StoreSwitchPage::growNearEnd);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &StoreSwitchPage::growNearEnd);
    v->addWidget(m_body, 1);
    m_page->setBody(body);

    connect(&session, &ErpSession::changed, this, &StoreSwitchPage::render);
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
    if (stores != m_tileStores || !m_scroll->widget())
        rebuildTiles(stores);
    // A switch changes only the marks: the tiles stay, so a long list costs one pass, not a rebuild.
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        markTile(i);
}

void StoreSwitchPage::markTile(qsizetype index)
{
    const qint64 currentId = m_session.currentStore() ? m_session.currentStore()->id : 0;
    const qint64 id = m_tileStores.at(index).id;
    const bool current = id == currentId;
    static_cast<StoreTile *>(m_tiles.at(index))->setState(current, m_switchingId == id, !current && !m_switchingId);
}

void StoreSwitchPage::rebuildTiles(const QList<ErpStore> &stores)
{
    // A new box of tiles replaces the old one whole: taking tiles out one by one walks the window's focus
    // chain for each of them, which made a long list quadratic. The old box goes later, as a tap on one of
    // its tiles may be what led here.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("store_tiles"));
    box->setAutoFillBackground(false);
    new ErpFlowLayout(box, 8, 8);
    m_tiles.clear();
    m_tileStores = stores;
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    m_scroll->setWidget(box);
    growTiles();
}

void StoreSwitchPage::growTiles()
{
    // Tiles are made a batch at a time as the list is scrolled near its end: an account with a hundred
    // thousand stores must not wait for a hundred thousand tiles before it sees the first.
    QLayout *flow = m_scroll->widget()->layout();
    const qsizetype end = std::min(m_tileStores.size(), m_tiles.size() + kTileBatch);
    for (qsizetype i = m_tiles.size(); i < end; ++i) {
        const ErpStore s = m_tileStores.at(i);
        auto *tile = new StoreTile(s, [this, s] { switchTo(s); });
        flow->addWidget(tile);
        m_tiles.append(tile);
        markTile(i);
    }
}

void StoreSwitchPage::growNearEnd()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    if (m_tiles.size() < m_tileStores.size() && m_scroll->isVisible() && bar->maximum() - bar->value() < kGrowDistance)
        growTiles();
}

QCoro::Task<void> StoreSwitchPage::readStoresAgain()
{
    QPointer<StoreSwitchPage> self(this);
    if (!m_refresh->isEnabled())
        co_return;
    m_refresh->setEnabled(false);
    ErpSession *session = &m_session;
    const std::optional<QString> failure = co_await session->loadBootstrap();
    if (!self)
        co_return;
    m_refresh->setEnabled(true);
    // The tiles of before stay; the failure is said over them.
    if (failure)
        ErpToast::error(this, *failure);
}

QCoro::Task<void> StoreSwitchPage::switchTo(ErpStore store)
{
    QPointer<StoreSwitchPage> self(this);
    if (m_switchingId)
        co_return;
    m_switchingId = store.id;
    render();
    ErpSession *session = &m_session;
    co_await session->switchStore(store);
    if (!self)
        co_return;
    m_switchingId.reset();
    render();
    ErpToast::snack(this, QStringLiteral("已切换到「") + store.name + QStringLiteral("」"));
}
