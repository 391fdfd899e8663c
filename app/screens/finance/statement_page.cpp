/*
 * Shows one kind of partner in a list beside the statement of the partner opened, both fed by a
 * single controller. Clicks, chips and typed text only call the controller; its changed signal
 * runs rebuild(), which carries the state into the widgets. The constructor therefore builds the
 * kind row, the partner card and the detail pane before it connects that signal, because rebuild()
 * reaches into all three. The list and the statement each have a paged body that switches between
 * skeleton, failure, empty text and content.
 */
#include "statement_page.h"

#include "app/screens/finance/finance_amounts.h"
#include "app/screens/finance/finance_colors.h"
#include "app/screens/list/card_list_view.h"
#include "app/screens/list/erp_data_table.h"
#include "app/screens/list/list_card_row.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/state/finance/statement_controller.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_layout_util.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using finance_amounts::cents;

// Pixels within a partner entry. The vertical values are used both by paintEntry() and by
// entryHeight(), so changing them here moves the text and the entry's height together.
constexpr int kEntryInsetX = 12;
constexpr int kEntryInsetY = 9;
constexpr int kNameLine = 20;
constexpr int kPhoneLine = 16;
constexpr int kFiguresStackBelow = 420;

// Gives the heading and the last breadcrumb, so both change together when the kind does.
QString titleOf(const QString &kind)
{
    return statement_kind::labelOf(kind) + QStringLiteral("对账单");
}

// Draws an entry in the order the space is given out: the frame, the balance at its full width,
// then name and phone in what is left. Name and phone are elided to fit, the balance is not. Being
// open wins over being hovered when the background is chosen.
void paintEntry(QPainter &p, const QRect &card, const StatementPartnerRow &row, bool on, bool hovered)
{
    const ErpThemeData &th = ErpTheme::current();
    const ErpSemanticColors &sem = th.semantic;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(on ? sem.infoColor : sem.borderColor, 1));
    p.setBrush(on ? sem.infoBg : hovered ? sem.panelColor : th.surfaceContainerLowest);
    // The half pixel puts the one pixel pen on pixel centres, so the antialiased border stays a
    // crisp line inside the card instead of being spread over two rows or cut at the edge.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const int left = card.left() + kEntryInsetX;
    const int right = card.right() - kEntryInsetX;
    const int top = card.top() + kEntryInsetY;
    const QFont moneyFont = ErpText::mono(13).withWeight(600).font();
    const QString balance = ErpMoney::formatNumber(row.balance);
    const int balanceW = QFontMetrics(moneyFont).horizontalAdvance(balance) + 2;
    p.setFont(moneyFont);
    // Only an amount above zero in cents() gets the danger colour; a settled or negative balance
    // is faint.
    p.setPen(cents(row.balance) > 0 ? sem.dangerColor : sem.textFaint);
    // QRect::right() is left + width - 1, so a rectangle that ends on right has to start one pixel
    // later than right - balanceW. With right at 263 and a width of 70 it starts at 194 and covers
    // 194 to 263.
    p.drawText(QRect(right - balanceW + 1, card.top(), balanceW, card.height()), Qt::AlignRight | Qt::AlignVCenter,
               balance);

    // Eight pixels keep the name off the balance: from left 12 to right 263 with a balance of 70
    // there remain 173. A long balance on a narrow card could take the difference below zero,
    // which would give the elision and the rectangles a negative width.
    const int room = qMax(0, right - balanceW - 8 - left);
    // The name is measured for elision in the very font it is drawn in. Weight 600 usually runs
    // wider than 400, so measuring in the other weight would cut the name at the wrong place.
    const QFont nameFont = ErpText::bodySmall().withWeight(on ? 600 : 400).font();
    p.setFont(nameFont);
    p.setPen(th.text);
    p.drawText(QRect(left, top, room, kNameLine), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(nameFont).elidedText(StatementPage::entryName(row), Qt::ElideRight, room));
    // The condition has to match the one in entryHeight(), which reserves this second line only
    // for a partner with a phone.
    if (!row.phone.isEmpty()) {
        const QFont phoneFont = ErpText::mono(11).font();
        p.setFont(phoneFont);
        p.setPen(sem.textFaint);
        p.drawText(QRect(left, top + kNameLine, room, kPhoneLine), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(phoneFont).elidedText(row.phone, Qt::ElideRight, room));
    }
}

// Describes how a movement becomes a row of cells. The cell functions ask for the theme's colours
// each time they run instead of keeping those of the moment the table was built.
QList<ErpColumn<StatementLine>> lineColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Shared by the two movement columns so that they format alike. Those columns capture it by
    // copy, since their functions outlive this one and a reference would dangle.
    const auto figure = [](double amount, const QColor &color) {
        return ErpCell::mono(finance_amounts::amountOrDash(amount), color);
    };
    QList<ErpColumn<StatementLine>> cols;
    cols.append({QStringLiteral("日期"), 110,
                 [](const StatementLine &l) { return ErpCell::mono(l.date, ErpTheme::semantic().textFaint); }, left});
    cols.append({QStringLiteral("单号"), 160,
                 [](const StatementLine &l) { return ErpCell::mono(erpOrDash(l.documentNo)); }, left});
    cols.append({QStringLiteral("摘要"), 240,
                 [](const StatementLine &l) {
                     return ErpCell::wrapped(erpOrDash(l.summary), ErpText::bodySmall().font(), QColor());
                 },
                 left, true});
    cols.append({QStringLiteral("增加"), 110,
                 [figure](const StatementLine &l) { return figure(l.debit, ErpTheme::semantic().dangerColor); },
                 right});
    cols.append({QStringLiteral("减少"), 110,
                 [figure](const StatementLine &l) { return figure(l.credit, ErpTheme::semantic().successColor); },
                 right});
    cols.append({QStringLiteral("结余"), 120,
                 [](const StatementLine &l) {
                     // The running balance goes through formatNumber() and not through figure, so
                     // it is not put through the dash rule of the movements.
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(l.balance));
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    return cols;
}
} // namespace

// Delegates with the customer kind, so the page is put together in one constructor only.
StatementPage::StatementPage(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : StatementPage(api, session, statement_kind::customer, parent)
{
}

// The base class gets an empty heading because the heading depends on the kind; rebuild() sets it
// before the constructor ends.
StatementPage::StatementPage(ErpApiClient &api, ErpSession &, const QString &partnerKind, QWidget *parent)
    : ErpPage(QString(), QStringLiteral("欠款明细与还款记录"), parent)
    , m_controller(new StatementController(api, this))
{
    setObjectName(QStringLiteral("statementPage"));
    const StatementController *c = m_controller;
    ListPageConfig config;
    config.area = QStringLiteral("statement");
    config.look = ListLook::plain;
    // Refresh, loading and loaded all speak of the partner list. The statement's state goes to its
    // own body in rebuildDetail(), and its retry button is connected in buildDetailPane().
    config.refresh = [this] { m_controller->loadPartners(); };
    config.loading = [c] { return c->partnersLoading(); };
    config.loaded = [c] { return c->partnersRead(); };
    config.noFigures = true;
    // Has to exist before the panes are built, since buildPartnerCard() and buildDetailPane()
    // register their bodies with it.
    m_parts = new ListPageScaffold(this, std::move(config));
    setActions({m_parts->refreshButton()});

    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);
    col->addWidget(buildKindRow());
    auto *split = new QHBoxLayout;
    split->setContentsMargins(0, 0, 0, 0);
    split->setSpacing(12);
    split->addWidget(buildPartnerCard());
    split->addWidget(buildDetailPane(), 1);
    col->addLayout(split, 1);
    setBody(content);
    setBodyScrollsWhenShort(true);

    // Connected only now: the rebuild needs the widgets of all three builders, and the failure
    // below needs m_partnerBody as its receiver.
    connect(m_controller, &StatementController::changed, this, [this] { rebuild(); });
    connect(m_controller, &StatementController::partnersFailed, m_partnerBody, &ErpPagedListBody::reportFailure);
    rebuild();
    // The first read waits for the event loop, so the caller has finished constructing the page
    // before any answer can arrive. With the page as context the call is dropped if the page is
    // destroyed first.
    QTimer::singleShot(0, this, [this, partnerKind] {
        // When the controller already holds the kind asked for there is no change to make, so the
        // list is read directly. Otherwise the change of kind stands in for that call, and
        // setKind() is relied on to start the read.
        if (partnerKind == m_controller->kind())
            m_controller->loadPartners();
        else
            m_controller->setKind(partnerKind);
    });
}

StatementPage::~StatementPage()
{
    // The controller is a child of the page and is deleted later, by the QObject base. dispose()
    // is called here while the page's own members still exist.
    m_controller->dispose();
}

QWidget *StatementPage::buildKindRow()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    m_kinds = new ErpChipGroup(row);
    m_kinds->setObjectName(QStringLiteral("statementKind"));
    // The kind is the chip's value, so the same string comes back in chosen and is what rebuild()
    // selects by. It also ends the object name, as in statementKind_customer.
    for (const QString &kind : {statement_kind::customer, statement_kind::supplier})
        m_kinds->addChip(statement_kind::labelOf(kind), kind)->setObjectName(QStringLiteral("statementKind_") + kind);
    connect(m_kinds, &ErpChipGroup::chosen, this, [this](const QVariant &v) { m_controller->setKind(v.toString()); });
    h->addWidget(m_kinds);
    h->addStretch(1);
    m_count = erpLabel(QString(), ErpText::caption(), ErpTheme::semantic().textFaint, row);
    m_count->setObjectName(QStringLiteral("statementCount"));
    h->addWidget(m_count);
    return row;
}

// The list draws from m_shown, the filtered copy taken in rebuildPartners(), and not from the
// controller. Count, height, painting and clicks therefore agree on the same rows between two
// rebuilds.
QWidget *StatementPage::buildPartnerCard()
{
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("statementPartners"));
    card->setPadding(12);
    card->setFixedWidth(kPartnerListWidth);
    const ErpSearchField search = erpSearchField(QStringLiteral("搜名称 / 电话"), QStringLiteral("statementPartner"),
                                                 card, {.clearIconSize = 16, .textPixelSize = 13});
    // The list is on the client: every edit narrows it at once.
    erpConnectSearch(
        search, [this](const QString &text) { m_controller->search(text); },
        [this](const QString &text) { m_controller->search(text); });
    m_search = search.edit;
    card->bodyLayout()->setSpacing(10);
    card->bodyLayout()->addWidget(m_search);

    m_list = new CardListView;
    m_list->setObjectName(QStringLiteral("statementPartnerList"));
    CardListView::Source source;
    source.gap = 4;
    source.count = [this] { return int(m_shown.size()); };
    // value() yields a default partner for a row out of range, where at() would assert; the
    // painter and the buttons below read m_shown the same way.
    source.height = [this](int row, int) { return entryHeight(m_shown.value(row)); };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int hovered) {
        // An entry has a single button, index 0, which fills it, so hovered == 0 means the pointer
        // is over the entry.
        paintEntry(p, rect, m_shown.value(row), highlighted(row), hovered == 0);
    };
    // The whole entry is the button. Its action holds a copy of the partner, so it opens the one
    // it was made for even if m_shown has been replaced since.
    source.buttons = [this](int row, const QRect &rect) -> QList<CardButton> {
        const StatementPartnerRow partner = m_shown.value(row);
        return {CardButton{rect, [this, partner] { m_controller->openDetail(partner); }}};
    };
    m_list->setSource(source);

    ErpPagedListOptions options;
    options.area = QStringLiteral("statementPartner");
    options.carded = false;
    options.rowsCarded = false;
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 40;
    // "刷新" reads the list again.
    options.hasRetry = false;
    // Gives 300 - 40 = 260 pixels, which fits within the 276 left inside the card by its padding
    // of 12 on both sides.
    options.errorMaxWidth = kPartnerListWidth - 40;
    m_partnerBody = new ErpPagedListBody(m_list, nullptr, options, card);
    const StatementController *c = m_controller;
    m_parts->addBody(m_partnerBody, [c]() -> std::optional<ListEmptyText> {
        const QString icon = QStringLiteral("people");
        // Partners held while none is shown means the search filtered them out: 12 held and 0
        // shown gives the keyword text, 0 held gives the text about the kind.
        if (!c->partners().isEmpty())
            return ListEmptyText{icon, QStringLiteral("没有匹配"), QStringLiteral("换个关键词试试")};
        return ListEmptyText{icon, QStringLiteral("暂无往来单位"),
                             QStringLiteral("本月没有") + statement_kind::labelOf(c->kind()) +
                                 QStringLiteral("产生欠款")};
    });
    card->bodyLayout()->addWidget(m_partnerBody, 1);
    return card;
}

QWidget *StatementPage::buildDetailPane()
{
    const ErpSemanticColors &sem = ErpTheme::semantic();
    auto *content = new QWidget;
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    // The three cards are made without figures; rebuildDetail() fills them when a statement is
    // there, and replaces the closing card's accent and icon with it.
    m_opening =
        list_parts::statCard(QStringLiteral("期初结余"), QStringLiteral("account_balance_wallet"),
                             finance_colors::tone(finance_colors::kGrey), QStringLiteral("statementOpening"), content);
    m_debit =
        list_parts::statCard(QStringLiteral("本期发生"), QStringLiteral("swap_vert"),
                             finance_colors::tone(finance_colors::kBlue), QStringLiteral("statementDebit"), content);
    m_closing = list_parts::statCard(QStringLiteral("期末结余"), QStringLiteral("savings"),
                                     finance_colors::tone(finance_colors::kExpense), QStringLiteral("statementClosing"),
                                     content);
    // One height for the three, the suffix of what arose included.
    for (ErpStatCard *card : {m_opening, m_debit, m_closing})
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *figures =
        new ListCardRow({m_opening, m_debit, m_closing}, {1, 1, 1}, {}, QStringLiteral("statementFigures"), content);
    // Beside the partner list the pane is narrow: its figures stay side by side while they fit.
    figures->setStackBelow(kFiguresStackBelow);
    v->addWidget(figures);

    m_lines = new ErpDataTable<StatementLine>(lineColumns());
    m_lines->setObjectName(QStringLiteral("statementLines"));
    auto *tableCard = new ErpCard;
    tableCard->setPadding(0);
    tableCard->setBody(m_lines);
    auto *noLines =
        new ErpEmptyState(QStringLiteral("这个区间没有发生额"), QStringLiteral("换一个时间段也许会看到更多记录"),
                          ErpIcons::icon(QStringLiteral("inbox"), sem.textFaint, 40));
    noLines->setObjectName(QStringLiteral("statementLinesEmpty"));
    auto *emptyCard = new ErpCard;
    emptyCard->setBody(noLines);
    m_linesStack = new QStackedWidget(content);
    m_linesStack->setObjectName(QStringLiteral("statementLinesStack"));
    // The order fixes the indexes rebuildDetail() switches by: 0 is the table, 1 the empty text.
    m_linesStack->addWidget(tableCard);
    m_linesStack->addWidget(emptyCard);
    v->addWidget(m_linesStack, 1);

    ErpPagedListOptions options;
    options.area = QStringLiteral("statementDetail");
    options.rowsCarded = false;
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 38;
    options.retryKind = ErpButtonKind::outlined;
    // Figures and lines are together the content of this body, so a skeleton, failure or empty
    // text replaces both at once.
    m_detailBody = new ErpPagedListBody(content, nullptr, options, this);
    const StatementController *c = m_controller;
    m_parts->addBody(m_detailBody, [c]() -> std::optional<ListEmptyText> {
        const QString icon = QStringLiteral("receipt_long");
        if (!c->selected())
            return ListEmptyText{icon, QStringLiteral("选择左侧的") + statement_kind::labelOf(c->kind()),
                                 QStringLiteral("查看该单位每笔应收应付与结余")};
        // A statement read without data; while one loads, fails or is shown the texts stay.
        if (!c->statementLoading() && !c->error() && !c->statement())
            return ListEmptyText{icon, QStringLiteral("暂无对账数据"),
                                 QStringLiteral("这家单位在所选区间内没有发生额")};
        return std::nullopt;
    });
    // A statement that never came is read again for the partner still selected.
    connect(m_detailBody, &ErpPagedListBody::retryRequested, this, [this] {
        // A copy is taken, so openDetail() can replace the selection without changing its own
        // argument. If nothing is selected any more, the retry does nothing.
        if (const std::optional<StatementPartnerRow> partner = m_controller->selected())
            m_controller->openDetail(*partner);
    });
    return m_detailBody;
}

// The height without a phone is 2 * 9 + 20 = 38 pixels, with one 54.
int StatementPage::entryHeight(const StatementPartnerRow &partner)
{
    return 2 * kEntryInsetY + kNameLine + (partner.phone.isEmpty() ? 0 : kPhoneLine);
}

QString StatementPage::entryName(const StatementPartnerRow &partner)
{
    return partner.name.isEmpty() ? QStringLiteral("未命名") : partner.name;
}

// Compares ids and not positions, so the mark follows the partner when a search moves it to
// another row. A row out of range is never highlighted.
bool StatementPage::highlighted(int row) const
{
    const std::optional<StatementPartnerRow> &selected = m_controller->selected();
    return selected && row >= 0 && row < m_shown.size() && m_shown.at(row).id == selected->id;
}

// Runs on each changed signal and once from the constructor, and has to cope with a controller
// that has read nothing yet.
void StatementPage::rebuild()
{
    const StatementController &c = *m_controller;
    const QString title = titleOf(c.kind());
    setTitle(title);
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("财务"), title});
    {
        // Setting the chip from here must not come back as chosen, which would call setKind() in
        // the middle of a rebuild. The block ends with these braces.
        const QSignalBlocker block(m_kinds);
        m_kinds->setValue(c.kind());
    }
    // Counts the partners held, not those shown, so typing a keyword leaves this number alone.
    m_count->setText(
        list_parts::figure(c.partnersRead(), QString::number(c.partners().size()) + QStringLiteral(" 家往来单位")));
    // The bodies' empty texts first, then their faces.
    m_parts->rebuild();
    rebuildPartners();
    rebuildDetail();
}

void StatementPage::rebuildPartners()
{
    const StatementController &c = *m_controller;
    // Replaced before resetCards(), because the view gets its rows and heights through m_shown.
    m_shown = c.filteredPartners();
    m_list->resetCards();

    ErpPagedState s;
    s.loading = c.partnersLoading();
    // A failure takes the list's place only if there is nothing to show. With 12 partners held,
    // loaded stays true and the error goes along with the rows; with none held, loaded is false.
    const bool failedBare = !s.loading && c.error() && c.partners().isEmpty();
    s.loaded = !s.loading && !failedBare;
    // While a new read runs, an error left from an earlier one is held back.
    s.error = s.loading ? std::nullopt : c.error();
    s.shown = int(m_shown.size());
    s.held = int(c.partners().size());
    m_partnerBody->setState(s);
    // The search belongs to the list: it goes with the skeleton and with a failure in the list's place.
    erpSetShown(m_search, s.loaded);
}

// Picks one face for the pane, and the order of the tests decides: no selection goes first, and
// loading goes before error and statement, so the skeleton appears even if an earlier statement is
// still held.
void StatementPage::rebuildDetail()
{
    const StatementController &c = *m_controller;
    ErpPagedState s;
    if (!c.selected()) {
        // Loaded with nothing shown brings up the body's empty text, here the invitation to choose
        // a partner. The branch for a read without data does the same with the other text.
        s.loaded = true;
    } else if (c.statementLoading()) {
        s.loading = true;
    } else if (c.error() && !c.statement()) {
        s.error = c.error();
    } else if (!c.statement()) {
        s.loaded = true;
    } else {
        s.loaded = true;
        // The statement counts as one row. Even without movements it has balances to show, and the
        // inner stack deals with missing lines.
        s.shown = 1;
        const CustomerStatement &st = *c.statement();
        m_opening->setValue(ErpMoney::formatNumber(st.opening));
        m_debit->setValue(ErpMoney::formatNumber(st.debitTotal));
        m_debit->setSuffix(QStringLiteral("已结 ") + ErpMoney::formatNumber(st.creditTotal));
        // A closing balance above zero takes the expense tone, zero or less the income tone. The
        // icon is made for one colour, so it is built again along with the accent.
        const QColor closingTone =
            finance_colors::tone(cents(st.closing) > 0 ? finance_colors::kExpense : finance_colors::kIncome);
        m_closing->setValue(ErpMoney::formatNumber(st.closing));
        m_closing->setAccent(closingTone);
        m_closing->setIcon(ErpIcons::icon(QStringLiteral("savings"), closingTone, 18));
        // A statement arrives only through the other faces: its lines are taken once, and a rebuild for the
        // partner list (a keyword typed) leaves the table where it was scrolled.
        if (!m_linesTaken) {
            m_lines->setRows(st.lines);
            m_linesStack->setCurrentIndex(st.lines.isEmpty() ? 1 : 0);
            m_linesTaken = true;
        }
    }
    // Each face other than a statement resets the mark. Opening another partner passes through
    // loading, which clears it, so the new lines are taken; a keyword typed afterwards finds it
    // set and leaves the table alone.
    if (s.shown == 0)
        m_linesTaken = false;
    m_detailBody->setState(s);
}
