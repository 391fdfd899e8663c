#include "product_tag_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/products/widgets/product_tag_tiles.h"
#include "app/state/product_tag_controller.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_skeleton.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

ProductTagPage::ProductTagPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("商品标签"), QStringLiteral("0 个标签"), parent)
    , m_controller(new ProductTagController(api, this))
{
    setObjectName(QStringLiteral("productTagPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("商品"), QStringLiteral("标签")});
    const ErpSemanticColors &sem = ErpTheme::semantic();
    m_refresh = list_parts::refreshButton(QStringLiteral("tagRefresh"), this);
    m_refresh->setFixedHeight(32);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_controller->load(); });
    setActions({m_refresh});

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

    m_area = new QStackedWidget(body);
    m_area->setObjectName(QStringLiteral("tagArea"));
    m_skeleton = new ErpCard;
    m_skeleton->setObjectName(QStringLiteral("tagSkeleton"));
    m_skeleton->setPadding(16);
    m_skeleton->setBody(new ErpSkeleton(6, 44));
    m_area->addWidget(m_skeleton);

    m_error = new ErpCard;
    m_error->setObjectName(QStringLiteral("tagError"));
    m_error->setPadding(16);
    m_errorText = erpLabel(QString(), ErpText::micro(), sem.textMuted);
    m_errorText->setObjectName(QStringLiteral("tagErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_error->setBody(m_errorText);
    m_area->addWidget(m_error);

    m_empty = new ErpCard;
    m_empty->setObjectName(QStringLiteral("tagEmpty"));
    m_empty->setPadding(16);
    m_empty->setBody(new ErpEmptyState(QStringLiteral("还没有商品标签"),
                                       QStringLiteral("在商品编辑页给商品打上标签，就能按标签快速筛选和统计"),
                                       ErpIcons::icon(QStringLiteral("sell"), sem.textFaint, 36)));
    m_area->addWidget(m_empty);

    m_tilesPane = new QWidget;
    auto *pane = new QVBoxLayout(m_tilesPane);
    pane->setContentsMargins(0, 0, 0, 0);
    pane->setSpacing(8);
    m_capped = erpLabel(QString(), ErpText::micro(), sem.textFaint);
    m_capped->setObjectName(QStringLiteral("tagCapped"));
    pane->addWidget(m_capped);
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
    m_area->addWidget(m_tilesPane);
    col->addWidget(m_area, 1);
    setBody(body);

    connect(m_controller, &ProductTagController::changed, this, &ProductTagPage::rebuild);
    // A failed reload keeps the tiles; it is said, not hidden.
    connect(m_controller, &ProductTagController::reloadFailed, this,
            [this](const QString &message) { ErpToast::error(this, message); });
    rebuild();
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

QString ProductTagPage::areaState() const
{
    QWidget *w = m_area->currentWidget();
    if (w == m_skeleton)
        return QStringLiteral("skeleton");
    if (w == m_error)
        return QStringLiteral("error");
    if (w == m_empty)
        return QStringLiteral("empty");
    return QStringLiteral("tiles");
}

void ProductTagPage::rebuild()
{
    const ProductTagController &c = *m_controller;
    const QList<ProductTag> tags = c.tags();
    setSubtitle(QString::number(tags.size()) + QStringLiteral(" 个标签"));
    m_refresh->setEnabled(!c.loading());
    if (tags.isEmpty() && (c.loading() || !c.answered())) {
        m_area->setCurrentWidget(m_skeleton);
    } else if (tags.isEmpty() && c.error()) {
        m_errorText->setText(*c.error());
        m_area->setCurrentWidget(m_error);
    } else if (tags.isEmpty()) {
        m_area->setCurrentWidget(m_empty);
    } else {
        m_tiles->setTags(tags);
        m_capped->setText(QStringLiteral("只显示前 %1 个标签").arg(ProductTagController::kPerPage));
        m_capped->setVisible(c.capped());
        m_area->setCurrentWidget(m_tilesPane);
    }
}
