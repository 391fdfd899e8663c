/*
 * Turns typed text and scanned codes into products on the order draft. An edit either schedules a
 * search or, when the buffer takes it for a scanner's, waits for Enter; onSubmitted then chooses
 * between the barcode lookup and the search. Both are coroutines that wait for an answer, so each
 * checks afterwards that the widget still lives, and a search also compares its number with
 * m_searchSeq, which newer searches and clearResults raise. The ring, the list and the notice are
 * derived from the members in redraw, which has to run after a change to them; the model and the
 * delegate present the hits.
 */
#include "order_product_finder.h"

#include "app/models/biz_extra.h"
#include "app/state/orders/order_draft_controller.h"
#include "erp_core/scan/erp_debouncer.h"
#include "erp_core/scan/erp_scanner_buffer.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QString textOf(const QJsonObject &o, const char *key)
{
    return lenient::_str(o.value(QLatin1String(key)));
}
} // namespace

OrderHitModel::OrderHitModel(bool purchase, QObject *parent)
    : QAbstractListModel(parent)
    , m_purchase(purchase)
{
}

void OrderHitModel::setHits(const QList<QJsonObject> &hits, const QString &query)
{
    // The query changes inside the same reset as the hits, because CodeHitRole compares the two
    // and must not test one search's rows against another's text.
    beginResetModel();
    m_hits = hits;
    m_query = query;
    endResetModel();
}

int OrderHitModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is itself a hit, and hits have no children.
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant OrderHitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_hits.size())
        return {};
    const QJsonObject &p = m_hits.at(index.row());
    switch (role) {
    case NameRole: return textOf(p, "name");
    case MetaRole: {
        const QString barcode = textOf(p, "barcode");
        // An absent or null unit becomes 件; any other value is shown as read.
        const QJsonValue unit = p.value(QLatin1String("unit"));
        return (barcode.isEmpty() ? QStringLiteral("无条码") : barcode) + QStringLiteral(" · ") +
               (unit.isUndefined() || unit.isNull() ? QStringLiteral("件") : lenient::_str(unit));
    }
    case StockRole: {
        const double stock = OrderProductFinder::stockOf(p);
        // Negative stock also reads 库存 0: a product at -3 looks the same as one at 0, in step with
        // StockOutRole below.
        return stock <= 0 ? QStringLiteral("库存 0") : QStringLiteral("库存 ") + ErpMoney::formatNumber(stock, 0);
    }
    case StockOutRole: return OrderProductFinder::stockOf(p) <= 0;
    case PriceRole:
        // A purchase is priced at what the goods cost, any other order at the retail price.
        return QStringLiteral("¥") +
               ErpMoney::formatNumber(jsonDouble(p.value(QLatin1String(m_purchase ? "cost_price" : "retail_price"))));
    case CodeHitRole: return OrderProductFinder::isCodeHit(p, m_query);
    default: return {};
    }
}

QSize OrderHitDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // redraw multiplies the same constant to size the box around the list, so a row of another
    // height would leave a gap or cut off the last hit.
    return QSize(option.rect.width(), kRowHeight);
}

void OrderHitDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    // The view paints its rows with one painter, so the pen, font and antialiasing set here have
    // to be undone before the next row.
    p->save();
    if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
        p->fillRect(option.rect, c.panelColor);
    const QRect area = option.rect.adjusted(12, 5, -12, -5);
    const QString price = index.data(OrderHitModel::PriceRole).toString();
    const QFont priceFont = ErpText::money(theme.text, 13, 600).font();
    // The price is measured first and keeps its full width; the name and the second line share
    // what is left of it, less a gap of 12.
    const int priceWidth = QFontMetrics(priceFont).horizontalAdvance(price) + 4;
    const QRect text = area.adjusted(0, 0, -priceWidth - 12, 0);
    // A row of 46 less 5 above and 5 below leaves 36, so 18 for each line.
    const int half = area.height() / 2;
    ErpElidedLabel::paintLine(p, QRect(text.left(), text.top(), text.width(), half),
                              index.data(OrderHitModel::NameRole).toString(),
                              ErpText::bodySmall().withWeight(500).font(), theme.text);

    // The second line: mark, barcode and unit, stock.
    int x = text.left();
    const QRect second(text.left(), text.top() + half, text.width(), area.height() - half);
    const QFont small = ErpText::micro().font();
    const QFont caption = ErpText::caption().font();
    if (index.data(OrderHitModel::CodeHitRole).toBool()) {
        const QString mark = QStringLiteral("条码命中");
        const int w = QFontMetrics(small).horizontalAdvance(mark) + 10;
        const QRect chip(x, second.center().y() - 8, w, 16);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(Qt::NoPen);
        p->setBrush(c.infoBg);
        p->drawRoundedRect(chip, 4, 4);
        p->setPen(c.infoColor);
        p->setFont(small);
        p->drawText(chip, Qt::AlignCenter, mark);
        x += w + 6;
    }
    const bool out = index.data(OrderHitModel::StockOutRole).toBool();
    const QString stock = index.data(OrderHitModel::StockRole).toString();
    const QFont stockFont = out ? ErpText::caption().withWeight(600).font() : caption;
    const int stockWidth = QFontMetrics(stockFont).horizontalAdvance(stock) + 2;
    const QString meta = index.data(OrderHitModel::MetaRole).toString();
    // Room for the stock text is set aside in full, so a long barcode and unit are what gets
    // shortened. In a very narrow list the difference can fall below zero, hence the floor.
    const int metaRoom = std::max(0, second.right() - x - stockWidth - 10);
    const QString shown = QFontMetrics(caption).elidedText(meta, Qt::ElideRight, metaRoom);
    p->setFont(caption);
    p->setPen(c.textFaint);
    p->drawText(QRect(x, second.top(), metaRoom, second.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // Moves on by the width of the shortened text, not by metaRoom, so that the stock follows
    // directly after a short barcode too.
    x += QFontMetrics(caption).horizontalAdvance(shown) + 10;
    p->setFont(stockFont);
    p->setPen(out ? ErpTheme::pending() : c.textFaint);
    p->drawText(QRect(x, second.top(), stockWidth, second.height()), Qt::AlignLeft | Qt::AlignVCenter, stock);

    p->setFont(priceFont);
    p->setPen(theme.text);
    p->drawText(QRect(area.right() - priceWidth, area.top(), priceWidth, area.height()),
                Qt::AlignRight | Qt::AlignVCenter, price);
    p->setPen(c.borderColor);
    p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
    p->restore();
}

OrderProductFinder::OrderProductFinder(ErpApiClient &api, OrderDraftController &draft, bool purchase, QWidget *parent)
    : QWidget(parent)
    , m_barcodes(api)
    , m_draft(draft)
    , m_purchase(purchase)
    , m_debouncer(new ErpDebouncer(kSearchDelay, this))
    , m_buffer(new ErpScannerBuffer(this))
{
    const ErpThemeData &theme = ErpTheme::current();
    const ErpSemanticColors &c = theme.semantic;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("orderSearch"));
    m_search->setPlaceholderText(QStringLiteral("扫描条码，或搜索商品名称 / 编码"));
    m_search->setMinimumHeight(40);
    m_search->addAction(ErpIcons::icon(ErpIconName::search, c.textFaint), QLineEdit::LeadingPosition);
    m_search->installEventFilter(this);
    // The ring sits in a layout inside the field itself, so showing or hiding it moves nothing
    // else. It takes 16 plus the margin of 10 at the right, which the text margin of 32 set in
    // eventFilter keeps free.
    auto *ringRow = new QHBoxLayout(m_search);
    ringRow->setContentsMargins(0, 0, 10, 0);
    ringRow->addStretch(1);
    m_ring = new ErpBusyRing(16, 2, theme.primary, m_search);
    m_ring->setObjectName(QStringLiteral("orderSearchBusy"));
    m_ring->hide();
    ringRow->addWidget(m_ring, 0, Qt::AlignVCenter);
    // textEdited reports only the user's edits. The clear() in addProduct therefore does not come
    // back through onEdited, and addProduct has to reset the results itself.
    connect(m_search, &QLineEdit::textEdited, this, &OrderProductFinder::onEdited);
    connect(m_search, &QLineEdit::returnPressed, this, &OrderProductFinder::onSubmitted);
    col->addWidget(m_search);

    m_notFound = new ErpTintBox(c.warningBg, 8);
    m_notFound->setObjectName(QStringLiteral("orderSearchNotFound"));
    auto *notice = new QHBoxLayout(m_notFound);
    notice->setContentsMargins(12, 8, 12, 8);
    notice->setSpacing(8);
    auto *icon = new QLabel;
    icon->setPixmap(ErpIcons::pixmap(ErpIconName::searchOff, c.textMuted, 16, devicePixelRatioF()));
    notice->addWidget(icon);
    m_notFoundText = new ErpElidedLabel;
    m_notFoundText->setObjectName(QStringLiteral("orderSearchNotFoundText"));
    m_notFoundText->setTextStyle(ErpText::bodySmall());
    m_notFoundText->setColorRole(ErpColorRole::muted);
    notice->addWidget(m_notFoundText, 1);
    m_notFound->hide();
    col->addWidget(m_notFound);

    m_model = new OrderHitModel(purchase, this);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("orderHits"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new OrderHitDelegate(m_list));
    m_list->setMouseTracking(true);
    // One size hint then serves for all rows, which holds because the delegate gives them one
    // height.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // A click on a hit leaves the keyboard focus where it is, so the list never catches a
    // scanner's keys.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->viewport()->setAutoFillBackground(false);
    // A bordered box around the hits.
    m_listBox = new ErpTintBox(theme.surface, 8);
    m_listBox->setBorder(c.borderColor);
    auto *boxLayout = new QVBoxLayout(m_listBox);
    // Keeps the list off the border; the 2 added to the height in redraw is this margin, above and
    // below.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(m_list);
    m_listBox->hide();
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            addProduct(m_model->hit(index.row()), std::nullopt);
    });
    col->addWidget(m_listBox);
}

OrderProductFinder::~OrderProductFinder()
{
    // The scheduled callback captures this, so it is called off before the members it would use
    // are destroyed.
    m_debouncer->cancel();
    m_buffer->dispose();
}

double OrderProductFinder::stockOf(const QJsonObject &product)
{
    // A product without any stock figure counts as 0, and is thus shown as out of stock.
    return orderProductStock(product).value_or(0);
}

bool OrderProductFinder::isCodeHit(const QJsonObject &product, const QString &query)
{
    const QString q = query.trimmed();
    // Every string contains the empty one, so without this test an empty query would mark each
    // product that has a code.
    if (q.isEmpty())
        return false;
    for (const char *key : {"barcode", "product_code"}) {
        const QString code = textOf(product, key);
        // A match anywhere in the code is enough: the query 0123 hits the barcode 69012345.
        // doSearch is stricter and adds a product unasked only when the barcode is equal.
        if (!code.isEmpty() && code.contains(q))
            return true;
    }
    return false;
}

bool OrderProductFinder::searchScheduled() const
{
    return m_debouncer->isPending();
}

bool OrderProductFinder::eventFilter(QObject *watched, QEvent *event)
{
    // Room for the busy ring at the end, once the style has set the field's margins.
    if (watched == m_search && event->type() == QEvent::Polish)
        m_search->setTextMargins(8, 0, 32, 0);
    // The event is only observed here; the field still handles it.
    return QWidget::eventFilter(watched, event);
}

bool OrderProductFinder::showsHits() const
{
    // isHidden() tells whether the box itself was hidden, so the answer stays right while the
    // finder's window is not on screen.
    return !m_listBox->isHidden();
}

QString OrderProductFinder::notice() const
{
    return m_notFound->isHidden() ? QString() : m_notFoundText->text();
}

void OrderProductFinder::onEdited(const QString &text)
{
    // An emptied field takes effect at once, without the search delay, and a search already
    // scheduled must not fill the list again.
    if (text.isEmpty()) {
        m_debouncer->cancel();
        m_buffer->reset();
        clearResults();
        return;
    }
    if (m_buffer->feed(text, text.size())) {
        // A scanner is typing: its Enter will look the code up; a search of part of it must not run.
        m_debouncer->cancel();
        return;
    }
    // The text is captured by value because the field may have changed when the delay ends. A
    // search already running is left alone here; it is outdated when doSearch draws the next
    // number.
    m_debouncer->run([this, text] { doSearch(text); });
}

void OrderProductFinder::onSubmitted()
{
    // Enter acts now, so the search scheduled by the last key must not run after it.
    m_debouncer->cancel();
    if (const std::optional<QString> code = m_buffer->takeScanned())
        scanAdd(*code);
    else
        doSearch(m_search->text());
}

// Goes back to the state before any search, with neither hits nor notice. m_lookups is left alone:
// a barcode lookup still on its way keeps the ring turning.
void OrderProductFinder::clearResults()
{
    // A search still running would otherwise bring its hits back.
    ++m_searchSeq;
    m_searchRunning = false;
    m_results.clear();
    m_lastQuery.reset();
    redraw();
}

// The single way onto the draft for scans, exact hits and clicks; without a pack, nullopt is
// handed on. The focus returns to the field for the next scan, and added() comes last, so its
// receivers find the field and the list already empty.
void OrderProductFinder::addProduct(const QJsonObject &product, std::optional<OrderPackUnit> pack)
{
    m_draft.addProduct(product, m_purchase, pack);
    m_debouncer->cancel();
    m_buffer->reset();
    m_search->clear();
    clearResults();
    m_search->setFocus(Qt::OtherFocusReason);
    Q_EMIT added();
}

// The text is taken by value, since the coroutine outlives the caller's string while it waits.
QCoro::Task<void> OrderProductFinder::doSearch(QString text)
{
    const QString query = text.trimmed();
    if (query.isEmpty()) {
        clearResults();
        co_return;
    }
    QPointer<OrderProductFinder> self(this);
    // If search 1 is still waiting when search 2 starts, the answer to 1 finds m_searchSeq at 2
    // and is dropped, whichever arrives first.
    const int seq = ++m_searchSeq;
    m_searchRunning = true;
    redraw();
    const QList<QJsonObject> found = co_await m_draft.searchProducts(query);
    // self is tested first, because reading m_searchSeq needs a living widget. An outdated search
    // leaves m_searchRunning as it is, for the flag now belongs to whatever replaced it.
    if (!self || seq != m_searchSeq)
        co_return;
    m_searchRunning = false;
    // Both conditions matter: a single hit found by name is only listed, and so are two hits of
    // which one has this barcode.
    if (found.size() == 1 && textOf(found.first(), "barcode") == query) {
        addProduct(found.first(), std::nullopt);
        co_return;
    }
    m_results = found;
    // Stored together with the hits, as the marks and the not-found notice refer to the query that
    // was answered, not to what the field says by now.
    m_lastQuery = query;
    redraw();
}

QCoro::Task<void> OrderProductFinder::scanAdd(QString code)
{
    QPointer<OrderProductFinder> self(this);
    m_debouncer->cancel();
    // A count and not a flag, because scans can overlap: with two under way, the first answer
    // lowers it to 1 and the ring stays. No sequence number is drawn, so a later scan does not
    // discard an earlier one.
    ++m_lookups;
    redraw();
    const ErpBarcodeLookup lookup = co_await m_barcodes.resolve(code);
    if (!self)
        co_return;
    // Lowered before the outcomes part, so that a match, an error and an unknown code all release
    // the ring.
    --m_lookups;
    redraw();
    if (lookup.hit && lookup.hit->matched && lookup.hit->product) {
        addProduct(*lookup.hit->product, OrderDraftController::packOf(*lookup.hit));
        co_return;
    }
    // A lookup that failed says nothing about the code, so it ends in a warning instead of a
    // search.
    if (lookup.error) {
        ErpToast::warning(this, *lookup.error);
        co_return;
    }
    // Not a known code: a product whose barcode the search matches is still found.
    co_await doSearch(code);
}

void OrderProductFinder::redraw()
{
    m_ring->setVisible(isSearching());
    m_model->setHits(m_results, m_lastQuery.value_or(QString()));
    const bool list = !m_results.isEmpty();
    // No hits alone is not enough: m_lastQuery is set only once a search has been answered, so an
    // untouched or cleared field shows no notice.
    const bool notFound = !list && m_lastQuery.has_value();
    if (notFound)
        m_notFoundText->setText(QStringLiteral("未找到「") + *m_lastQuery + QStringLiteral("」，可直接按条码再试一次"));
    m_notFound->setVisible(notFound);
    m_listBox->setVisible(list);
    // Two hits give 2 * 46 + 2 = 94; four would need 186, so the box stops at 180 and the list
    // scrolls.
    if (list)
        m_listBox->setFixedHeight(std::min(kListMaxHeight, int(m_results.size()) * OrderHitDelegate::kRowHeight + 2));
}
