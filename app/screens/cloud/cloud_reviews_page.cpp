/*
 * Lists reviews as painted cards for two sides: the buyer's page also offers orders still to be
 * reviewed, the seller's page shows a summary of the scores. The list scaffold gets callbacks for
 * height, painting and buttons, all of which go through layoutOf and so agree on every position. A
 * controller reads the pending orders, and its signals rebuild their rows and refresh the header.
 * Reviews and replies are typed in dialogs that call send coroutines here; m_writing and
 * m_settling hold the orders being reviewed or just sent, and m_guard tells which replies are
 * under way.
 */
#include "cloud_reviews_page.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_review_parts.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/cloud/cloud_steps.h"
#include "app/screens/list/remote_image_cache.h"
#include "app/state/list/action_outcome.h"
#include "app/state/cloud/cloud_page_controllers.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using namespace cloud_paint;
using cloud_review::Stars;

namespace {
const QColor kGrey = QColor::fromRgba(0xFF9AA3AF);
const QString kReply = QStringLiteral("回复");
const QString kHidden = QStringLiteral("已隐藏");
const QString kBusy = QStringLiteral("该评价正在回复");
const QString kReadAgain = QStringLiteral("已刷新评价列表");
// Caps the review's content and the seller's reply alike, each at eight lines.
constexpr int kContentLines = 8;
constexpr int kPictureGap = 6;
} // namespace

// config receives this while the base class is still to be constructed and no member exists. It
// may therefore only store the pointer in callbacks, not call through it.
CloudReviewsPage::CloudReviewsPage(bool sellerView, ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, sellerView, api), parent)
    , m_seller(sellerView)
    , m_api(api)
    , m_guard(listBase())
    , m_images(new RemoteImageCache(kPicture, this))
    , m_pendingRead(new CloudPendingReviewsController(api, this))
{
    setObjectName(sellerView ? QStringLiteral("cloudSellerReviewsPage") : QStringLiteral("cloudReviewsPage"));
    // The cards are painted and own no picture widgets, so a picture that arrives later appears
    // only when the viewport is repainted.
    connect(m_images, &RemoteImageCache::changed, cards()->viewport(), qOverload<>(&QWidget::update));
    buildHeader();
    // The header must be built by now, because both slots write to its widgets, and they are
    // connected before the first read so that none of its signals is missed. The seller's page
    // leaves the controller unconnected and does not load it here.
    if (!m_seller) {
        connect(m_pendingRead, &CloudPendingReviewsController::taken, this, &CloudReviewsPage::takePending);
        connect(m_pendingRead, &CloudPendingReviewsController::changed, this, &CloudReviewsPage::syncHeader);
        loadPending();
    }
}

CloudReviewsPage::Config CloudReviewsPage::config(CloudReviewsPage *self, bool seller, ErpApiClient &api)
{
    Config c;
    c.area = seller ? QStringLiteral("cloudSellerReview") : QStringLiteral("cloudReview");
    c.title = seller ? QStringLiteral("客户评价") : QStringLiteral("我的评价");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), c.title};
    const QString path =
        seller ? QStringLiteral("/cloud-market/seller-reviews") : QStringLiteral("/cloud-market/reviews/mine");
    c.fetch = cloudPagedFetch(api, path, kPerPage, CloudStatusQuery::ignored);
    c.emptyTitle = seller ? QStringLiteral("还没有收到评价") : QStringLiteral("还没有发表过评价");
    c.emptyHint = seller ? QStringLiteral("买家完成订单后评价会出现在这里")
                         : QStringLiteral("订单完成后可在「待评价」里发表评价");
    c.emptyIcon = QStringLiteral("rate_review");
    c.headerUnderEmpty = true;
    c.parse = &CloudReviewItem::fromJson;
    // Heights are computed for a rectangle at 0,0 with no height of its own, so layoutOf must not
    // depend on the height it is given, and being free of page state it needs no self.
    c.card.height = [](const CloudReviewItem &r, int width) { return layoutOf(r, QRect(0, 0, width, 0)).height; };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudReviewItem &r, const CloudPage &, int hovered) {
        self->paintCard(p, rect, r, hovered);
    };
    c.card.buttons = [self](const CloudReviewItem &r, const QRect &rect) { return self->buttonsOf(r, rect); };
    c.onLoaded = [self](const CloudPage &page) { self->takeSummary(page); };
    return c;
}

// The summary comes along with a page of the list instead of a request of its own. A missing or
// null count is taken as 0, which hides the seller's summary card, while a count of another type,
// such as a string, changes nothing. Equal figures skip the header's refresh.
void CloudReviewsPage::takeSummary(const CloudPage &page)
{
    const QJsonValue count = page.raw.value(QStringLiteral("review_count"));
    // A count that is there but no number says nothing: both figures stay.
    if (!count.isUndefined() && !count.isNull() && !count.isDouble())
        return;
    const double average = jsonDouble(page.raw.value(QStringLiteral("avg_score")));
    const qint64 total = count.isDouble() ? cloud::_i(count) : 0;
    if (average == m_average && total == m_count)
        return;
    m_average = average;
    m_count = total;
    syncHeader();
}

QList<CloudPendingReview> CloudReviewsPage::pending() const
{
    return m_pendingRead->pending();
}

bool CloudReviewsPage::pendingLoading() const
{
    return m_pendingRead->loading();
}

std::optional<QString> CloudReviewsPage::pendingError() const
{
    return m_pendingRead->error();
}

// Names the other side of the deal: the buyer on the seller's page, the seller on the buyer's. The
// dash stands for a missing name only; an empty one is shown as it is.
QString CloudReviewsPage::partyText(const CloudReviewItem &r) const
{
    const std::optional<QString> &party = m_seller ? r.buyer : r.seller;
    return party ? *party : QStringLiteral("-");
}

// Works down the card with y as the running top edge: stars and party, content, pictures, reply
// box, foot. A part without data keeps an invalid rectangle, which paintCard and buttonsOf read as
// absent. A new part has to be placed here and move y on, or the card's height will not include
// it.
CloudReviewsPage::CardLayout CloudReviewsPage::layoutOf(const CloudReviewItem &r, const QRect &rect)
{
    CardLayout l;
    const int x = rect.left() + kInset;
    const int w = qMax(0, rect.width() - 2 * kInset);
    const QFontMetrics name(nameFont());
    const QFont bodyFont = ErpText::bodySmall().font();
    const QFontMetrics body(bodyFont);
    int y = rect.top() + kInset;
    const int rowH = qMax(name.height(), Stars::kSize);
    l.stars = QPoint(x, y + (rowH - Stars::kSize) / 2);
    // QRect::right() is left + width - 1, so the added 1 makes this an exclusive edge. A card at 0
    // that is 400 wide gives 384 if the inset is 16. The hidden tag, when there is one, moves the
    // edge to 8 pixels before itself.
    int right = rect.right() - kInset + 1;
    if (r.isHidden) {
        const QSize tag = CloudStatusTag::sizeOf(kHidden);
        l.hidden = QRect(QPoint(right - tag.width(), y + (rowH - tag.height()) / 2), tag);
        right = l.hidden.left() - 8;
    }
    // The party takes what is left between the stars and that edge. Five stars of 16 pixels and a
    // gap of 10 put its start 90 pixels after the stars' left; on a card too narrow its width
    // stops at 0.
    const int partyLeft = x + Stars::widthOf(Stars::kSize) + 10;
    l.party = QRect(partyLeft, y, qMax(0, right - partyLeft), rowH);
    y += rowH + 6;
    if (cloud::hasText(r.content)) {
        l.contentLines = lines(*r.content, bodyFont, w, kContentLines);
        l.content = QRect(x, y, w, int(l.contentLines.size()) * body.lineSpacing());
        y += l.content.height() + 6;
    }
    if (!r.images.isEmpty()) {
        int px = x;
        for (int i = 0; i < r.images.size(); ++i) {
            // A picture that would cross the right edge starts a new row. With pictures of 60
            // pixels and a width of 200, three fit at 0, 66 and 132, and the fourth would end at
            // 258, so it wraps. The test px > x keeps the first picture of a row in place even
            // when it is wider than the card, which would otherwise leave an empty row above it.
            if (px > x && px + kPicture > x + w) {
                px = x;
                y += kPicture + kPictureGap;
            }
            l.pictures << QRect(px, y, kPicture, kPicture);
            px += kPicture + kPictureGap;
        }
        y += kPicture + 6;
    }
    if (cloud::hasText(r.replyContent)) {
        // The reply wraps to the width inside the box, less the padding on both sides, so the
        // number of lines, and with it the box's height, fits the text as drawn.
        l.replyLines = lines(*r.replyContent, bodyFont, w - 2 * kBoxPad, kContentLines);
        const int h = labelledBoxHeight(int(l.replyLines.size()));
        l.replyBox = QRect(x, y, w, h);
        y += h + 6;
    }
    // With no reply the date stops as far short of the card's edge as it does of the reply.
    const CardFoot foot = cardFoot(rect, r.canReply ? QStringList{kReply} : QStringList{}, x, y, 6, 14);
    // first() needs a list that is not empty, so it stands under the same condition that put the
    // button's label into the foot.
    if (r.canReply)
        l.reply = foot.buttons.first();
    l.created = foot.left;
    y = foot.bottom;
    // y is a position in the coordinates of rect; taking off its top makes the height the same
    // wherever the card lies.
    l.height = y + kInset - rect.top();
    return l;
}

// Lays the card out anew at the place it is painted and draws only the parts with a valid
// rectangle. Pictures are matched to their images by index, as layoutOf adds one rectangle for
// each image. Whether the reply button looks enabled is read from m_guard at each painting, so a
// change of the busy state shows with the next repaint.
void CloudReviewsPage::paintCard(QPainter &p, const QRect &rect, const CloudReviewItem &r, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(r, rect);
    card(p, rect, sem.borderColor);
    Stars::paint(p, l.stars, r.avgScore);
    drawLine(p, l.party, partyText(r), nameFont(), th.text);
    if (l.hidden.isValid())
        CloudStatusTag::paint(p, l.hidden.topLeft(), kHidden, kGrey);
    const QFont body = ErpText::bodySmall().font();
    if (l.content.isValid())
        drawLines(p, l.contentLines, body, th.text, l.content.left(), l.content.top(), l.content.width());
    for (int i = 0; i < l.pictures.size(); ++i)
        picture(p, l.pictures.at(i), m_images, r.images.at(i), QStringLiteral("image"), QStringLiteral("image"));
    if (l.replyBox.isValid())
        labelledBox(p, l.replyBox, th.surfaceContainerHigh, QStringLiteral("商家回复"), sem.textMuted, l.replyLines);
    drawLine(p, l.created, r.createdAt.value_or(QString()), smallFont(), sem.textFaint);
    if (l.reply.isValid())
        button(p, l.reply, kReply, ButtonKind::tonal, !m_guard.isBusy(r.id), hovered == 0);
}

// Uses the layout that paintCard uses, so the area that takes the click is the button on screen.
// Reply is the only button and has index 0, which is what paintCard compares hovered with. The
// click handler holds a copy of the review and does not depend on the list still having it.
QList<CardButton> CloudReviewsPage::buttonsOf(const CloudReviewItem &r, const QRect &rect)
{
    const CardLayout l = layoutOf(r, rect);
    if (!l.reply.isValid())
        return {};
    return {CardButton{l.reply, [this, r] { reply(r); }, !m_guard.isBusy(r.id)}};
}

// Builds the widgets of one side only: the summary for a seller; the ring, the error row and the
// box of pending orders for a buyer. Code that touches them has to branch on m_seller first, as
// syncHeader does. The closing syncHeader gives them their first texts and visibility.
void CloudReviewsPage::buildHeader()
{
    const ErpThemeData &th = ErpTheme::current();
    auto *header = new QWidget;
    auto *col = new QVBoxLayout(header);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    if (m_seller) {
        auto *summary = new ErpCard(header);
        summary->setObjectName(QStringLiteral("cloudReviewSummary"));
        summary->setPadding(QMargins(16, 12, 16, 12));
        auto *row = new QWidget(summary);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(14);
        m_summaryScore = erpLabel(QString(), ErpText::headline().withWeight(700), th.text, row);
        m_summaryScore->setObjectName(QStringLiteral("cloudReviewSummaryScore"));
        h->addWidget(m_summaryScore);
        auto *side = new QVBoxLayout;
        side->setSpacing(4);
        m_summaryStars = new Stars(0, 18, row);
        m_summaryStars->setObjectName(QStringLiteral("cloudReviewSummaryStars"));
        side->addWidget(m_summaryStars);
        m_summaryCount = erpLabel(QString(), ErpText::caption(), th.semantic.textMuted, row);
        m_summaryCount->setObjectName(QStringLiteral("cloudReviewSummaryCount"));
        side->addWidget(m_summaryCount);
        h->addLayout(side);
        h->addStretch(1);
        summary->setBody(row);
        col->addWidget(summary);
        m_summary = summary;
    } else {
        m_pendingRing = new ErpBusyRing(20, 2, ErpTheme::brand(), header);
        m_pendingRing->setObjectName(QStringLiteral("cloudReviewPendingRing"));
        col->addWidget(m_pendingRing, 0, Qt::AlignHCenter);

        m_pendingErrorRow = new QWidget(header);
        m_pendingErrorRow->setObjectName(QStringLiteral("cloudReviewPendingError"));
        auto *errorRow = new QHBoxLayout(m_pendingErrorRow);
        errorRow->setContentsMargins(0, 0, 0, 0);
        m_pendingErrorText = erpLabel(QString(), ErpText::bodySmall(), th.semantic.dangerColor, m_pendingErrorRow);
        m_pendingErrorText->setObjectName(QStringLiteral("cloudReviewPendingErrorText"));
        m_pendingErrorText->setWordWrap(true);
        errorRow->addWidget(m_pendingErrorText, 1);
        QPushButton *retry = erpButton(QStringLiteral("重试"), QString(), ErpButtonKind::outlined,
                                       QStringLiteral("cloudReviewPendingRetry"), m_pendingErrorRow);
        connect(retry, &QPushButton::clicked, this, [this] { loadPending(); });
        errorRow->addWidget(retry);
        col->addWidget(m_pendingErrorRow);

        auto *box = new ErpCard(header);
        box->setObjectName(QStringLiteral("cloudReviewPending"));
        box->setPadding(QMargins(16, 12, 12, 8));
        m_pendingTitle = erpLabel(QString(), ErpText::label().withWeight(600), th.text, box);
        m_pendingTitle->setObjectName(QStringLiteral("cloudReviewPendingTitle"));
        box->bodyLayout()->addWidget(m_pendingTitle);
        m_pendingRows = new QVBoxLayout;
        m_pendingRows->setContentsMargins(0, 4, 0, 0);
        m_pendingRows->setSpacing(2);
        box->bodyLayout()->addLayout(m_pendingRows);
        col->addWidget(box);
        m_pendingBox = box;
    }
    setHeader(header);
    syncHeader();
}

// Derives the whole header from the current state, so it can be called after any change. For a
// buyer, loading hides both the error row and the box; afterwards the two are independent and show
// together when there is an error and the controller still holds orders.
void CloudReviewsPage::syncHeader()
{
    if (m_seller) {
        erpSetShown(m_summary, m_count > 0);
        m_summaryScore->setText(QString::number(m_average, 'f', 1));
        m_summaryStars->setScore(m_average);
        m_summaryCount->setText(QStringLiteral("共 ") + QString::number(m_count) + QStringLiteral(" 条评价"));
        return;
    }
    const bool loading = m_pendingRead->loading();
    const std::optional<QString> error = m_pendingRead->error();
    const QList<CloudPendingReview> pending = m_pendingRead->pending();
    erpSetShown(m_pendingRing, loading);
    erpSetShown(m_pendingErrorRow, !loading && error.has_value());
    m_pendingErrorText->setText(error.value_or(QString()));
    erpSetShown(m_pendingBox, !loading && !pending.isEmpty());
    // Counts all pending orders, while takePending makes rows for the first kPendingShown only, so
    // the number can exceed the rows.
    m_pendingTitle->setText(QStringLiteral("待评价（") + QString::number(pending.size()) + QStringLiteral("）"));
    // Finds the write buttons by type within the box and their orders by the "orderId" property
    // set in takePending. The retry button lies outside the box and stays enabled.
    for (QPushButton *b : m_pendingBox->findChildren<QPushButton *>(QString(), Qt::FindChildrenRecursively))
        b->setEnabled(!isWriting(b->property("orderId").toLongLong()));
}

QCoro::Task<void> CloudReviewsPage::loadPending()
{
    return m_pendingRead->load();
}

void CloudReviewsPage::takePending()
{
    // The orders read again show what became of the reviews sent: theirs are offered as the server says.
    m_settling.clear();
    const ErpThemeData &th = ErpTheme::current();
    // takeAt gives up the layout item but leaves its widget to the parent, so both are deleted
    // here, the widget first because it is reached through the item. Without that the old rows
    // would stay in the box beside the new ones.
    while (QLayoutItem *item = m_pendingRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CloudPendingReview &order : m_pendingRead->pending().mid(0, kPendingShown)) {
        auto *row = new QWidget(m_pendingBox);
        row->setObjectName(QStringLiteral("cloudReviewPendingRow_%1").arg(order.orderId));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        h->setSpacing(12);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        auto *product = new ErpElidedLabel(order.productLine(), row);
        product->setTextStyle(ErpText::bodySmall().withWeight(500));
        text->addWidget(product);
        auto *seller = new ErpElidedLabel(order.sellerLine(), row);
        seller->setTextStyle(ErpText::caption());
        seller->setColor(th.semantic.textMuted);
        text->addWidget(seller);
        h->addLayout(text, 1);
        QPushButton *write = erpButton(QStringLiteral("去评价"), QString(), ErpButtonKind::text,
                                       QStringLiteral("cloudReviewWrite_%1").arg(order.orderId), row);
        write->setProperty("orderId", order.orderId);
        // The handler keeps its own copy of the order, since the loop's list is a temporary that
        // ends with this call.
        connect(write, &QPushButton::clicked, this, [this, order] { writeReview(order); });
        h->addWidget(write, 0, Qt::AlignVCenter);
        m_pendingRows->addWidget(row);
    }
}

// Posts the review and sorts the answer three ways. A definite refusal returns its message to the
// dialog and leaves the order free for another try. Acceptance and an unknown outcome both count
// as saved, so the dialog closes and the same review is not readily sent twice. If the page was
// destroyed during the request, no member is touched and the dialog is told to stay.
QCoro::Task<FormOutcome> CloudReviewsPage::sendReview(cloud_review::ReviewFormResult result)
{
    QPointer<CloudReviewsPage> self(this);
    const ApiResult answer = co_await m_pendingRead->post(result.toJson());
    if (!self)
        co_return FormOutcome::stay();
    if (!answer.ok() && !answer.error->outcomeUnknown())
        co_return FormSubmitError{answer.userMessage()};
    // Accepted, or perhaps: the order stays off until the pending orders are read again.
    m_settling.insert(result.orderId);
    const QString said =
        answer.ok() ? QStringLiteral("评价已提交，感谢反馈") : outcomeUnknownMessage(*answer.error, kReadAgain);
    // The list is reloaded without waiting, but the toast waits until the pending orders have been
    // read. The page may be gone by then, which costs the toast and not the outcome. takePending
    // clears the order's mark in m_settling, so the order remains marked until new orders are
    // taken.
    reload();
    co_await loadPending();
    if (self)
        ErpToast::snack(this, said);
    co_return FormOutcome::saved();
}

// Static, so that the dialog's callback can test the pointer before anything of the page is used;
// calling the member coroutine on a destroyed page would be undefined.
QCoro::Task<FormOutcome> CloudReviewsPage::sendReviewFrom(QPointer<CloudReviewsPage> self,
                                                          cloud_review::ReviewFormResult result)
{
    if (!self)
        co_return FormOutcome::stay();
    const FormOutcome outcome = co_await self->sendReview(std::move(result));
    co_return outcome;
}

// Takes the order by value, because the coroutine keeps using it after a suspension, when the row
// it came from may be rebuilt. The order is in m_writing from before the dialog opens until it has
// closed, so its button is off and a second call for it returns at once.
QCoro::Task<void> CloudReviewsPage::writeReview(CloudPendingReview order)
{
    QPointer<CloudReviewsPage> self(this);
    if (isWriting(order.orderId))
        co_return;
    m_writing.insert(order.orderId);
    syncHeader();
    auto *dialog = new cloud_review::ReviewFormDialog(order, this);
    dialog->setSend([self](cloud_review::ReviewFormResult result) { return sendReviewFrom(self, std::move(result)); });
    co_await erpAsk(dialog);
    if (!self)
        co_return;
    // Removed however the dialog was closed, so that a cancelled review is offered again.
    m_writing.remove(order.orderId);
    syncHeader();
}

// Opens the reply form unless a reply to this review is already under way. Opening it marks
// nothing as busy; m_guard is handed on only in sendReply, when there is text to send. The
// callback keeps just the id and a guarded pointer to the page.
QCoro::Task<void> CloudReviewsPage::reply(CloudReviewItem review)
{
    QPointer<CloudReviewsPage> self(this);
    if (m_guard.isBusy(review.id))
        co_return;
    auto *dialog = new cloud_review::ReplyDialog(review, this);
    dialog->setSend([self, id = review.id](QString text) { return sendReply(self, id, std::move(text)); });
    co_await erpAsk(dialog);
}

// Posts the reply for one review; id 42 goes to "/cloud-market/seller-reviews/42/reply". The page
// is tested first because its guard and client are reached through self. The shared send step gets
// the texts for success, for a review already being replied to and for a list read again, and its
// outcome goes back to the dialog unchanged.
QCoro::Task<FormOutcome> CloudReviewsPage::sendReply(QPointer<CloudReviewsPage> self, qint64 id, QString text)
{
    if (!self)
        co_return FormOutcome::stay();
    const QString path = QStringLiteral("/cloud-market/seller-reviews/%1/reply").arg(id);
    const QJsonObject body{{QStringLiteral("reply_content"), text}};
    const FormOutcome outcome = co_await cloud_steps::send(self->m_guard, self->m_api, self, id, path, body,
                                                           QStringLiteral("已回复"), kBusy, kReadAgain);
    co_return outcome;
}
