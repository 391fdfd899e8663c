/*
 * Asks how much of a product to buy and answers with a number, or with nothing if the dialog is
 * dismissed. ask() creates the dialog, awaits its end, reads the quantity and disposes of the
 * dialog. confirm() is the one place here that accepts, and it stores the quantity first, so an
 * accepted dialog has a value to give.
 */
#include "cloud_quantity_dialog.h"

#include "app/screens/cloud/cloud_card_paint.h"
#include "erp_core/util/json_readers.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

CloudQuantityDialog::CloudQuantityDialog(const CloudProductItem &product, QWidget *parent)
    : ErpDialogFrame(400, 420, 24, parent)
{
    setObjectName(QStringLiteral("cloudQuantityDialog"));
    setClosesOnClickOutside(true);
    const ErpSemanticColors &sem = ErpTheme::semantic();
    // A missing unit becomes an empty text: the limits then show bare numbers, the label beside
    // the field is left out, and the price falls back to "件".
    const QString unit = product.unit.value_or(QString());
    QLabel *title = addHeader(nullptr, QString());
    // Broken into lines with the title's own font, which is why the header is made with an empty
    // text first.
    title->setText(cloud_paint::lines(product.name, title->font(), 320, 2).join(QLatin1Char('\n')));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 12), false);
    auto *limits = erpLabel(QStringLiteral("起订 ") + cloud::quantityText(product.minOrderQty) + unit +
                                QStringLiteral(" · 可售 ") + cloud::quantityText(product.availableQty) + unit,
                            ErpText::bodySmall(), sem.textMuted);
    limits->setObjectName(QStringLiteral("cloudQuantityLimits"));
    col->addWidget(limits);
    col->addSpacing(12);

    // Starts at the minimum order, so Enter straight away takes that quantity.
    m_input = new QLineEdit(cloud::quantityText(product.minOrderQty));
    m_input->setObjectName(QStringLiteral("cloudQuantityInput"));
    m_input->setFixedHeight(ErpMetrics::fieldHeight);
    erpDecimalInput(m_input);
    // The unit follows the field as its suffix.
    auto *input = new QWidget;
    auto *row = new QHBoxLayout(input);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_input, 1);
    if (!unit.isEmpty()) {
        auto *unitLabel = erpLabel(unit, ErpText::body(), sem.textMuted);
        unitLabel->setObjectName(QStringLiteral("cloudQuantityUnit"));
        row->addWidget(unitLabel);
    }
    m_field = new ErpField(QStringLiteral("采购数量"), input);
    col->addWidget(m_field);
    col->addSpacing(8);
    auto *price = erpLabel(QStringLiteral("单价 ") + cloud::priceText(product.wholesalePrice) + QStringLiteral(" / ") +
                               (unit.isEmpty() ? QStringLiteral("件") : unit),
                           ErpText::bodySmall(), sem.textMuted);
    price->setObjectName(QStringLiteral("cloudQuantityPrice"));
    col->addWidget(price);

    ErpDialogButtons foot = addFoot(QStringLiteral("加入购物车"), 16);
    foot.submit->setObjectName(QStringLiteral("cloudQuantityConfirm"));
    connect(foot.submit, &QPushButton::clicked, this, &CloudQuantityDialog::confirm);
    connect(m_input, &QLineEdit::returnPressed, this, &CloudQuantityDialog::confirm);
    // Deferred to the event loop, past construction, and dropped if the field is gone by then.
    // With the text selected, typing replaces the suggested quantity.
    QTimer::singleShot(0, m_input, [input = m_input] {
        input->setFocus();
        input->selectAll();
    });
}

void CloudQuantityDialog::confirm()
{
    const std::optional<double> q = parseDecimalText(m_input->text().trimmed());
    // A text that gives no number, and 0 or less, keep the dialog open with the error. NaN needs
    // the isfinite() test, since NaN <= 0 is false.
    if (!q || !std::isfinite(*q) || *q <= 0) {
        // Never sent as some other quantity: the field says what it takes.
        m_field->setError(QStringLiteral("请输入大于 0 的数量"));
        return;
    }
    // Clears the message an earlier attempt may have left.
    m_field->setError(std::nullopt);
    // Must be set before accept(), because ask() reads it once the dialog has ended.
    m_quantity = *q;
    accept();
}

// The product is a copy, as the caller's may be gone while the coroutine waits.
QCoro::Task<std::optional<double>> CloudQuantityDialog::ask(QWidget *parent, CloudProductItem product)
{
    QPointer<CloudQuantityDialog> dialog = new CloudQuantityDialog(product, parent);
    const int code = co_await erpAwaitDialog(dialog);
    // The dialog goes with its opener: no quantity then.
    const std::optional<double> q = dialog && code == QDialog::Accepted ? dialog->quantity() : std::nullopt;
    // deleteLater() and not delete: the coroutine may be resumed from within one of the dialog's
    // own signals.
    if (dialog)
        dialog->deleteLater();
    co_return q;
}
