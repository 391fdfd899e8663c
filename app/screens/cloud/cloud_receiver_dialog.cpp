/*
 * Asks for the delivery method and the receiver of an order and turns the answers into a JSON
 * body. A caller awaits ask(), which creates the dialog, waits for it to close and reads the
 * fields only if it was accepted. The choice of method reaches setMethod through the segmented
 * button's signal, and setMethod renames the address field. The values live in the widgets alone,
 * so body() has to run before the dialog is deleted.
 */
#include "cloud_receiver_dialog.h"

#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *textField(const QString &name)
{
    auto *e = new QLineEdit;
    e->setObjectName(name);
    e->setFixedHeight(ErpMetrics::fieldHeight);
    return e;
}
// Only "pickup" gives the pickup point's label; any other value, an empty one included, reads as a
// delivery address.
QString addressLabel(const QString &method)
{
    return method == QLatin1String("pickup") ? QStringLiteral("自提点地址") : QStringLiteral("收货地址");
}
} // namespace

CloudReceiverDialog::CloudReceiverDialog(QWidget *parent)
    : ErpDialogFrame(420, 560, 24, parent)
{
    setObjectName(QStringLiteral("cloudReceiverDialog"));
    setClosesOnClickOutside(true);
    addHeader(nullptr, QStringLiteral("确认采购信息"));
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 12), true);
    m_method = new ErpSegmentedButton;
    m_method->setObjectName(QStringLiteral("cloudReceiverMethod"));
    m_method->addSegment(QStringLiteral("物流配送"), QStringLiteral("delivery"));
    m_method->addSegment(QStringLiteral("到店自提"), QStringLiteral("pickup"));
    m_method->setSelectedValue(QStringLiteral("delivery"));
    col->addWidget(m_method);
    col->addSpacing(12);
    m_name = textField(QStringLiteral("cloudReceiverName"));
    col->addWidget(new ErpField(QStringLiteral("收货人 / 提货人"), m_name));
    col->addSpacing(10);
    m_phone = textField(QStringLiteral("cloudReceiverPhone"));
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    col->addWidget(new ErpField(QStringLiteral("联系电话"), m_phone));
    col->addSpacing(10);
    m_address = textField(QStringLiteral("cloudReceiverAddress"));
    m_addressField = new ErpField(addressLabel(QStringLiteral("delivery")), m_address);
    col->addWidget(m_addressField);
    // Connected after the first selection above, so that selection does not reach setMethod; the
    // address field is therefore built with the "delivery" label to match it.
    connect(m_method, &ErpSegmentedButton::selectionChanged, this,
            [this](const QVariant &v) { setMethod(v.toString()); });

    ErpDialogButtons foot = addFoot(QStringLiteral("提交订单"), 16);
    foot.submit->setObjectName(QStringLiteral("cloudReceiverSubmit"));
    connect(foot.submit, &QPushButton::clicked, this, &QDialog::accept);
}

void CloudReceiverDialog::setMethod(const QString &method)
{
    m_method->setSelectedValue(method);
    // The texts typed stay; only the address's label follows the method.
    if (auto *label = m_addressField->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        label->setText(addressLabel(method));
}

QJsonObject CloudReceiverDialog::body() const
{
    return QJsonObject{{QStringLiteral("delivery_method"), m_method->selectedValue().toString()},
                       {QStringLiteral("receiver_name"), m_name->text().trimmed()},
                       {QStringLiteral("receiver_phone"), m_phone->text().trimmed()},
                       {QStringLiteral("receiver_address"), m_address->text().trimmed()}};
}

QCoro::Task<std::optional<QJsonObject>> CloudReceiverDialog::ask(QWidget *parent, QWidget *opener)
{
    // Guarded because the parent can delete the dialog while this coroutine is suspended; the
    // pointer then turns null and no body is returned.
    QPointer<CloudReceiverDialog> dialog = new CloudReceiverDialog(parent);
    if (opener)
        dialog->setOpener(opener);
    const int code = co_await erpAwaitDialog(dialog);
    std::optional<QJsonObject> body;
    if (dialog && code == QDialog::Accepted)
        body = dialog->body();
    // The body has been copied out by now. Deletion is left to the event loop, since the dialog's
    // own code may still be on the stack when the await resumes.
    if (dialog)
        dialog->deleteLater();
    co_return body;
}
