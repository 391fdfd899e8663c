/*
 * Reads a stock row from JSON and runs the dialog that raises or lowers one product's stock in one
 * warehouse. ask() opens the dialog and awaits its result; the constructor builds the widgets,
 * draws the state and then starts loading the picker options. A locked dialog shows the row's
 * product and warehouse as fixed text, an unlocked one offers two pickers. Handlers and coroutines
 * change the state fields (m_saving, m_loading, m_error, m_increase) and then call redraw(), which
 * carries them to the widgets. submit() checks the input, posts the signed quantity and accepts
 * the dialog once the reply is a success.
 */
#include "stock_adjust_dialog.h"

#include "erp_ui/components/erp_dialog_await.h"

#include "erp_ui/components/erp_text_label.h"

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "app/models/biz_extra.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"
#include "erp_core/util/json_readers.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// A missing key reads as undefined, so it counts as absent just like an explicit null; 0 and an
// empty text count as present.
bool present(const QJsonValue &v)
{
    return !v.isNull() && !v.isUndefined();
}

// Anything but an object becomes an empty one, so lookups in a missing "product" or "warehouse"
// give undefined values instead of needing a check at each use.
QJsonObject objectOf(const QJsonValue &v)
{
    return v.isObject() ? v.toObject() : QJsonObject{};
}

// The first text when it reads as a non-empty text, else the second.
QString firstText(const QJsonValue &preferred, const QJsonValue &fallback)
{
    const QString t = lenient::_str(preferred);
    return t.isEmpty() ? lenient::_str(fallback) : t;
}
} // namespace

// The row's own fields win over those of the nested product and warehouse, which only fill gaps.
// Texts fall back when they read as empty, prices when they are absent.
StockRow StockRow::fromJson(const QJsonObject &json)
{
    const QJsonObject product = objectOf(json.value(QLatin1String("product")));
    const QJsonObject warehouse = objectOf(json.value(QLatin1String("warehouse")));
    const QJsonObject category = objectOf(product.value(QLatin1String("category")));

    StockRow row;
    row.id = lenient::_int(json.value(QLatin1String("id")));
    row.productId = lenient::_int(json.value(QLatin1String("product_id")));
    row.warehouseId = lenient::_int(json.value(QLatin1String("warehouse_id")));
    const QJsonValue quantity = json.value(QLatin1String("quantity"));
    row.quantity = lenient::_dbl(quantity);
    // An absent or null quantity still counts as readable; the flag is false only for a value that
    // is there but gives no number. It tells a real 0 from one that stands for unreadable data.
    row.quantityReadable = !present(quantity) || jsonNum(quantity).has_value();
    row.productName = firstText(json.value(QLatin1String("product_name")), product.value(QLatin1String("name")));
    row.sku = firstText(json.value(QLatin1String("product_sku")), product.value(QLatin1String("spec")));
    row.warehouseName = firstText(json.value(QLatin1String("warehouse_name")), warehouse.value(QLatin1String("name")));
    const QJsonValue purchase = json.value(QLatin1String("purchase_price"));
    // Presence decides here, not the amount: a purchase_price of 0 with a cost_price of 5 stays
    // with the 0, and only a missing or null price takes the product's.
    row.purchasePrice = lenient::_dbl(present(purchase) ? purchase : product.value(QLatin1String("cost_price")));
    const QJsonValue sale = json.value(QLatin1String("sale_price"));
    row.salePrice = lenient::_dbl(present(sale) ? sale : product.value(QLatin1String("retail_price")));
    row.totalValue = lenient::_dbl(json.value(QLatin1String("total_value")));
    row.categoryName = lenient::_str(category.value(QLatin1String("name")));
    // The order is turned round for the unit: the product's comes first and the row's own is the
    // fallback.
    row.unit = firstText(product.value(QLatin1String("unit")), json.value(QLatin1String("unit")));
    return row;
}

namespace {
constexpr int kReasonLimit = 200;

// The field label: 13 px, 500, muted, 5 px above its field.
QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = erpLabel(text, ErpText::bodySmall().withWeight(500), ErpTheme::semantic().textMuted, parent);
    label->setContentsMargins(0, 0, 0, 5);
    return label;
}

// The current stock: without decimals when whole, with exactly two otherwise.
QString stockText(double q)
{
    // The finite test and the bound keep the cast to qint64 in range; infinity equals its own
    // trunc() and would pass without them. So 12.0 gives "12", while 2.5 goes on to the line below
    // and gives "2.50".
    if (std::isfinite(q) && std::trunc(q) == q && std::fabs(q) < 9e15)
        return QString::number(qint64(q));
    return QString::number(q, 'f', 2);
}
} // namespace

StockAdjustDialog::Option StockAdjustDialog::Option::fromJson(const QJsonObject &json)
{
    // The id's text form read as an integer, the way the lenient reader reads a text.
    return Option{lenient::_int(QJsonValue(lenient::_str(json.value(QLatin1String("id"))))),
                  lenient::_str(json.value(QLatin1String("name")))};
}

// Keeps the longest leading part that reads as digits, an optional point and up to two decimals:
// "12.345" gives "12.34", "1a2" gives "1" and "-5" gives an empty text. Every part of the pattern
// is optional, so it matches any input. Cutting a text already cut changes nothing, which the
// quantity field's handler relies on to come to rest.
QString StockAdjustDialog::cutQuantity(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]*\\.?[0-9]{0,2}"));
    return re.match(text).captured(0);
}

// A lock needs a row, because buildUi() reads m_row unchecked in its locked branch; asked for
// without one, the dialog shows the pickers instead. buildUi() has to run first, since redraw()
// and bootstrap() work on the widgets it makes.
StockAdjustDialog::StockAdjustDialog(ErpApiClient &api, std::optional<StockRow> row, bool locked, QWidget *parent)
    : CardDialog(480, 900, 24, parent)
    , m_api(api)
    , m_row(std::move(row))
    , m_locked(locked && m_row.has_value())
{
    setObjectName(QStringLiteral("stockAdjustDialog"));
    // An id below 1 is not taken over as a choice, so it is never sent as one.
    if (m_row && m_row->productId >= 1)
        m_productId = m_row->productId;
    if (m_row && m_row->warehouseId >= 1)
        m_warehouseId = m_row->warehouseId;
    buildUi();
    redraw();
    bootstrap();
}

StockAdjustDialog::~StockAdjustDialog() = default;

// Makes the widgets once, from top to bottom. What depends on the state (visibility, enabled
// buttons, the quantity's placeholder) is left to redraw(). m_productBox and m_warehouseBox are
// made only when the dialog is not locked, so code that uses them must check m_locked first.
void StockAdjustDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: tile, title, close.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 16, 12, 14);
    header->setSpacing(12);
    auto *tile = new QLabel(this);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(ErpIcons::pixmap(QStringLiteral("tune"), ErpTheme::pending(), 18, devicePixelRatioF()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;")
                            .arg(erpWithOpacity(ErpTheme::pending(), 0.12).name(QColor::HexArgb)));
    header->addWidget(tile);
    header->addWidget(erpLabel(QStringLiteral("库存调整"), ErpText::titleLarge(), ErpTheme::current().text, this), 1);
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("stockAdjustClose"));
    m_close->setIcon(ErpIcons::icon(QStringLiteral("close"), c.textMuted, 20));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    connect(m_close, &QToolButton::clicked, this, &StockAdjustDialog::reject);
    header->addWidget(m_close);
    root->addLayout(header);
    root->addWidget(erpDivider(Qt::Horizontal, this));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("stockAdjustProgress"));
    // An empty range makes the bar a running busy indicator, as neither loading nor saving reports
    // how far it has come.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    root->addWidget(m_progress);

    // Body.
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 20, 20, 20);
    body->setSpacing(0);

    m_errorBox = new QFrame(this);
    m_errorBox->setObjectName(QStringLiteral("stockAdjustError"));
    // The #id selector holds the border and background to this frame; a bare property list would
    // be inherited by the icon and text labels inside it.
    m_errorBox->setStyleSheet(
        QStringLiteral("#stockAdjustError { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(erpWithOpacity(ErpTheme::bad(), 0.08).name(QColor::HexArgb),
                 erpWithOpacity(ErpTheme::bad(), 0.26).name(QColor::HexArgb)));
    auto *errorRow = new QHBoxLayout(m_errorBox);
    errorRow->setContentsMargins(8, 8, 8, 8);
    errorRow->setSpacing(6);
    auto *errorIcon = new QLabel(m_errorBox);
    errorIcon->setPixmap(ErpIcons::pixmap(QStringLiteral("error"), ErpTheme::bad(), 15, devicePixelRatioF()));
    errorRow->addWidget(errorIcon, 0, Qt::AlignTop);
    m_errorText = erpLabel(QString(), ErpText::bodySmall(), ErpTheme::bad(), m_errorBox);
    m_errorText->setObjectName(QStringLiteral("stockAdjustErrorText"));
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText, 1);
    body->addWidget(m_errorBox);
    body->addSpacing(12);

    if (m_locked) {
        body->addWidget(lockedField(QStringLiteral("商品"),
                                    m_row->productName.isEmpty() ? QStringLiteral("—") : m_row->productName,
                                    m_row->sku));
        body->addWidget(lockedField(QStringLiteral("仓库"),
                                    m_row->warehouseName.isEmpty() ? QStringLiteral("—") : m_row->warehouseName,
                                    QString()));
        auto *current =
            erpLabel(QStringLiteral("当前库存：") + stockText(m_row->quantity) + QLatin1Char(' ') + m_row->unit,
                     ErpText::micro(), c.textFaint, this);
        current->setObjectName(QStringLiteral("stockAdjustCurrent"));
        body->addSpacing(-4); // the locked field's 12-px gap, less the 8 px asked above this line
        body->addWidget(current);
    } else {
        body->addWidget(fieldLabel(QStringLiteral("商品"), this));
        m_productBox = new QComboBox(this);
        m_productBox->setObjectName(QStringLiteral("stockAdjustProduct"));
        m_productBox->setPlaceholderText(QStringLiteral("选择商品"));
        // The width follows the minimum contents length instead of the longest entry, so a long
        // product name cannot push the dialog wider.
        m_productBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_productBox->setMinimumContentsLength(10);
        // The item data holds the id. With no current item the index is -1 and the data invalid,
        // and the id chosen before is then kept rather than cleared.
        connect(m_productBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QVariant id = m_productBox->itemData(index);
            if (id.isValid())
                m_productId = id.toLongLong();
        });
        body->addWidget(m_productBox);
        body->addSpacing(12);
        body->addWidget(fieldLabel(QStringLiteral("仓库"), this));
        m_warehouseBox = new QComboBox(this);
        m_warehouseBox->setObjectName(QStringLiteral("stockAdjustWarehouse"));
        m_warehouseBox->setPlaceholderText(QStringLiteral("选择仓库"));
        m_warehouseBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_warehouseBox->setMinimumContentsLength(10);
        connect(m_warehouseBox, &QComboBox::currentIndexChanged, this, [this](int index) {
            const QVariant id = m_warehouseBox->itemData(index);
            if (id.isValid())
                m_warehouseId = id.toLongLong();
        });
        body->addWidget(m_warehouseBox);
    }

    body->addSpacing(12);
    body->addWidget(fieldLabel(QStringLiteral("调整方式"), this));
    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(10);
    m_mode = new ErpSegmentedButton(this);
    m_mode->setObjectName(QStringLiteral("stockAdjustMode"));
    m_mode->setShowCheckmark(false);
    m_mode->setCompact(true);
    m_mode->addSegment(QStringLiteral("增加"), true, ErpIcons::icon(QStringLiteral("add"), c.textMuted, 16))
        ->setObjectName(QStringLiteral("stockAdjustIncrease"));
    m_mode->addSegment(QStringLiteral("减少"), false, ErpIcons::icon(QStringLiteral("remove"), c.textMuted, 16))
        ->setObjectName(QStringLiteral("stockAdjustDecrease"));
    // Selected before the signal is connected, so the handler cannot run while the dialog is half
    // built; its redraw() touches the quantity field and the buttons, which are made further down.
    m_mode->setSelectedValue(true);
    connect(m_mode, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &value) {
        m_increase = value.toBool();
        redraw();
    });
    modeRow->addWidget(m_mode);
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("stockAdjustQuantity"));
    m_quantity->setMinimumHeight(36);
    connect(m_quantity, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Typed and pasted text alike; a programmatic change is held to the same rule.
        const QString cut = cutQuantity(text);
        if (cut != text) {
            // The position is read before setText(), which moves the cursor to the end. Typing the
            // 4 of "1.234" leaves "1.23" and brings position 5 back to 4. setText() emits
            // textChanged again, but the text is then already cut and the nested call does
            // nothing.
            const int pos = std::min(m_quantity->cursorPosition(), int(cut.size()));
            m_quantity->setText(cut);
            m_quantity->setCursorPosition(pos);
        }
    });
    // Enter and the confirm button share submit(), whose m_saving check drops a second call while
    // one is being sent.
    connect(m_quantity, &QLineEdit::returnPressed, this, [this] { submit(); });
    modeRow->addWidget(m_quantity, 1);
    body->addLayout(modeRow);

    body->addSpacing(12);
    body->addWidget(fieldLabel(QStringLiteral("调整原因"), this));
    m_reason = new QPlainTextEdit(this);
    m_reason->setObjectName(QStringLiteral("stockAdjustReason"));
    m_reason->setPlaceholderText(QStringLiteral("例如：破损报废 / 赠品入库 / 录入错误更正"));
    m_reason->setTabChangesFocus(true);
    const QFontMetrics fm(m_reason->font());
    // Room for two lines of text in the current font, plus 22 px for the frame and margins around
    // them.
    m_reason->setFixedHeight(fm.lineSpacing() * 2 + 22);
    body->addWidget(m_reason);
    m_reasonCounter = erpLabel(QStringLiteral("0/%1").arg(kReasonLimit), ErpText::micro(), c.textFaint, this);
    m_reasonCounter->setObjectName(QStringLiteral("stockAdjustReasonCounter"));
    m_reasonCounter->setAlignment(Qt::AlignRight);
    // Cuts the reason at kReasonLimit and updates the counter. The length is QString's, in UTF-16
    // units, so a character outside the basic plane counts as two.
    connect(m_reason, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_reason->toPlainText();
        if (text.size() > kReasonLimit) {
            QTextCursor cursor = m_reason->textCursor();
            const int pos = std::min(cursor.position(), kReasonLimit);
            text.truncate(kReasonLimit);
            // Without the block, setPlainText() would emit textChanged and enter this handler
            // again. The call also resets the cursor, so its position is put back afterwards: a
            // paste that makes 205 characters with the cursor at 203 ends with 200 characters and
            // the cursor at 200.
            const QSignalBlocker block(m_reason);
            m_reason->setPlainText(text);
            cursor = m_reason->textCursor();
            cursor.setPosition(pos);
            m_reason->setTextCursor(cursor);
        }
        // text has been truncated along with the field, so the counter never shows more than the
        // limit.
        m_reasonCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kReasonLimit));
    });
    body->addWidget(m_reasonCounter);
    auto *note =
        erpLabel(QStringLiteral("原因会写入库存流水，日后对账时是唯一的追溯依据"), ErpText::micro(), c.textFaint, this);
    note->setWordWrap(true);
    body->addWidget(note);
    root->addLayout(body);

    // The foot's buttons and busy ring are kept as members because redraw() switches them while a
    // request runs.
    const ErpDialogButtons buttons = erpAddDialogFoot(root, this, QStringLiteral("确认调整"), 12, 15);
    m_cancel = buttons.cancel;
    m_confirm = buttons.submit;
    m_confirmRing = buttons.ring;
    m_cancel->setObjectName(QStringLiteral("stockAdjustCancel"));
    m_confirm->setObjectName(QStringLiteral("stockAdjustConfirm"));
    m_confirmRing->setObjectName(QStringLiteral("stockAdjustConfirmBusy"));
    connect(m_cancel, &QPushButton::clicked, this, &StockAdjustDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });

    m_quantity->setFocus();
}

// Builds one read-only field of the locked dialog: the label, then a box with the value, an
// optional second text such as the SKU, and a lock icon. The 12 px below it are part of the
// widget, which the spacing above the current stock line takes into account.
QWidget *StockAdjustDialog::lockedField(const QString &label, const QString &value, const QString &second)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *wrap = new QWidget(this);
    auto *col = new QVBoxLayout(wrap);
    col->setContentsMargins(0, 0, 0, 12);
    col->setSpacing(0);
    col->addWidget(fieldLabel(label, wrap));
    auto *box = new QFrame(wrap);
    box->setObjectName(QStringLiteral("lockedBox"));
    box->setStyleSheet(QStringLiteral("#lockedBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
                           .arg(c.panelColor.name(QColor::HexArgb), c.borderColor.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(0);
    auto *valueLabel = erpLabel(value, ErpText::bodySmall(), ErpTheme::current().text, box);
    // The label text itself picks the object name, so a change to the "商品" caption in buildUi()
    // has to be made here as well.
    valueLabel->setObjectName(label == QStringLiteral("商品") ? QStringLiteral("stockAdjustLockedProduct")
                                                              : QStringLiteral("stockAdjustLockedWarehouse"));
    // The label shows at most 360 px of the value, ending in an ellipsis; the tooltip keeps the
    // full text within reach.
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
    col->addWidget(box);
    return wrap;
}

// Refills a picker without changing the choice. Signals stay blocked throughout, because clearing,
// filling and selecting would otherwise run the handlers that write m_productId or m_warehouseId.
void StockAdjustDialog::fillPicker(QComboBox *box, const QList<Option> &options, std::optional<qint64> chosen,
                                   const QString &presetName)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const Option &o : options)
        box->addItem(o.name, o.id);
    // Found by the id in the item data, not by name, so two options with the same name stay apart.
    int index = chosen ? box->findData(*chosen) : -1;
    if (chosen && index < 0) {
        // A preset beyond the loaded options (a product past the first 200) stays chosen and is sent.
        box->insertItem(0, presetName.isEmpty() ? QStringLiteral("#%1").arg(*chosen) : presetName, *chosen);
        index = 0;
    }
    // With nothing chosen the index is -1, which shows the placeholder instead of presenting the
    // first option as if the user had picked it.
    box->setCurrentIndex(index);
    box->view()->setTextElideMode(Qt::ElideRight);
}

// Brings the widgets in line with the state fields and changes none of them, so it can be called
// after any change and as often as needed.
void StockAdjustDialog::redraw()
{
    m_errorBox->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_progress->setVisible(m_saving || m_loading);
    // Only saving blocks the ways out; while the options load the dialog can still be closed.
    // Confirm is disabled in both cases.
    setDismissBlocked(m_saving);
    m_close->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    m_confirm->setEnabled(!m_saving && !m_loading);
    // The text gives way to the ring while saving, so the two do not overlap on the button.
    m_confirm->setText(m_saving ? QString() : QStringLiteral("确认调整"));
    m_confirmRing->setVisible(m_saving);
    m_quantity->setPlaceholderText(m_increase ? QStringLiteral("增加多少") : QStringLiteral("减少多少"));
}

// Answers no value when the request fails and a list, perhaps empty, when it succeeds; bootstrap()
// depends on that difference. It works on its arguments alone and takes the path by value, so it
// can resume after the dialog is gone.
QCoro::Task<std::optional<QList<StockAdjustDialog::Option>>> StockAdjustDialog::fetchOptions(ErpApiClient *api,
                                                                                             QString path)
{
    ApiQuery query;
    query.insert(QStringLiteral("per_page"), QString::number(kOptionLimit));
    const ApiResult result = co_await api->get(path, query);
    if (!result.ok())
        co_return std::nullopt;
    QList<Option> options;
    for (const QJsonObject &o : ErpApiClient::extractList(result.value())) {
        const Option option = Option::fromJson(o);
        // Entries without a usable id or a name are left out: they could not be sent, or would
        // show as a blank line.
        if (option.id >= 1 && !option.name.isEmpty())
            options.append(option);
    }
    co_return options;
}

// Loads the picker options, with m_loading set from the start until both lists are in. A locked
// dialog skips the products.
QCoro::Task<void> StockAdjustDialog::bootstrap()
{
    // The dialog can be deleted while a reply is awaited, and the coroutine goes on regardless.
    // The pointer turns null in that case and is checked before any member is touched again.
    QPointer<StockAdjustDialog> self(this);
    m_loading = true;
    redraw();
    ErpApiClient *api = &m_api;
    std::optional<QCoro::Task<std::optional<QList<Option>>>> productsTask;
    if (!m_locked)
        productsTask.emplace(fetchOptions(api, QStringLiteral("/products")));
    // A QCoro task starts running when it is called, so both requests are under way before the
    // first co_await and the wait is that of the slower one, not the sum.
    auto warehousesTask = fetchOptions(api, QStringLiteral("/master/warehouses"));
    std::optional<QList<Option>> products;
    if (productsTask)
        products = co_await std::move(*productsTask);
    const std::optional<QList<Option>> warehouses = co_await std::move(warehousesTask);
    if (!self)
        co_return;
    // A failed list leaves its picker as it was (empty) and is not reported.
    if (products)
        m_products = *products;
    if (warehouses)
        m_warehouses = *warehouses;
    if (!m_locked) {
        // The ids are passed as they stand now, so a preset from the row is selected again once
        // its options arrive.
        fillPicker(m_productBox, m_products, m_productId, m_row ? m_row->productName : QString());
        fillPicker(m_warehouseBox, m_warehouses, m_warehouseId, m_row ? m_row->warehouseName : QString());
    }
    m_loading = false;
    redraw();
}

// Checks product, warehouse and quantity in that order and stops at the first failure, so one
// message shows at a time. It stays up until the next attempt replaces or clears it.
QCoro::Task<void> StockAdjustDialog::submit()
{
    if (m_saving)
        co_return;
    if (!m_productId) {
        m_error = QStringLiteral("请选择商品");
        redraw();
        co_return;
    }
    if (!m_warehouseId) {
        m_error = QStringLiteral("请选择仓库");
        redraw();
        co_return;
    }
    const std::optional<double> typed = parseDecimalText(m_quantity->text().trimmed());
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // numbers.
    if (!typed || !(*typed > 0)) {
        m_error = QStringLiteral("请输入大于 0 的数量");
        redraw();
        co_return;
    }
    // The direction travels as the sign: 2.5 with "减少" selected is sent as -2.5. The field itself
    // cannot hold a minus, as cutQuantity() removes it.
    const double q = m_increase ? *typed : -*typed;
    m_saving = true;
    // An old message is cleared before sending, so it does not stand beside the busy ring as if it
    // belonged to this attempt.
    m_error.reset();
    redraw();

    QJsonObject body{{QStringLiteral("product_id"), QJsonValue(qint64(*m_productId))},
                     {QStringLiteral("warehouse_id"), QJsonValue(qint64(*m_warehouseId))},
                     {QStringLiteral("quantity"), q},
                     {QStringLiteral("reason"), m_reason->toPlainText().trimmed()}};
    // Guards the wait in the same way as in bootstrap(): after the reply no member may be used
    // until the pointer has been checked.
    QPointer<StockAdjustDialog> self(this);
    ErpApiClient &api = m_api;
    const ApiResult result = co_await api.post(QStringLiteral("/stock/adjust"), body, false);
    if (!self)
        co_return;
    m_saving = false;
    if (result.ok()) {
        // m_saving is already false here, so this redraw lifts the dismiss block before accept()
        // closes the dialog.
        redraw();
        accept();
        co_return;
    }
    // The dialog stays open with everything typed still in place, and the redraw enables the
    // confirm button for another try.
    m_error = result.userMessage();
    redraw();
}

// Answers true only for an accepted dialog, which submit() brings about after a successful reply;
// cancelling and closing answer false.
QCoro::Task<bool> StockAdjustDialog::ask(QWidget *parent, ErpApiClient *api, std::optional<StockRow> row, bool locked)
{
    // The parent owns the dialog and may delete it during the wait, so it is held in a QPointer
    // and released only if it still exists.
    QPointer<StockAdjustDialog> dialog = new StockAdjustDialog(*api, std::move(row), locked, parent);
    const int result = co_await erpAwaitDialog(dialog.data());
    const bool adjusted = result == QDialog::Accepted;
    if (dialog)
        dialog->deleteLater();
    co_return adjusted;
}
