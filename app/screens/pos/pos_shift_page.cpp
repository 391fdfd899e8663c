/*
 * Shows the running shift and the past ones, and starts the dialogs that open or close a shift.
 * The ShiftController, a child of the page, holds the data; its changed signal runs rebuild(),
 * which picks one of three faces for the current shift, fills the history table and sets which
 * buttons can be used. openShiftFlow() and closeShiftFlow() only ask and report, while the dialogs
 * save through the same controller. The constructor makes buttons and body before the first
 * rebuild(), because that touches them.
 */
#include "pos_shift_page.h"

#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/pos/pos_shift_dialogs.h"
#include "app/state/pos/pos_ops_controllers.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr QRgb kGreen = 0xFF15803D;
constexpr QRgb kAmber = 0xFFB45309;
constexpr QRgb kRed = 0xFFC62828;

ErpCell differenceCell(const StaffShift &s)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // An open shift has no final count to compare with, so a dash stands here and cashDifference()
    // is not asked.
    if (!s.isClosed())
        return ErpCell::plain(QStringLiteral("—"), c.textFaint);
    const double d = s.cashDifference();
    const QColor color = QColor::fromRgba(d == 0 ? kGreen : d > 0 ? kAmber : kRed);
    ErpCell cell = ErpCell::mono(PosShiftPage::differenceText(s), color, 13);
    cell.weight = 600;
    return cell;
}

QList<ErpColumn<StaffShift>> historyColumns()
{
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Called when a cell is built, so the colour is that of the theme in use then; a colour
    // fetched once here would stay as it was when the columns were made.
    const auto muted = [] { return ErpTheme::semantic().textMuted; };
    const auto faint = [] { return ErpTheme::semantic().textFaint; };
    QList<ErpColumn<StaffShift>> cols;
    cols.append({QStringLiteral("日期"), 106,
                 [muted](const StaffShift &s) { return ErpCell::mono(s.shiftDate, muted(), 11); }, left});
    cols.append({QStringLiteral("收银员 / 仓库"), 180,
                 [faint](const StaffShift &s) {
                     return ErpCell::twoLine(s.userName.isEmpty() ? QStringLiteral("—") : s.userName,
                                             s.displayWarehouse(), {}, faint());
                 },
                 left, true});
    cols.append({QStringLiteral("班次时段"), 150,
                 [faint](const StaffShift &s) {
                     // An open shift has no end to print, so a start of 08:30 shows as "08:30 -
                     // 进行中"; a closed one without an end time gets the dash of shortTime().
                     const QString end = s.isClosed() ? PosShiftPage::shortTime(s.endTime) : QStringLiteral("进行中");
                     return ErpCell::mono(PosShiftPage::shortTime(s.startTime) + QStringLiteral(" - ") + end, faint(),
                                          11);
                 },
                 left});
    cols.append(
        {QStringLiteral("单数"), 66,
         [muted](const StaffShift &s) { return ErpCell::mono(QString::number(s.effectiveSalesCount()), muted(), 12); },
         right});
    cols.append({QStringLiteral("销售额"), 118,
                 [](const StaffShift &s) {
                     ErpCell cell = ErpCell::mono(ErpMoney::formatNumber(s.effectiveSalesAmount()), {}, 13);
                     cell.weight = 600;
                     return cell;
                 },
                 right});
    cols.append({QStringLiteral("实收"), 110,
                 [muted](const StaffShift &s) {
                     // The dash stands for a shift not yet closed; a 0 here would read as nothing
                     // received.
                     return ErpCell::mono(
                         s.isClosed() ? ErpMoney::formatNumber(s.totalReceived()) : QStringLiteral("—"), muted(), 12);
                 },
                 right});
    cols.append({QStringLiteral("差额"), 110, differenceCell, right});
    cols.append({QStringLiteral("状态"), 82,
                 [faint](const StaffShift &s) {
                     return s.isClosed() ? ErpCell::badge(QStringLiteral("已交班"), faint())
                                         : ErpCell::badge(QStringLiteral("进行中"), ErpTheme::semantic().successColor);
                 },
                 Qt::AlignCenter});
    return cols;
}
} // namespace

PosShiftPage::PosShiftPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("交接班"), QStringLiteral("收银台"), parent)
    , m_controller(new ShiftController(api, this))
{
    setObjectName(QStringLiteral("posShiftPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("收银台"), QStringLiteral("交接班")});

    const ShiftController *c = m_controller;
    m_parts = new ListPageScaffold(this, {.area = QStringLiteral("posShift"),
                                          .look = ListLook::plain,
                                          .empty = {.icon = QStringLiteral("history"),
                                                    .title = QStringLiteral("还没有班次记录"),
                                                    .message = QStringLiteral("开班并交班后，历史班次会显示在这里")},
                                          .refresh = [this] { m_controller->load(); },
                                          .loading = [c] { return c->loading(); },
                                          .loaded = [c] { return c->loaded(); },
                                          .noFigures = true});
    m_closeAction = erpButton(QStringLiteral("交班"), QStringLiteral("logout"), ErpButtonKind::filled, this);
    m_closeAction->setObjectName(QStringLiteral("posShiftClose"));
    connect(m_closeAction, &QPushButton::clicked, this, [this] { closeShiftFlow(); });
    m_openAction = erpButton(QStringLiteral("开班"), QStringLiteral("login"), ErpButtonKind::filled, this);
    m_openAction->setObjectName(QStringLiteral("posShiftOpen"));
    connect(m_openAction, &QPushButton::clicked, this, [this] { openShiftFlow(); });
    setActions({m_parts->refreshButton(), m_closeAction, m_openAction});
    setBody(buildBody());
    setBodyScrollsWhenShort(true);

    connect(m_controller, &ShiftController::changed, this, &PosShiftPage::rebuild);
    rebuild();
    // This page starts no timer: after this first load it asks again only through the refresh
    // button and the two retries. The zero delay lets the constructor finish before the load
    // begins.
    QTimer::singleShot(0, this, [this] { m_controller->load(); });
}

PosShiftPage::~PosShiftPage() = default;

QString PosShiftPage::shortTime(const std::optional<QString> &time)
{
    if (!time || time->isEmpty())
        return QStringLiteral("—");
    QString clock = *time;
    // Cuts off everything up to the last space, so a date followed by 08:30:00 leaves 08:30:00,
    // and the first 5 characters of that are 08:30. Without a space the text is taken from its
    // start, and one shorter than 5 characters is returned whole.
    const qsizetype space = clock.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        clock = clock.mid(space + 1);
    return clock.size() >= 5 ? clock.left(5) : clock;
}

QString PosShiftPage::differenceText(const StaffShift &shift)
{
    // To the cent, as shown: a difference that rounds to zero is none.
    const double d = shift.cashDifference();
    const int sign = ErpMoney::signOf(d);
    if (sign == 0)
        return QStringLiteral("对得上");
    // Only the plus is added by hand; a shortage gets no prefix, because formatNumber() receives
    // the value with its sign. A difference of 0.004 has sign 0 and reads 对得上, while one of 5 gets
    // the plus in front.
    return (sign > 0 ? QStringLiteral("+") : QString()) + ErpMoney::formatNumber(d);
}

QWidget *PosShiftPage::buildBody()
{
    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 0);
    col->setSpacing(12);

    // One card serves both kinds of failure; rebuild() joins their texts with a line break and
    // hides the card when there are none.
    m_errorCard = new ErpCard(content);
    m_errorCard->setObjectName(QStringLiteral("posShiftError"));
    auto *errorRow = new QWidget(m_errorCard);
    auto *row = new QHBoxLayout(errorRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(erpIconLabel(QStringLiteral("error_outline"), QColor::fromRgba(kRed), 20, errorRow));
    m_errorText = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::current().text, errorRow);
    m_errorText->setObjectName(QStringLiteral("posShiftErrorText"));
    m_errorText->setWordWrap(true);
    row->addWidget(m_errorText, 1);
    m_retry = erpButton(QStringLiteral("重试"), QStringLiteral("refresh"), ErpButtonKind::text, errorRow);
    m_retry->setObjectName(QStringLiteral("posShiftRetry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_controller->load(); });
    row->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_errorCard->setBody(errorRow);
    col->addWidget(m_errorCard);

    col->addWidget(buildCurrentCard());
    // The history takes the spare height through its stretch of 1. This call also sets m_body,
    // which the return below passes on, so it has to come first.
    col->addWidget(buildHistoryCard(), 1);
    return m_parts->columnAround(content, m_body);
}

QWidget *PosShiftPage::buildCurrentCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("posShiftCurrent"));
    // The three faces are built once and stay; rebuild() only switches between them and writes
    // into labels. A stack asks for the size of its largest face, so switching does not by itself
    // change the height the card wants.
    m_current = new QStackedWidget(card);

    m_openFace = new QWidget(m_current);
    m_openFace->setObjectName(QStringLiteral("posShiftCurrentOpen"));
    auto *open = new QVBoxLayout(m_openFace);
    open->setContentsMargins(0, 0, 0, 0);
    open->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *badge = new ErpStatusBadge(QStringLiteral("进行中"), ErpStatusKind::active, m_openFace);
    badge->setDense(true);
    head->addWidget(badge);
    m_shiftLine = erpLabel(QString(), ErpText::bodySmall(), c.textMuted, m_openFace);
    m_shiftLine->setObjectName(QStringLiteral("posShiftCurrentLine"));
    head->addWidget(m_shiftLine, 1);
    open->addLayout(head);
    open->addWidget(erpDivider(Qt::Horizontal, m_openFace));
    auto *figures = new QHBoxLayout;
    figures->setSpacing(12);
    // rebuild() fills these by index, 0 to 4, so the order here and the order there have to be
    // changed together.
    const QList<std::pair<QString, QString>> labels{
        {QStringLiteral("实时销售额"), QStringLiteral("posShiftLiveAmount")},
        {QStringLiteral("实时单数"), QStringLiteral("posShiftLiveCount")},
        {QStringLiteral("备用金合计"), QStringLiteral("posShiftFloat")},
        {QStringLiteral("现金收款"), QStringLiteral("posShiftCash")},
        {QStringLiteral("线上收款"), QStringLiteral("posShiftOnline")}};
    for (const auto &[label, name] : labels) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(4);
        cell->addWidget(erpLabel(label, ErpText::micro().withWeight(400), c.textFaint, m_openFace));
        // The list is empty only in the first turn of the loop, so only the sales amount is green.
        // This relies on the value being appended at the end of each turn and on the card being
        // built once.
        const QColor color = m_figures.isEmpty() ? QColor::fromRgba(kGreen) : ErpTheme::current().text;
        QLabel *value = erpLabel(QString(), ErpText::mono(16).withWeight(600), color, m_openFace);
        value->setObjectName(name);
        cell->addWidget(value);
        figures->addLayout(cell, 1);
        m_figures.append(value);
    }
    open->addLayout(figures);
    m_current->addWidget(m_openFace);

    m_idleFace = new QWidget(m_current);
    m_idleFace->setObjectName(QStringLiteral("posShiftCurrentIdle"));
    auto *idle = new QHBoxLayout(m_idleFace);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(12);
    idle->addWidget(erpIconLabel(QStringLiteral("bedtime"), c.textFaint, 28, m_idleFace));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        erpLabel(QStringLiteral("当前没有进行中的班次"), ErpText::label(), ErpTheme::current().text, m_idleFace));
    texts->addWidget(erpLabel(QStringLiteral("收银前需要先开班，以便统计当班销售与备用金"),
                              ErpText::micro().withWeight(400), c.textFaint, m_idleFace));
    idle->addLayout(texts, 1);
    m_cardOpen = erpButton(QStringLiteral("开班"), QStringLiteral("login"), ErpButtonKind::filled, m_idleFace);
    m_cardOpen->setObjectName(QStringLiteral("posShiftCardOpen"));
    connect(m_cardOpen, &QPushButton::clicked, this, [this] { openShiftFlow(); });
    idle->addWidget(m_cardOpen);
    m_current->addWidget(m_idleFace);

    // Until the status reads, whether a shift is open is not known: never "no shift".
    m_unknownFace = new QWidget(m_current);
    m_unknownFace->setObjectName(QStringLiteral("posShiftCurrentUnknown"));
    auto *unknown = new QHBoxLayout(m_unknownFace);
    unknown->setContentsMargins(0, 0, 0, 0);
    unknown->setSpacing(12);
    unknown->addWidget(erpIconLabel(QStringLiteral("cloud_off"), c.textFaint, 28, m_unknownFace));
    auto *unknownTexts = new QVBoxLayout;
    unknownTexts->setSpacing(2);
    unknownTexts->addWidget(
        erpLabel(QStringLiteral("班次状态未知"), ErpText::label(), ErpTheme::current().text, m_unknownFace));
    unknownTexts->addWidget(erpLabel(QStringLiteral("班次状态读取成功后，才能知道是否有进行中的班次"),
                                     ErpText::micro().withWeight(400), c.textFaint, m_unknownFace));
    unknown->addLayout(unknownTexts, 1);
    m_current->addWidget(m_unknownFace);

    card->setBody(m_current);
    // Maximum stops the card from growing beyond its size hint, which leaves the spare height to
    // the history below.
    card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return card;
}

QWidget *PosShiftPage::buildHistoryCard()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *card = new ErpCard(this);
    card->setObjectName(QStringLiteral("posShiftHistory"));
    card->setPadding(0);

    // Heading and divider share one widget so that rebuild() can hide both together when there are
    // no rows.
    m_historyHead = new QWidget(card);
    auto *head = new QVBoxLayout(m_historyHead);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);
    row->addWidget(
        erpLabel(QStringLiteral("历史班次"), ErpText::titleSmall(), ErpTheme::current().text, m_historyHead));
    m_historyTotal = erpLabel(QString(), ErpText::micro().withWeight(400), c.textFaint, m_historyHead);
    m_historyTotal->setObjectName(QStringLiteral("posShiftHistoryTotal"));
    row->addWidget(m_historyTotal);
    row->addStretch(1);
    head->addLayout(row);
    head->addWidget(erpDivider(Qt::Horizontal, m_historyHead));
    card->bodyLayout()->addWidget(m_historyHead);

    m_table = new ErpDataTable<StaffShift>(historyColumns());
    m_table->setObjectName(QStringLiteral("posShiftTable"));
    ErpPagedListOptions options;
    options.area = QStringLiteral("posShiftHistory");
    options.carded = false;
    options.hasFooter = false;
    options.skeletonRows = 8;
    options.skeletonRowHeight = 46;
    m_body = new ErpPagedListBody(m_table, m_table->verticalScrollBar(), options, card);
    connect(m_body, &ErpPagedListBody::retryRequested, this, [this] { m_controller->load(); });
    card->bodyLayout()->addWidget(m_body, 1);
    return card;
}

void PosShiftPage::rebuild()
{
    const ShiftController &c = *m_controller;
    const ShiftStatus status = c.status();

    m_parts->rebuild();
    m_closeAction->setVisible(status.hasOpenShift);
    m_openAction->setVisible(!status.hasOpenShift);
    m_closeAction->setEnabled(!c.saving());
    // A shift is opened only over a status that has read: one that did not may hide an open shift.
    const bool statusKnown = c.statusLoaded() && !c.error();
    // Opening needs three things: no save running, a status that has loaded, and no error held.
    // With an error over a loaded status the face still shows what was read, but opening stays off
    // until the error is gone. The button on the card follows the same rule, as both start
    // openShiftFlow().
    m_openAction->setEnabled(!c.saving() && statusKnown);
    m_cardOpen->setEnabled(!c.saving() && statusKnown);
    m_retry->setVisible(c.error().has_value());
    m_retry->setEnabled(!c.loading());

    // The status's failure, and a history that failed to read again over the rows still shown.
    QStringList failures;
    if (c.error())
        failures << *c.error();
    // Two failures can stand here together, one to a line. The history's is added only when a
    // history had loaded before, since one that never read is told by the list body through
    // state.error, and it is held back during a load that may yet succeed.
    if (c.historyError() && c.historyLoaded() && !c.loading())
        failures << QStringLiteral("历史班次刷新失败：") + *c.historyError();
    m_errorCard->setVisible(!failures.isEmpty());
    m_errorText->setText(failures.join(QLatin1Char('\n')));

    const bool showsOpen = status.hasOpenShift && status.shift;
    // The unread status is tested first, because its hasOpenShift is no answer yet; only after
    // that do the open and the idle face come into question.
    m_current->setCurrentWidget(!c.statusLoaded() ? m_unknownFace : showsOpen ? m_openFace : m_idleFace);
    // showsOpen implies that status.shift holds a value, so it can be read here; under the other
    // faces the hidden labels simply keep their old texts.
    if (showsOpen) {
        const StaffShift &s = *status.shift;
        QStringList parts;
        // Name and start time are left out when missing, so no separator stands beside an empty
        // place; the warehouse is appended in either case.
        if (!s.userName.isEmpty())
            parts << s.userName;
        parts << s.displayWarehouse();
        if (s.startTime)
            parts << QStringLiteral("开班 ") + *s.startTime;
        m_shiftLine->setText(parts.join(QStringLiteral(" · ")));
        m_figures[0]->setText(ErpMoney::formatNumber(c.liveAmount()));
        m_figures[1]->setText(QString::number(s.effectiveSalesCount()));
        m_figures[2]->setText(ErpMoney::formatNumber(s.totalStartCash()));
        m_figures[3]->setText(ErpMoney::formatNumber(s.totalCash));
        m_figures[4]->setText(ErpMoney::formatNumber(s.onlineTakings()));
    }

    const QList<StaffShift> history = c.history();
    m_table->setRows(history);
    m_historyTotal->setText(QStringLiteral("本页合计 ") + ErpMoney::formatNumber(c.historyTotal()));
    m_historyHead->setVisible(!history.isEmpty());
    ErpPagedState state;
    state.loading = c.loading();
    // A history that never read says so in its place, never "no shifts".
    state.loaded = c.historyLoaded();
    // A load in progress hides the old error, so a retry starts with the loading state and not
    // with the message it is meant to replace.
    state.error = c.loading() ? std::nullopt : c.historyError();
    // The history is handed over as one complete page: shown, held and total are the same number,
    // so 20 rows give 20 in all three.
    state.shown = int(history.size());
    state.held = state.shown;
    state.total = state.shown;
    state.complete = true;
    m_body->setState(state);
}

QCoro::Task<void> PosShiftPage::openShiftFlow()
{
    // Made before the first wait, because afterwards it is what tells whether the page still
    // exists.
    QPointer<PosShiftPage> self(this);
    if (m_controller->saving())
        co_return;
    const QList<StockWarehouseOption> warehouses = m_controller->warehouses();
    // An empty list ends the flow with a message and no dialog, as the warehouse box would have
    // nothing to choose from.
    if (warehouses.isEmpty()) {
        // A list that failed to read is no proof that the store has no warehouse.
        if (m_controller->warehousesError() && !m_controller->warehousesLoaded())
            ErpToast::snack(this, QStringLiteral("仓库列表没有加载成功（") + *m_controller->warehousesError() +
                                      QStringLiteral("），请点「刷新」后再开班"));
        else
            ErpToast::snack(this, QStringLiteral("没有可用仓库，请先在 Web 端创建仓库"));
        co_return;
    }
    // The result is false for a cancelled dialog as well; a refused opening is told inside the
    // dialog, so only success needs a message here.
    const bool opened = co_await erpAskAccepted(new OpenShiftDialog(*m_controller, warehouses, this));
    if (self && opened)
        ErpToast::snack(this, QStringLiteral("已开班"));
}

QCoro::Task<void> PosShiftPage::closeShiftFlow()
{
    QPointer<PosShiftPage> self(this);
    // Copied out of the status, because a load may replace it while the dialog stands open; the
    // dialog fills its figures and amounts from this copy.
    const std::optional<StaffShift> shift = m_controller->status().shift;
    // Nothing happens without a shift record, since the dialog would have nothing to take its
    // figures from, nor while a save is still running.
    if (!shift || m_controller->saving())
        co_return;
    const bool closed = co_await erpAskAccepted(new CloseShiftDialog(*m_controller, *shift, this));
    if (self && closed)
        ErpToast::snack(this, QStringLiteral("已交班"));
}
