/*
 * Lets the user put together a transfer order from a source, a target and one or more product
 * lines, and saves it. The widgets are the only store of what was typed: lineError(), canSave(),
 * payload() and redraw() read them afresh, and each edit leads to redraw(). Products arrive later
 * through loadProducts(), which fills the lines that exist by then. Saving runs from submit()
 * through runSave() to send(), which turns the server's answer into an outcome for the form. While
 * the dialog is being built redraw() does nothing, so m_total has to be created after the other
 * widgets.
 */
#include "transfer_create_dialog.h"

#include "app/state/list/action_outcome.h"
#include "app/state/orders/product_option_lookup.h"
#include "app/state/stock/transfer_list_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Judges single characters only: a minus sign, a comma or a full-width digit is refused, but
// several dots are not. Whether the whole text is a number is left to typedNumber().
bool isNumberChar(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

QLineEdit *numberEdit(const QString &text, const QString &hint, int width, const QString &name, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(hint);
    edit->setAlignment(Qt::AlignRight);
    edit->setFont(ErpText::mono(12).font());
    edit->setFixedSize(width, ErpMetrics::fieldHeight);
    // Only a hint for on-screen keyboards; the filter on the next line is what restricts the
    // input.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpFilterInput(edit, isNumberChar);
    return edit;
}

QComboBox *picker(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setPlaceholderText(QStringLiteral("请选择"));
    box->setMinimumHeight(ErpMetrics::fieldHeight);
    // The width follows the minimum length set below and not the longest entry, so a long name
    // cannot stretch the dialog; the popup shortens such names at the right.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    box->view()->setTextElideMode(Qt::ElideRight);
    return box;
}

// With no current entry currentData() is an invalid QVariant, which becomes an empty optional. The
// caller can so tell "nothing chosen" from any id, even 0.
std::optional<qint64> chosenId(const QComboBox *box)
{
    const QVariant id = box->currentData();
    return id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt;
}
} // namespace

// The product source is created before buildUi(), because the first line already reads its items.
// loadProducts() comes after buildUi(), because it redraws the widgets; its task is dropped and
// goes on after the constructor returns.
TransferCreateDialog::TransferCreateDialog(ErpApiClient &api, TransferListController &list, QWidget *parent)
    : ErpDialogFrame(780, 600, 24, parent)
    , m_list(&list)
    , m_options(new ProductOptionSource(api, kProductLimit, this))
{
    setObjectName(QStringLiteral("transferCreateDialog"));
    buildUi();
    connect(this, &ErpDialogFrame::busyChanged, this, &TransferCreateDialog::redraw);
    loadProducts();
    redraw();
}

TransferCreateDialog::~TransferCreateDialog() = default;

// Spaces around the text do not count. An empty result means that the text is not a number, which
// callers must treat apart from 0.
std::optional<double> TransferCreateDialog::typedNumber(const QString &text)
{
    return parseDecimalText(text.trimmed());
}

void TransferCreateDialog::buildUi()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("新建调拨单"));
    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), true);

    body->addWidget(buildWarehouseRow());
    body->addSpacing(16);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(erpLabel(QStringLiteral("调拨明细"), ErpText::label(), ErpTheme::current().text, this));
    head->addWidget(erpLabel(QStringLiteral("数量以最小单位计"), ErpText::micro().withWeight(400), c.textFaint, this));
    m_cap = erpLabel(QString(), ErpText::micro().withWeight(400), c.warningColor, this);
    m_cap->setObjectName(QStringLiteral("transferCreateProductCap"));
    head->addWidget(m_cap);
    head->addStretch(1);
    m_addLine = erpButton(QStringLiteral("加一行"), QStringLiteral("add"), ErpButtonKind::text, this);
    m_addLine->setObjectName(QStringLiteral("transferCreateAddLine"));
    connect(m_addLine, &QPushButton::clicked, this, &TransferCreateDialog::addLine);
    head->addWidget(m_addLine);
    body->addLayout(head);
    body->addSpacing(8);

    // The products did not load: said, with the way to ask again (no line could be chosen otherwise).
    m_productsFailed = new QWidget(this);
    m_productsFailed->setObjectName(QStringLiteral("transferCreateProductsFailed"));
    auto *failedRow = new QHBoxLayout(m_productsFailed);
    failedRow->setContentsMargins(0, 0, 0, 8);
    failedRow->setSpacing(8);
    m_productsFailedText = erpLabel(QString(), ErpText::micro(), c.dangerColor, m_productsFailed);
    m_productsFailedText->setObjectName(QStringLiteral("transferCreateProductsFailedText"));
    m_productsFailedText->setWordWrap(true);
    failedRow->addWidget(m_productsFailedText, 1);
    auto *retry = erpButton(QStringLiteral("重试"), QStringLiteral("refresh"), ErpButtonKind::text, m_productsFailed);
    retry->setObjectName(QStringLiteral("transferCreateProductsRetry"));
    // Goes the same way as the first load: lines keep their quantities and costs, and chosen
    // products are looked up again by id.
    connect(retry, &QPushButton::clicked, this, [this] { loadProducts(); });
    failedRow->addWidget(retry);
    body->addWidget(m_productsFailed);

    m_lineRows = new QVBoxLayout;
    m_lineRows->setSpacing(8);
    body->addLayout(m_lineRows);
    // The dialog opens with one line, and removeLine() never takes the last one away.
    addLine();
    body->addSpacing(16);

    auto *notice = new ErpBanner(this);
    notice->setObjectName(QStringLiteral("transferCreateNotice"));
    notice->setToneColors(ErpBannerTone::warning, c.warningColor, erpWithOpacity(c.warningColor, 0.07),
                          QStringLiteral("info_outline"));
    notice->setBorderOpacity(0.3);
    notice->showMessage(
        QStringLiteral("保存后单据为「待确认」，库存不会移动。需要在列表里点「确认」才真正从调出仓扣减、"
                       "调入仓增加。"),
        ErpBannerTone::warning);
    body->addWidget(notice);
    body->addStretch(1);

    // Created last on purpose. Until it exists redraw() returns at once, so the addLine() call
    // above cannot make it touch widgets that are not there yet.
    m_total = erpLabel(QString(), ErpText::micro().withWeight(400), c.textFaint, nullptr);
    m_total->setObjectName(QStringLiteral("transferCreateTotal"));
    const ErpDialogButtons buttons = addFoot(QStringLiteral("保存调拨单"), 20, 16, m_total);
    buttons.cancel->setObjectName(QStringLiteral("transferCreateCancel"));
    buttons.submit->setObjectName(QStringLiteral("transferCreateSave"));
    connect(buttons.submit, &QPushButton::clicked, this, [this] { submit(); });
}

QWidget *TransferCreateDialog::buildWarehouseRow()
{
    auto *row = new QWidget(this);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(0);
    m_from = picker(QStringLiteral("transferCreateFrom"), row);
    m_to = picker(QStringLiteral("transferCreateTo"), row);
    if (m_list)
        for (const StockWarehouse &w : m_list->warehouses())
            m_from->addItem(w.name, w.id);
    // No source is preselected, and canSave() refuses until the user picks one. It is set before
    // the connect below, so the handler does not run during building.
    m_from->setCurrentIndex(-1);
    // With source 1 and target 2, choosing 2 as source first clears the target; fillTargets() then
    // offers every warehouse but 2. If neither is chosen, the two empty optionals compare equal
    // and clearing changes nothing.
    connect(m_from, &QComboBox::currentIndexChanged, this, [this] {
        // The target never is the source: choosing the target's warehouse as source clears the target.
        if (chosenId(m_to) == chosenId(m_from))
            m_to->setCurrentIndex(-1);
        fillTargets();
        redraw();
    });
    connect(m_to, &QComboBox::currentIndexChanged, this, &TransferCreateDialog::redraw);
    // With no source yet, this first fill offers all warehouses and chooses none.
    fillTargets();
    cells->addWidget(new ErpField(QStringLiteral("调出仓"), m_from, {.label = ErpFieldLabel::body}), 1);
    auto *arrow = new QLabel(row);
    arrow->setPixmap(
        ErpIcons::pixmap(QStringLiteral("arrow_forward"), ErpTheme::semantic().textFaint, 18, devicePixelRatioF()));
    cells->addSpacing(8);
    cells->addWidget(arrow, 0, Qt::AlignBottom);
    cells->addSpacing(8);
    cells->addWidget(new ErpField(QStringLiteral("调入仓"), m_to, {.label = ErpFieldLabel::body}), 1);
    return row;
}

// Rebuilds the target list without the source and keeps the chosen target by id, since its place
// can move: among warehouses 1, 2 and 3, target 3 is at index 2 without a source and at index 1
// once 1 is the source.
void TransferCreateDialog::fillTargets()
{
    const std::optional<qint64> source = chosenId(m_from);
    const std::optional<qint64> target = chosenId(m_to);
    // Clearing and refilling would otherwise signal half-filled states to redraw(). The caller
    // therefore has to redraw afterwards.
    const QSignalBlocker block(m_to);
    m_to->clear();
    if (m_list)
        for (const StockWarehouse &w : m_list->warehouses())
            if (!source || w.id != *source)
                m_to->addItem(w.name, w.id);
    // findData() gives -1 for an id that is no longer offered, which leaves the box without a
    // choice.
    m_to->setCurrentIndex(target ? m_to->findData(*target) : -1);
}

void TransferCreateDialog::addLine()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    // The counter only goes up, so object names stay unique after a removal: a new line does not
    // reuse the number of a removed one.
    const int n = m_nextLine++;
    Line line;
    line.box = new QWidget(this);
    line.box->setObjectName(QStringLiteral("transferCreateLine%1").arg(n));
    auto *col = new QVBoxLayout(line.box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *cells = new QHBoxLayout;
    cells->setSpacing(8);
    col->addLayout(cells);

    line.loading = new QProgressBar(line.box);
    line.loading->setObjectName(QStringLiteral("transferCreateProductsLoading%1").arg(n));
    // An empty range makes the bar show endless activity, as there is no progress to measure.
    line.loading->setRange(0, 0);
    line.loading->setTextVisible(false);
    line.loading->setFixedHeight(ErpMetrics::fieldHeight);
    cells->addWidget(line.loading, 1);
    // Shares its place with the loading bar; redraw() shows one of the two, depending on whether
    // the products are loading.
    line.product = picker(QStringLiteral("transferCreateProduct%1").arg(n), line.box);
    line.product->setPlaceholderText(QStringLiteral("选择商品"));
    line.product->setMinimumContentsLength(12);
    connect(line.product, &QComboBox::currentIndexChanged, this, &TransferCreateDialog::redraw);
    fillProducts(line.product);
    cells->addWidget(line.product, 1);

    line.quantity = numberEdit(QStringLiteral("1"), QStringLiteral("数量"), 100,
                               QStringLiteral("transferCreateQuantity%1").arg(n), line.box);
    line.cost =
        numberEdit(QString(), QStringLiteral("单位成本"), 110, QStringLiteral("transferCreateCost%1").arg(n), line.box);
    // The "¥" sits inside the field, clear of the digits.
    auto *yuan = erpLabel(QStringLiteral("¥"), ErpText::mono(12), c.textFaint, line.cost);
    auto *inside = new QHBoxLayout(line.cost);
    inside->setContentsMargins(10, 0, 0, 0);
    inside->addWidget(yuan);
    inside->addStretch(1);
    // Moves the typed text clear of the sign: a sign 8 px wide gives a left text margin of 14.
    line.cost->setTextMargins(yuan->sizeHint().width() + 6, 0, 0, 0);
    // Both signals are needed. lineError() spares the field that has the focus, and leaving a
    // field changes no text, so only editingFinished brings up its error then.
    for (QLineEdit *edit : {line.quantity, line.cost}) {
        connect(edit, &QLineEdit::textChanged, this, &TransferCreateDialog::redraw);
        connect(edit, &QLineEdit::editingFinished, this, &TransferCreateDialog::redraw);
        cells->addWidget(edit);
    }

    line.remove = new QPushButton(line.box);
    line.remove->setObjectName(QStringLiteral("transferCreateRemove%1").arg(n));
    line.remove->setFlat(true);
    line.remove->setToolTip(QStringLiteral("删除这一行"));
    line.remove->setIcon(ErpIcons::icon(QStringLiteral("remove_circle_outline"), c.dangerColor, 18));
    line.remove->setFixedSize(ErpMetrics::fieldHeight, ErpMetrics::fieldHeight);
    // The button remembers its box and not an index, because indexes shift when an earlier line is
    // removed.
    QWidget *box = line.box;
    connect(line.remove, &QPushButton::clicked, this, [this, box] { removeLine(box); });
    cells->addWidget(line.remove);

    line.error = erpLabel(QString(), ErpText::micro(), c.dangerColor, line.box);
    line.error->setObjectName(QStringLiteral("transferCreateLineError%1").arg(n));
    line.error->hide();
    col->addWidget(line.error);

    m_lineRows->addWidget(line.box);
    erpShowAdded(m_lineRows);
    // The line must be in m_lines before redraw(), which sets up its bar, picker, remove button
    // and error text from there.
    m_lines.append(line);
    redraw();
}

void TransferCreateDialog::removeLine(QWidget *box)
{
    // At least one line stays, and the lines are left alone while a save is running.
    if (m_lines.size() <= 1 || isBusy())
        return;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).box != box)
            continue;
        // Taken out of the list first, so that redraw() below no longer reaches the widgets of
        // this line.
        m_lines.removeAt(i);
        m_lineRows->removeWidget(box);
        box->hide();
        // Deleted later and not at once, because this runs inside the clicked signal of a button
        // that belongs to the box.
        box->deleteLater();
        break;
    }
    redraw();
}

// Refills one picker and keeps its product by id; a product missing from the new items leaves it
// without a choice. Signals are blocked meanwhile, so the callers redraw once they are done.
void TransferCreateDialog::fillProducts(QComboBox *box)
{
    const QVariant chosen = box->currentData();
    const QSignalBlocker block(box);
    box->clear();
    for (const ProductOption &p : m_options->items())
        box->addItem(p.label(), p.id);
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}

// Gives the first problem of a line, quantity before cost. A field with the focus is skipped, so
// nobody is corrected in the middle of typing. A missing product is not reported here; it only
// keeps canSave() false.
std::optional<QString> TransferCreateDialog::lineError(const Line &line) const
{
    if (!line.quantity->hasFocus()) {
        const std::optional<double> q = typedNumber(line.quantity->text());
        if (!q || *q < kLeastQuantity)
            return QStringLiteral("数量至少为 0.01");
    }
    if (!line.cost->hasFocus() && !line.cost->text().trimmed().isEmpty() && !typedNumber(line.cost->text()))
        return QStringLiteral("单位成本不是有效的数字");
    return std::nullopt;
}

// Stricter than lineError(): it also checks the field with the focus. Deleting the quantity to
// type a new one blocks saving at once, though the message waits until the field is left.
bool TransferCreateDialog::canSave() const
{
    const std::optional<qint64> from = chosenId(m_from);
    const std::optional<qint64> to = chosenId(m_to);
    if (!from || !to || *from == *to || m_lines.isEmpty())
        return false;
    for (const Line &line : m_lines) {
        if (!line.product->currentData().isValid())
            return false;
        const std::optional<double> q = typedNumber(line.quantity->text());
        if (!q || *q < kLeastQuantity)
            return false;
        // The cost is optional: an empty field passes, while text that is not a number does not.
        if (!line.cost->text().trimmed().isEmpty() && !typedNumber(line.cost->text()))
            return false;
    }
    return true;
}

// Meant to be read after canSave() has agreed, since it checks nothing itself: a warehouse that is
// not chosen would go out as id 0.
TransferPayload TransferCreateDialog::payload() const
{
    TransferPayload p;
    p.fromWarehouseId = chosenId(m_from).value_or(0);
    p.toWarehouseId = chosenId(m_to).value_or(0);
    for (const Line &line : m_lines)
        p.items.append(
            {line.product->currentData().toLongLong(), 0, valueOf(line.quantity->text()), valueOf(line.cost->text())});
    return p;
}

// Derives everything shown from the widgets, the product source and the busy state, so it can be
// called after any change and in any order.
void TransferCreateDialog::redraw()
{
    if (!m_total)
        return; // still being built
    const bool busy = isBusy();
    double pieces = 0;
    for (const Line &line : std::as_const(m_lines)) {
        line.loading->setVisible(m_options->loading());
        line.product->setVisible(!m_options->loading());
        // Repeats the two conditions of removeLine(), so the button is enabled only when a click
        // would have an effect.
        line.remove->setEnabled(m_lines.size() > 1 && !busy);
        const std::optional<QString> error = lineError(line);
        line.error->setText(error.value_or(QString()));
        line.error->setVisible(error.has_value());
        pieces += valueOf(line.quantity->text());
    }
    m_addLine->setEnabled(!busy);
    // Hidden during a load, so a retry shows the loading bars instead of the previous failure.
    m_productsFailed->setVisible(!m_options->loading() && m_options->error().has_value());
    m_productsFailedText->setText(m_options->failureText());
    m_cap->setVisible(m_options->capped());
    m_cap->setText(m_options->capText());
    // Two lines of 2 and 5 read "2 行 · 合计 7 件".
    m_total->setText(QStringLiteral("%1 行 · 合计 ").arg(m_lines.size()) + ErpMoney::formatNumber(pieces, 0) +
                     QStringLiteral(" 件"));
    setSubmitBlocked(!canSave());
}

QCoro::Task<void> TransferCreateDialog::loadProducts()
{
    QPointer<TransferCreateDialog> self(this);
    // The load is started before the redraw and awaited after it, so the lines can show their
    // loading bars during the wait.
    QCoro::Task<void> loading = m_options->load();
    redraw();
    co_await std::move(loading);
    if (!self || isClosed())
        co_return; // the answer of a closed dialog changes nothing
    // Goes through the lines as they are after the wait, so lines added during the load get their
    // products too.
    for (const Line &line : std::as_const(m_lines))
        fillProducts(line.product);
    redraw();
}

QCoro::Task<void> TransferCreateDialog::submit()
{
    // Checked again at the click, so a second click during a save sends nothing.
    if (isBusy() || !canSave())
        co_return;
    co_await runSave([this] { return send(); });
}

// Sends the order once and sorts the answer into saved, refused with a message, or unknown. It
// closes nothing itself; the outcome is returned to runSave().
QCoro::Task<FormOutcome> TransferCreateDialog::send()
{
    QPointer<TransferCreateDialog> self(this);
    // A local copy, because m_list belongs to the dialog and cannot be read after the wait if the
    // dialog is gone.
    QPointer<TransferListController> list = m_list;
    if (!list)
        co_return FormOutcome::failed(QStringLiteral("调拨单列表已关闭"));
    // payload() reads the widgets before the wait begins, so what is sent is the state at the time
    // of the save.
    const ApiResult result = co_await list->create(payload());
    if (!self || !list)
        co_return FormOutcome::stay(); // gone with its opener: nothing more to do
    if (result.ok())
        co_return FormOutcome::saved();
    const ApiException error = *result.error;
    // The server's answer is certain here, so its message goes to the form and the user can
    // correct the order and save again.
    if (!error.outcomeUnknown())
        co_return FormOutcome(FormSubmitError{error.userMessage()});
    // The order may exist: the list shows what the server holds before anything is sent again.
    co_await list->refresh();
    // Returned only after the refresh has ended, because the message says that the list was
    // refreshed. Only locals are used after that wait, so self needs no further test.
    co_return FormOutcome::unknown(outcomeUnknownMessage(error, QStringLiteral("已刷新调拨单列表")));
}
