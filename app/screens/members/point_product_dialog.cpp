/*
 * Puts a product into the points shop, or edits one already there when a PointProduct is passed
 * in. The constructor fills the fields and starts loading the product options; takeOptions() then
 * reveals the selector. choose() records the product and may fill in the price, and updateHint()
 * works out what one point is worth whenever points or price change. submit() checks the input,
 * gathers it in a ProductInput and has runSave call send(), which saves through the list
 * controller.
 */
#include "point_product_dialog.h"

#include "app/screens/list/master_cells.h"
#include "app/screens/list/master_form_dialog.h"
#include "app/screens/members/member_level_dialog.h"
#include "app/state/orders/product_option_lookup.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_tint_box.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The hint only suggests a keyboard; the filter decides which characters are let in. It compares
// with 0 to 9 because QChar::isDigit would also accept the digits of other scripts, and a minus
// sign doesn't pass either.
void digitsOnly(QLineEdit *edit)
{
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    erpFilterInput(edit, [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

const QString kPriceRefused = QStringLiteral("请输入有效的参考售价，或留空");
} // namespace

PointProductDialog::PointProductDialog(ErpApiClient &api, PointProductListController &points,
                                       std::optional<PointProduct> existing, QWidget *parent)
    : ErpDialogFrame(460, 720, 24, parent)
    , m_list(points)
    , m_existing(std::move(existing))
    , m_options(new ProductOptionSource(api, kOptionLimit, this))
{
    setObjectName(QStringLiteral("pointProductDialog"));
    setClosesOnClickOutside(true);
    const ErpSemanticColors &c = ErpTheme::semantic();
    // submit() goes by m_selected, not by the selector, so an edited product counts as chosen
    // before the options arrive.
    if (m_existing)
        m_selected = m_existing->productId;
    addHeader(nullptr, isEdit() ? QStringLiteral("编辑积分商品") : QStringLiteral("上架积分商品"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("pointProductBanner"));

    m_optionsBar = new QProgressBar;
    m_optionsBar->setObjectName(QStringLiteral("pointProductOptionsLoading"));
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    m_optionsBar->setRange(0, 0);
    m_optionsBar->setTextVisible(false);
    m_optionsBar->setFixedHeight(ErpMetrics::progressHeight);
    col->addWidget(m_optionsBar);
    m_selector = new QComboBox;
    m_selector->setObjectName(QStringLiteral("pointProductSelector"));
    m_selector->setMinimumHeight(ErpMetrics::fieldHeight);
    m_selector->setFont(ErpText::bodySmall().font());
    // The width is based on 12 characters instead of the longest entry, so a long product name
    // doesn't widen the dialog.
    m_selector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_selector->setMinimumContentsLength(12);
    m_selector->setPlaceholderText(QStringLiteral("请选择商品"));
    // activated is sent for the user's own picks only, so the setCurrentIndex in choose() does not
    // lead back here.
    connect(m_selector, &QComboBox::activated, this, [this](int i) {
        const QVariant v = m_selector->itemData(i);
        if (v.isValid())
            choose(v.toLongLong());
    });
    m_selectorField =
        new ErpField(QStringLiteral("关联商品"), m_selector, {.note = QStringLiteral("积分商品会显示商品的名称")});
    m_selectorField->hide();
    col->addWidget(m_selectorField);
    m_cap = erpLabel(QString(), ErpText::micro().withWeight(400), c.warningColor);
    m_cap->setObjectName(QStringLiteral("pointProductCap"));
    m_cap->hide();
    col->addWidget(m_cap);
    col->addSpacing(12);

    m_points = master_cells::input(QStringLiteral("pointProductPoints"), true);
    digitsOnly(m_points);
    m_price = master_cells::input(QStringLiteral("pointProductPrice"), true);
    m_price->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    erpDecimalInput(m_price);
    erpFieldUnit(m_price, QStringLiteral("¥"));
    m_priceField = new ErpField(QStringLiteral("参考售价"), m_price);
    col->addWidget(masterFieldPair(new ErpField(QStringLiteral("所需积分"), m_points), m_priceField));
    col->addSpacing(12);
    m_stock = master_cells::input(QStringLiteral("pointProductStock"), true);
    digitsOnly(m_stock);
    col->addWidget(
        new ErpField(QStringLiteral("可兑换数量"), m_stock, {.note = QStringLiteral("0 表示已兑完，会员无法再兑换")}));
    col->addSpacing(8);

    auto *hintBox = new ErpTintBox(erpWithOpacity(c.infoColor, 0.06), 8);
    hintBox->setObjectName(QStringLiteral("pointProductHintBox"));
    auto *hintRow = new QHBoxLayout(hintBox);
    hintRow->setContentsMargins(10, 8, 10, 8);
    m_hint = erpLabel(QString(), ErpText::micro().withWeight(400), c.infoColor);
    m_hint->setObjectName(QStringLiteral("pointProductHint"));
    m_hint->setWordWrap(true);
    hintRow->addWidget(m_hint, 1);
    m_hintBox = hintBox;
    col->addWidget(hintBox);
    col->addSpacing(12);

    m_shelf = new MasterSwitchRow(QStringLiteral("上架到积分商城"), QString(), m_existing ? m_existing->status : true);
    m_shelf->setObjectName(QStringLiteral("pointProductShelf"));
    col->addWidget(m_shelf);

    // These texts are set before the textChanged connections below, so no handler runs for them;
    // the single updateHint() after the connections covers them all.
    if (m_existing) {
        m_points->setText(QString::number(m_existing->pointsRequired));
        m_stock->setText(QString::number(m_existing->stock));
        m_price->setText(pointPriceText(m_existing->price));
        // Editing keeps the product, whatever the catalogue holds now.
        m_selector->addItem(m_existing->name, m_existing->productId);
        m_selector->setCurrentIndex(0);
        m_selector->setEnabled(false);
    } else {
        m_stock->setText(QStringLiteral("0"));
    }

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 20);
    foot.submit->setObjectName(QStringLiteral("pointProductSave"));
    foot.cancel->setObjectName(QStringLiteral("pointProductCancel"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_points, &QLineEdit::textChanged, this, [this] { updateHint(); });
    connect(m_price, &QLineEdit::textChanged, this, [this] {
        m_priceField->setError(std::nullopt);
        updateHint();
    });
    updateHint();
    // The dialog is the context of the callback, so takeOptions() is not run if the dialog has
    // gone before the load ends.
    QCoro::connect(m_options->load(), this, [this] { takeOptions(); });
}

bool PointProductDialog::optionsLoading() const
{
    return m_options->loading();
}

void PointProductDialog::takeOptions()
{
    // A failure leaves the selector without options: a new point product cannot be saved, an edited one can.
    if (!m_existing) {
        m_selector->clear();
        for (const ProductOption &o : m_options->items())
            m_selector->addItem(o.label(), o.id);
        // Index -1 shows the placeholder, so the selector doesn't name a product while m_selected
        // is still empty.
        m_selector->setCurrentIndex(-1);
    }
    m_cap->setVisible(m_options->capped());
    if (m_options->capped())
        m_cap->setText(QStringLiteral("只显示前 %1 个商品").arg(kOptionLimit));
    m_optionsBar->hide();
    m_selectorField->show();
    // The bar has gone and the selector, perhaps with the cap note, has come, so a dialog already
    // on screen needs a new height.
    if (isVisible())
        fitToContent();
}

// Serves a pick in the selector as well as a call from code. An edited product is left as it is.
void PointProductDialog::choose(qint64 productId)
{
    if (m_existing)
        return;
    m_selected = productId;
    const int index = m_selector->findData(productId);
    // After a pick the index is already right; a call from code moves the selector here. A product
    // not among the options gives -1 and leaves the selector alone, though m_selected is set.
    if (index >= 0 && index != m_selector->currentIndex())
        m_selector->setCurrentIndex(index);
    for (const ProductOption &o : m_options->items())
        if (o.id == productId) {
            // A retail price above 0 replaces what the field held; otherwise the text stays.
            if (o.retailPrice > 0)
                m_price->setText(pointPriceText(o.retailPrice));
            break;
        }
    updateHint();
}

// Empty or unreadable text counts as 0 and hides the hint, which also rules out dividing by 0.
// With 500 points and a price of 25 it shows 25 / 500 = 0.050.
void PointProductDialog::updateHint()
{
    const qint64 points = memberTypedInt(m_points->text()).value_or(0);
    const double price = memberTypedDouble(m_price->text()).value_or(0);
    const bool shown = points > 0 && price > 0;
    if (shown)
        m_hint->setText(QStringLiteral("每 1 积分约值 ¥") + QString::number(price / double(points), 'f', 3) +
                        QStringLiteral("。这个数越低，会员越愿意兑换。"));
    m_hintBox->setVisible(shown);
}

// Stops at the first check that fails, so one refusal shows at a time: the product, then the
// points, then the price.
QCoro::Task<void> PointProductDialog::submit()
{
    if (isBusy() || isClosed())
        co_return;
    m_priceField->setError(std::nullopt);
    if (!m_selected) {
        showRefusal(QStringLiteral("请选择商品"));
        co_return;
    }
    const std::optional<qint64> points = memberTypedInt(m_points->text());
    if (!points || *points < 1) {
        showRefusal(QStringLiteral("所需积分必须是大于 0 的整数"));
        co_return;
    }
    // Only an empty price is none: a mistyped one would erase the price held.
    std::optional<double> price;
    // Blanks alone count as empty and leave price without a value; other text that can't be read
    // marks the field and ends the save.
    if (!m_price->text().trimmed().isEmpty()) {
        price = memberTypedDouble(m_price->text());
        if (!price) {
            m_priceField->setError(kPriceRefused);
            co_return;
        }
    }
    PointProductListController::ProductInput in;
    // The id is set only when editing, which is what tells a change from a new product in the
    // input.
    if (m_existing)
        in.id = m_existing->id;
    in.productId = *m_selected;
    in.pointsRequired = *points;
    // Unlike the points, an empty stock is not refused but saved as 0.
    in.stock = memberTypedInt(m_stock->text()).value_or(0);
    in.price = price;
    in.status = m_shelf->isOn();
    const SaveStep step = [this, in] { return send(in); };
    co_await runSave(step);
}

// Takes the input by value, so it lives in this coroutine's frame during the wait; afterwards only
// the local answer is used.
QCoro::Task<FormOutcome> PointProductDialog::send(PointProductListController::ProductInput input)
{
    const WriteAnswer answer = co_await m_list.save(std::move(input));
    co_return FormOutcome::ofWrite(answer);
}
