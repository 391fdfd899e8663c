#pragma once

#include "app/models/membership.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <optional>

class ErpApiClient;
class ErpField;
class MasterSwitchRow;
class PointProductListController;
class ProductOptionSource;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;

// Puts a catalogue product into the points shop or edits a point product there. The selector offers the first
// 500 products of the catalogue (and says so when there are more); choosing one proposes its retail price.
// Editing keeps the product: the selector is locked on it.
class PointProductDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    static constexpr int kOptionLimit = 500;

    PointProductDialog(ErpApiClient &api, PointProductListController &points, std::optional<PointProduct> existing,
                       QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    bool optionsLoading() const;
    std::optional<qint64> selectedProduct() const { return m_selected; }
    QComboBox *selector() const { return m_selector; }
    QLabel *capNote() const { return m_cap; }
    QLineEdit *pointsInput() const { return m_points; }
    QLineEdit *priceInput() const { return m_price; }
    QLineEdit *stockInput() const { return m_stock; }
    ErpField *priceField() const { return m_priceField; }
    QLabel *valueHint() const { return m_hint; }
    MasterSwitchRow *shelfRow() const { return m_shelf; }

    // Chooses a product of the options (a new point product only).
    void choose(qint64 productId);
    QCoro::Task<void> submit();

private:
    void takeOptions();
    void updateHint();
    QCoro::Task<FormOutcome> send(PointProductListController::ProductInput input);

    PointProductListController &m_list;
    std::optional<PointProduct> m_existing;
    ProductOptionSource *m_options;
    std::optional<qint64> m_selected;
    QProgressBar *m_optionsBar = nullptr;
    QComboBox *m_selector = nullptr;
    QWidget *m_selectorField = nullptr;
    QLabel *m_cap = nullptr;
    QLineEdit *m_points = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_stock = nullptr;
    ErpField *m_priceField = nullptr;
    QWidget *m_hintBox = nullptr;
    QLabel *m_hint = nullptr;
    MasterSwitchRow *m_shelf = nullptr;
};
