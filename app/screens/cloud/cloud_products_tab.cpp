/*
 * Lets the user search products, scroll through their pages and put a quantity of one into the
 * cart. The controller does the reading and the cart request; its change signal runs sync(), which
 * updates the list body, the error line and the cards. Cards are painted, not built of widgets,
 * and layoutOf() gives height, painting and button the same geometry. addToCart() is a coroutine
 * that awaits the quantity dialog and then the request, with m_adding marking the products under
 * way so that their buttons stay disabled.
 */
#include "cloud_products_tab.h"

#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_quantity_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/list/remote_image_cache.h"
#include "app/state/cloud/cloud_product_list_controller.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace cloud_paint;

namespace {
// Its width sets the button's place in layoutOf(), and paintCard() draws it; both need the same
// text.
const QString kAdd = QStringLiteral("加购");

// An empty unit is treated like a missing one, so a price never ends in a bare separator.
QString unitOr(const std::optional<QString> &unit, const QString &fallback)
{
    return unit && !unit->isEmpty() ? *unit : fallback;
}
} // namespace

CloudProductsTab::CloudProductsTab(ErpApiClient &api, QWidget *parent)
    : QWidget(parent)
    , m_list(new CloudProductListController(api, this))
    , m_images(new RemoteImageCache(kThumb, this))
{
    setObjectName(QStringLiteral("cloudProductsTab"));
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(8);

    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    const ErpSearchField search =
        erpSearchField(QStringLiteral("搜索商品名 / 条码 / 供应商"), QStringLiteral("cloudProduct"));
    m_search = search.edit;
    m_search->setMaximumWidth(420);
    // The helper may return no clear button, hence the test.
    if (search.clear)
        search.clear->setVisible(false);
    searchRow->addWidget(m_search, 1);
    auto *go = erpButton(QStringLiteral("搜索"), QString(), ErpButtonKind::filled);
    go->setObjectName(QStringLiteral("cloudProductSearchButton"));
    go->setFixedHeight(ErpMetrics::toolbarControlHeight);
    searchRow->addWidget(go);
    searchRow->addStretch(1);
    col->addLayout(searchRow);
    // Typing by itself reads nothing: a search starts with Enter or the button, and both pass the
    // text as it stands.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_list->search(m_search->text()); });
    connect(go, &QPushButton::clicked, this, [this] { m_list->search(m_search->text()); });

    // A failed load over products already shown: they stay, and can still be put into the cart.
    m_errorLine = new QWidget(this);
    m_errorLine->setObjectName(QStringLiteral("cloudProductErrorLine"));
    auto *err = new QHBoxLayout(m_errorLine);
    err->setContentsMargins(0, 0, 0, 0);
    err->setSpacing(6);
    auto *errIcon = new QLabel(m_errorLine);
    errIcon->setPixmap(ErpIcons::pixmap(ErpIconName::error, sem.dangerColor, 18, devicePixelRatioF()));
    err->addWidget(errIcon);
    m_errorText = erpLabel(QString(), ErpText::bodySmall(), sem.dangerColor, m_errorLine);
    m_errorText->setObjectName(QStringLiteral("cloudProductErrorText"));
    err->addWidget(m_errorText, 1);
    auto *retry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::text, m_errorLine);
    retry->setObjectName(QStringLiteral("cloudProductErrorRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { m_list->refresh(); });
    err->addWidget(retry);
    // Stays hidden until sync() finds an error while there are products to show.
    m_errorLine->hide();
    col->addWidget(m_errorLine);

    CardListView::Source source;
    source.count = [this] { return m_list->count(); };
    // The rect has no height because that is what is being asked for; the width decides how the
    // card is laid out.
    source.height = [this](int row, int width) { return layoutOf(m_list->at(row), QRect(0, 0, width, 0)).height; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        paintCard(p, rect, m_list->at(row), hovered);
    };
    // Each card has its button, disabled while the product is sold out or being added. paintCard()
    // repeats this condition for the look, so the two must change together.
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        // Copied into the action, so a press adds the product that was shown even if the rows have
        // changed since.
        const CloudProductItem item = m_list->at(row);
        return {CardButton{layoutOf(item, rect).add, [this, item] { addToCart(item); },
                           !item.soldOut() && !m_adding.contains(item.id)}};
    };
    ListPageConfig config;
    config.area = QStringLiteral("cloudProduct");
    config.refreshByPage = true; // the market page's "刷新" reads the tab shown
    config.cardSource = std::move(source);
    config.cardLoadMoreDistance = kLoadMoreDistance;
    config.empty = {QStringLiteral("storefront"),
                    QStringLiteral("暂无可采购商品"),
                    QStringLiteral("其他企业上架的现货会显示在这里"),
                    {},
                    {}};
    m_parts = new ListPageScaffold(this, m_list, std::move(config));
    m_cards = m_parts->cards();
    m_body = m_parts->cardBody();
    // Pictures can arrive after their cards were painted; a repaint then picks them up. update()
    // is overloaded, so the version without arguments has to be named.
    connect(m_images, &RemoteImageCache::changed, m_cards->viewport(), qOverload<>(&QWidget::update));
    col->addWidget(m_body, 1);

    connect(m_list, &PaginatedListBase::changed, this, &CloudProductsTab::sync);
    // Signal to signal: the count is passed on to whoever shows it, and the tab keeps none itself.
    connect(m_list, &CloudProductListController::cartCountRead, this, &CloudProductsTab::cartCountChanged);
    connect(m_body, &ErpPagedListBody::retryRequested, m_list, [this] { m_list->refresh(); });
    connect(m_body, &ErpPagedListBody::loadMoreRequested, m_list, [this] { m_list->loadMore(); });
    // Puts body and error line into a defined state before the first read.
    sync();
    // Waits for the event loop, so whoever creates the tab can connect to cartCountChanged before
    // the first read begins.
    QTimer::singleShot(0, this, [this] { m_list->load(); });
}

CloudProductsTab::~CloudProductsTab()
{
    // Called while the tab is still whole; the controller itself, a child, is deleted later by the
    // base class.
    m_list->dispose();
}

void CloudProductsTab::sync()
{
    m_parts->rebuild();
    m_body->setState(pagedStateOf(*m_list, m_list->count()));
    // The line is for a failure over products on show. With none, it stays hidden and the error is
    // left to the list body, which has a retry of its own.
    const bool lineShown = m_list->error() && m_list->count() > 0;
    m_errorText->setText(m_list->error().value_or(QString()));
    erpSetShown(m_errorLine, lineShown);
    // The tail follows the reading of a further page, so it goes again when that read ends, well
    // or not.
    m_cards->setTail(m_list->loadingMore());
    m_cards->viewport()->update();
}

// y runs down the card as the first free pixel row; each part takes its height and a gap from it,
// so a new line must be added in drawing order.
CloudProductsTab::CardLayout CloudProductsTab::layoutOf(const CloudProductItem &item, const QRect &rect)
{
    CardLayout l;
    l.head = productHead(rect, kThumb, item.name);
    const int x = l.head.textLeft;
    const int w = l.head.textWidth;
    const QFontMetrics small(smallFont());
    const QFontMetrics price(priceFont());
    // bottom() is the last row inside the name, so +1 is the first one below it and +2 the gap.
    int y = l.head.name.bottom() + 1 + 2;
    // Without a spec the rect stays invalid and the lines below move up. paintCard() relies on
    // this: it reads *item.spec on a valid rect alone.
    if (item.spec && !item.spec->isEmpty()) {
        l.spec = QRect(x, y, w, small.height());
        y += small.height() + 2;
    }
    l.seller = QRect(x, y, w, small.height());
    y += small.height() + 4;
    l.price = QRect(x, y, w, price.height());
    y += price.height() + 4;
    const int row = 28;
    const int addW = buttonWidth(kAdd, false);
    // Stock text and button share a row with 8 px between them: a width of 200 and a button of 60
    // give the text 132 and start the button at x + 140. A narrow card leaves the text 0, never a
    // negative width.
    l.stock = QRect(x, y, qMax(0, w - addW - 8), row);
    l.add = QRect(x + w - addW, y, addW, row);
    y += row;
    // A short text can end above the picture's lower edge, so the lower of the two decides the
    // height.
    l.height = qMax(y, l.head.thumb.bottom() + 1) + kInset - rect.top();
    return l;
}

void CloudProductsTab::paintCard(QPainter &p, const QRect &rect, const CloudProductItem &item, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(item, rect);
    card(p, rect, sem.borderColor);
    picture(p, l.head.thumb, m_images, item.imageUrl.value_or(QString()), QStringLiteral("inventory_2"),
            QStringLiteral("image"));
    drawLines(p, l.head.nameLines, nameFont(), th.text, l.head.name.left(), l.head.name.top(), l.head.name.width());
    if (l.spec.isValid())
        drawLine(p, l.spec, *item.spec, smallFont(), sem.textMuted);
    drawLine(p, l.seller, item.seller && !item.seller->isEmpty() ? *item.seller : QStringLiteral("-"), smallFont(),
             sem.textMuted);

    // priceLine() gets "件" when the product names no unit.
    priceLine(p, l.price, item.wholesalePrice, unitOr(item.unit, QStringLiteral("件")), item.minOrderQty);

    if (item.soldOut())
        drawLine(p, l.stock, QStringLiteral("已售罄"), smallFont(), sem.dangerColor);
    else
        drawLine(p, l.stock, QStringLiteral("可售 ") + cloud::quantityText(item.availableQty), smallFont(),
                 sem.successColor);
    // The same test as in the button source, and index 0 because the card has this one button.
    button(p, l.add, kAdd, ButtonKind::filled, !item.soldOut() && !m_adding.contains(item.id), hovered == 0);
}

// The product is taken by value because it must outlast both waits, during which the list may be
// read anew.
QCoro::Task<void> CloudProductsTab::addToCart(CloudProductItem item)
{
    QPointer<CloudProductsTab> self(this);
    // Stops a second press on the same product from opening another dialog; other products are not
    // held up.
    if (m_adding.contains(item.id))
        co_return;
    // Marked before the dialog opens and held until the request has answered. Each later way out
    // must remove the id, or the button stays disabled; when the tab is gone, the set is gone too.
    m_adding.insert(item.id);
    m_cards->viewport()->update();
    const std::optional<double> quantity = co_await CloudQuantityDialog::ask(this, item);
    if (!self)
        co_return;
    // No quantity means the dialog was left without confirming: the button is freed and nothing is
    // sent.
    if (!quantity) {
        m_adding.remove(item.id);
        m_cards->viewport()->update();
        co_return;
    }
    // An accepted one tells the cart's count (cartCountRead, forwarded) before it answers.
    const ApiResult result = co_await m_list->addToCart(item.id, *quantity);
    if (!self)
        co_return;
    // Freed before the result is looked at, so a refused request can be tried again at once.
    m_adding.remove(item.id);
    m_cards->viewport()->update();
    if (!result.ok()) {
        ErpToast::error(this, result.userMessage());
        co_return;
    }
    ErpToast::success(this, QStringLiteral("已加入购物车"));
}
