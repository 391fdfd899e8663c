#pragma once

#include "app/models/stock_overview.h"
#include "app/state/stock/stock_adjust_controller.h"
#include "erp_core/api/erp_api_client.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class ErpSegmentedButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QWidget;

// Raises or lowers one product's stock in one warehouse through "/stock/adjust". Locked (always with a row):
// product and warehouse are the row's and shown read-only; unlocked: both are picked, a row only presets them.
// Closes accepted after the server took the adjustment, rejected on "取消" or the close button; while the
// request runs it cannot be closed at all.
class StockAdjustDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    using Option = StockAdjustOption;
    static constexpr int kOptionLimit = StockAdjustController::kOptionLimit;

    StockAdjustDialog(ErpApiClient &api, std::optional<StockRow> row, bool locked, QWidget *parent = nullptr);
    ~StockAdjustDialog() override;

    // Opens the dialog over parent and answers true when an adjustment was saved.
    static QCoro::Task<bool> ask(QWidget *parent, ErpApiClient *api, std::optional<StockRow> row, bool locked);

    // The quantity field keeps the leading part of what is typed or pasted that reads as digits, at most one
    // decimal point and at most two decimals ("1.234" -> "1.23", "12a" -> "12").
    static QString cutQuantity(const QString &text);

    bool isLocked() const { return m_locked; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return isBusy(); }
    // The refusal shown in the banner.
    std::optional<QString> error() const;
    std::optional<qint64> productId() const { return m_productId; }
    std::optional<qint64> warehouseId() const { return m_warehouseId; }
    bool increase() const { return m_increase; }
    QList<Option> products() const { return m_products; }
    QList<Option> warehouses() const { return m_warehouses; }

private:
    void bootstrap();
    void optionsArrived();
    void refuse(const QString &message);
    QCoro::Task<void> submit();
    QCoro::Task<FormOutcome> send();
    void buildUi();
    QWidget *lockedBox(const QString &name, const QString &value, const QString &second);
    void fillPicker(QComboBox *box, const QList<Option> &options, std::optional<qint64> chosen,
                    const QString &presetName);
    void redraw();

    StockAdjustController *m_source;
    std::optional<StockRow> m_row;
    bool m_locked;

    QList<Option> m_products;
    QList<Option> m_warehouses;
    std::optional<qint64> m_productId;
    std::optional<qint64> m_warehouseId;
    bool m_increase = true;
    bool m_loading = true;
    int m_pendingOptions = 0;

    QComboBox *m_productBox = nullptr;
    QComboBox *m_warehouseBox = nullptr;
    QLineEdit *m_quantity = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QLabel *m_reasonCounter = nullptr;
    QProgressBar *m_progress = nullptr;
    ErpSegmentedButton *m_mode = nullptr;
};
