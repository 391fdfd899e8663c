/*
 * Turns one warehouse's stock into a new count and sends it to the server. Choosing a warehouse
 * empties the sheet and starts a stock read, whose answer fills the sheet's model; products picked
 * by hand go into that same model. redraw() derives the buttons, the visible page and the counter
 * from the loading, busy and row state, so it runs after each change to one of these. Both footer
 * buttons end in submit(), which checks the sheet and then has send() build the request through
 * the dialog frame's save routine. The picker and the save are coroutines, so what they need is
 * re-checked or copied around each wait.
 */
#include "stock_check_create_dialog.h"

#include "app/screens/stock/product_pick_dialog.h"
#include "app/screens/stock/widgets/stock_check_sheet.h"
#include "app/state/stock/stock_check_controller.h"
#include "app/state/stock/stock_check_sheet_loader.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Given to the frame as its limits and returned by sizeHint(), so the dialog asks for its full
// size from the start.
constexpr int kMaxWidth = 900;
constexpr int kMaxHeight = 720;

// An outlined button as high as the input fields, so that it lines up with them in the
// bottom-aligned control row.
QPushButton *toolButton(const QString &text, const QString &icon, const QString &name, QWidget *parent)
{
    QPushButton *b = erpButton(text, icon, ErpButtonKind::outlined, parent);
    b->setObjectName(name);
    b->setFixedHeight(ErpMetrics::fieldHeight);
    return b;
}

// The lines whose counted quantity does not read, named for the message: three names at most.
QString unreadableNames(const QList<StockCheckLine> &lines)
{
    // A line without a name appears as "#" and its product id, so the message can still point at
    // it.
    QStringList names;
    for (const StockCheckLine &l : lines)
        if (l.countUnreadable())
            names << (l.name.isEmpty() ? QStringLiteral("#%1").arg(l.productId) : l.name);
    // The empty string is submit()'s sign that each count reads.
    if (names.isEmpty())
        return QString();
    // The number after the names is the total, not the remainder: five bad lines A to E give
    // "A、B、C 等 5 个商品", while exactly three are listed with no suffix.
    QString shown = names.mid(0, 3).join(QStringLiteral("、"));
    if (names.size() > 3)
        shown += QStringLiteral(" 等 %1 个商品").arg(names.size());
    return shown;
}
} // namespace

// The loader is made in the initializer list because redraw() asks it through isLoading().
// buildUi() must come before chooseWarehouse(), which writes to the combo box and the sheet.
StockCheckCreateDialog::StockCheckCreateDialog(ErpApiClient &api, StockCheckController *controller, QWidget *parent)
    : ErpDialogFrame(kMaxWidth, kMaxHeight, 24, parent)
    , m_api(api)
    , m_controller(controller)
    , m_stock(new StockCheckSheetLoader(api, this))
{
    setObjectName(QStringLiteral("stockCheckCreateDialog"));
    setClosesOnClickOutside(true);
    buildUi();
    // The draft button's state depends on isBusy(), so it has to be worked out again whenever that
    // changes.
    connect(this, &ErpDialogFrame::busyChanged, this, &StockCheckCreateDialog::redraw);
    const QList<StockWarehouseOption> warehouses =
        m_controller ? m_controller->warehouses() : QList<StockWarehouseOption>{};
    // The first warehouse is preselected and its stock read at once. Without a controller or a
    // warehouse the id stays empty, and submit() then asks for one.
    if (!warehouses.isEmpty())
        chooseWarehouse(warehouses.first().id);
    // Needed for the case without a warehouse, where loadStock() has not drawn anything.
    redraw();
}

StockCheckCreateDialog::~StockCheckCreateDialog() = default;

QSize StockCheckCreateDialog::sizeHint() const
{
    // As large as it may be: the sheet takes the height.
    return QSize(kMaxWidth, kMaxHeight);
}

// Creates the widgets that the other methods use without a null check, so it runs once, before all
// of them.
void StockCheckCreateDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("新增盘点"));
    closeButton()->setObjectName(QStringLiteral("stockCheckCreateClose"));

    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 8), false);
    rootLayout()->setStretchFactor(body, 1);
    ErpBanner *error = banner();
    error->setObjectName(QStringLiteral("stockCheckCreateError"));
    error->setToneColors(ErpBannerTone::danger, ErpTheme::bad(), QColor::fromRgba(0xFFFDECEC), QStringLiteral("error"));

    auto *controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("stockCheckCreateControls"));
    auto *flow = new ErpFlowLayout(controls, 10, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignLeft | Qt::AlignBottom);

    m_warehouse = new QComboBox(controls);
    m_warehouse->setObjectName(QStringLiteral("stockCheckCreateWarehouse"));
    m_warehouse->setFixedSize(200, ErpMetrics::fieldHeight);
    m_warehouse->view()->setTextElideMode(Qt::ElideRight);
    if (m_controller)
        for (const StockWarehouseOption &o : m_controller->warehouses())
            m_warehouse->addItem(o.name, o.id);
    // Adding the first item to an empty combo box selects it. Clearing that keeps the box in step
    // with m_warehouseId, which is still empty; chooseWarehouse() then sets both together.
    m_warehouse->setCurrentIndex(-1);
    // activated comes from a user's choice only, not from setCurrentIndex(), so the preselection
    // does not pass through here. It also comes when the current entry is picked again, which
    // chooseWarehouse() ignores.
    connect(m_warehouse, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_warehouse->itemData(index);
        if (id.isValid())
            chooseWarehouse(id.toLongLong());
    });
    flow->addWidget(new ErpField(QStringLiteral("盘点仓库"), m_warehouse, {}, controls));

    m_mode = new QComboBox(controls);
    m_mode->setObjectName(QStringLiteral("stockCheckCreateMode"));
    m_mode->setFixedSize(160, ErpMetrics::fieldHeight);
    // The first item is the one shown at the start and must match the initial value of
    // m_checkMode, "full", because the member is updated only on a user's choice.
    m_mode->addItem(QStringLiteral("全盘"), QStringLiteral("full"));
    m_mode->addItem(QStringLiteral("按分类"), QStringLiteral("category"));
    connect(m_mode, &QComboBox::activated, this, [this](int index) {
        const QString mode = m_mode->itemData(index).toString();
        m_checkMode = mode.isEmpty() ? QStringLiteral("full") : mode;
    });
    flow->addWidget(new ErpField(QStringLiteral("盘点范围"), m_mode, {}, controls));

    m_search = new QLineEdit(controls);
    m_search->setObjectName(QStringLiteral("stockCheckCreateSearch"));
    m_search->setFixedSize(200, ErpMetrics::fieldHeight);
    m_search->setPlaceholderText(QStringLiteral("搜索名称 / 条码"));
    m_search->addAction(ErpIcons::icon(QStringLiteral("search"), c.textFaint, 18), QLineEdit::LeadingPosition);
    // redraw() follows because it picks the visible page from the model's row count. m_sheet is
    // created further down, which is fine as the lambda reads it only when the text changes.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_sheet->sheet()->setSearch(text);
        redraw();
    });
    flow->addWidget(m_search);

    m_reload = toolButton(QStringLiteral("重载库存"), QStringLiteral("refresh"),
                          QStringLiteral("stockCheckCreateReload"), controls);
    connect(m_reload, &QPushButton::clicked, this, [this] { loadStock(); });
    flow->addWidget(m_reload);
    auto *add =
        toolButton(QStringLiteral("添加商品"), QStringLiteral("add"), QStringLiteral("stockCheckCreateAdd"), controls);
    // The returned task is dropped on purpose: the coroutine goes on by itself while the picker is
    // open.
    connect(add, &QPushButton::clicked, this, [this] { addManual(); });
    flow->addWidget(add);
    // The controls come first, the banner under them.
    body->insertWidget(0, controls);
    body->insertSpacing(1, 12);

    // The order of the pages counts: spinner 0, empty note 1, sheet box 2. redraw() reaches the
    // box by index 2, as no member points to it, so a page inserted before it would show the wrong
    // one.
    m_tableStack = new QStackedWidget(this);
    m_spinner = new QWidget;
    m_spinner->setObjectName(QStringLiteral("stockCheckCreateLoading"));
    auto *center = new QVBoxLayout(m_spinner);
    center->addWidget(new ErpBusyRing(28, 3, ErpTheme::brand(), m_spinner), 0, Qt::AlignCenter);
    m_tableStack->addWidget(m_spinner);
    m_noLines = erpLabel(QStringLiteral("该仓库暂无在库商品，可点「添加商品」手工加入"), ErpText::body(), c.textMuted,
                         m_tableStack);
    m_noLines->setObjectName(QStringLiteral("stockCheckCreateNoLines"));
    m_noLines->setAlignment(Qt::AlignCenter);
    m_tableStack->addWidget(m_noLines);
    m_sheet = new StockCheckSheetView;
    m_sheet->setObjectName(QStringLiteral("stockCheckSheet"));
    // Keeps the filled count in the footer current while quantities are typed.
    connect(m_sheet->sheet(), &StockCheckSheetModel::edited, this, &StockCheckCreateDialog::redraw);
    // The sheet in a bordered, rounded box.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("stockCheckSheetBox"));
    box->setStyleSheet(QStringLiteral("#stockCheckSheetBox { border: 1px solid %1; border-radius: %2px; }")
                           .arg(c.borderColor.name(QColor::HexArgb))
                           .arg(ErpMetrics::smallRadius + 2));
    auto *boxLayout = new QVBoxLayout(box);
    // One pixel on each side, the width of the border, so that the sheet does not paint over it.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(m_sheet);
    m_tableStack->addWidget(box);
    body->addWidget(m_tableStack, 1);

    rootLayout()->addWidget(erpDivider(Qt::Horizontal, this));
    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(20, 12, 20, 12);
    foot->setSpacing(10);
    m_notes = new QLineEdit(this);
    m_notes->setObjectName(QStringLiteral("stockCheckCreateNotes"));
    m_notes->setPlaceholderText(QStringLiteral("备注（选填）"));
    m_notes->setFixedSize(220, ErpMetrics::fieldHeight);
    foot->addWidget(m_notes);
    m_counter = erpLabel(QString(), ErpText::bodySmall(), c.textMuted, this);
    m_counter->setObjectName(QStringLiteral("stockCheckCreateCounter"));
    foot->addWidget(m_counter);
    foot->addStretch(1);
    // "存为草稿" stands where the foot's "取消" would; "开始盘点" shows the busy ring while the count is sent.
    const ErpDialogButtons buttons = erpAddDialogButtons(foot, this, QStringLiteral("开始盘点"));
    m_draft = buttons.cancel;
    m_draft->setText(QStringLiteral("存为草稿"));
    erpSetButtonKind(m_draft, ErpButtonKind::outlined);
    m_draft->setObjectName(QStringLiteral("stockCheckCreateDraft"));
    m_start = buttons.submit;
    m_start->setObjectName(QStringLiteral("stockCheckCreateStart"));
    buttons.ring->setObjectName(QStringLiteral("stockCheckCreateBusy"));
    adoptButtons(buttons);
    // Both buttons take the same path through the checks; the status string is the whole
    // difference between a draft and a started count.
    connect(m_draft, &QPushButton::clicked, this, [this] { submit(QStringLiteral("draft")); });
    connect(m_start, &QPushButton::clicked, this, [this] { submit(QStringLiteral("pending")); });
    rootLayout()->addLayout(foot);
}

// Read from the model behind the view. submit() checks these lines and send() turns them into
// items, so both work from the same source.
QList<StockCheckLine> StockCheckCreateDialog::lines() const
{
    return m_sheet->sheet()->lines();
}

QString StockCheckCreateDialog::counterText() const
{
    const StockCheckSheetModel *s = m_sheet->sheet();
    return QStringLiteral("共 %1 个商品%2已填 %3").arg(s->lines().size()).arg(QChar(0x3000)).arg(s->filledCount());
}

// Can be called at any time after buildUi(): it only reads state and sets widgets from it.
void StockCheckCreateDialog::redraw()
{
    m_reload->setEnabled(!isLoading());
    // A sheet still loading is not the warehouse's whole stock: it cannot be sent.
    setSubmitBlocked(isLoading());
    m_draft->setEnabled(!isBusy() && !isLoading() && !outcomeLeftOpen());
    // Loading is tested before the row count because chooseWarehouse() empties the sheet first.
    // The other way round, the note that the warehouse has no stock would show during each load.
    if (isLoading())
        m_tableStack->setCurrentWidget(m_spinner);
    else if (m_sheet->sheet()->rowCount() == 0)
        m_tableStack->setCurrentWidget(m_noLines);
    else
        m_tableStack->setCurrentIndex(2);
    m_counter->setText(counterText());
}

void StockCheckCreateDialog::chooseWarehouse(std::optional<qint64> id)
{
    // Picking the same warehouse again must not throw away the counts already typed.
    if (!id || id == m_warehouseId)
        return;
    // Set before loadStock(), which reads the id from this member.
    m_warehouseId = id;
    const QSignalBlocker block(m_warehouse);
    // The box follows the id, for the constructor's call as well as for a pick. findData() matches
    // the id stored with each item and gives -1, no selection, when there is none.
    m_warehouse->setCurrentIndex(m_warehouse->findData(*id));
    // The lines of another warehouse are no count of this one, whether or not its stock loads.
    m_sheet->sheet()->setLines({});
    loadStock();
}

// Serves both a new warehouse and the reload button. A failed read keeps the lines, so after a
// failed reload the typed counts are still there.
void StockCheckCreateDialog::loadStock()
{
    if (!m_warehouseId)
        return;
    // An error from an earlier try would otherwise stay over the new result.
    banner()->clear();
    // The sheet shown is always that of the warehouse chosen last: the loader drops an earlier read's answer.
    QCoro::connect(m_stock->read(*m_warehouseId), this, [this](const StockCheckSheetLoader::Sheet &sheet) {
        // An outdated answer leaves everything alone, the banner included; the newer read does its
        // own drawing.
        if (!sheet.current || isClosed())
            return;
        if (sheet.failure)
            banner()->showMessage(*sheet.failure); // the sheet stays as it was; "重载库存" tries again
        else
            m_sheet->sheet()->setLines(sheet.lines);
        redraw();
    });
    // Runs while the read is under way, to show the spinner and block sending until the callback
    // draws again.
    redraw();
}

// Adds at most one line per call and ends quietly when nothing was picked or the pick makes no
// line.
QCoro::Task<void> StockCheckCreateDialog::addManual()
{
    QPointer<StockCheckCreateDialog> self(this);
    ErpApiClient &api = m_api;
    const std::optional<QJsonObject> picked = co_await ProductPickDialog::ask(this, api);
    // The dialog can be destroyed while the picker is open, so the guarded pointer is tested
    // before any member is touched.
    if (!self || isClosed() || !picked)
        co_return;
    const std::optional<StockCheckLine> line = StockCheckLine::fromPicked(*picked);
    if (!line)
        co_return;
    // A product has one line per sheet; a second would send two counts for the same product id.
    if (m_sheet->sheet()->contains(line->productId)) {
        ErpToast::snack(this, QStringLiteral("该商品已在盘点清单中"));
        co_return;
    }
    // At the top; the search stays, so the new line may be out of view.
    m_sheet->sheet()->prependLine(*line);
    // Leaves the empty note for the sheet when this is its first line, and updates the counter.
    redraw();
}

// The status is taken by value because a reference could dangle once the coroutine is suspended.
QCoro::Task<void> StockCheckCreateDialog::submit(QString status)
{
    if (isBusy())
        co_return;
    // Stored before the checks, so status() tells the button pressed last even when the sending is
    // stopped. send() reads it from here.
    m_status = status;
    if (!m_warehouseId) {
        banner()->showMessage(QStringLiteral("请选择仓库"));
        co_return;
    }
    const QList<StockCheckLine> all = lines();
    if (all.isEmpty()) {
        banner()->showMessage(QStringLiteral("盘点清单为空，请刷新库存或手工添加商品"));
        co_return;
    }
    // The buttons are off during a load already; this holds the rule for any other caller.
    if (isLoading())
        co_return;
    // Only a blank count stands for the book quantity; a typed one that does not read is not sent as anything.
    const QString unreadable = unreadableNames(all);
    if (!unreadable.isEmpty()) {
        banner()->showMessage(QStringLiteral("实盘数无法识别：") + unreadable +
                              QStringLiteral("。请改正或清空后再提交"));
        co_return;
    }
    co_await runSave([this] { return send(); });
}

// Reads the whole form before its one wait, so the request is built from a single state of the
// sheet.
QCoro::Task<FormOutcome> StockCheckCreateDialog::send()
{
    QJsonArray items;
    for (const StockCheckLine &line : lines())
        items.append(line.toItem());
    // Anything other than "full" goes out as "category", so the server gets one of these two
    // values.
    const QString mode = m_checkMode == QLatin1String("full") ? QStringLiteral("full") : QStringLiteral("category");
    const QString notes = m_notes->text().trimmed();
    const QString status = m_status;
    // submit() has already made sure of a warehouse; the 0 only gives the expression a value.
    const qint64 warehouse = m_warehouseId.value_or(0);
    QPointer<StockCheckController> controller = m_controller;
    if (!controller)
        co_return FormOutcome::stay();
    const ApiResult result = co_await controller->create(mode, items, notes, status, warehouse);
    // After a broken connection or a timeout the server may have created the count all the same.
    // Treating it as a plain failure would invite a second try and with it a duplicate, so it is
    // reported as unknown; other errors go through FormOutcome::of().
    if (!result.ok() && result.error &&
        (result.error->kind == ApiErrorKind::network || result.error->kind == ApiErrorKind::timeout))
        co_return FormOutcome::unknown(
            QStringLiteral("网络中断，无法确认盘点单是否已生成。请先关闭本窗口并刷新列表查看，避免重复创建"));
    co_return FormOutcome::of(result);
}

// Not a coroutine itself: it passes on the task that yields whether the dialog was accepted.
QCoro::Task<bool> StockCheckCreateDialog::ask(QWidget *parent, ErpApiClient &api, StockCheckController *controller)
{
    return erpAskAccepted(new StockCheckCreateDialog(api, controller, parent));
}
