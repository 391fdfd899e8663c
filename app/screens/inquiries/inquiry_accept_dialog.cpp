/*
 * Asks for confirmation before a supplier's quotation becomes a purchase. The quotation is read
 * only while the dialog is built, so it need not outlive the constructor. Each warehouse entry
 * carries its id as item data, and the id in force is kept in m_warehouseId, which warehouseId()
 * hands out once the dialog has been accepted. Nothing is sent to the server from here: confirming
 * only ends the dialog.
 */
#include "inquiry_accept_dialog.h"

#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One width for every key, so the values of the stacked lines start at the same x position.
constexpr int kKeyWidth = 90;

// One label-value line: the label in a fixed column, faint.
QWidget *keyValue(const QString &key, const QString &value, const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *k = erpLabel(key, ErpText::bodySmall(), ErpTheme::semantic().textFaint, row);
    k->setFixedWidth(kKeyWidth);
    layout->addWidget(k);
    auto *v = erpLabel(value, ErpText::bodySmall().withWeight(500), ErpTheme::current().text, row);
    v->setObjectName(name);
    v->setWordWrap(true);
    layout->addWidget(v, 1);
    return row;
}
} // namespace

InquiryAcceptDialog::InquiryAcceptDialog(const InquiryQuotation &quotation, QList<InquiryOptionItem> warehouses,
                                         QWidget *parent)
    : ErpDialogFrame(440, 560, 24, parent)
    , m_warehouses(std::move(warehouses))
{
    setObjectName(QStringLiteral("inquiryAcceptDialog"));
    // Read from the member, because the parameter has already been moved from. The first id is
    // stored by hand since the handler below reports only picks by the user; with an empty list
    // the id stays 0.
    if (!m_warehouses.isEmpty())
        m_warehouseId = m_warehouses.first().id;

    addHeader(nullptr, QStringLiteral("接受报价并生成采购单"));
    QVBoxLayout *body = addBody(QMargins(20, 16, 20, 16), false);

    auto *note = new ErpBanner(this);
    note->setObjectName(QStringLiteral("inquiryAcceptNote"));
    const QColor warning = ErpTheme::semantic().warningColor;
    note->setToneColors(ErpBannerTone::warning, warning, erpWithOpacity(warning, 0.08));
    note->setBorderOpacity(0.3);
    note->showMessage(QStringLiteral("这一步会自动生成一张采购单（草稿状态），后续到货、付款都在采购单里处理。"),
                      ErpBannerTone::warning);
    body->addWidget(note);
    body->addSpacing(14);

    body->addWidget(keyValue(QStringLiteral("供应商"),
                             quotation.supplierName.isEmpty() ? QStringLiteral("—") : quotation.supplierName,
                             QStringLiteral("inquiryAcceptSupplier"), this));
    body->addSpacing(6);
    body->addWidget(keyValue(QStringLiteral("报价金额"), ErpMoney::formatNumber(quotation.totalAmount),
                             QStringLiteral("inquiryAcceptAmount"), this));
    body->addSpacing(6);
    // Zero or fewer days count as not stated: 0 shows 未说明, while 7 shows 7 天.
    body->addWidget(keyValue(QStringLiteral("交货天数"),
                             quotation.deliveryDays <= 0
                                 ? QStringLiteral("未说明")
                                 : QString::number(quotation.deliveryDays) + QStringLiteral(" 天"),
                             QStringLiteral("inquiryAcceptDays"), this));
    body->addSpacing(14);

    m_warehouse = new QComboBox(this);
    m_warehouse->setObjectName(QStringLiteral("inquiryAcceptWarehouse"));
    m_warehouse->setMinimumHeight(ErpMetrics::fieldHeight);
    // The size hint follows a fixed ten characters instead of the longest entry, so a long
    // warehouse name cannot widen the dialog; the popup elides it.
    m_warehouse->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_warehouse->setMinimumContentsLength(10);
    m_warehouse->view()->setTextElideMode(Qt::ElideRight);
    for (const InquiryOptionItem &w : m_warehouses)
        m_warehouse->addItem(w.name, w.id);
    m_warehouse->setCurrentIndex(m_warehouses.isEmpty() ? -1 : 0);
    // activated fires for a pick by the user and not for the setCurrentIndex above. An entry
    // without an id leaves the last valid choice in place.
    connect(m_warehouse, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_warehouse->itemData(index);
        if (id.isValid())
            m_warehouseId = id.toLongLong();
    });
    body->addWidget(
        new ErpField(QStringLiteral("入库仓库"), m_warehouse,
                     {.note = QStringLiteral("采购单到货后货物入到哪个仓库"), .label = ErpFieldLabel::body}));

    const ErpDialogButtons buttons = addFoot(QStringLiteral("接受并生成采购单"), 16);
    buttons.cancel->setObjectName(QStringLiteral("inquiryAcceptCancel"));
    buttons.submit->setObjectName(QStringLiteral("inquiryAcceptConfirm"));
    // Accepting closes the dialog with QDialog::Accepted; the warehouse id is already up to date
    // by then.
    connect(buttons.submit, &QPushButton::clicked, this, &QDialog::accept);
}
