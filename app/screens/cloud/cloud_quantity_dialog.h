#pragma once

#include "app/models/cloud_market.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <optional>

class ErpField;
class QLineEdit;

// The quantity of a product to put into the cart: it starts at the minimum order quantity, and "加入购物车" closes
// with a finite number above 0; anything else is refused in the field. Neither the minimum nor the stock is checked:
// the server decides. Esc, "取消" and a click outside close it without a quantity.
//
// Names: "cloudQuantityDialog", "cloudQuantityInput", "cloudQuantityConfirm".
class CloudQuantityDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit CloudQuantityDialog(const CloudProductItem &product, QWidget *parent = nullptr);

    std::optional<double> quantity() const { return m_quantity; }
    QLineEdit *input() const { return m_input; }
    ErpField *field() const { return m_field; }

    // Shows the dialog over parent; the quantity chosen, or none.
    static QCoro::Task<std::optional<double>> ask(QWidget *parent, CloudProductItem product);

private:
    void confirm();

    QLineEdit *m_input = nullptr;
    ErpField *m_field = nullptr;
    std::optional<double> m_quantity;
};
