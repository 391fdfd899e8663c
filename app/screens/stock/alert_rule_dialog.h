#pragma once

#include "app/models/stock_alert.h"
#include "app/state/orders/product_option_lookup.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <optional>

class AlertRuleListController;
class ErpApiClient;
class ErpField;
class MasterSwitchRow;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QWidget;

// A new alert rule ("新建预警规则") or a change of one ("编辑预警规则", its product fixed): the product, the lower
// limit, an optional upper limit above it, the automatic reorder with its quantity and days, and whether the rule
// is on. A new rule is offered only the products without a loaded rule. It closes accepted once the server took
// the rule and the list has been read again; numbers that do not read are refused with their field's message.
class AlertRuleDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The products asked for at once (one page).
    static constexpr int kProductLimit = 500;
    static constexpr int kDaysMaxLength = 4;

    AlertRuleDialog(ErpApiClient &api, AlertRuleListController &list, std::optional<StockAlertRule> existing,
                    QWidget *parent = nullptr);
    ~AlertRuleDialog() override;

    // A limit as the editor shows it: a whole number without decimals ("5"), else its shortest text ("2.5").
    static QString limitText(double value);
    // The upper limit as the editor shows it: its shortest text with ".0" on whole values ("100.0") when it is set
    // and above 0, else empty.
    static QString upperLimitText(const std::optional<double> &value);

    bool isEditing() const { return m_existing.has_value(); }
    bool loadingProducts() const { return m_options->loading(); }
    // The products the picker offers: all when editing; else those without a loaded rule.
    QList<ProductOption> selectable() const;
    // The first refusal of the form as it stands, shown on its field; none when it may be sent.
    std::optional<QString> check();
    // What the form sends (after check()).
    StockAlertRuleDraft draft() const;

private:
    void buildUi();
    void fillProducts();
    void redraw();
    QCoro::Task<void> loadProducts();
    QCoro::Task<void> save();
    QCoro::Task<FormOutcome> send(StockAlertRuleDraft draft);

    QPointer<AlertRuleListController> m_list;
    std::optional<StockAlertRule> m_existing;
    ProductOptionSource *m_options;

    QProgressBar *m_productsLoading = nullptr;
    QComboBox *m_product = nullptr;
    ErpField *m_productField = nullptr;
    QLabel *m_allTaken = nullptr;
    QLabel *m_cap = nullptr;
    QWidget *m_productsFailed = nullptr;
    QLabel *m_productsFailedText = nullptr;
    QLineEdit *m_min = nullptr;
    QLineEdit *m_max = nullptr;
    QLineEdit *m_reorder = nullptr;
    QLineEdit *m_days = nullptr;
    ErpField *m_minField = nullptr;
    ErpField *m_maxField = nullptr;
    ErpField *m_reorderField = nullptr;
    ErpField *m_daysField = nullptr;
    QWidget *m_reorderRow = nullptr;
    MasterSwitchRow *m_autoReorder = nullptr;
    MasterSwitchRow *m_enabled = nullptr;
};
