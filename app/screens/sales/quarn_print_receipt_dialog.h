#pragma once

#include "erp_core/print/print_api.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>

#include <optional>

class PrintReceiptPanel;
class QPushButton;

// "打印单据": the receipt of one sale, through the system browser (a signed receipt page for the chosen paper)
// or pushed to the store's cloud and network printers. The paper starts at A4 each time it opens. A click
// outside or "关闭" closes it, also while a request runs; late answers are then ignored.
class QuarnPrintReceiptDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    QuarnPrintReceiptDialog(ErpApiClient &api, qint64 saleId, QWidget *parent = nullptr);

    // Opens the dialog over parent and completes when it has closed.
    static QCoro::Task<void> ask(QWidget *parent, ErpApiClient &api, qint64 saleId);

    PrintReceiptPanel *panel() const { return m_panel; }
    QPushButton *closeButton() const { return m_close; }
    qint64 saleId() const { return m_saleId; }
    ErpPaperSize paper() const { return m_paper; }
    bool isLoading() const { return m_loading; }
    // A print request runs: the chips and both print buttons are disabled; closing stays possible.
    bool isPrinting() const { return m_printing; }
    std::optional<ErpPrintResult> lastResult() const { return m_lastResult; }

    // The message of a system print that opened (or did not open) the browser.
    static QString browserMessage(bool opened, ErpPaperSize paper);

Q_SIGNALS:
    void stateChanged();

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QCoro::Task<void> loadPrinters();
    QCoro::Task<void> systemPrint();
    QCoro::Task<void> push();
    void setPrinting(bool printing);
    void setResult(std::optional<ErpPrintResult> result);
    void refit();

    PrintApi m_print;
    qint64 m_saleId;
    ErpPaperSize m_paper = ErpPaperSize::a4;
    bool m_loading = true;
    bool m_printing = false;
    std::optional<ErpPrintResult> m_lastResult;
    PrintReceiptPanel *m_panel;
    QPushButton *m_close;
};
