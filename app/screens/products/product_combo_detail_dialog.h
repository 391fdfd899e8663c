#pragma once

#include "app/models/barcode_combo.h"
#include "erp_ui/components/erp_dialog_frame.h"

// One combination's prices and lines, with "关闭" and the switch ("下架" while on sale, else "上架"): the
// switch closes the dialog with Accepted and the opener sends it.
class ProductComboDetailDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit ProductComboDetailDialog(const ProductCombo &combo, QWidget *parent = nullptr);
};
