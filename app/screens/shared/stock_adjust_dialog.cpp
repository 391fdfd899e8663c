/*
 * A dialog that collects a product, a warehouse, a direction, a quantity and a reason, and sends
 * them as one signed stock change. The constructor takes preset ids from the row, buildUi creates
 * the widgets, and bootstrap loads the option lists, with submitting blocked until optionsArrived
 * has counted every answer. The pickers write straight into m_productId and m_warehouseId, which
 * submit checks before runSave calls send. m_loading and the frame's busy state together drive the
 * progress line through redraw.
 */
#include "stock_adjust_dialog.h"

#include "app/state/list/action_outcome.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Used both for cutting the reason and for the counter beside it, so the two cannot drift apart.
constexpr int kReasonLimit = 200;

// The current stock: without decimals when whole, with exactly two otherwise.
QString stockText(double q)
{
    // The bound lies just under 2^53, where a double still holds every integer exactly, so the
    // cast to qint64 loses nothing. 12 gives "12" and 12.5 gives "12.50"; infinities and NaN skip
    // the cast.
    if (std::isfinite(q) && std::trunc(q) == q && std::fabs(q) < 9e15)
        return QString::number(qint64(q));
    return QString::number(q, 'f', 2);
}
} // namespace

// Every part of the pattern is optional, so it matches any text, if need be with an empty result:
// "abc" and "-3" both give "", while "1.2.3" gives "1.2". The sign never comes from the text but
// from the direction switch.
QString StockAdjustDialog::cutQuantity(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]*\\.?[0-9]{0,2}"));
    return re.match(text).captured(0);
}

// Locking without a row is dropped, so m_locked guarantees that m_row is filled. The check reads
// m_row because row has been moved from by then, which relies on m_row being declared before
// m_locked.
StockAdjustDialog::StockAdjustDialog(ErpApiClient &api, std::optional<StockRow> row, bool locked, QWidget *parent)
    : ErpDialogFrame(480, 900, 24, parent)
    , m_source(new StockAdjustController(api, this))
    , m_row(std::move(row))
    , m_locked(locked && m_row.has_value())
{
    setObjectName(QStringLiteral("stockAdjustDialog"));
    // Ids below 1 count as not set, so submit asks for a product instead of sending such an id.
    // The warehouse follows the same rule.
    if (m_row && m_row->productId >= 1)
        m_productId = m_row->productId;
    if (m_row && m_row->warehouseId >= 1)
        m_warehouseId = m_row->warehouseId;
    // The widgets must exist before bootstrap, which calls redraw and later fills the pickers
    // through their pointers.
    buildUi();
    bootstrap();
}

StockAdjustDialog::~StockAdjustDialog() = default;

void StockAdjustDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const ErpFieldOptions label{.label = ErpFieldLabel::body};

    auto *tile = new QLabel;
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ErpIcons::pixmap(QStringLiteral("tune"), ErpTheme::pending(), 18, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(erpWithOpacity(ErpTheme::pending(), 0.12).name(QColor::HexArgb))
                            .arg(ErpMetrics::smallRadius));
    addHeader(tile, QStringLiteral("库存调整"));
    closeButton()->setObjectName(QStringLiteral("stockAdjustClose"));
    m_progress = erpProgressLine(this);
    m_progress->setObjectName(QStringLiteral("stockAdjustProgress"));
    rootLayout()->addWidget(m_progress);

    QVBoxLayout *body = addBody(QMargins(20, 20, 20, 20), false);
    // The fixed red of a refused adjustment, 8 px inside.
    ErpBanner *error = banner();
    error->setObjectName(QStringLiteral("stockAdjustError"));
    error->setToneColors(ErpBannerTone::danger, ErpTheme::bad(), erpWithOpacity(ErpTheme::bad(), 0.08),
                         QStringLiteral("error"));
    error->setBorderOpacity(0.26);
    error->setIconSize(15);
    error->setInsets(QMargins(8, 8, 8, 8), 6);

    // In this branch m_productBox and m_warehouseBox stay null, so code that touches them has to
    // check m_locked first.
    if (m_locked) {
        body->addWidget(
            new ErpField(QStringLiteral("商品"),
                         lockedBox(QStringLiteral("stockAdjustLockedProduct"),
                                   m_row->productName.isEmpty() ? QStringLiteral("—") : m_row->productName, m_row->sku),
                         label));
        body->addSpacing(12);
        body->addWidget(new ErpField(
            QStringLiteral("仓库"),
            lockedBox(QStringLiteral("stockAdjustLockedWarehouse"),
                      m_row->warehouseName.isEmpty() ? QStringLiteral("—") : m_row->warehouseName, QString()),
            label));
        body->addSpacing(8);
        auto *current =
            erpLabel(QStringLiteral("当前库存：") + stockText(m_row->quantity) + QLatin1Char(' ') + m_row->unit,
                     ErpText::micro(), c.textFaint, this);
        current->setObjectName(QStringLiteral("stockAdjustCurrent"));
        body->addWidget(current);
    } else {
        // The target pointer refers to a member of this dialog, so it stays valid as long as the
        // connection, which has the dialog as its context.
        auto picker = [this](const QString &name, const QString &hint, std::optional<qint64> *target) {
            auto *box = new QComboBox(this);
            box->setObjectName(name);
            box->setPlaceholderText(hint);
            // Sizing by a fixed minimum of characters keeps a long product name from widening the
            // dialog.
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            box->setMinimumContentsLength(10);
            connect(box, &QComboBox::currentIndexChanged, this, [box, target](int index) {
                const QVariant id = box->itemData(index);
                // Index -1 carries no data, so clearing the selection leaves the earlier id in
                // place.
                if (id.isValid())
                    *target = id.toLongLong();
            });
            return box;
        };
        m_productBox = picker(QStringLiteral("stockAdjustProduct"), QStringLiteral("选择商品"), &m_productId);
        body->addWidget(new ErpField(QStringLiteral("商品"), m_productBox, label));
        body->addSpacing(12);
        m_warehouseBox = picker(QStringLiteral("stockAdjustWarehouse"), QStringLiteral("选择仓库"), &m_warehouseId);
        body->addWidget(new ErpField(QStringLiteral("仓库"), m_warehouseBox, label));
    }

    body->addSpacing(12);
    auto *modeRow = new QWidget(this);
    auto *modeLayout = new QHBoxLayout(modeRow);
    modeLayout->setContentsMargins(0, 0, 0, 0);
    modeLayout->setSpacing(10);
    m_mode = new ErpSegmentedButton(modeRow);
    m_mode->setObjectName(QStringLiteral("stockAdjustMode"));
    m_mode->setShowCheckmark(false);
    m_mode->setCompact(true);
    m_mode->addSegment(QStringLiteral("增加"), true, ErpIcons::icon(QStringLiteral("add"), c.textMuted, 16))
        ->setObjectName(QStringLiteral("stockAdjustIncrease"));
    m_mode->addSegment(QStringLiteral("减少"), false, ErpIcons::icon(QStringLiteral("remove"), c.textMuted, 16))
        ->setObjectName(QStringLiteral("stockAdjustDecrease"));
    // Has to agree with m_increase, which starts as true. It is set before the connection below,
    // so the handler does not run for it.
    m_mode->setSelectedValue(true);
    connect(m_mode, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &value) {
        m_increase = value.toBool();
        redraw();
    });
    modeLayout->addWidget(m_mode);
    m_quantity = new QLineEdit(modeRow);
    m_quantity->setObjectName(QStringLiteral("stockAdjustQuantity"));
    m_quantity->setMinimumHeight(ErpMetrics::fieldHeight);
    connect(m_quantity, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Typed and pasted text alike; a programmatic change is held to the same rule.
        const QString cut = cutQuantity(text);
        // setText enters this handler again, but a cut text passes cutQuantity unchanged, so the
        // second round stops here.
        if (cut != text) {
            // Taken before setText, which moves the cursor to the end. Typing "a" after "12" puts
            // the cursor at 3, and the minimum brings it back to 2.
            const int pos = std::min(m_quantity->cursorPosition(), int(cut.size()));
            m_quantity->setText(cut);
            m_quantity->setCursorPosition(pos);
        }
    });
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { submit(); });
    modeLayout->addWidget(m_quantity, 1);
    body->addWidget(new ErpField(QStringLiteral("调整方式"), modeRow, label));

    body->addSpacing(12);
    auto *reasonBox = new QWidget(this);
    auto *reasonLayout = new QVBoxLayout(reasonBox);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    reasonLayout->setSpacing(0);
    m_reason = new QPlainTextEdit(reasonBox);
    m_reason->setObjectName(QStringLiteral("stockAdjustReason"));
    m_reason->setPlaceholderText(QStringLiteral("例如：破损报废 / 赠品入库 / 录入错误更正"));
    // Tab moves on to the next control instead of inserting a tab character into the reason.
    m_reason->setTabChangesFocus(true);
    const QFontMetrics fm(m_reason->font());
    // Room for two lines of text plus 22 px for the edit's frame and margins.
    m_reason->setFixedHeight(fm.lineSpacing() * 2 + 22);
    reasonLayout->addWidget(m_reason);
    m_reasonCounter = erpLabel(QStringLiteral("0/%1").arg(kReasonLimit), ErpText::micro(), c.textFaint, reasonBox);
    m_reasonCounter->setObjectName(QStringLiteral("stockAdjustReasonCounter"));
    m_reasonCounter->setAlignment(Qt::AlignRight);
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = erpLimitLength(m_reason, kReasonLimit);
        m_reasonCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kReasonLimit));
    });
    reasonLayout->addWidget(m_reasonCounter);
    // A copy, so that the note appears under this field and not under the others sharing label.
    ErpFieldOptions reasonOptions = label;
    reasonOptions.note = QStringLiteral("原因会写入库存流水，日后对账时是唯一的追溯依据");
    body->addWidget(new ErpField(QStringLiteral("调整原因"), reasonBox, reasonOptions));

    const ErpDialogButtons buttons = addFoot(QStringLiteral("确认调整"), 12, 15);
    buttons.cancel->setObjectName(QStringLiteral("stockAdjustCancel"));
    buttons.submit->setObjectName(QStringLiteral("stockAdjustConfirm"));
    buttons.ring->setObjectName(QStringLiteral("stockAdjustConfirmBusy"));
    connect(buttons.submit, &QPushButton::clicked, this, [this] { submit(); });
    // A save starting or ending has to update the progress line, which redraw derives from isBusy.
    connect(this, &ErpDialogFrame::busyChanged, this, &StockAdjustDialog::redraw);
    redraw();
    m_quantity->setFocus();
}

// The name goes to the label holding the value, not to the frame; second is left out when empty.
QWidget *StockAdjustDialog::lockedBox(const QString &name, const QString &value, const QString &second)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *box = new QFrame(this);
    // The style sheet below selects by this name, which keeps the border and background off the
    // labels inside the frame.
    box->setObjectName(QStringLiteral("lockedBox"));
    box->setStyleSheet(QStringLiteral("#lockedBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                           .arg(c.panelColor.name(QColor::HexArgb), c.borderColor.name(QColor::HexArgb))
                           .arg(ErpMetrics::smallRadius));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);
    auto *valueLabel = erpLabel(value, ErpText::bodySmall(), ErpTheme::current().text, box);
    valueLabel->setObjectName(name);
    // Cut to 360 px so that a long name cannot stretch the dialog; the tooltip keeps the full
    // text.
    valueLabel->setText(QFontMetrics(valueLabel->font()).elidedText(value, Qt::ElideRight, 360));
    valueLabel->setToolTip(value);
    row->addWidget(valueLabel, 1);
    if (!second.isEmpty()) {
        auto *secondLabel = erpLabel(second, ErpText::micro(), c.textFaint, box);
        secondLabel->setObjectName(QStringLiteral("stockAdjustLockedSecond"));
        row->addWidget(secondLabel);
    }
    row->addSpacing(4);
    auto *lock = new QLabel(box);
    lock->setPixmap(ErpIcons::pixmap(QStringLiteral("lock"), c.textFaint, 13, devicePixelRatioF()));
    row->addWidget(lock);
    return box;
}

// Rebuilds a picker's entries and selects the chosen id without changing it. With nothing chosen
// the index is -1, which shows the placeholder.
void StockAdjustDialog::fillPicker(QComboBox *box, const QList<Option> &options, std::optional<qint64> chosen,
                                   const QString &presetName)
{
    // Clearing, adding and selecting would otherwise fire currentIndexChanged and write into the
    // id that is being restored.
    const QSignalBlocker block(box);
    box->clear();
    for (const Option &o : options)
        box->addItem(o.name, o.id);
    // With 205 chosen and absent from the options, findData gives -1; an entry with the preset
    // name, or "#205" when that is empty, then goes in at index 0.
    int index = chosen ? box->findData(*chosen) : -1;
    if (chosen && index < 0) {
        // A preset beyond the loaded options (a product past the first 200) stays chosen and is sent.
        box->insertItem(0, presetName.isEmpty() ? QStringLiteral("#%1").arg(*chosen) : presetName, *chosen);
        index = 0;
    }
    box->setCurrentIndex(index);
    box->view()->setTextElideMode(Qt::ElideRight);
}

// The banner's text is the only record of a refusal, and an empty text counts as none.
std::optional<QString> StockAdjustDialog::error() const
{
    const QString text = banner()->text();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Derives the visible state from the flags, so whoever changes m_loading or m_increase has to call
// it afterwards.
void StockAdjustDialog::redraw()
{
    m_progress->setVisible(isBusy() || m_loading);
    setSubmitBlocked(m_loading);
    m_quantity->setPlaceholderText(m_increase ? QStringLiteral("增加多少") : QStringLiteral("减少多少"));
}

void StockAdjustDialog::bootstrap()
{
    m_loading = true;
    // Must equal the number of requests started below: locked asks for warehouses alone, unlocked
    // for products as well. Too high a count would leave the dialog loading for good.
    m_pendingOptions = m_locked ? 1 : 2;
    redraw();
    // Both lists at once; the pickers fill when every answer is in. A failed list leaves its picker empty
    // and is not reported.
    if (!m_locked) {
        // Passing this as the context drops the callback if the dialog is destroyed before the
        // answer comes.
        QCoro::connect(m_source->products(), this, [this](const std::optional<QList<Option>> &options) {
            if (options)
                m_products = *options;
            // Counted for a failed list too; otherwise one failure would keep submitting blocked.
            optionsArrived();
        });
    }
    // Requested even when locked: no picker shows the list then, but warehouses() returns it and
    // its arrival ends the loading state.
    QCoro::connect(m_source->warehouses(), this, [this](const std::optional<QList<Option>> &options) {
        if (options)
            m_warehouses = *options;
        optionsArrived();
    });
}

void StockAdjustDialog::optionsArrived()
{
    // Unlocked, the count goes from 2 to 1 and returns at the first answer, then reaches 0 at the
    // second and goes on, whichever list comes first.
    if (--m_pendingOptions > 0)
        return;
    if (!m_locked) {
        fillPicker(m_productBox, m_products, m_productId, m_row ? m_row->productName : QString());
        fillPicker(m_warehouseBox, m_warehouses, m_warehouseId, m_row ? m_row->warehouseName : QString());
    }
    m_loading = false;
    redraw();
}

void StockAdjustDialog::refuse(const QString &message)
{
    banner()->showMessage(message);
}

// Checks run in the order of the fields and stop at the first refusal, so the banner names one
// problem at a time and no request is sent.
QCoro::Task<void> StockAdjustDialog::submit()
{
    // Enter in the quantity field also leads here, so the guard cannot be left to the state of the
    // button.
    if (isBusy())
        co_return;
    if (!m_productId) {
        refuse(QStringLiteral("请选择商品"));
        co_return;
    }
    if (!m_warehouseId) {
        refuse(QStringLiteral("请选择仓库"));
        co_return;
    }
    const std::optional<double> typed = parseDecimalText(m_quantity->text().trimmed());
    // Written as a negated comparison so that NaN, which compares false with everything, is
    // refused along with zero.
    if (!typed || !(*typed > 0)) {
        refuse(QStringLiteral("请输入大于 0 的数量"));
        co_return;
    }
    co_await runSave([this] { return send(); });
}

// Relies on submit having checked both ids and the quantity, since the ids are dereferenced here
// without a test.
QCoro::Task<FormOutcome> StockAdjustDialog::send()
{
    const double typed = parseDecimalText(m_quantity->text().trimmed()).value_or(0);
    StockAdjustController *source = m_source;
    // The direction becomes the sign: 2.5 with the decrease segment selected is sent as -2.5.
    const ApiResult result = co_await source->adjust(*m_productId, *m_warehouseId, m_increase ? typed : -typed,
                                                     m_reason->toPlainText().trimmed());
    // The stock may have moved: a second press would move it twice.
    if (!result.ok() && result.error->outcomeUnknown())
        co_return FormOutcome::unknown(outcomeUnknownMessage(*result.error, QStringLiteral("关闭后刷新库存即可查看")));
    // Reached on success and on a failure whose outcome is known.
    co_return FormOutcome::of(result);
}

// api is dereferenced at once and must not be null.
QCoro::Task<bool> StockAdjustDialog::ask(QWidget *parent, ErpApiClient *api, std::optional<StockRow> row, bool locked)
{
    return erpAskAccepted(new StockAdjustDialog(*api, std::move(row), locked, parent));
}
