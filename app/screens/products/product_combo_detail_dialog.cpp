/*
 * Lays out one combo for reading: a price row with the discount badge, a line per item, a note and
 * two buttons. Everything is built in the constructor from the combo passed in, and no reference
 * to it is kept. The dialog changes nothing itself: the submit button only accepts it, and putting
 * the combo on or off sale is left to whoever opened it and reads the result.
 */
#include "product_combo_detail_dialog.h"

#include "erp_ui/components/erp_elided_label.h"
#include "erp_ui/components/erp_money.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProductComboDetailDialog::ProductComboDetailDialog(const ProductCombo &combo, QWidget *parent)
    : ErpDialogFrame(460, 680, 20, parent)
{
    setObjectName(QStringLiteral("comboDetailDialog"));
    const ErpSemanticColors &sem = ErpTheme::semantic();
    const QColor text = ErpTheme::current().text;
    addHeader(nullptr, combo.name);
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    col->setSpacing(10);

    auto *prices = new QHBoxLayout;
    prices->setSpacing(12);
    QLabel *total = erpLabel(QStringLiteral("原价 ") + ErpMoney::formatNumber(combo.totalPrice), ErpText::bodySmall(),
                             sem.textFaint, this);
    total->setObjectName(QStringLiteral("comboDetailTotal"));
    prices->addWidget(total);
    QLabel *price = erpLabel(QStringLiteral("套餐价 ") + ErpMoney::formatNumber(combo.comboPrice),
                             ErpText::bodySmall().withWeight(600), text, this);
    price->setObjectName(QStringLiteral("comboDetailPrice"));
    prices->addWidget(price);
    auto *discount = new ErpStatusBadge(combo.discountLabel(), ErpStatusKind::custom, this);
    discount->setObjectName(QStringLiteral("comboDetailDiscount"));
    discount->setColor(ErpTheme::good());
    discount->setDense(true);
    prices->addWidget(discount);
    // Keeps both prices and the badge together at the left when the dialog is wider than they
    // need.
    prices->addStretch(1);
    col->addLayout(prices);
    col->addWidget(erpDivider(Qt::Horizontal, this));

    // A combo without items simply shows the note right under the divider.
    for (const ComboItem &item : combo.items) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("comboDetailLine"));
        auto *l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        // The dot appears only when there is a spec: "可乐" with "500ml" reads "可乐 · 500ml".
        const QString name =
            item.spec.isEmpty() ? item.productName : item.productName + QStringLiteral(" · ") + item.spec;
        auto *nameLabel = new ErpElidedLabel(name, line);
        nameLabel->setTextStyle(ErpText::bodySmall());
        // The name alone has a stretch factor, so it takes the spare width and is the part that
        // gets shortened when long; quantity and price stay readable.
        l->addWidget(nameLabel, 1);
        l->addWidget(erpLabel(QStringLiteral("×") + QString::number(item.quantity) + item.unit, ErpText::mono(11.5),
                              sem.textMuted, line));
        // This is the item's own price, not multiplied by the quantity: 2 at 3.50 shows the price
        // 3.50, not 7.
        QLabel *each = erpLabel(ErpMoney::formatNumber(item.activePrice), ErpText::mono(11.5), sem.textMuted, line);
        // Every line is a separate widget with its own layout, so only a fixed width makes the
        // prices line up from one line to the next.
        each->setFixedWidth(90);
        each->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->addWidget(each);
        col->addWidget(line);
    }
    QLabel *note = erpLabel(QStringLiteral("套餐搭配与定价请在 Web 端「组合商品」中编辑。"), ErpText::micro(),
                            sem.textFaint, this);
    note->setWordWrap(true);
    col->addWidget(note);
    col->addStretch(1);

    // The button names the change and not the present state: an active combo offers "下架", an
    // inactive one "上架".
    const ErpDialogButtons foot = addFoot(combo.active ? QStringLiteral("下架") : QStringLiteral("上架"), 16);
    foot.cancel->setText(QStringLiteral("关闭"));
    foot.cancel->setObjectName(QStringLiteral("comboDetailClose"));
    foot.submit->setObjectName(QStringLiteral("comboDetailSwitch"));
    // Closes with the result Accepted, which is how the caller tells a requested switch from a
    // plain close.
    connect(foot.submit, &QPushButton::clicked, this, &QDialog::accept);
}
