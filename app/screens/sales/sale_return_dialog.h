#pragma once

#include "app/models/sale.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;
class QScrollArea;

// How much of each sold line comes back: one quantity field per line of the sale (two lines of one product
// each return their own number), pre-filled with what was bought. Empty or 0 leaves a line out; a text that
// is not a number, or more than was bought, is refused at its field and nothing is answered. "确认退货"
// answers the lines to return (possibly none); "取消" and any other dismissal answer nothing.
class SaleReturnDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    explicit SaleReturnDialog(Sale sale, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QList<SaleReturnLine>>> ask(QWidget *parent, Sale sale);

    // The quantity field and the refusal line of one sale line.
    QLineEdit *quantityField(int line) const { return m_fields.value(line); }
    QLabel *errorLabel(int line) const { return m_errors.value(line); }
    // The lines answered once accepted.
    QList<SaleReturnLine> lines() const { return m_lines; }

    // The lines the fields ask for; none, with the refusals shown, when a field cannot be taken.
    std::optional<QList<SaleReturnLine>> collect();

private:
    void submit();
    void fitList();

    Sale m_sale;
    QScrollArea *m_list = nullptr;
    QList<QLineEdit *> m_fields;
    QList<QLabel *> m_errors;
    QList<SaleReturnLine> m_lines;
};
