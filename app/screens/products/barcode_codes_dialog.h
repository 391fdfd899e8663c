#pragma once

#include "app/models/barcode_combo.h"
#include "erp_ui/components/erp_dialog_frame.h"

// The barcodes of one product, one line each (code, kind, units in the pack), or where to make one. It
// shows and changes nothing; "关闭" closes it.
class BarcodeCodesDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit BarcodeCodesDialog(const BarcodeProductRow &row, QWidget *parent = nullptr);
};
