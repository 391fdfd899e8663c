#pragma once

#include "app/models/stock_check.h"
#include "app/state/stock/stock_check_sheet_loader.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ErpApiClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class StockCheckController;
class StockCheckSheetView;

// "新增盘点": the warehouse to count, its whole stock as the sheet (every page of it; while it loads the sheet
// cannot be sent), products added by hand, a counted quantity and a reason per line, and the count sent as a
// draft ("存为草稿") or started ("开始盘点"). A blank count is sent as the book quantity; a count that does not
// read as a number stops the sending and is named. Another warehouse starts a new sheet. Closes accepted once
// the server took the count; while it is sent nothing closes it.
class StockCheckCreateDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    static constexpr int kStockPageSize = StockCheckSheetLoader::kPageSize;

    StockCheckCreateDialog(ErpApiClient &api, StockCheckController *controller, QWidget *parent = nullptr);
    ~StockCheckCreateDialog() override;

    // Opens the dialog over parent and answers true when a count was created.
    static QCoro::Task<bool> ask(QWidget *parent, ErpApiClient &api, StockCheckController *controller);

    std::optional<qint64> warehouseId() const { return m_warehouseId; }
    QString checkMode() const { return m_checkMode; }
    QString status() const { return m_status; }
    bool isLoading() const { return m_stock->loading(); }
    QList<StockCheckLine> lines() const;
    StockCheckSheetView *sheet() const { return m_sheet; }
    // "共 N 个商品　已填 M", over the whole sheet.
    QString counterText() const;

    QSize sizeHint() const override;

private:
    void buildUi();
    void redraw();
    void chooseWarehouse(std::optional<qint64> id);
    void loadStock();
    QCoro::Task<void> addManual();
    QCoro::Task<void> submit(QString status);
    QCoro::Task<FormOutcome> send();

    ErpApiClient &m_api;
    QPointer<StockCheckController> m_controller;
    std::optional<qint64> m_warehouseId;
    QString m_checkMode = QStringLiteral("full");
    QString m_status = QStringLiteral("pending");
    StockCheckSheetLoader *m_stock;

    QComboBox *m_warehouse = nullptr;
    QComboBox *m_mode = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_reload = nullptr;
    QStackedWidget *m_tableStack = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_noLines = nullptr;
    StockCheckSheetView *m_sheet = nullptr;
    QLineEdit *m_notes = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_draft = nullptr;
    QPushButton *m_start = nullptr;
};
