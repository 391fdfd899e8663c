/*
 * Lets the user price an inquiry's lines for one supplier and sends the result through the detail
 * controller. The texts in m_prices, keyed by product, are the one source of prices: lineRow()
 * fills the fields from it, setPrice() writes back, and the subtotals, the total, the checks and
 * the request read from it. It must therefore be filled before buildUi() runs. Saving goes from
 * submit(), which refuses unpriced products, through runSave() to send(), which gathers all input
 * before its request.
 */
#include "quotation_dialog.h"

#include "app/models/biz_extra.h"
#include "app/screens/inquiries/inquiry_date_box.h"
#include "app/screens/inquiries/inquiry_display.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// These widths are shared by the header cells and lineRow(), which also use the same side margins
// and spacing; change them together or the columns no longer line up.
constexpr int kQuantityWidth = 80;
constexpr int kPriceWidth = 100;
constexpr int kSubtotalWidth = 110;
// Four digits, so at most 9999 days.
constexpr int kDaysMaxLength = 4;

// Takes ASCII digits and the point only; without a minus sign a negative price is filtered out
// while typing.
bool isPriceChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// Narrower than QChar::isDigit(), which also takes the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Gives nothing for text that is no number, is negative or is not finite. 0 is a real price here,
// so callers must test the optional and not the value.
std::optional<double> readPrice(const QString &text)
{
    const std::optional<double> v = parseDecimalText(text.trimmed());
    if (!v || !std::isfinite(*v) || *v < 0)
        return std::nullopt;
    return v;
}

QLabel *headCell(const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = erpLabel(text, ErpText::micro(), ErpTheme::semantic().textFaint, parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}
} // namespace

// m_prices is filled before buildUi(), as lineRow() takes its starting texts from there; of
// several lines for one product the last with a price counts. buildUi() makes the first
// fillSuppliers() call, later ones come from the signal, and the closing redraw() sets the totals
// and the save button.
QuotationDialog::QuotationDialog(InquiryDetailController &controller, InquiryDetail detail,
                                 InquiryOptionsController &options, std::optional<InquiryQuotation> existing,
                                 QWidget *parent)
    : ErpDialogFrame(720, 620, 24, parent)
    , m_controller(&controller)
    , m_detail(std::move(detail))
    , m_options(&options)
    , m_existing(std::move(existing))
{
    setObjectName(QStringLiteral("quotationDialog"));
    if (m_existing)
        m_supplierId = m_existing->supplierId;
    // The prices noted on the inquiry's lines, never those of the quotation being corrected.
    for (const InquiryLine &line : m_detail.items)
        if (line.unitPrice > 0)
            m_prices.insert(line.productId, priceText(line.unitPrice));
    buildUi();
    connect(m_options, &InquiryOptionsController::changed, this, &QuotationDialog::fillSuppliers);
    connect(this, &ErpDialogFrame::busyChanged, this, &QuotationDialog::redraw);
    redraw();
}

QuotationDialog::~QuotationDialog() = default;

// Whole prices lose their decimals, others get two: 12 gives "12", 12.5 gives "12.50". The limit
// keeps the cast well inside the range of qint64; larger values take the second way.
QString QuotationDialog::priceText(double price)
{
    if (std::trunc(price) == price && std::fabs(price) < 1e15)
        return QString::number(qint64(price));
    return QString::number(price, 'f', 2);
}

// Gives 0 for a product without an entry or with unreadable text, so sums need no special case. It
// cannot tell those from a typed 0; unpricedProducts() can.
double QuotationDialog::priceOf(qint64 productId) const
{
    const auto it = m_prices.constFind(productId);
    if (it == m_prices.constEnd())
        return 0;
    return readPrice(*it).value_or(0);
}

// Looks for text, not for a readable number. That is enough to free the save button;
// unpricedProducts() judges the text on saving.
bool QuotationDialog::hasAnyPrice() const
{
    for (const InquiryLine &line : m_detail.items)
        if (!m_prices.value(line.productId).trimmed().isEmpty())
            return true;
    return false;
}

// Names each product without a usable price once: with product 7 unpriced on two lines and product
// 9 priced, the list holds product 7 a single time.
QStringList QuotationDialog::unpricedProducts() const
{
    QStringList names;
    QList<qint64> seen;
    for (const InquiryLine &line : m_detail.items) {
        if (seen.contains(line.productId) || readPrice(m_prices.value(line.productId)))
            continue;
        seen.append(line.productId);
        names.append(inquiryProductName(line));
    }
    return names;
}

// Lines without a price add 0. Quantities 2 and 3 at 12.5 and 4 give 25 + 12 = 37.
double QuotationDialog::total() const
{
    double sum = 0;
    for (const InquiryLine &line : m_detail.items)
        sum += line.quantity * priceOf(line.productId);
    return sum;
}

// redraw() repeats the first two conditions for the save button, so a change here belongs there
// too.
bool QuotationDialog::canSubmit() const
{
    return m_supplierId.has_value() && hasAnyPrice() && !isBusy();
}

// Sets starting values before connecting textChanged, because redraw() reads m_validBox and
// m_total, which are made further down. fillSuppliers() comes last, as it needs both the box and
// its field.
void QuotationDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, m_existing ? QStringLiteral("修改报价") : QStringLiteral("登记报价"));
    // The inquiry's number right after the title.
    if (auto *row = qobject_cast<QBoxLayout *>(rootLayout()->itemAt(0)->layout())) {
        // The title gives up its stretch and a new one goes in after the number; otherwise the
        // title would push the number to the far end.
        const int at = row->indexOf(titleLabel());
        row->setStretch(at, 0);
        auto *no = erpLabel(m_detail.inquiryNo, ErpText::mono(12), c.textFaint, this);
        no->setObjectName(QStringLiteral("quotationInquiryNo"));
        row->insertWidget(at + 1, no, 0, Qt::AlignVCenter);
        row->insertStretch(at + 2, 1);
    }

    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), true);

    // Supplier, delivery days and validity.
    auto *fields = new QHBoxLayout;
    fields->setSpacing(12);
    auto *supplierBox = new QWidget(this);
    auto *supplierRow = new QHBoxLayout(supplierBox);
    supplierRow->setContentsMargins(0, 0, 0, 0);
    supplierRow->setSpacing(6);
    m_supplier = new QComboBox(supplierBox);
    m_supplier->setObjectName(QStringLiteral("quotationSupplier"));
    m_supplier->setPlaceholderText(QStringLiteral("选择供应商"));
    m_supplier->setMinimumHeight(ErpMetrics::fieldHeight);
    // The width follows a minimum of 8 characters instead of the longest supplier name.
    m_supplier->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_supplier->setMinimumContentsLength(8);
    m_supplier->view()->setTextElideMode(Qt::ElideRight);
    // activated comes from the user's choice and not from setCurrentIndex(), so refilling the list
    // leaves m_supplierId alone. The id is kept rather than the position, which can differ after a
    // refill.
    connect(m_supplier, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_supplier->itemData(index);
        if (id.isValid())
            m_supplierId = id.toLongLong();
        redraw();
    });
    supplierRow->addWidget(m_supplier, 1);
    // A correction stays with its supplier: the box is locked and m_supplierId keeps the value
    // from the constructor.
    if (m_existing) {
        m_supplier->setEnabled(false);
        auto *lock = new QLabel(supplierBox);
        lock->setObjectName(QStringLiteral("quotationSupplierLock"));
        lock->setPixmap(ErpIcons::pixmap(QStringLiteral("lock"), c.textFaint, 16, devicePixelRatioF()));
        lock->setToolTip(QStringLiteral("修改报价时不能更换供应商"));
        supplierRow->addWidget(lock);
    }
    m_supplierField = new ErpField(QStringLiteral("供应商"), supplierBox, {.label = ErpFieldLabel::body});
    fields->addWidget(m_supplierField, 2, Qt::AlignTop);

    auto *daysBox = new QWidget(this);
    auto *daysRow = new QHBoxLayout(daysBox);
    daysRow->setContentsMargins(0, 0, 0, 0);
    daysRow->setSpacing(6);
    m_days = new QLineEdit(daysBox);
    m_days->setObjectName(QStringLiteral("quotationDays"));
    m_days->setMinimumHeight(ErpMetrics::fieldHeight);
    m_days->setMaxLength(kDaysMaxLength);
    m_days->setInputMethodHints(Qt::ImhDigitsOnly);
    // A new quotation starts at 0, which the detail page shows as delivery time not stated.
    m_days->setText(m_existing ? QString::number(m_existing->deliveryDays) : QStringLiteral("0"));
    erpFilterInput(m_days, isDigit);
    connect(m_days, &QLineEdit::textChanged, this, &QuotationDialog::redraw);
    daysRow->addWidget(m_days, 1);
    daysRow->addWidget(erpLabel(QStringLiteral("天"), ErpText::bodySmall(), c.textMuted, daysBox));
    fields->addWidget(new ErpField(QStringLiteral("交货天数"), daysBox, {.label = ErpFieldLabel::body}), 1,
                      Qt::AlignTop);

    m_validBox = new InquiryDateBox(QStringLiteral("不设"), this);
    m_validBox->setObjectName(QStringLiteral("quotationValidUntil"));
    // pick() puts the chosen day into the box itself, so its answer is not needed here; send()
    // reads date() later.
    connect(m_validBox, &QPushButton::clicked, this, [this] { m_validBox->pick(); });
    fields->addWidget(new ErpField(QStringLiteral("报价有效期"), m_validBox, {.label = ErpFieldLabel::body}), 1,
                      Qt::AlignTop);
    body->addLayout(fields);
    body->addSpacing(16);

    // The lines to price.
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    heading->addWidget(erpLabel(QStringLiteral("报价明细"), ErpText::label(), ErpTheme::current().text, this));
    heading->addWidget(erpLabel(QStringLiteral("数量按询价单固定，只填单价"), ErpText::micro(), c.textFaint, this));
    heading->addStretch(1);
    body->addLayout(heading);
    body->addSpacing(8);

    auto *table = new ErpTintBox(ErpTheme::current().surface, ErpMetrics::smallRadius, this);
    table->setObjectName(QStringLiteral("quotationLines"));
    table->setBorder(c.borderColor);
    auto *tableCol = new QVBoxLayout(table);
    tableCol->setContentsMargins(1, 1, 1, 1);
    tableCol->setSpacing(0);
    auto *head = new ErpTintBox(c.panelColor, ErpMetrics::smallRadius, table);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(12, 8, 12, 8);
    headRow->setSpacing(12);
    headRow->addWidget(headCell(QStringLiteral("商品"), Qt::AlignLeft, head), 1);
    // Sets the width and returns the widget, so a header cell can be made and added in one
    // expression.
    auto fixed = [](QWidget *w, int width) {
        w->setFixedWidth(width);
        return w;
    };
    headRow->addWidget(fixed(headCell(QStringLiteral("数量"), Qt::AlignRight, head), kQuantityWidth));
    headRow->addWidget(fixed(headCell(QStringLiteral("单价"), Qt::AlignRight, head), kPriceWidth));
    headRow->addWidget(fixed(headCell(QStringLiteral("小计"), Qt::AlignRight, head), kSubtotalWidth));
    tableCol->addWidget(head);
    for (int i = 0; i < m_detail.items.size(); ++i)
        tableCol->addWidget(lineRow(m_detail.items.at(i), i));
    body->addWidget(table);
    body->addSpacing(16);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("quotationNotes"));
    m_notes->setPlaceholderText(QStringLiteral("例如：含运费、需预付 30%"));
    // Tab goes on to the next field instead of into the text.
    m_notes->setTabChangesFocus(true);
    // Two text lines plus 22: a line spacing of 16 gives 54.
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 2 + 22);
    if (m_existing)
        m_notes->setPlainText(m_existing->notes);
    body->addWidget(new ErpField(QStringLiteral("供应商说明（选填）"), m_notes, {.label = ErpFieldLabel::body}));
    body->addStretch(1);

    // Foot: the total at the left, "取消" and the save button at the right.
    auto *sum = new QWidget;
    auto *sumRow = new QHBoxLayout(sum);
    sumRow->setContentsMargins(0, 0, 0, 0);
    sumRow->setSpacing(8);
    sumRow->addWidget(erpLabel(QStringLiteral("合计"), ErpText::bodySmall(), c.textFaint, sum));
    m_total = erpLabel(QString(), ErpText::mono(16).withWeight(600), ErpTheme::brand(), sum);
    m_total->setObjectName(QStringLiteral("quotationTotal"));
    sumRow->addWidget(m_total);
    const ErpDialogButtons buttons = addFoot(QStringLiteral("保存报价"), 20, 16, sum);
    buttons.cancel->setObjectName(QStringLiteral("quotationCancel"));
    buttons.submit->setObjectName(QStringLiteral("quotationSave"));
    connect(buttons.submit, &QPushButton::clicked, this, [this] { submit(); });

    fillSuppliers();
}

// Must be called in the order of m_detail.items, since each call appends to m_subtotals and
// redraw() pairs labels and lines by position.
QWidget *QuotationDialog::lineRow(const InquiryLine &line, int index)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("quotationLine%1").arg(index));
    auto *col = new QVBoxLayout(row);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (index > 0) {
        auto *rule = new ErpTintBox(erpWithOpacity(c.borderColor, 0.6), 0, row);
        rule->setFixedHeight(1);
        col->addWidget(rule);
    }
    auto *cells = new QHBoxLayout;
    cells->setContentsMargins(12, 8, 12, 8);
    cells->setSpacing(12);

    auto *product = new QVBoxLayout;
    product->setSpacing(0);
    auto *name = new ErpElidedLabel(inquiryProductName(line), row);
    name->setObjectName(QStringLiteral("quotationProduct%1").arg(index));
    name->setTextStyle(ErpText::bodySmall());
    product->addWidget(name);
    if (!line.spec.isEmpty()) {
        auto *spec = new ErpElidedLabel(line.spec, row);
        spec->setTextStyle(ErpText::micro());
        spec->setColor(c.textFaint);
        product->addWidget(spec);
    }
    cells->addLayout(product, 1);

    auto *quantity = erpLabel(inquiryQuantityWithUnit(line.quantity, line.unit), ErpText::mono(12), c.textMuted, row);
    quantity->setObjectName(QStringLiteral("quotationQuantity%1").arg(index));
    quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    quantity->setFixedWidth(kQuantityWidth);
    cells->addWidget(quantity);

    auto *price = new QLineEdit(row);
    price->setObjectName(QStringLiteral("quotationPrice%1").arg(index));
    price->setPlaceholderText(QStringLiteral("0.00"));
    price->setAlignment(Qt::AlignRight);
    price->setFont(ErpText::mono(13).font());
    price->setFixedWidth(kPriceWidth);
    price->setMinimumHeight(32);
    price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Set before the signal is connected, so building the rows does not call setPrice().
    price->setText(m_prices.value(line.productId));
    erpFilterInput(price, isPriceChar);
    const qint64 productId = line.productId;
    // Read back from the field: after a filtered edit the signal still carries the text as typed.
    connect(price, &QLineEdit::textChanged, this,
            [this, productId, price] { setPrice(productId, price->text(), price); });
    // A product may stand on several lines, so its fields are collected for setPrice() to keep
    // alike.
    m_priceEdits[productId].append(price);
    cells->addWidget(price);

    auto *subtotal = erpLabel(QString(), ErpText::mono(12), ErpTheme::current().text, row);
    subtotal->setObjectName(QStringLiteral("quotationSubtotal%1").arg(index));
    subtotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    subtotal->setFixedWidth(kSubtotalWidth);
    m_subtotals.append(subtotal);
    cells->addWidget(subtotal);
    col->addLayout(cells);
    return row;
}

// Stores one field's text for the product, copies it to the product's other fields and redraws
// once. The text is kept as it stands even while it is no number yet; readPrice() judges it where
// a value is needed.
void QuotationDialog::setPrice(qint64 productId, const QString &text, QLineEdit *from)
{
    m_prices.insert(productId, text);
    // Lines of one product share one price.
    for (QLineEdit *edit : m_priceEdits.value(productId)) {
        // The field being typed in is left alone, as setText() would move its cursor to the end.
        if (edit == from || edit->text() == text)
            continue;
        // Without the block each copied text would call setPrice() again for the same product.
        const QSignalBlocker block(edit);
        edit->setText(text);
    }
    redraw();
}

// Refills the box from the options and finds the chosen supplier again by id. With none chosen,
// index -1 leaves the placeholder showing.
void QuotationDialog::fillSuppliers()
{
    if (!m_options)
        return;
    const QList<InquiryOptionItem> suppliers = m_options->suppliers();
    const QSignalBlocker block(m_supplier);
    m_supplier->clear();
    for (const InquiryOptionItem &s : suppliers)
        m_supplier->addItem(s.label(), s.id);
    int index = m_supplierId ? m_supplier->findData(*m_supplierId) : -1;
    if (m_supplierId && index < 0 && m_existing) {
        // The quotation's supplier is fixed even when the options do not list it.
        const QString name = m_existing->supplierName.isEmpty()
                                 ? QStringLiteral("供应商 #") + QString::number(m_existing->supplierId)
                                 : m_existing->supplierName;
        m_supplier->insertItem(0, name, *m_supplierId);
        index = 0;
    }
    m_supplier->setCurrentIndex(index);
    // A list that did not load is not a list without suppliers.
    if (suppliers.isEmpty() && m_options->error())
        m_supplierField->setError(QStringLiteral("供应商列表没有加载：") + *m_options->error());
    else if (suppliers.isEmpty() && !m_existing && !m_options->loading())
        m_supplierField->setError(QStringLiteral("还没有供应商档案"));
    else
        m_supplierField->setError(std::nullopt);
}

// Brings the subtotals, the total, the date box and the save button in line with the input. It
// changes no input itself, so it can follow any change of price, days, supplier or busy state.
void QuotationDialog::redraw()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    for (int i = 0; i < m_detail.items.size() && i < m_subtotals.size(); ++i) {
        const InquiryLine &line = m_detail.items.at(i);
        const double price = priceOf(line.productId);
        QLabel *cell = m_subtotals.at(i);
        // A price of 0 shows a dash, whether typed or missing. A price of 12.5 for 4 units gives
        // 50.
        if (price > 0) {
            cell->setText(ErpMoney::formatNumber(price * line.quantity));
            erpSetLabelColor(cell, ErpTheme::current().text);
        } else {
            cell->setText(QStringLiteral("—"));
            erpSetLabelColor(cell, c.textFaint);
        }
    }
    m_total->setText(ErpMoney::formatNumber(total()));
    m_validBox->setEnabled(!isBusy());
    // Leaves out isBusy(); canSubmit() includes it, and submit() asks that before anything is
    // sent.
    setSubmitBlocked(!(m_supplierId.has_value() && hasAnyPrice()));
}

// Checks in two steps: canSubmit() wants a supplier, some price and no save under way; then each
// product needs a readable price, or the refusal names those without one.
QCoro::Task<void> QuotationDialog::submit()
{
    if (!canSubmit())
        co_return;
    const QStringList missing = unpricedProducts();
    if (!missing.isEmpty()) {
        showRefusal(QStringLiteral("请给每个商品填写单价（0 也算）：") + missing.join(QStringLiteral("、")));
        co_return;
    }
    co_await runSave([this] { return send(); });
}

QCoro::Task<FormOutcome> QuotationDialog::send()
{
    // Everything read before the request: the dialog may be gone when it answers.
    QList<QuotationLineInput> lines;
    // One entry for each inquiry line, even when a product repeats. submit() has turned away
    // unreadable prices, so a 0 here was entered as a price.
    for (const InquiryLine &line : m_detail.items)
        lines.append({line.productId, priceOf(line.productId)});
    // Text that gives no number counts as 0 days.
    const qint64 days = parseIntegerText(m_days->text().trimmed(), false).value_or(0);
    const QString notes = m_notes->toPlainText();
    // The id marks a correction; a new quotation has none.
    const std::optional<qint64> quotationId = m_existing ? std::optional<qint64>(m_existing->id) : std::nullopt;
    const std::optional<QDate> day = m_validBox->date();
    const std::optional<QString> validUntil =
        day ? std::optional<QString>(DateTimeRangeValue::fmt(*day)) : std::nullopt;
    QPointer<InquiryDetailController> controller = m_controller;
    // With the controller already gone the save ends as failed, with a message, instead of calling
    // into it.
    if (!controller)
        co_return FormOutcome::failed(QStringLiteral("询价单已关闭"));
    const std::optional<QString> refused =
        co_await controller->receiveQuotation(days, lines, notes, quotationId, *m_supplierId, validUntil);
    // Only locals are used from here on. A text is the reason for a refusal; none means the
    // quotation was saved.
    if (refused)
        co_return FormOutcome(FormSubmitError{*refused});
    co_return FormOutcome::saved();
}
