/*
 * Fills a dialog from one product row, all in the constructor: header with the name, a scrolling
 * body with the spec and one line per barcode, and a foot reduced to a single close button. The
 * row is read only while the constructor runs and no reference to it is kept, so the caller may
 * drop it afterwards. A product without barcodes gets a hint in place of the lines.
 */
#include "barcode_codes_dialog.h"

#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BarcodeCodesDialog::BarcodeCodesDialog(const BarcodeProductRow &row, QWidget *parent)
    : ErpDialogFrame(420, 640, 20, parent)
{
    setObjectName(QStringLiteral("barcodeCodesDialog"));
    const ErpSemanticColors &sem = ErpTheme::semantic();
    addHeader(nullptr, row.name);
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 16), true);
    col->setSpacing(10);
    if (!row.spec.isEmpty())
        col->addWidget(erpLabel(row.spec, ErpText::bodySmall(), sem.textFaint, this));
    // With an empty list the loop below adds nothing, so this hint is then the only content under
    // the spec.
    if (row.barcodes.isEmpty()) {
        QLabel *hint = erpLabel(QStringLiteral("该商品还没有条码，请到 Web 端「条码管理」生成。"), ErpText::bodySmall(),
                                sem.textMuted, this);
        hint->setObjectName(QStringLiteral("barcodeCodesNone"));
        hint->setWordWrap(true);
        col->addWidget(hint);
    }
    // The lines keep the order of the row's list. They all carry the same object names, so a
    // lookup by name has to collect every match and pick by position.
    for (const BarcodeEntry &entry : row.barcodes) {
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("barcodeCodeLine"));
        auto *l = new QHBoxLayout(line);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(8);
        QLabel *code = erpLabel(entry.barcode, ErpText::mono(12.5), ErpTheme::current().text, line);
        code->setObjectName(QStringLiteral("barcodeCode"));
        code->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(code);
        auto *kind =
            new ErpStatusBadge(entry.type.isEmpty() ? QStringLiteral("—") : entry.type, ErpStatusKind::custom, line);
        kind->setObjectName(QStringLiteral("barcodeCodeType"));
        kind->setColor(sem.infoColor);
        kind->setDense(true);
        l->addWidget(kind);
        // A count of 0 or less adds no label; a count of 12 reads "×12", without decimals.
        if (entry.innerCount > 0) {
            QLabel *inner = erpLabel(QStringLiteral("×") + QString::number(entry.innerCount, 'f', 0), ErpText::micro(),
                                     sem.textFaint, line);
            inner->setObjectName(QStringLiteral("barcodeCodeInner"));
            l->addWidget(inner);
        }
        l->addStretch(1);
        col->addWidget(line);
    }
    // Takes the spare height, so that a few lines stay together at the top.
    col->addStretch(1);
    const ErpDialogButtons foot = addFoot(QStringLiteral("关闭"), 16);
    // One action only: "关闭" as the text button, no submit.
    foot.submit->hide();
    foot.cancel->setText(QStringLiteral("关闭"));
    foot.cancel->setObjectName(QStringLiteral("barcodeCodesClose"));
}
