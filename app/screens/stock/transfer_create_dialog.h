#pragma once

#include "app/models/stock_transfer.h"
#include "app/state/orders/product_option_lookup.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>

#include <optional>

class ErpApiClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class TransferListController;

// A new transfer order, created pending: a source warehouse, another warehouse to go to, and product lines with a
// quantity and a unit cost. It reads its own product choices and closes accepted once the server created the
// order; the list is not read again. While it saves it cannot be closed in any way, so a created order is never
// left unannounced. Numbers that do not read are refused with their line's message, never sent as 0.
class TransferCreateDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The products asked for at once (one page).
    static constexpr int kProductLimit = 500;
    static constexpr double kLeastQuantity = 0.01;

    // A product in the line pickers.
    using ProductOption = ::ProductOption;

    TransferCreateDialog(ErpApiClient &api, TransferListController &list, QWidget *parent = nullptr);
    ~TransferCreateDialog() override;

    // A typed number: the trimmed text read as a decimal, none when empty or unreadable.
    static std::optional<double> typedNumber(const QString &text);
    // A line's quantity or cost as the total counts it: 0 when it does not read.
    static double valueOf(const QString &text) { return typedNumber(text).value_or(0); }

    bool loadingProducts() const { return m_options->loading(); }
    QList<ProductOption> products() const { return m_options->items(); }
    int lineCount() const { return int(m_lines.size()); }
    // Both warehouses chosen and different, at least one line, and every line with a product, a quantity of at
    // least 0.01 and a cost that is empty or reads as a number.
    bool canSave() const;
    // The body the save sends: the lines in order, an empty cost as 0.
    TransferPayload payload() const;

private:
    struct Line {
        QWidget *box = nullptr;
        QProgressBar *loading = nullptr;
        QComboBox *product = nullptr;
        QLineEdit *quantity = nullptr;
        QLineEdit *cost = nullptr;
        QPushButton *remove = nullptr;
        QLabel *error = nullptr;
    };

    void buildUi();
    QWidget *buildWarehouseRow();
    void addLine();
    void removeLine(QWidget *box);
    void fillProducts(QComboBox *box);
    void fillTargets();
    void redraw();
    // The line's refusal, if any: only for a field not being typed in.
    std::optional<QString> lineError(const Line &line) const;
    QCoro::Task<void> loadProducts();
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send();

    QPointer<TransferListController> m_list;
    ProductOptionSource *m_options;
    QList<Line> m_lines;
    int m_nextLine = 0;

    QComboBox *m_from = nullptr;
    QComboBox *m_to = nullptr;
    QPushButton *m_addLine = nullptr;
    QVBoxLayout *m_lineRows = nullptr;
    QLabel *m_cap = nullptr;
    QWidget *m_productsFailed = nullptr;
    QLabel *m_productsFailedText = nullptr;
    QLabel *m_total = nullptr;
};
