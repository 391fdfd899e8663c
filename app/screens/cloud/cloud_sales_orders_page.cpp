/*
 * Shows the orders placed with the store's shop as painted cards and takes them through accepting
 * and shipping. config() gives the list frame its callbacks; the card's height, its painting and
 * its click areas all come from layoutOf(), so the three agree on where things are. A click runs
 * accept() or ship(), which put up a dialog first and then send through cloud_steps with the
 * page's row guard. While the guard holds an order busy its buttons are off, and a loaded page
 * also refreshes the waiting pill beside the title.
 */
#include "cloud_sales_orders_page.h"

#include "app/models/cloud_readers.h"
#include "app/screens/cloud/cloud_card_paint.h"
#include "app/screens/cloud/cloud_ship_dialog.h"
#include "app/screens/cloud/cloud_steps.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <limits>

using namespace cloud_paint;

namespace {
const QColor kAmount = QColor::fromRgba(0xFF15803D);
const QString kAccept = QStringLiteral("接单");
const QString kShip = QStringLiteral("发货");
// Both steps pass kBusy and kReadAgain to cloud_steps, so accepting and shipping word these two
// cases alike.
const QString kBusy = QStringLiteral("该订单正在处理");
const QString kReadAgain = QStringLiteral("已刷新销售订单");

QString lineText(const CloudSalesOrder::Line &l)
{
    return l.spec.isEmpty() ? l.name : l.name + QStringLiteral(" · ") + l.spec;
}

QString lineFigures(const CloudSalesOrder::Line &l)
{
    return QStringLiteral("×") + quantityText(l.quantity) + QStringLiteral("　¥") + fixedText(l.subtotal, 2);
}

// Leaves 8 px on either side of the text and 2 px above and below: a label 40 px wide gives a pill
// 56 px wide. The font must stay the one paintPill() draws with, or the text no longer fits its
// box.
QSize pillSize(const QString &label)
{
    const QFontMetrics fm(ErpText::caption().withWeight(600).font());
    return QSize(fm.horizontalAdvance(label) + 16, fm.height() + 4);
}

// The radius is half the height, which turns the ends into half circles. The painter is saved and
// restored because the brush, pen and font set here would otherwise carry into whatever the card
// draws next.
void paintPill(QPainter &p, const QRect &r, const QString &label, const QColor &color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(color, 0.12));
    p.drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    p.setPen(color);
    p.setFont(ErpText::caption().withWeight(600).font());
    p.drawText(r, Qt::AlignCenter, label);
    p.restore();
}
} // namespace

// Compares the raw status code, not the label shown. A code not listed falls through to the last
// colour, so a state new to this page still paints.
QColor cloudSalesOrderColor(const QString &s)
{
    if (s == QLatin1String("pending") || s == QLatin1String("paid"))
        return QColor::fromRgba(0xFFB45309);
    if (s == QLatin1String("accepted") || s == QLatin1String("picking"))
        return QColor::fromRgba(0xFF0369A1);
    if (s == QLatin1String("shipped"))
        return QColor::fromRgba(0xFF0E7C6B);
    if (s == QLatin1String("completed"))
        return QColor::fromRgba(0xFF15803D);
    return QColor::fromRgba(0xFF9AA3AF);
}

// config() is static and runs before the base and the members exist: it may store the page pointer
// in its callbacks but must not use it yet. onLoaded needs m_pill, which is made in the body
// below. m_guard takes listBase(), so it can only be built after the base.
CloudSalesOrdersPage::CloudSalesOrdersPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : CloudListScaffold(api, config(this, api), parent)
    , m_api(api)
    , m_guard(listBase())
{
    setObjectName(QStringLiteral("cloudSalesOrdersPage"));
    m_pill = erpLabel(QString(), ErpText::caption().withWeight(600), Qt::white);
    m_pill->setObjectName(QStringLiteral("cloudSalesOrderWaiting"));
    m_pill->setAlignment(Qt::AlignCenter);
    m_pill->setStyleSheet(QStringLiteral("background: #C62828; border-radius: 9px; padding: 0 7px;"));
    m_pill->setFixedHeight(18);
    m_pill->hide();
    // The count belongs to the title ("云市场销售订单 ②"), not among the actions.
    setTitleTrailing(m_pill);
}

CloudSalesOrdersPage::Config CloudSalesOrdersPage::config(CloudSalesOrdersPage *self, ErpApiClient &api)
{
    Config c;
    c.area = QStringLiteral("cloudSalesOrder");
    c.title = QStringLiteral("云市场销售订单");
    c.breadcrumbs = {QStringLiteral("首页"), QStringLiteral("采购管理"), c.title};
    c.fetch = cloudPagedFetch(api, QStringLiteral("/cloud-market/sales-orders"), kPerPage);
    c.filters = {{QStringLiteral("all"), QStringLiteral("全部")},
                 {QStringLiteral("todo"), QStringLiteral("待处理")},
                 {QStringLiteral("shipped"), QStringLiteral("已发货")},
                 {QStringLiteral("completed"), QStringLiteral("已完成")}};
    c.emptyTitle = QStringLiteral("暂无销售订单");
    c.parse = &CloudSalesOrder::fromJson;
    // The height is measured on a rect at the origin that has no height, so layoutOf() may rely on
    // the rect's position and width but not on its bottom.
    c.card.height = [](const CloudSalesOrder &o, int width) { return layoutOf(o, QRect(0, 0, width, 0)).height; };
    c.card.paint = [self](QPainter &p, const QRect &rect, const CloudSalesOrder &o, const CloudPage &, int hovered) {
        self->paintCard(p, rect, o, hovered);
    };
    c.card.buttons = [self](const CloudSalesOrder &o, const QRect &rect) { return self->buttonsOf(o, rect); };
    // The waiting count of the newest answer; none shows no pill.
    c.onLoaded = [self](const CloudPage &page) {
        const QJsonValue todo = page.raw.value(QStringLiteral("todo_count"));
        // A count no int holds (1e308) is no count: no pill rather than an undefined conversion.
        const qint64 waiting = todo.isDouble() ? cloud::_i(todo) : 0;
        // Zero, a negative number and a missing or non-numeric count all end as 0, which hides the
        // pill; a count of 3 shows "3".
        self->m_waiting = waiting > 0 && waiting <= std::numeric_limits<int>::max() ? int(waiting) : 0;
        self->m_pill->setText(QString::number(self->m_waiting));
        erpSetShown(self->m_pill, self->m_waiting > 0);
    };
    return c;
}

// Walks down the card with y and adds an optional row only when the order has something for it, so
// an absent row takes no space and its rect stays invalid. paintCard() and buttonsOf() test
// isValid() on those rects instead of repeating the conditions.
CloudSalesOrdersPage::CardLayout CloudSalesOrdersPage::layoutOf(const CloudSalesOrder &o, const QRect &rect)
{
    CardLayout l;
    const int x = rect.left() + kInset;
    const int w = rect.width() - 2 * kInset;
    const QFontMetrics name(nameFont());
    const QFontMetrics small(smallFont());
    const QFontMetrics body(ErpText::bodySmall().font());
    const QFontMetrics price(priceFont());
    int y = rect.top() + kInset;
    const QSize tag = pillSize(o.statusLabel);
    // QRect::right() is the last pixel inside, left + width - 1, hence the + 1. With a card 400 px
    // wide at x 0, an inset of 16 and a tag of 60, the tag starts at 399 - 16 - 60 + 1 = 324 and
    // ends at 383, which leaves 16 px free.
    l.tag = QRect(QPoint(rect.right() - kInset - tag.width() + 1, y + (name.height() - tag.height()) / 2), tag);
    l.number = QRect(x, y, qMax(0, l.tag.left() - 8 - x), name.height());
    y += name.height() + 6;
    const int amountW = price.horizontalAdvance(QStringLiteral("¥") + fixedText(o.amount, 2)) + 4;
    l.amount = QRect(rect.right() - kInset - amountW + 1, y, amountW, price.height());
    // The amount is placed first and the buyer gets the rest. The 20 px kept free on the left hold
    // the 16 px shop icon, which paintCard() draws at buyer.left() - 20.
    l.buyer = QRect(x + 20, y, qMax(0, l.amount.left() - 8 - x - 20), price.height());
    y += price.height() + 6;
    for (int k = 0; k < qMin<int>(kShownLines, o.lines.size()); ++k) {
        l.lines << QRect(x, y, w, body.height());
        y += body.height() + 2;
    }
    // An order of five lines shows three rows and then "共 5 种商品"; one of exactly three needs no
    // such row.
    if (o.lines.size() > kShownLines) {
        l.more = QRect(x, y, w, small.height());
        y += small.height() + 2;
    }
    y += 4;
    const QString receiver = o.receiverText();
    if (!receiver.isEmpty()) {
        // One row more than there are line breaks, the same number split() yields in paintCard().
        // The 12 px are the padding of 6 above and below: two rows of 15 px make a box of 42.
        const int rows = int(receiver.count(QLatin1Char('\n'))) + 1;
        l.receiver = QRect(x, y, w, rows * small.lineSpacing() + 12);
        y += l.receiver.height() + 6;
    }
    if (!o.expressNo.isEmpty()) {
        l.express = QRect(x, y, w, small.height());
        y += small.height() + 4;
    }
    // The labels go in as accept, then ship, so first() and last() find the right button: with
    // both steps allowed they differ, with one they are the same single button. With neither,
    // foot.buttons is not read.
    QStringList labels;
    if (o.canAccept)
        labels << kAccept;
    if (o.canShip)
        labels << kShip;
    const CardFoot foot = cardFoot(rect, labels, x, y, 8);
    if (o.canAccept)
        l.accept = foot.buttons.first();
    if (o.canShip)
        l.ship = foot.buttons.last();
    l.created = foot.left;
    y = foot.bottom;
    // Taken relative to rect.top(), so the height is the same wherever the card stands in the
    // list.
    l.height = y + kInset - rect.top();
    return l;
}

void CloudSalesOrdersPage::paintCard(QPainter &p, const QRect &rect, const CloudSalesOrder &o, int hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    const CardLayout l = layoutOf(o, rect);
    card(p, rect, sem.borderColor);
    drawLine(p, l.number, o.orderNo, nameFont(), th.text);
    paintPill(p, l.tag, o.statusLabel, cloudSalesOrderColor(o.status));
    ErpIcons::paint(p, QRectF(l.buyer.left() - 20, l.buyer.center().y() - 8, 16, 16), QStringLiteral("store"),
                    sem.textMuted);
    drawLine(p, l.buyer, o.buyer, ErpText::bodySmall().font(), th.text);
    drawLine(p, l.amount, QStringLiteral("¥") + fixedText(o.amount, 2), priceFont(), kAmount, Qt::AlignRight);
    const QFont body = ErpText::bodySmall().font();
    for (int k = 0; k < l.lines.size(); ++k) {
        // layoutOf() makes its rects for the leading lines of the order, in their order, so k
        // indexes both lists.
        const CloudSalesOrder::Line &line = o.lines.at(k);
        const QString figures = lineFigures(line);
        // The figures get their full width first and the name takes what is left, less a gap of 8
        // px: a long name gives way, the quantity and subtotal do not.
        const int fw = QFontMetrics(body).horizontalAdvance(figures) + 4;
        const QRect r = l.lines.at(k);
        drawLine(p, QRect(r.left(), r.top(), qMax(0, r.width() - fw - 8), r.height()), lineText(line), body, th.text);
        drawLine(p, QRect(r.right() - fw + 1, r.top(), fw, r.height()), figures, body, sem.textMuted, Qt::AlignRight);
    }
    if (l.more.isValid())
        drawLine(p, l.more, QStringLiteral("共 %1 种商品").arg(o.lines.size()), smallFont(), sem.textMuted);
    if (l.receiver.isValid()) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(th.surfaceContainerHigh);
        p.drawRoundedRect(QRectF(l.receiver), 8, 8);
        p.restore();
        const QStringList rows = o.receiverText().split(QLatin1Char('\n'));
        const QFontMetrics small(smallFont());
        for (int k = 0; k < rows.size(); ++k)
            drawLine(p,
                     QRect(l.receiver.left() + 8, l.receiver.top() + 6 + k * small.lineSpacing(),
                           l.receiver.width() - 16, small.lineSpacing()),
                     rows.at(k), smallFont(), th.text);
    }
    if (l.express.isValid())
        drawLine(p, l.express, QStringLiteral("快递单号：") + o.expressNo, smallFont(), sem.textMuted);
    drawLine(p, l.created, o.createdAt, smallFont(), sem.textFaint);
    const bool free = !m_guard.isBusy(o.id);
    // hovered is compared with a button's position among those shown, the order buttonsOf() lists
    // them in. The counter moves on only when a button is drawn: ship is 1 beside accept and 0
    // when it stands alone.
    int at = 0;
    if (l.accept.isValid())
        button(p, l.accept, kAccept, ButtonKind::tonal, free, hovered == at++);
    if (l.ship.isValid())
        button(p, l.ship, kShip, ButtonKind::filled, free, hovered == at++);
}

// Lists accept before ship, as paintCard() counts them. Each action holds its own copy of the
// order, so it does not depend on the list's row still being there at the click.
QList<CardButton> CloudSalesOrdersPage::buttonsOf(const CloudSalesOrder &o, const QRect &rect)
{
    const CardLayout l = layoutOf(o, rect);
    const bool free = !m_guard.isBusy(o.id);
    QList<CardButton> out;
    if (l.accept.isValid())
        out << CardButton{l.accept, [this, o] { accept(o); }, free};
    if (l.ship.isValid())
        out << CardButton{l.ship, [this, o] { ship(o); }, free};
    return out;
}

// The order is taken by value because the coroutine goes on after the caller has returned; a
// reference could dangle while the question is open.
QCoro::Task<void> CloudSalesOrdersPage::accept(CloudSalesOrder order)
{
    QPointer<CloudSalesOrdersPage> self(this);
    if (m_guard.isBusy(order.id))
        co_return;
    auto *ask = new ErpConfirmDialog(
        kAccept, QStringLiteral("确认接下订单 ") + order.orderNo + QStringLiteral("？接单后请尽快安排发货。"),
        QStringLiteral("确认接单"), this);
    ask->setObjectName(QStringLiteral("cloudSalesOrderAcceptAsk"));
    const bool yes = co_await erpAskAccepted(ask);
    // The page can be destroyed while the question is open, so self is tested before any member is
    // used again.
    if (!self || !yes)
        co_return;
    const QString path = QStringLiteral("/cloud-market/sales-orders/%1/accept").arg(order.id);
    const QString done = QStringLiteral("已接单");
    co_await cloud_steps::sendAndSay(m_guard, m_api, this, order.id, path, QJsonObject{}, done, kBusy, kReadAgain);
}

QCoro::Task<void> CloudSalesOrdersPage::ship(CloudSalesOrder order)
{
    QPointer<CloudSalesOrdersPage> self(this);
    if (m_guard.isBusy(order.id))
        co_return;
    auto *dialog = new CloudShipDialog(QStringLiteral("发货 · ") + order.orderNo,
                                       QStringLiteral("单号填错买家将无法追踪物流，请核对后再提交"), this);
    const QString path = QStringLiteral("/cloud-market/sales-orders/%1/ship").arg(order.id);
    // Runs when the dialog submits its body. It holds a guarded pointer and the id instead of this
    // and the whole order: with the page gone nothing is sent and the outcome is stay(), otherwise
    // the outcome of the request goes back to the dialog.
    dialog->setSend([self, id = order.id, path](QJsonObject body) -> QCoro::Task<FormOutcome> {
        if (!self)
            co_return FormOutcome::stay();
        const QString done = QStringLiteral("已发货");
        co_return co_await cloud_steps::send(self->m_guard, self->m_api, self, id, path, body, done, kBusy, kReadAgain);
    });
    co_await erpAsk(dialog);
}
