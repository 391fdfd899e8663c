#pragma once

#include "erp_ui/print/print_models.h"

#include <QList>
#include <QWidget>

#include <optional>

class ErpBusyRing;
class ErpChipGroup;
class ErpTextLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;

// The body of the receipt print dialog: the paper sizes, the store's printers, the outcome of the last push
// and the two ways to print (the system print of a signed receipt page, and the push to the printers the
// server drives). It holds what it is given and calls no server: the dialog reads the printers, keeps the
// paper, the busy flag, the error and the last result, sets them here and acts on the three signals.
class PrintReceiptPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PrintReceiptPanel(QWidget *parent = nullptr);

    void setPrinters(const QList<ErpPrinter> &printers);
    QList<ErpPrinter> printers() const { return m_printers; }
    // The chosen paper: its chip is selected, the hint and the system print button name it.
    void setPaper(ErpPaperSize paper);
    ErpPaperSize paper() const { return m_paper; }
    // The printers are being read: a small spinner beside the heading, no empty note and no hint.
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    // A print action runs: the chips and both buttons are disabled, the push button turns a spinner.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // The failure of the last server call, shown in red above the printers.
    void setError(const std::optional<QString> &error);
    void setLastResult(const std::optional<ErpPrintResult> &result);

    // Some printer is active and reached through the cloud or the network.
    bool hasPushable() const;
    // The push button's icon is the turning spinner (while busy).
    bool showsPushSpinner() const;

signals:
    void paperChosen(ErpPaperSize paper);
    void pushRequested();
    void systemPrintRequested();

private:
    void refreshPaper();
    void refreshPrinters();
    void refreshResult();
    void refreshActions();

    QList<ErpPrinter> m_printers;
    ErpPaperSize m_paper = ErpPaperSize::a4;
    bool m_loading = false;
    bool m_busy = false;
    std::optional<QString> m_error;
    std::optional<ErpPrintResult> m_lastResult;

    ErpChipGroup *m_chips;
    ErpTextLabel *m_paperHint;
    ErpBusyRing *m_loadingRing;
    ErpTextLabel *m_errorLabel;
    QWidget *m_errorBox;
    QVBoxLayout *m_printerRows;
    QWidget *m_resultBox;
    QVBoxLayout *m_resultLines;
    QPushButton *m_systemPrint;
    QPushButton *m_push;
    QVariantAnimation *m_pushTurn;
    ErpTextLabel *m_pushHint;
};
