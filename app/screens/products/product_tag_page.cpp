/*
 * Shows the product tags as read-only tiles below an info banner. The constructor puts an
 * ErpPagedListBody under the banner, which swaps the tile pane for a skeleton, an error or an
 * empty state, and then binds that body to the controller. When the binding calls back, rebuild()
 * copies the controller's tags into the subtitle, the tiles and the note on the cap. areaState()
 * only turns the face the body shows into a word, so the page keeps no state of its own for it.
 */
#include "product_tag_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/products/widgets/product_tag_tiles.h"
#include "app/state/products/product_tag_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The binding to the controller comes last because its callback is rebuild(), which uses the
// scaffold, the tiles and the cap label without null checks.
ProductTagPage::ProductTagPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("商品标签"), QStringLiteral("0 个标签"), parent)
    , m_controller(new ProductTagController(api, this))
{
    setObjectName(QStringLiteral("productTagPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("商品"), QStringLiteral("标签")});
    const ErpSemanticColors &sem = ErpTheme::semantic();
    ListPageConfig config;
    config.area = QStringLiteral("tag");
    config.look = ListLook::plain;
    config.empty = {.icon = QStringLiteral("sell"),
                    .title = QStringLiteral("还没有商品标签"),
                    .message = QStringLiteral("在商品编辑页给商品打上标签，就能按标签快速筛选和统计")};
    config.emptyIconSize = 36;
    // The config is moved into the scaffold, so its fields must be set above this line. The
    // refresh button belongs to the scaffold and can join the header actions only afterwards.
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    m_parts->refreshButton()->setFixedHeight(32);
    setActions({m_parts->refreshButton()});

    auto *body = new QWidget(this);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    auto *banner = new ErpBanner(body);
    banner->setObjectName(QStringLiteral("tagBanner"));
    banner->showMessage(QStringLiteral("标签在「商品编辑」里勾选，这里汇总查看每个标签打了多少商品"),
                        ErpBannerTone::info, QStringLiteral("info"));
    banner->textLabel()->setFont(ErpText::micro().font());
    col->addWidget(banner);

    m_tilesPane = new QWidget;
    auto *pane = new QVBoxLayout(m_tilesPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(8);
    m_capped = erpLabel(QString(), ErpText::micro(), sem.textFaint);
    m_capped->setObjectName(QStringLiteral("tagCapped"));
    pane->addWidget(m_capped);
    // The resizable holder follows the viewport's width, which leaves only vertical scrolling. The
    // stretch below the tiles takes the spare height, so a few tags stay at the top.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *holder = new QWidget;
    auto *hl = new QVBoxLayout(holder);
    hl->setContentsMargins(0, 0, 0, 0);
    m_tiles = new ProductTagTiles;
    m_tiles->setObjectName(QStringLiteral("tagTiles"));
    hl->addWidget(m_tiles);
    hl->addStretch(1);
    scroll->setWidget(holder);
    pane->addWidget(scroll, 1);

    // The list body's faces: the skeleton and the empty state in cards, the failure as its message only (the
    // page's "刷新" reads again), the tiles bare.
    ErpPagedListOptions options;
    options.area = QStringLiteral("tag");
    options.rowsCarded = false;
    options.hasFooter = false;
    options.skeletonRows = 6;
    options.skeletonRowHeight = 44;
    options.errorTextOnly = true;
    m_body = new ErpPagedListBody(m_tilesPane, nullptr, options, body);
    m_parts->setBody(m_body);
    m_parts->figureRow()->hide(); // no figures: the unused row stays off the page's corner
    col->addWidget(m_body, 1);
    setBody(body);

    // A failed reload keeps the tiles; it is said, not hidden.
    bindWholeList(this, m_body, m_controller, {}, [this] { rebuild(); });
}

QString ProductTagPage::areaState() const
{
    switch (m_body->view()) {
    case ErpPagedView::skeleton: return QStringLiteral("skeleton");
    case ErpPagedView::error: return QStringLiteral("error");
    case ErpPagedView::empty: return QStringLiteral("empty");
    case ErpPagedView::rows: break;
    }
    // Reached through the rows case, which leaves the switch. With no default label, a compiler
    // can warn here when ErpPagedView gains a value.
    return QStringLiteral("tiles");
}

void ProductTagPage::rebuild()
{
    const ProductTagController &c = *m_controller;
    const QList<ProductTag> tags = c.tags();
    setSubtitle(QString::number(tags.size()) + QStringLiteral(" 个标签"));
    m_parts->rebuild();
    // With no tags, the tiles and the cap note keep their last content; the subtitle still changes
    // to 0.
    if (!tags.isEmpty()) {
        m_tiles->setTags(tags);
        m_capped->setText(QStringLiteral("只显示前 %1 个标签").arg(ProductTagController::kPerPage));
        m_capped->setVisible(c.capped());
    }
}
