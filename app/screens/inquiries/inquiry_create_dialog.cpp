/*
 * Collects a new inquiry and saves it as a draft through the list's controller. Products and
 * suppliers arrive asynchronously from the options controller; each change refills the combo boxes
 * and chips while keeping choices that are still offered. m_lines and m_suppliers hold the form's
 * state, and redraw() derives counts, visibility and enabled states from them, so whatever changes
 * either must end in a redraw. Saving goes from submit(), which checks the rows, through runSave
 * to send(), which builds the payload, creates the inquiry and reads the list again.
 */
#include "inquiry_create_dialog.h"

#include "app/models/biz_extra.h"
#include "app/screens/inquiries/inquiry_date_box.h"
#include "app/state/inquiries/inquiry_controllers.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_flow_layout.h"
#include "erp_ui/layout/erp_layout_util.h"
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
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
// Used both by validLines(), which drops smaller quantities, and by submit(), which refuses them,
// so the two agree. The refusal text spells out 0.01 itself and has to change along with this
// value.
constexpr double kLeastQuantity = 0.01;
constexpr int kQuantityWidth = 110;

// Judges one character at a time: no sign, exponent, comma or full-width digit. A text such as
// "1.2.3" still passes, so the whole is left for quantityOf() to read.
bool isQuantityChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

QLabel *hint(const QString &text, QWidget *parent)
{
    return erpLabel(text, ErpText::micro(), ErpTheme::semantic().textFaint, parent);
}
} // namespace

// The options controller must exist before buildUi(), because the first product row already asks
// it for products. The signal is connected before load(), so a change reported during that call is
// not missed. The last redraw() sets the opening state whether or not load() has reported anything
// yet.
InquiryCreateDialog::InquiryCreateDialog(ErpApiClient &api, InquiryListController &list, QWidget *parent)
    : ErpDialogFrame(760, 640, 24, parent)
    , m_list(&list)
    , m_options(new InquiryOptionsController(api, this))
{
    setObjectName(QStringLiteral("inquiryCreateDialog"));
    buildUi();
    connect(m_options, &InquiryOptionsController::changed, this, [this] {
        for (const Draft &line : m_lines)
            fillProducts(line.product);
        fillSuppliers();
        redraw();
    });
    // Becoming busy or idle changes which chips and remove buttons may be used.
    connect(this, &ErpDialogFrame::busyChanged, this, &InquiryCreateDialog::redraw);
    m_options->load();
    redraw();
}

InquiryCreateDialog::~InquiryCreateDialog() = default;

// Text that does not read, infinity and NaN all give 0, which lies below kLeastQuantity, so
// callers need only one comparison to reject them. " 2.5 " gives 2.5.
double InquiryCreateDialog::quantityOf(const QString &text)
{
    const std::optional<double> v = parseDecimalText(text.trimmed());
    return v && std::isfinite(*v) ? *v : 0;
}

// Rows that are not complete are skipped without a word; submit() names those with a product but
// too small a quantity. Rows with the same product stay separate. For example, product 7 with 2, a
// row without a product, and product 9 with 0.005 give the single line {7, 2}.
QList<InquiryDraftLine> InquiryCreateDialog::validLines() const
{
    QList<InquiryDraftLine> out;
    for (const Draft &line : m_lines) {
        const QVariant product = line.product->currentData();
        const double quantity = quantityOf(line.quantity->text());
        if (product.isValid() && quantity >= kLeastQuantity)
            out.append({product.toLongLong(), quantity});
    }
    return out;
}

// One valid row is enough, even beside faulty ones, so the button can be enabled while submit()
// still refuses.
bool InquiryCreateDialog::canSubmit() const
{
    return !m_title->text().trimmed().isEmpty() && !validLines().isEmpty();
}

// The order matters: m_lineRows must exist before addLine(), m_supplierChips before
// fillSuppliers(), and all the widgets redraw() touches before m_count, whose being set tells
// redraw() that it may run.
void InquiryCreateDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("新建询价单"));
    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), true);

    // Title and expected delivery day.
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("inquiryCreateTitle"));
    m_title->setPlaceholderText(QStringLiteral("例如：11 月饮料补货询价"));
    m_title->setMinimumHeight(ErpMetrics::fieldHeight);
    connect(m_title, &QLineEdit::textChanged, this, &InquiryCreateDialog::redraw);
    top->addWidget(new ErpField(QStringLiteral("询价标题"), m_title, {.label = ErpFieldLabel::body}), 3);
    m_date = new InquiryDateBox(QStringLiteral("不指定"), this);
    m_date->setObjectName(QStringLiteral("inquiryCreateDate"));
    // The returned task is not awaited; the coroutine runs on by itself and the box stores the
    // picked date.
    connect(m_date, &QPushButton::clicked, this, [this] { m_date->pick(); });
    top->addWidget(new ErpField(QStringLiteral("期望到货日期"), m_date, {.label = ErpFieldLabel::body}), 2);
    body->addLayout(top);
    body->addSpacing(16);

    // The product lines.
    auto *linesHead = new QHBoxLayout;
    linesHead->setSpacing(8);
    linesHead->addWidget(erpLabel(QStringLiteral("询价商品"), ErpText::label(), ErpTheme::current().text, this));
    linesHead->addWidget(hint(QStringLiteral("数量会作为后续报价和采购的数量"), this));
    linesHead->addStretch(1);
    auto *add = erpButton(QStringLiteral("加一行"), QStringLiteral("add"), ErpButtonKind::text, this);
    add->setObjectName(QStringLiteral("inquiryCreateAddLine"));
    connect(add, &QPushButton::clicked, this, &InquiryCreateDialog::addLine);
    linesHead->addWidget(add);
    body->addLayout(linesHead);
    body->addSpacing(6);
    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(8);
    body->addLayout(m_lineRows);
    // The form starts with one row and removeLine() keeps the last one, so m_lines is not empty
    // from here on. The redraw() inside this call returns at once, as m_count is still null.
    addLine();
    body->addSpacing(16);

    // The invited suppliers.
    auto *supplierHead = new QHBoxLayout;
    supplierHead->setSpacing(8);
    supplierHead->addWidget(
        erpLabel(QStringLiteral("邀请报价的供应商"), ErpText::label(), ErpTheme::current().text, this));
    supplierHead->addWidget(hint(QStringLiteral("可后续再补"), this));
    supplierHead->addStretch(1);
    body->addLayout(supplierHead);
    body->addSpacing(8);
    // The progress line, the chips, the "no suppliers" note and the error row share this place;
    // redraw() decides which of them show.
    m_suppliersLoading = erpProgressLine(this);
    m_suppliersLoading->setObjectName(QStringLiteral("inquiryCreateSuppliersLoading"));
    body->addWidget(m_suppliersLoading);
    m_supplierChips = new QWidget(this);
    m_supplierChips->setObjectName(QStringLiteral("inquiryCreateSuppliers"));
    auto *flow = new ErpFlowLayout(m_supplierChips, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_supplierChips);
    m_noSuppliers = erpLabel(QStringLiteral("还没有供应商档案，可以先建单，之后在详情页补报价"), ErpText::micro(),
                             c.warningColor, this);
    m_noSuppliers->setObjectName(QStringLiteral("inquiryCreateNoSuppliers"));
    body->addWidget(m_noSuppliers);
    // The choices did not load: said as such, with the way to try again.
    m_optionsError = new QWidget(this);
    m_optionsError->setObjectName(QStringLiteral("inquiryCreateOptionsError"));
    auto *errorRow = new QHBoxLayout(m_optionsError);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(8);
    m_optionsErrorText = erpLabel(QString(), ErpText::micro(), c.dangerColor, m_optionsError);
    m_optionsErrorText->setObjectName(QStringLiteral("inquiryCreateOptionsErrorText"));
    m_optionsErrorText->setWordWrap(true);
    errorRow->addWidget(m_optionsErrorText, 1);
    auto *retry = erpButton(QStringLiteral("重试"), QStringLiteral("refresh"), ErpButtonKind::text, m_optionsError);
    retry->setObjectName(QStringLiteral("inquiryCreateOptionsRetry"));
    connect(retry, &QPushButton::clicked, this, [this] { m_options->load(); });
    errorRow->addWidget(retry);
    body->addWidget(m_optionsError);
    body->addSpacing(16);

    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("inquiryCreateNotes"));
    m_notes->setPlaceholderText(QStringLiteral("对供应商的要求，例如交期、包装"));
    // Tab moves to the next field instead of inserting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for two lines in the current font plus 22 pixels: a line spacing of 17 gives 17 * 2 +
    // 22 = 56.
    m_notes->setFixedHeight(QFontMetrics(m_notes->font()).lineSpacing() * 2 + 22);
    body->addWidget(new ErpField(QStringLiteral("备注（选填）"), m_notes, {.label = ErpFieldLabel::body}));
    body->addSpacing(12);

    auto *info = new ErpBanner(this);
    info->setObjectName(QStringLiteral("inquiryCreateInfo"));
    info->setToneColors(ErpBannerTone::info, c.infoColor, erpWithOpacity(c.infoColor, 0.07));
    info->setBorderOpacity(0.3);
    info->showMessage(
        QStringLiteral("保存后是「草稿」，供应商还看不到。需要在详情页点「发送询价」才会进入待报价状态。"),
        ErpBannerTone::info);
    body->addWidget(info);
    body->addStretch(1);

    // Created without a parent and handed to addFoot() below. From this assignment on, redraw()
    // does its full work.
    m_count = hint(QString(), nullptr);
    m_count->setObjectName(QStringLiteral("inquiryCreateCount"));
    const ErpDialogButtons buttons = addFoot(QStringLiteral("保存为草稿"), 20, 16, m_count);
    buttons.cancel->setObjectName(QStringLiteral("inquiryCreateCancel"));
    buttons.submit->setObjectName(QStringLiteral("inquiryCreateSave"));
    connect(buttons.submit, &QPushButton::clicked, this, [this] { submit(); });

    fillSuppliers();
    m_title->setFocus();
}

// Appends a row with no product and quantity 1. Draft holds plain pointers; the cells belong to
// the row widget through Qt's parent-child ownership, so deleting the row deletes them too.
void InquiryCreateDialog::addLine()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The number only grows and is not reused after a removal, which keeps object names unique:
    // with rows 0, 1 and 2, removing 1 and adding another gives 3.
    const int n = m_nextLine++;
    Draft line;
    line.row = new QWidget(this);
    line.row->setObjectName(QStringLiteral("inquiryCreateLine%1").arg(n));
    auto *cells = new QHBoxLayout(line.row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(8);
    line.product = new QComboBox(line.row);
    line.product->setObjectName(QStringLiteral("inquiryCreateProduct%1").arg(n));
    line.product->setPlaceholderText(QStringLiteral("选择商品"));
    line.product->setMinimumHeight(ErpMetrics::fieldHeight);
    line.product->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    line.product->setMinimumContentsLength(12);
    line.product->view()->setTextElideMode(Qt::ElideRight);
    connect(line.product, &QComboBox::currentIndexChanged, this, &InquiryCreateDialog::redraw);
    fillProducts(line.product);
    cells->addWidget(line.product, 1);
    line.quantity = new QLineEdit(QStringLiteral("1"), line.row);
    line.quantity->setObjectName(QStringLiteral("inquiryCreateQuantity%1").arg(n));
    line.quantity->setPlaceholderText(QStringLiteral("数量"));
    line.quantity->setAlignment(Qt::AlignRight);
    line.quantity->setFont(ErpText::mono(13).font());
    line.quantity->setFixedWidth(kQuantityWidth);
    line.quantity->setMinimumHeight(ErpMetrics::fieldHeight);
    line.quantity->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpFilterInput(line.quantity, isQuantityChar);
    connect(line.quantity, &QLineEdit::textChanged, this, &InquiryCreateDialog::redraw);
    cells->addWidget(line.quantity);
    line.remove = new QPushButton(line.row);
    line.remove->setObjectName(QStringLiteral("inquiryCreateRemove%1").arg(n));
    line.remove->setFlat(true);
    line.remove->setToolTip(QStringLiteral("删除这一行"));
    line.remove->setIcon(ErpIcons::icon(QStringLiteral("remove_circle_outline"), c.dangerColor, 20));
    line.remove->setFixedSize(ErpMetrics::fieldHeight, ErpMetrics::fieldHeight);
    // The handler remembers the row widget and not its index, because indexes shift: once row 0 is
    // removed, the former row 1 sits at index 0.
    QWidget *row = line.row;
    connect(line.remove, &QPushButton::clicked, this, [this, row] { removeLine(row); });
    cells->addWidget(line.remove);
    m_lineRows->addWidget(line.row);
    m_lines.append(line);
    // With a second row present, the first row's remove button has to become enabled too.
    redraw();
}

// Finds the row by its widget and does nothing when it is the only one left.
void InquiryCreateDialog::removeLine(QWidget *row)
{
    if (m_lines.size() <= 1)
        return;
    for (int i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).row != row)
            continue;
        // Leaves m_lines first, so that the redraw() below and later product refills no longer
        // reach the widgets of this row.
        m_lines.removeAt(i);
        m_lineRows->removeWidget(row);
        // This runs inside the clicked signal of a button within the row, so deleting the row at
        // once would destroy the sender. It is hidden now and deleted when control is back in the
        // event loop.
        row->hide();
        row->deleteLater();
        break;
    }
    redraw();
}

// Refills the box and restores the choice by product id, not by position, as the new list may be
// ordered differently. A product that is gone makes findData() return -1, which leaves nothing
// selected and shows the placeholder.
void InquiryCreateDialog::fillProducts(QComboBox *box)
{
    const QVariant chosen = box->currentData();
    // clear() and setCurrentIndex() would otherwise trigger redraw() on a half-filled box. As the
    // signals are held back, the callers redraw afterwards themselves.
    const QSignalBlocker block(box);
    box->clear();
    for (const InquiryOptionItem &p : m_options->products())
        box->addItem(p.label(), p.id);
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

// Rebuilds the chips from the current options. m_chips is emptied along with the layout, so that
// redraw() walks only the chips made here.
void InquiryCreateDialog::fillSuppliers()
{
    const QList<InquiryOptionItem> suppliers = m_options->suppliers();
    QLayout *flow = m_supplierChips->layout();
    erpClearLayout(flow);
    m_chips.clear();
    for (const InquiryOptionItem &s : suppliers) {
        auto *chip = new ErpChip(s.name, ErpChip::Mode::filter, m_supplierChips);
        chip->setObjectName(QStringLiteral("inquiryCreateSupplier%1").arg(s.id));
        chip->setValue(s.id);
        chip->setChecked(m_suppliers.contains(s.id));
        const qint64 id = s.id;
        // Toggles the supplier in m_suppliers, whose order is the order of clicking: clicking 5,
        // 3, 5 and 5 again gives [5], [5, 3], [3] and [3, 5]. The id is captured by value, since s
        // is gone when the click comes.
        connect(chip, &ErpChip::clicked, this, [this, id] {
            if (m_suppliers.contains(id))
                m_suppliers.removeAll(id);
            else
                m_suppliers.append(id);
            redraw();
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    // A supplier no longer offered is not invited unseen.
    QList<qint64> offered;
    for (const InquiryOptionItem &s : suppliers)
        offered.append(s.id);
    // The remaining ids keep their order: [8, 5, 3] with only 3 and 8 offered becomes [8, 3].
    m_suppliers.removeIf([&offered](qint64 id) { return !offered.contains(id); });
    erpShowAdded(flow);
}

// Brings the widgets in line with the options, the rows, the chosen suppliers and the busy state.
// It changes none of these, so it can be called after any edit.
void InquiryCreateDialog::redraw()
{
    if (!m_count)
        return; // still being built
    const bool loading = m_options->loading();
    const std::optional<QString> error = m_options->error();
    const bool hasSuppliers = !m_options->suppliers().isEmpty();
    // While loading, only the progress line shows. Afterwards an empty list without an error shows
    // the note, and an error shows the retry row, together with the chips if suppliers are still
    // held.
    m_suppliersLoading->setVisible(loading);
    m_supplierChips->setVisible(!loading && hasSuppliers);
    m_noSuppliers->setVisible(!loading && !hasSuppliers && !error);
    m_optionsError->setVisible(!loading && error.has_value());
    if (error)
        m_optionsErrorText->setText(QStringLiteral("供应商和商品没有加载成功：") + *error);
    for (ErpChip *chip : m_chips) {
        // m_suppliers decides what is checked, whatever state the chip took on by itself when
        // clicked.
        chip->setChecked(m_suppliers.contains(chip->value().toLongLong()));
        chip->setEnabled(!isBusy());
    }
    for (const Draft &line : m_lines)
        line.remove->setEnabled(m_lines.size() > 1 && !isBusy());

    // Counts valid rows, not distinct products: the same product in two rows counts as 2.
    m_count->setText(QStringLiteral("%1 种商品 · %2 家供应商").arg(validLines().size()).arg(m_suppliers.size()));
    setSubmitBlocked(!canSubmit());
}

// Checks again what the button state already reflects, then looks for rows validLines() would
// drop. With one good row and another product at quantity 0, canSubmit() holds, but the save is
// refused and that product named. Rows without a product are passed over.
QCoro::Task<void> InquiryCreateDialog::submit()
{
    if (isBusy() || !canSubmit())
        co_return;
    // A chosen product whose quantity does not read is said, not left out of the inquiry unseen.
    QStringList unclear;
    for (int i = 0; i < m_lines.size(); ++i) {
        const Draft &line = m_lines.at(i);
        if (line.product->currentData().isValid() && quantityOf(line.quantity->text()) < kLeastQuantity)
            unclear.append(line.product->currentText());
    }
    if (!unclear.isEmpty()) {
        showRefusal(QStringLiteral("数量至少为 0.01，请改正：") + unclear.join(QStringLiteral("、")));
        co_return;
    }
    co_await runSave([this] { return send(); });
}

// Reads all fields before the first co_await, so the payload is fixed before the coroutine can be
// suspended. The returned outcome tells runSave how the attempt ended.
QCoro::Task<FormOutcome> InquiryCreateDialog::send()
{
    QPointer<InquiryCreateDialog> self(this);
    InquiryPayload payload;
    payload.title = m_title->text();
    payload.items = validLines();
    if (const std::optional<QDate> day = m_date->date())
        payload.expectedDate = DateTimeRangeValue::fmt(*day);
    payload.notes = m_notes->toPlainText();
    payload.supplierIds = m_suppliers;
    // A local copy lives in the coroutine frame, so it can still be tested after the await when
    // the dialog, and m_list with it, no longer exists.
    QPointer<InquiryListController> list = m_list;
    if (!list)
        co_return FormOutcome::failed(QStringLiteral("询价单列表已关闭"));

    const ApiResult result = co_await list->create(payload);
    if (!self || !list)
        co_return FormOutcome::stay(); // gone with its opener: nothing more to do
    if (!result.ok()) {
        const ApiException error = *result.error;
        // The outcome is known here, so the message goes back to the form without reading the list
        // again.
        if (!error.outcomeUnknown())
            co_return FormOutcome(FormSubmitError{error.userMessage()});
        // The draft may exist: the list shows what the server holds before anything is sent again.
        co_await list->refresh();
        co_return FormOutcome::unknown(outcomeUnknownMessage(error, QStringLiteral("已刷新询价单列表")));
    }
    // The refresh result is not looked at: the inquiry has been created, and a failed read of the
    // list does not turn that into a failed save. Neither the dialog nor the list is used after
    // this await, so they are not checked again.
    co_await list->refresh();
    co_return FormOutcome::saved();
}
