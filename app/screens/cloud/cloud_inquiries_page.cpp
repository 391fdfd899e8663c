/*
 * Shows market inquiries as cards and carries out the two steps a card can offer, reply and close.
 * One config function serves the buyer's and the seller's view, which differ there in area, texts
 * and list path. layoutOf is the single source of card geometry: the height, the painting and the
 * button areas all come from it, so a change there moves them together. Both steps are coroutines
 * that ask in a dialog first and then send through cloud_steps with the page's guard, which
 * painting and buttonsOf also read to switch a busy card's buttons off.
 */
#include "cloud_inquiries_page.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/cloud/cloud_steps.h"
#include "app/state/list/action_outcome.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace cloud_paint;

namespace {
// fromRgba reads the top byte as alpha, so the leading FF makes both colours opaque.
const QColor kReplyFill = QColor::fromRgba(0xFFEAF7EE);
const QColor kReplyInk = QColor::fromRgba(0xFF15803D);
// The button words go to cardFoot for the layout and to button for the painting. Sharing one
// constant keeps a button's place and its text in step.
const QString kReply = QStringLiteral("回复");
const QString kClose = QStringLiteral("关闭");
const QString kBusy = QStringLiteral("该询价单正在处理");
const QString kReadAgain = QStringLiteral("已刷新询价列表");
constexpr int kBoxLines = 6;
} // namespace

// The rows go into a vertical box in reading order, so the reply field has to be added last to
// stand under the inquiry.
CloudInquiryReplyDialog::CloudInquiryReplyDialog(const CloudInquiryItem &inquiry, QWidget *parent)
    : CloudReplyDialog(QStringLiteral("cloudInquiryReplyDialog"), QStringLiteral("回复询价"), parent)
{
    const ErpThemeData &th = ErpTheme::current();
    QVBoxLayout *col = body();
    QLabel *product = erpLabel(QStringLiteral("商品：") + inquiry.productName, ErpText::body(), th.text, this);
    product->setWordWrap(true);
    col->addWidget(product);
    col->addSpacing(4);
    col->addWidget(erpLabel(QStringLiteral("数量：") + quantityText(inquiry.quantity) + QStringLiteral("　买家：") +
                                (cloud::hasText(inquiry.buyer) ? *inquiry.buyer : QStringLiteral("-")),
                            ErpText::caption(), th.semantic.textMuted, this));
    // The gap belongs to the message and is added inside the branch, so an inquiry without one
    // leaves no double space above the reply field.
    if (cloud::hasText(inquiry.message)) {
        col->addSpacing(10);
        QLabel *message = shadedBox(*inquiry.message, this);
        message->setObjectName(QStringLiteral("cloudInquiryReplyMessage"));
        col->addWidget(message);
    }
    col->addSpacing(12);
    addReply(QStringLiteral("cloudInquiryReplyText"), QStringLiteral("报价 / 回复内容"),
             QStringLiteral("例：此数量可做到 8.5 元/件，3 天内发货"));
}

// config runs while the base is being built, before m_seller, m_api and m_guard exist. That is why
// it takes the view and the api as arguments and merely stores self in its callbacks. Calling
// paintCard or buttonsOf from inside config would read members not yet constructed.
CloudInquiriesPage::CloudInquiriesPage(bool sellerView, ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, sellerView, api), parent)
    , m_seller(sellerView)
    , m_api(api)
    , m_guard(listBase())
{
    setObjectName(sellerView ? QStringLiteral("cloudSellerInquiriesPage") : QStringLiteral("cloudInquiriesPage"));
}

CloudInquiriesPage::Config CloudInquiriesPage::config(CloudInquiriesPage *self, bool seller, ErpApiClient &api)
{
    Config c;
    c.area = seller ? QStringLiteral("cloudSellerInquiry") : QStringLiteral("cloudInquiry");
    c.title = seller ? QStringLiteral("询价管理") : QStringLiteral("我的询价单");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), c.title};
    const QString path =
        seller ? QStringLiteral("/cloud-market/seller-inquiries") : QStringLiteral("/cloud-market/inquiries");
    c.fetch = cloudPagedFetch(api, path, kPerPage);
    c.filters = {{QStringLiteral("all"), QStringLiteral("全部")},
                 {QStringLiteral("pending"), QStringLiteral("待处理")},
                 {QStringLiteral("replied"), QStringLiteral("已回复")},
                 {QStringLiteral("closed"), QStringLiteral("已关闭")}};
    c.emptyTitle = seller ? QStringLiteral("还没有收到询价") : QStringLiteral("还没有发起过询价");
    c.emptyHint = seller ? QStringLiteral("买家在商品页发起询价后会出现在这里")
                         : QStringLiteral("在云市场商品详情点击「询价」即可发起");
    c.emptyIcon = QStringLiteral("request_quote");
    c.parse = &CloudInquiryItem::fromJson;
    // The height is asked for with a rect of height 0, so layoutOf must work downwards from the
    // top and must not rely on the rect's bottom.
    c.card.height = [](const CloudInquiryItem &i, int width) { return layoutOf(i, QRect(0, 0, width, 0)).height; };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudInquiryItem &i, const CloudPage &, int hovered) {
        self->paintCard(p, rect, i, hovered);
    };
    c.card.buttons = [self](const CloudInquiryItem &i, const QRect &rect) { return self->buttonsOf(i, rect); };
    return c;
}

QString CloudInquiriesPage::partyText(const CloudInquiryItem &i) const
{
    const std::optional<QString> &party = m_seller ? i.buyer : i.seller;
    return (m_seller ? QStringLiteral("买家：") : QStringLiteral("卖家：")) +
           (cloud::hasText(party) ? *party : QStringLiteral("-"));
}

// Walks down the card with y as the top of the next row. Parts that do not apply keep their
// default QRect, which is not valid; paintCard and buttonsOf test exactly that instead of looking
// at the record's flags again.
CloudInquiriesPage::CardLayout CloudInquiriesPage::layoutOf(const CloudInquiryItem &i, const QRect &rect)
{
    CardLayout l;
    const int x = rect.left() + kInset;
    const int w = rect.width() - 2 * kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics body(ErpText::bodySmall().font());
    int y = rect.top() + kInset;
    const QSize tag = CloudStatusTag::sizeOf(i.statusLabel);
    // QRect::right() is left + width - 1, hence the + 1. In a rect 400 wide at 0, right() is 399
    // and a tag 50 wide starts at 350 less the inset, so it ends right at the inset.
    l.tag = QRect(QPoint(rect.right() - kInset - tag.width() + 1, y + (name.height() - tag.height()) / 2), tag);
    // The name gets what the tag leaves, less a gap of 8. On a very narrow card the width stops at
    // 0 instead of turning negative.
    l.name = QRect(x, y, qMax(0, l.tag.left() - 8 - x), name.height());
    y += name.height() + 4;
    // paintCard builds this same text again. Change both together, or the measured width no longer
    // fits what is drawn.
    const QString quantity = QStringLiteral("数量 ") + quantityText(i.quantity);
    const int qw = body.horizontalAdvance(quantity) + 2;
    l.quantity = QRect(x, y, qw, body.height());
    l.party = QRect(x + qw + 12, y, qMax(0, w - qw - 12), body.height());
    y += body.height() + 6;
    if (cloud::hasText(i.message)) {
        // The text wraps at the box width less the padding on both sides, the same width paintCard
        // draws with. Three lines give a box of three line spacings plus twice the padding.
        l.messageLines = lines(*i.message, ErpText::bodySmall().font(), w - 2 * kBoxPad, kBoxLines);
        const int h = int(l.messageLines.size()) * body.lineSpacing() + 2 * kBoxPad;
        l.messageBox = QRect(x, y, w, h);
        y += h + 6;
    }
    if (cloud::hasText(i.replyContent)) {
        l.replyLines = lines(*i.replyContent, ErpText::bodySmall().font(), w - 2 * kBoxPad, kBoxLines);
        // This box also carries a heading, so its height comes from labelledBoxHeight and not from
        // the sum used for the message.
        const int h = labelledBoxHeight(int(l.replyLines.size()));
        l.replyBox = QRect(x, y, w, h);
        y += h + 6;
    }
    QStringList labels;
    if (i.canReply)
        labels << kReply;
    if (i.canClose)
        labels << kClose;
    const CardFoot foot = cardFoot(rect, labels, x, y, 6);
    // Labels are added reply first, close second. With both flags set, first() is reply and last()
    // is close; with one flag, the single button is both first and last. With neither, the list is
    // not touched, as first() on an empty list is not allowed.
    if (i.canReply)
        l.reply = foot.buttons.first();
    if (i.canClose)
        l.close = foot.buttons.last();
    l.created = foot.left;
    y = foot.bottom;
    // y is in the rect's coordinates, so the top is taken off to give a height that is the same
    // wherever the card stands.
    l.height = y + kInset - rect.top();
    return l;
}

void CloudInquiriesPage::paintCard(QPainter &p, const QRect &rect, const CloudInquiryItem &i, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(i, rect);
    card(p, rect, sem.borderColor);
    drawLine(p, l.name, i.productName, nameFont(), th.text);
    CloudStatusTag::paint(p, l.tag.topLeft(), i.statusLabel, cloudStatusColor(i.status));
    drawLine(p, l.quantity, QStringLiteral("数量 ") + quantityText(i.quantity), ErpText::bodySmall().font(), th.text);
    drawLine(p, l.party, partyText(i), smallFont(), sem.textMuted);
    const QFont body = ErpText::bodySmall().font();
    if (l.messageBox.isValid()) {
        // The state is saved around the box so that its missing pen, its brush and the
        // antialiasing do not carry over into the drawing that follows.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(th.surfaceContainerHigh);
        p.drawRoundedRect(QRectF(l.messageBox), 8, 8);
        p.restore();
        drawLines(p, l.messageLines, body, th.text, l.messageBox.left() + kBoxPad, l.messageBox.top() + kBoxPad,
                  l.messageBox.width() - 2 * kBoxPad);
    }
    if (l.replyBox.isValid())
        labelledBox(p, l.replyBox, kReplyFill, QStringLiteral("卖家回复"), kReplyInk, l.replyLines);
    drawLine(p, l.created, i.createdAt.value_or(QString()), smallFont(), sem.textFaint);
    const bool free = !m_guard.isBusy(i.id);
    // Counts the buttons actually drawn, in the order buttonsOf lists them. A lone close button
    // has index 0, but index 1 when reply stands before it.
    int at = 0;
    if (l.reply.isValid())
        button(p, l.reply, kReply, ButtonKind::tonal, free, hovered == at++);
    if (l.close.isValid())
        button(p, l.close, kClose, ButtonKind::text, free, hovered == at++, QString(), sem.textMuted);
}

// The handlers hold their own copy of the item, so they do not depend on the list's record staying
// in place. The order must stay reply, then close, to match the hover index in paintCard.
QList<CardButton> CloudInquiriesPage::buttonsOf(const CloudInquiryItem &i, const QRect &rect)
{
    const CardLayout l = layoutOf(i, rect);
    const bool free = !m_guard.isBusy(i.id);
    QList<CardButton> out;
    if (l.reply.isValid())
        out << CardButton{l.reply, [this, i] { reply(i); }, free};
    if (l.close.isValid())
        out << CardButton{l.close, [this, i] { close(i); }, free};
    return out;
}

// The item is taken by value because the coroutine goes on after its caller has returned; a
// reference could dangle by then.
QCoro::Task<void> CloudInquiriesPage::close(CloudInquiryItem item)
{
    QPointer<CloudInquiriesPage> self(this);
    if (m_guard.isBusy(item.id))
        co_return;
    auto *ask = new ErpConfirmDialog(QStringLiteral("关闭询价"), QStringLiteral("关闭后卖家将无法再回复，确定继续吗？"),
                                     kClose, this);
    ask->setObjectName(QStringLiteral("cloudInquiryCloseAsk"));
    const bool yes = co_await erpAskAccepted(ask);
    // The page may be destroyed while the question is open, so self is tested before any member is
    // used again.
    if (!self || !yes)
        co_return;
    // The path is the buyer's in both views; m_seller plays no part here.
    const QString path = QStringLiteral("/cloud-market/inquiries/%1/close").arg(item.id);
    const QString done = QStringLiteral("询价单已关闭");
    co_await cloud_steps::sendAndSay(m_guard, m_api, this, item.id, path, QJsonObject{}, done, kBusy, kReadAgain);
}

QCoro::Task<void> CloudInquiriesPage::reply(CloudInquiryItem item)
{
    QPointer<CloudInquiriesPage> self(this);
    if (m_guard.isBusy(item.id))
        co_return;
    auto *dialog = new CloudInquiryReplyDialog(item, this);
    // The reply always goes to the seller's path, whichever view shows the button.
    dialog->setSend([self, id = item.id](QString text) -> QCoro::Task<FormOutcome> {
        // This runs when the dialog sends, long after reply() first suspended, so it holds just
        // the id and a guarded pointer and tests the page again.
        if (!self)
            co_return FormOutcome::stay();
        const QString path = QStringLiteral("/cloud-market/seller-inquiries/%1/reply").arg(id);
        const QJsonObject body{{QStringLiteral("reply_content"), text}};
        const QString done = QStringLiteral("已回复");
        co_return co_await cloud_steps::send(self->m_guard, self->m_api, self, id, path, body, done, kBusy, kReadAgain);
    });
    co_await erpAsk(dialog);
}
