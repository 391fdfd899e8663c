/*
 * Shows salary records as painted cards under a summary and a status filter, and starts approving,
 * paying and creating them. The controller holds the rows, the status and the figures; its changes
 * come back through rebuild, which refreshes the labels and repaints the list. cardHeight,
 * buttonRects and paintCard share one geometry, so what is drawn, what is clicked and the room a
 * row takes agree. The approve, pay and create coroutines share m_dialogOpen, which allows one
 * dialog at a time, and check after each wait that the page still exists.
 */
#include "salary_page.h"

#include "app/screens/finance/finance_filter_bar.h"
#include "app/screens/finance/salary_form_dialog.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/state/finance/salary_list_controller.h"
#include "erp_core/util/number_text.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Card measures in pixels, used by painting, cardHeight and buttonRects alike. The small gaps
// between the lines (4, 2 and 2) are written out in both paintCard and cardHeight and must be
// changed in both.
constexpr int kInset = 14;
constexpr int kLine1 = 22;
constexpr int kLine2 = 26;
constexpr int kLine = 18;
constexpr int kButtonHeight = 30;
const QChar kIdeographicSpace(0x3000);

QFont fontOf(const ErpTextStyle &style)
{
    return style.font();
}

// A missing time and an empty one count the same. cardHeight and paintCard both ask here, so room
// is reserved exactly when the line is drawn.
bool hasPaidAt(const SalaryRow &r)
{
    return r.paidAt && !r.paidAt->isEmpty();
}

// A metric of the summary: its value above its label.
QWidget *metricBox(const QString &label, const QColor &color, const QString &name, QLabel **value, QWidget *parent)
{
    // The value label is handed back through the pointer so that rebuild can fill it later; until
    // then it shows a dash.
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    *value = erpLabel(QStringLiteral("—"), ErpText::titleMedium().withWeight(700), color, w);
    (*value)->setObjectName(name);
    (*value)->setAlignment(Qt::AlignCenter);
    col->addWidget(*value);
    QLabel *caption = erpLabel(label, ErpText::caption(), ErpTheme::semantic().textMuted, w);
    caption->setAlignment(Qt::AlignCenter);
    col->addWidget(caption);
    return w;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new ErpTintBox(ErpTheme::semantic().borderColor, 0, parent);
    line->setFixedSize(1, 30);
    return line;
}

// Draws one card from top to bottom, with y moving down line by line in the steps cardHeight adds
// up. hovered is a position in the list from buttonRects, not a kind of button.
void paintCard(QPainter &p, const QRect &card, const SalaryRow &r, int hovered, bool busy)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(sem.borderColor, 1));
    p.setBrush(th.surfaceContainerLowest);
    // The half-pixel inset puts the one-pixel border on pixel centres, which keeps it sharp and
    // inside the card.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), ErpMetrics::cardRadius, ErpMetrics::cardRadius);
    const int left = card.left() + kInset;
    // QRect::right() is the last pixel inside, hence the +1 in the widths below. A card 300 wide
    // starting at 0 has right() 299, so left is 14, right is 285 and the inner width 272.
    const int right = card.right() - kInset;
    int y = card.top() + kInset;

    // The status pill at the right end of the first line.
    const QColor tone = salary::statusColor(r.status);
    const QFont pillFont = fontOf(ErpText::micro().withWeight(600));
    // 16 is the padding, 8 on both sides. The rectangle is worked out even for an empty label,
    // because the name and the department measure their room from its left edge.
    const int pillW = QFontMetrics(pillFont).horizontalAdvance(r.statusLabel) + 16;
    const QRect pill(right - pillW + 1, y + 1, pillW, kLine1 - 2);
    if (!r.statusLabel.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(erpWithOpacity(tone, 0.12));
        p.drawRoundedRect(QRectF(pill), 6, 6);
        p.setFont(pillFont);
        p.setPen(tone);
        p.drawText(pill, Qt::AlignCenter, r.statusLabel);
    }
    const QFont nameFont = fontOf(ErpText::bodySmall().withWeight(600).withSize(14));
    // The name stops 8 pixels before the pill. On a very narrow card the room turns negative, so
    // it is clamped to 0 before eliding.
    const int nameRoom = pill.left() - 8 - left;
    const QString name = QFontMetrics(nameFont).elidedText(r.employeeName, Qt::ElideRight, qMax(0, nameRoom));
    p.setFont(nameFont);
    p.setPen(th.text);
    // Measured after eliding, so the department starts 8 pixels behind the name as drawn.
    const int nameW = QFontMetrics(nameFont).horizontalAdvance(name);
    p.drawText(QRect(left, y, nameW + 1, kLine1), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!r.department.isEmpty()) {
        const QFont small = fontOf(ErpText::caption());
        const int x = left + nameW + 8;
        p.setFont(small);
        p.setPen(sem.textMuted);
        // The department gets what the name leaves. A name filling its whole room leaves -8, which
        // becomes 0.
        p.drawText(QRect(x, y, qMax(0, pill.left() - 8 - x), kLine1), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(small).elidedText(r.department, Qt::ElideRight, qMax(0, pill.left() - 8 - x)));
    }
    y += kLine1 + 4;

    const QFont amountFont = fontOf(ErpText::money(std::nullopt, 18, 700));
    const QString amount = salary::yuan(r.amount);
    // The amount is measured first and is not elided; the period and store on the same line are
    // shortened to what remains beside it.
    const int amountW = QFontMetrics(amountFont).horizontalAdvance(amount) + 2;
    p.setFont(amountFont);
    p.setPen(QColor::fromRgba(0xFFC62828));
    p.drawText(QRect(right - amountW + 1, y, amountW, kLine2), Qt::AlignRight | Qt::AlignVCenter, amount);
    const QFont small = fontOf(ErpText::caption());
    p.setFont(small);
    p.setPen(th.onSurfaceVariant);
    const int room = qMax(0, right - amountW - 8 - left);
    p.drawText(QRect(left, y, room, kLine2), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(SalaryPage::periodLine(r), Qt::ElideRight, room));
    y += kLine2 + 2;

    p.setPen(sem.textMuted);
    p.drawText(QRect(left, y, right - left + 1, kLine), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(small).elidedText(SalaryPage::partsLine(r), Qt::ElideRight, right - left + 1));
    y += kLine;
    if (hasPaidAt(r)) {
        y += 2;
        p.drawText(QRect(left, y, right - left + 1, kLine), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("发放于 ") + *r.paidAt);
    }

    // The same rectangles the list's button source uses, so a click lands where the button is
    // drawn.
    const QList<QRect> buttons = SalaryPage::buttonRects(r, card);
    const QFont buttonFont = fontOf(ErpText::bodySmall().withWeight(500));
    p.setFont(buttonFont);
    int index = 0;
    // index picks the rectangle and is compared with hovered, so the calls below must keep the
    // order of buttonRects: approve, then pay. A busy row is drawn faded and without a hover
    // effect.
    auto draw = [&](const QString &label, bool filled) {
        const QRect b = buttons.at(index);
        QColor c = th.primary;
        if (busy)
            c.setAlphaF(0.38);
        const bool hover = hovered == index && !busy;
        p.setPen(filled ? Qt::NoPen : QPen(c, 1));
        p.setBrush(filled ? (hover ? c.darker(110) : c) : (hover ? erpWithOpacity(c, 0.08) : QColor(Qt::transparent)));
        p.drawRoundedRect(QRectF(b).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setPen(filled ? th.onPrimary : c);
        p.drawText(b, Qt::AlignCenter, label);
        ++index;
    };
    if (r.canApprove)
        draw(QStringLiteral("审批"), false);
    if (r.canPay)
        draw(QStringLiteral("发放"), true);
}
} // namespace

QString SalaryPage::periodLine(const SalaryRow &row)
{
    return row.payPeriod + kIdeographicSpace + row.storeName;
}

QString SalaryPage::partsLine(const SalaryRow &row)
{
    // %2 stands twice and receives the same wide space both times; the four values are filled in
    // together.
    return QStringLiteral("基本 %1%2补贴 %3%2扣款 %4")
        .arg(fixedText(row.basic), kIdeographicSpace, fixedText(row.subsidy), fixedText(row.deduction));
}

// The height paintCard needs for this row. The fixed part is 14 + 22 + 4 + 26 + 2 + 18 + 14 = 100;
// a paid time adds 20 and a row of buttons 40, so a card with both is 160 high.
int SalaryPage::cardHeight(const SalaryRow &row)
{
    int h = kInset + kLine1 + 4 + kLine2 + 2 + kLine;
    if (hasPaidAt(row))
        h += 2 + kLine;
    if (row.canApprove || row.canPay)
        h += 10 + kButtonHeight;
    return h + kInset;
}

// Gives the rectangles in the order approve, pay, leaving out the one the row does not allow.
// Painting and clicking both count on that order.
QList<QRect> SalaryPage::buttonRects(const SalaryRow &row, const QRect &card)
{
    QList<QRect> out;
    if (!row.canApprove && !row.canPay)
        return out;
    // Measured from the card's top by its computed height: without a paid time the height is 140
    // and the buttons start at 96, which is 10 below the text ending at 86.
    const int top = card.top() + cardHeight(row) - kInset - kButtonHeight;
    // Laid out from the right edge. On a card 300 wide starting at 0, x begins at 286, pay takes
    // 214 to 285 and approve starts at 134; approve alone moves to 214.
    int x = card.right() - kInset + 1;
    QList<QRect> reversed;
    if (row.canPay) {
        x -= 72;
        reversed.append(QRect(x, top, 72, kButtonHeight));
        x -= 8;
    }
    if (row.canApprove) {
        x -= 72;
        reversed.append(QRect(x, top, 72, kButtonHeight));
    }
    // The rectangles were collected right to left, so they are turned round into reading order.
    for (int i = int(reversed.size()) - 1; i >= 0; --i)
        out.append(reversed.at(i));
    return out;
}

SalaryPage::SalaryPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("薪资发放"), QString(), parent)
    , m_api(api)
    , m_controller(new SalaryListController(api, this))
{
    setObjectName(QStringLiteral("salaryPage"));
    ListPageConfig config;
    config.area = QStringLiteral("salary");
    config.look = ListLook::plain;
    config.figurePlaceholders = ListFigurePlaceholders::none;
    config.noticeSpacing = 8;
    config.bodySpacing = 8;
    config.emptyIconSize = 48;
    config.empty = {QStringLiteral("payments"), QStringLiteral("还没有工资条"), QStringLiteral("点击右上角 + 新增")};
    config.refreshIconOnly = true;
    m_parts = new ListPageScaffold(this, m_controller, std::move(config));
    // This page's title bar holds two icon buttons, refresh then add, as its empty text ("右上角 +") says.
    m_add = erpIconOnlyButton(QStringLiteral("add"), QStringLiteral("新增工资条"), ErpButtonKind::outlined,
                              QStringLiteral("salaryAdd"), this);
    connect(m_add, &QPushButton::clicked, this, [this] { create(); });
    setActions({m_parts->refreshButton(), m_add});

    // The summary of the server's figures stands in the figures' place (the row "salarySummary"), the status
    // pills under it.
    m_parts->figureRow()->addWidget(summaryBar());
    m_filter = new FinanceFilterBar(
        salary::statusOptions(), m_controller->status(),
        [this](const QString &code) {
            // Marks the pill at once, before the controller acts on the new status. The callback
            // reads m_filter when it runs, by which time the member has been assigned.
            m_filter->setSelected(code);
            m_controller->setStatus(code);
        },
        QStringLiteral("salary"), this);

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("salaryList"));
    CardListView::Source source;
    source.count = [this] { return m_controller->count(); };
    // The width is ignored because the card's lines are elided or drawn on one line and do not
    // wrap, so the height depends on the row's content alone.
    source.height = [this](int row, int) { return cardHeight(m_controller->at(row)); };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        const SalaryRow &r = m_controller->at(row);
        paintCard(p, rect, r, hovered, m_controller->isBusy(r.id));
    };
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        // Copied, not referenced: the click handlers capture this row and may run after the
        // controller's rows have changed.
        const SalaryRow r = m_controller->at(row);
        const QList<QRect> rects = buttonRects(r, rect);
        const bool free = !m_controller->isBusy(r.id);
        QList<CardButton> out;
        int i = 0;
        // rects holds an entry for an allowed action only, so i advances only when a button is
        // added. These conditions must match those in buttonRects.
        if (r.canApprove)
            out.append(CardButton{rects.at(i++), [this, r] { approve(r); }, free});
        if (r.canPay)
            out.append(CardButton{rects.at(i++), [this, r] { pay(r); }, free});
        return out;
    };
    m_list->setSource(source);

    ErpPagedListOptions options;
    options.area = QStringLiteral("salary");
    options.rowsCarded = false;
    options.hasFooter = false;
    options.loadMoreDistance = 300;
    options.skeletonRows = 6;
    options.skeletonRowHeight = 96;
    m_body = new ErpPagedListBody(m_list, m_list->verticalScrollBar(), options);
    setBody(m_parts->column(m_body, m_filter));
    setBodyScrollsWhenShort(true);

    // Bound last, because rebuild uses the scaffold, the filter, the summary labels and the list,
    // which all exist by now.
    bindPagedCards(this, m_controller, m_list, m_body, [this] { rebuild(); });
}

SalaryPage::~SalaryPage()
{
    // The controller is a child of the page and would be deleted only in the QObject base
    // destructor, after this class's part is gone, so it is told first.
    m_controller->dispose();
}

// Keeps pointers to the three value labels for rebuild. The equal stretches give the metrics the
// same width, with fixed dividers between them.
QWidget *SalaryPage::summaryBar()
{
    const ErpThemeData &th = ErpTheme::current();
    auto *box = new ErpTintBox(th.surface, ErpMetrics::cardRadius);
    box->setBorder(th.semantic.borderColor);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    row->addWidget(metricBox(QStringLiteral("本期合计"), QColor::fromRgba(0xFFC62828), QStringLiteral("salaryTotal"),
                             &m_total, box),
                   1);
    row->addWidget(divider(box), 0, Qt::AlignVCenter);
    row->addWidget(metricBox(QStringLiteral("待发金额"), QColor::fromRgba(0xFFB45309), QStringLiteral("salaryUnpaid"),
                             &m_unpaid, box),
                   1);
    row->addWidget(divider(box), 0, Qt::AlignVCenter);
    row->addWidget(
        metricBox(QStringLiteral("待发笔数"), th.text, QStringLiteral("salaryUnpaidCount"), &m_unpaidCount, box), 1);
    return box;
}

void SalaryPage::rebuild()
{
    const SalaryListController &c = *m_controller;
    m_parts->rebuild();
    // Taken from the controller again, so the pills follow its status even when the change did not
    // come from a click on them.
    m_filter->setSelected(c.status());
    // Figures that never loaded are not zeros.
    const bool never = !c.loaded();
    const SalarySummary &s = c.summary();
    m_total->setText(never ? QStringLiteral("—") : salary::yuan(s.totalAmount));
    m_unpaid->setText(never ? QStringLiteral("—") : salary::yuan(s.unpaidAmount));
    m_unpaidCount->setText(never ? QStringLiteral("—") : QString::number(s.unpaidCount));
    // The tail appears only below existing rows, while more are loading or still to come; an empty
    // list gets none.
    m_list->setTail(c.count() > 0 && (c.loadingMore() || c.hasMore()));
    // Cards are painted straight from the controller's rows and have no widgets of their own, so a
    // changed row or busy state needs a repaint to show.
    m_list->viewport()->update();
}

// The texts are taken by value so the coroutine owns them while the question is open. Nothing
// after the wait touches the page, which may be gone by then.
QCoro::Task<bool> SalaryPage::confirm(QString title, QString message, QString name)
{
    auto *ask = new ErpConfirmDialog(title, message, QStringLiteral("确定"), this);
    ask->setObjectName(name);
    co_return co_await erpAskAccepted(ask);
}

// Asks first, then writes, then reports with a toast. The row is taken by value, so the question
// and the write concern the same record even if the list reloads in between.
QCoro::Task<void> SalaryPage::approve(SalaryRow row)
{
    // Stops a second dialog from opening over this one, and leaves alone a row the controller
    // reports as busy.
    if (m_dialogOpen || m_controller->isBusy(row.id))
        co_return;
    QPointer<SalaryPage> self(this);
    m_dialogOpen = true;
    // The three values are put in together, so a "%2" inside an employee's name is not mistaken
    // for a placeholder.
    const bool yes = co_await confirm(QStringLiteral("审批工资条"),
                                      QStringLiteral("%1（%2）应付 %3。\n审批后即可发放，金额将无法再修改。")
                                          .arg(row.employeeName, row.payPeriod, salary::yuan(row.amount)),
                                      QStringLiteral("salaryApproveAsk"));
    // Tested before m_dialogOpen is cleared, since the flag belongs to the page and is gone with
    // it.
    if (!self)
        co_return;
    // Cleared on a yes as well as on a no, and before the write starts: the flag covers the
    // question, while isBusy covers the row during the write.
    m_dialogOpen = false;
    if (!yes)
        co_return;
    const FinanceWriteAnswer answer = co_await m_controller->approve(row);
    if (!self)
        co_return;
    // The message is read only for an answer that is not ok, and such an answer must carry one.
    if (answer.ok())
        ErpToast::success(this, QStringLiteral("已审批"));
    else
        ErpToast::error(this, *answer.message);
}

// Takes the same steps as approve, with the same checks after both waits. The question also says
// that a cash expense is recorded and that paying cannot be undone.
QCoro::Task<void> SalaryPage::pay(SalaryRow row)
{
    if (m_dialogOpen || m_controller->isBusy(row.id))
        co_return;
    QPointer<SalaryPage> self(this);
    m_dialogOpen = true;
    const bool yes = co_await confirm(QStringLiteral("确认发放"),
                                      QStringLiteral("将向 %1 发放 %2。\n发放后会同时记一笔现金支出，操作不可撤销。")
                                          .arg(row.employeeName, salary::yuan(row.amount)),
                                      QStringLiteral("salaryPayAsk"));
    if (!self)
        co_return;
    m_dialogOpen = false;
    if (!yes)
        co_return;
    const FinanceWriteAnswer answer = co_await m_controller->pay(row);
    if (!self)
        co_return;
    if (answer.ok())
        ErpToast::success(this, QStringLiteral("已发放"));
    else
        ErpToast::error(this, *answer.message);
}

// The form sends the record itself, so no write follows here; an accepted dialog means it was
// saved. With no row involved yet, m_dialogOpen is the only guard.
QCoro::Task<void> SalaryPage::create()
{
    if (m_dialogOpen)
        co_return;
    QPointer<SalaryPage> self(this);
    m_dialogOpen = true;
    const bool saved = co_await erpAskAccepted(new SalaryFormDialog(m_api, m_controller, this));
    if (!self)
        co_return;
    m_dialogOpen = false;
    if (saved)
        ErpToast::success(this, QStringLiteral("工资条已创建"));
}
