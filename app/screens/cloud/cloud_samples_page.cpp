/*
 * Serves sample requests from both sides of the market with one page class: sellers decide and
 * ship, buyers cancel and confirm receipt. stepsOf() turns a record's flags into an ordered list
 * of steps, and layout, painting and click areas all follow that list by index. A click goes to
 * run(), which opens the question or dialog the step needs and then sends through cloud_steps
 * under the page's row guard. The decision dialog checks its own fields and builds the request
 * body, but leaves the sending to the callback the page gives it through setSend().
 */
#include "cloud_samples_page.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_status_tag.h"
#include "app/screens/cloud/cloud_steps.h"
#include "app/utils/number_checks.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/json_readers.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace cloud_paint;

namespace {
const QColor kAmountInk = QColor::fromRgba(0xFFC62828);
const QString kBusy = QStringLiteral("该样品单正在处理");
const QString kReadAgain = QStringLiteral("已刷新样品单");

// The text serves twice: layoutOf() hands it to cardFoot() to place the buttons and paintCard()
// draws it, so both must take it from here. The empty string after the switch is reached only by a
// value outside the enumerators.
QString label(CloudSamplesPage::Step s)
{
    switch (s) {
    case CloudSamplesPage::Step::reject: return QStringLiteral("拒绝");
    case CloudSamplesPage::Step::approve: return QStringLiteral("同意");
    case CloudSamplesPage::Step::ship: return QStringLiteral("发货");
    case CloudSamplesPage::Step::cancel: return QStringLiteral("取消申请");
    case CloudSamplesPage::Step::confirm: return QStringLiteral("确认收货");
    }
    return QString();
}

// Steps that move the request forward get the tonal button; reject and cancel, which end it, are
// drawn as plain text buttons.
bool tonal(CloudSamplesPage::Step s)
{
    return s == CloudSamplesPage::Step::approve || s == CloudSamplesPage::Step::ship ||
           s == CloudSamplesPage::Step::confirm;
}

QLineEdit *lineEdit(const QString &name, const QString &text, const QString &hint = {})
{
    auto *e = new QLineEdit(text);
    e->setObjectName(name);
    e->setPlaceholderText(hint);
    e->setMinimumHeight(ErpMetrics::fieldHeight);
    return e;
}

// A price of the decision: a number of at least 0; an empty field is 0.
std::optional<QString> amountError(const QLineEdit *e)
{
    return nonNegativeNumberError(e->text());
}
} // namespace

// Builds either the price and freight fields or the reason field, not both, so body() has to look
// at m_approve before it touches any of them.
CloudSampleDecideDialog::CloudSampleDecideDialog(const CloudSampleItem &s, bool approve, QWidget *parent)
    : ErpDialogFrame(440, 520, 24, parent)
    , m_approve(approve)
{
    setObjectName(QStringLiteral("cloudSampleDecideDialog"));
    const ErpThemeData &th = ErpTheme::current();
    addHeader(nullptr, approve ? QStringLiteral("同意样品申请") : QStringLiteral("拒绝样品申请"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 12), true);
    QLabel *what =
        erpLabel(s.productName + QStringLiteral("　数量 ") + quantityText(s.quantity), ErpText::body(), th.text, this);
    what->setWordWrap(true);
    col->addWidget(what);
    // buyer is optional and is dereferenced only after hasText() has found something in it;
    // otherwise a dash stands in.
    col->addWidget(erpLabel(QStringLiteral("买家：") + (cloud::hasText(s.buyer) ? *s.buyer : QStringLiteral("-")),
                            ErpText::caption(), th.semantic.textMuted, this));
    col->addSpacing(12);
    if (approve) {
        // The price starts from the record's own unit price with two decimals, so 12.5 appears as
        // "12.50", and the freight starts at 0. Submitting without edits therefore approves at the
        // listed sample price.
        m_price = lineEdit(QStringLiteral("cloudSamplePrice"), QString::number(s.unitPrice, 'f', 2));
        m_freight = lineEdit(QStringLiteral("cloudSampleFreight"), QStringLiteral("0"));
        // The hint only steers on-screen keyboards and input methods; letters can still be typed
        // or pasted, so body() has to check the text.
        m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_freight->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        m_priceField = new ErpField(QStringLiteral("样品单价"), m_price);
        m_freightField = new ErpField(QStringLiteral("运费"), m_freight);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(m_priceField, 1);
        row->addWidget(m_freightField, 1);
        col->addLayout(row);
        QLabel *note = erpLabel(QStringLiteral("单价与运费都填 0 表示免费样品，买家无需付款即可发货"),
                                ErpText::caption(), th.semantic.textMuted, this);
        note->setWordWrap(true);
        col->addSpacing(6);
        col->addWidget(note);
    } else {
        m_reason = lineEdit(QStringLiteral("cloudSampleReason"), QString(), QStringLiteral("例：该商品暂不提供样品"));
        col->addWidget(new ErpField(QStringLiteral("拒绝原因"), m_reason));
    }
    ErpDialogButtons foot = addFoot(approve ? QStringLiteral("同意") : QStringLiteral("拒绝"), 16);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

// Returns the JSON for the decision, or nothing when a field is wrong, in which case the errors
// are already shown and submit() must not send.
std::optional<QJsonObject> CloudSampleDecideDialog::body()
{
    if (!m_approve) {
        // A reason of nothing but spaces counts as none and is replaced by the default sentence,
        // so a rejection goes out with some text in it.
        const QString reason = m_reason->text().trimmed();
        return QJsonObject{
            {QStringLiteral("action"), QStringLiteral("reject")},
            {QStringLiteral("reject_reason"), reason.isEmpty() ? QStringLiteral("卖家暂不提供样品") : reason}};
    }
    // Both fields are checked before the return, so two mistakes show at once. setError() is also
    // called for a field without a mistake, which passes it an empty error in place of an earlier
    // one.
    const std::optional<QString> priceError = amountError(m_price);
    const std::optional<QString> freightError = amountError(m_freight);
    m_priceField->setError(priceError);
    m_freightField->setError(freightError);
    if (priceError || freightError)
        return std::nullopt;
    // An empty field passes the check and becomes 0 through value_or(): "12.50" and an empty
    // freight are sent as 12.5 and 0. With 0 in both, the sample is free.
    return QJsonObject{{QStringLiteral("action"), QStringLiteral("approve")},
                       {QStringLiteral("unit_price"), parseDecimalText(m_price->text().trimmed()).value_or(0)},
                       {QStringLiteral("freight_fee"), parseDecimalText(m_freight->text().trimmed()).value_or(0)}};
}

// Does nothing while an earlier submit is still running, so a second click does not send twice,
// nor before setSend() has supplied a callback.
QCoro::Task<void> CloudSampleDecideDialog::submit()
{
    if (isBusy() || !m_send)
        co_return;
    const std::optional<QJsonObject> b = body();
    if (!b)
        co_return;
    // The callback and the body are copied into locals of this coroutine, which stay alive until
    // runSave() has finished; the request does not depend on m_send or on the fields after this
    // point.
    const CloudSampleSend send = m_send;
    const QJsonObject sent = *b;
    const auto step = [send, sent] { return send(sent); };
    co_await runSave(step);
}

// config() runs before m_seller is set, so the view is passed to it as an argument; its callbacks
// may read the member through self because they run later. m_guard needs listBase() and so comes
// after the base.
CloudSamplesPage::CloudSamplesPage(bool sellerView, ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, sellerView, api), parent)
    , m_seller(sellerView)
    , m_api(api)
    , m_guard(listBase())
{
    setObjectName(sellerView ? QStringLiteral("cloudSellerSamplesPage") : QStringLiteral("cloudSamplesPage"));
}

// The view decides the texts, the path the list is read from and the filter chips. The chips
// differ in more than wording: the seller filters by "paid" (to be shipped) where the buyer
// filters by "awaiting_pay", and "shipped" reads as sent for one and as to be received for the
// other.
CloudSamplesPage::Config CloudSamplesPage::config(CloudSamplesPage *self, bool seller, ErpApiClient &api)
{
    Config c;
    c.area = seller ? QStringLiteral("cloudSellerSample") : QStringLiteral("cloudSample");
    c.title = seller ? QStringLiteral("样品单管理") : QStringLiteral("我的样品申请");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), c.title};
    const QString path =
        seller ? QStringLiteral("/cloud-market/seller-samples") : QStringLiteral("/cloud-market/samples");
    c.fetch = cloudPagedFetch(api, path, kPerPage);
    if (seller)
        c.filters = {{QStringLiteral("all"), QStringLiteral("全部")},
                     {QStringLiteral("pending"), QStringLiteral("待确认")},
                     {QStringLiteral("paid"), QStringLiteral("待发货")},
                     {QStringLiteral("shipped"), QStringLiteral("已发货")},
                     {QStringLiteral("completed"), QStringLiteral("已完成")}};
    else
        c.filters = {{QStringLiteral("all"), QStringLiteral("全部")},
                     {QStringLiteral("pending"), QStringLiteral("待确认")},
                     {QStringLiteral("awaiting_pay"), QStringLiteral("待付款")},
                     {QStringLiteral("shipped"), QStringLiteral("待收货")},
                     {QStringLiteral("completed"), QStringLiteral("已完成")}};
    c.emptyTitle = seller ? QStringLiteral("还没有样品申请") : QStringLiteral("还没有申请过样品");
    c.emptyHint = seller ? QStringLiteral("买家在商品页申请样品后会出现在这里")
                         : QStringLiteral("在云市场商品详情点击「申请样品」即可发起");
    c.emptyIcon = QStringLiteral("science");
    c.parse = &CloudSampleItem::fromJson;
    // Goes through self because the steps, and with them the foot of the card, depend on m_seller.
    // The rect has no height here, so layoutOf() must work from position and width alone.
    c.card.height = [self](const CloudSampleItem &s, int width) {
        return self->layoutOf(s, QRect(0, 0, width, 0)).height;
    };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudSampleItem &s, const CloudPage &, int hovered) {
        self->paintCard(p, rect, s, hovered);
    };
    c.card.buttons = [self](const CloudSampleItem &s, const QRect &rect) { return self->buttonsOf(s, rect); };
    return c;
}

// The order of this list is the order of the buttons, and its indexes are shared by layoutOf(),
// paintCard() and buttonsOf(). A request that can only be decided gives reject at 0 and approve at
// 1. Cancel and confirm need the buyer's view as well as the record's flag.
QList<CloudSamplesPage::Step> CloudSamplesPage::stepsOf(const CloudSampleItem &s) const
{
    QList<Step> steps;
    if (s.canDecide)
        steps << Step::reject << Step::approve;
    if (s.canShip)
        steps << Step::ship;
    if (!m_seller && s.canCancel)
        steps << Step::cancel;
    if (!m_seller && s.canConfirm)
        steps << Step::confirm;
    return steps;
}

// Places the rows from the top down; amount, express and receiver take space only when the record
// has them, and their rects stay invalid otherwise, which is what paintCard() tests.
CloudSamplesPage::CardLayout CloudSamplesPage::layoutOf(const CloudSampleItem &s, const QRect &rect) const
{
    CardLayout l;
    const int x = rect.left() + kInset;
    const int w = rect.width() - 2 * kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    const QFontMetrics body(ErpText::bodySmall().font());
    int y = rect.top() + kInset;
    const QSize tag = CloudStatusTag::sizeOf(s.statusLabel);
    // The + 1 makes up for QRect::right() being the last pixel inside the rect. The tag is centred
    // on the height of the name: 20 px of name and 16 of tag put it 2 px lower.
    l.tag = QRect(QPoint(rect.right() - kInset - tag.width() + 1, y + (name.height() - tag.height()) / 2), tag);
    l.name = QRect(x, y, qMax(0, l.tag.left() - 8 - x), name.height());
    y += name.height() + 4;
    l.number = QRect(x, y, w, body.height());
    y += body.height() + 4;
    // A sample with nothing to pay gets no amount row, and the rows below move up.
    if (s.payableAmount > 0) {
        l.amount = QRect(x, y, w, body.height());
        y += body.height() + 4;
    }
    if (cloud::hasText(s.expressNo)) {
        l.express = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    // The address alone decides whether the block shows: one row for name and phone, one for the
    // address. A name or phone without an address is not drawn.
    if (cloud::hasText(s.receiverAddress)) {
        l.receiver = QRect(x, y, w, 2 * small.lineSpacing());
        y += 2 * small.lineSpacing() + 4;
    }
    QStringList labels;
    for (const Step step : stepsOf(s))
        labels << label(step);
    const CardFoot foot = cardFoot(rect, labels, x, y, 6);
    l.buttons = foot.buttons;
    l.created = foot.left;
    y = foot.bottom;
    l.height = y + kInset - rect.top();
    return l;
}

void CloudSamplesPage::paintCard(QPainter &p, const QRect &rect, const CloudSampleItem &s, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(s, rect);
    card(p, rect, sem.borderColor);
    drawLine(p, l.name, s.productName, nameFont(), th.text);
    // Only the corner is passed, so the tag's size comes from CloudStatusTag itself; layoutOf()
    // asks the same class through sizeOf(), which keeps the name clear of it.
    CloudStatusTag::paint(p, l.tag.topLeft(), s.statusLabel, cloudStatusColor(s.status));
    drawLine(p, l.number, s.sampleNo + QStringLiteral("　× ") + quantityText(s.quantity), ErpText::bodySmall().font(),
             th.text);
    if (l.amount.isValid()) {
        QFont f = ErpText::bodySmall().font();
        f.setWeight(QFont::DemiBold);
        drawLine(p, l.amount, s.amountText(), f, kAmountInk);
    }
    // A valid rect means layoutOf() found text in expressNo, so the optional has a value to
    // dereference. The address below relies on the same rule.
    if (l.express.isValid())
        drawLine(p, l.express, QStringLiteral("快递单号：") + *s.expressNo, smallFont(), sem.textMuted);
    if (l.receiver.isValid()) {
        const QFontMetrics small(smallFont());
        const QRect first(l.receiver.left(), l.receiver.top(), l.receiver.width(), small.lineSpacing());
        drawLine(p, first,
                 QStringLiteral("收货：") + s.receiverName.value_or(QString()) + QLatin1Char(' ') +
                     s.receiverPhone.value_or(QString()),
                 smallFont(), sem.textMuted);
        drawLine(p, first.translated(0, small.lineSpacing()), *s.receiverAddress, smallFont(), sem.textMuted);
    }
    drawLine(p, l.created, s.createdAt.value_or(QString()), smallFont(), sem.textFaint);
    const bool free = !m_guard.isBusy(s.id);
    const QList<Step> steps = stepsOf(s);
    // l.buttons was laid out from the same stepsOf() list, so the two have equal length and k fits
    // both. hovered is the index of the button under the pointer, so 1 lights the second step.
    for (qsizetype k = 0; k < steps.size(); ++k)
        button(p, l.buttons.at(k), label(steps.at(k)), tonal(steps.at(k)) ? ButtonKind::tonal : ButtonKind::text, free,
               hovered == int(k));
}

// Captures the record and the step by value, since the local list is gone by the time of a click.
// The buttons must keep the order in which paintCard() draws them.
QList<CardButton> CloudSamplesPage::buttonsOf(const CloudSampleItem &s, const QRect &rect)
{
    const CardLayout l = layoutOf(s, rect);
    const bool free = !m_guard.isBusy(s.id);
    const QList<Step> steps = stepsOf(s);
    QList<CardButton> out;
    for (qsizetype k = 0; k < steps.size(); ++k)
        out << CardButton{l.buttons.at(k), [this, s, step = steps.at(k)] { run(s, step); }, free};
    return out;
}

// Not a coroutine itself: it hands back the task of cloud_steps::send() with the page's guard, API
// and messages filled in, for the dialogs that wait for a FormOutcome.
QCoro::Task<FormOutcome> CloudSamplesPage::send(qint64 id, QString path, QJsonObject body, QString done)
{
    return cloud_steps::send(m_guard, m_api, this, id, std::move(path), std::move(body), std::move(done), kBusy,
                             kReadAgain);
}

// The shared way of the buyer's two steps, which need a yes and no further input. The action
// becomes the end of the path: id 42 with "cancel" posts to /cloud-market/samples/42/cancel with
// an empty body.
QCoro::Task<void> CloudSamplesPage::ask(CloudSampleItem item, QString action, QString question, QString done)
{
    QPointer<CloudSamplesPage> self(this);
    auto *dialog = new ErpConfirmDialog(item.sampleNo, question, QStringLiteral("确定"), this);
    dialog->setObjectName(QStringLiteral("cloudSampleAsk"));
    const bool yes = co_await erpAskAccepted(dialog);
    // The page may have been closed during the question; self is checked before m_guard and m_api
    // are touched.
    if (!self || !yes)
        co_return;
    const QString path = QStringLiteral("/cloud-market/samples/%1/%2").arg(item.id).arg(action);
    co_await cloud_steps::sendAndSay(m_guard, m_api, this, item.id, path, QJsonObject{}, done, kBusy, kReadAgain);
}

// Checks the guard before opening anything, so a request whose step is still running gets no
// second dialog. Item and step are values because the coroutine stays suspended while the dialog
// is open.
QCoro::Task<void> CloudSamplesPage::run(CloudSampleItem item, Step step)
{
    QPointer<CloudSamplesPage> self(this);
    if (m_guard.isBusy(item.id))
        co_return;
    switch (step) {
    case Step::cancel:
        co_await ask(item, QStringLiteral("cancel"), QStringLiteral("取消后卖家将不再处理该样品申请，确定吗？"),
                     QStringLiteral("已取消"));
        co_return;
    case Step::confirm:
        co_await ask(item, QStringLiteral("confirm"), QStringLiteral("确认已收到样品？确认后样品单将关闭。"),
                     QStringLiteral("已确认收货"));
        co_return;
    case Step::approve:
    case Step::reject: {
        // Both decisions share one dialog class and one path; the server tells them apart by the
        // "action" that body() writes. Only the title, the fields and the closing message differ.
        const bool approve = step == Step::approve;
        auto *dialog = new CloudSampleDecideDialog(item, approve, this);
        const QString path = QStringLiteral("/cloud-market/seller-samples/%1/decide").arg(item.id);
        const QString done = approve ? QStringLiteral("已同意，等待买家付款") : QStringLiteral("已拒绝");
        // Called by the dialog on submit. The guarded pointer covers a page that has gone in the
        // meantime: nothing is sent and the outcome is stay(). Path and message are copied in
        // because they are locals of run().
        dialog->setSend([self, id = item.id, path, done](QJsonObject body) -> QCoro::Task<FormOutcome> {
            if (!self)
                co_return FormOutcome::stay();
            co_return co_await self->send(id, path, std::move(body), done);
        });
        co_await erpAsk(dialog);
        co_return;
    }
    case Step::ship: {
        auto *dialog = new CloudShipDialog(QStringLiteral("样品发货"), QString(), this);
        const QString path = QStringLiteral("/cloud-market/seller-samples/%1/ship").arg(item.id);
        // The body comes from the ship dialog and is passed on unchanged; the id is what the guard
        // marks busy, so the card's buttons go off for this sample alone.
        dialog->setSend([self, id = item.id, path](QJsonObject body) -> QCoro::Task<FormOutcome> {
            if (!self)
                co_return FormOutcome::stay();
            co_return co_await self->send(id, path, std::move(body), QStringLiteral("已发货"));
        });
        co_await erpAsk(dialog);
        co_return;
    }
    }
}
