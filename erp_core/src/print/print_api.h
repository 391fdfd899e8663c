#pragma once

#include "erp_ui/print/print_models.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class ErpApiClient;

// The store's active printers, or the error text of a failed read (with no printers).
struct ErpPrinterList {
    std::optional<QString> error;
    QList<ErpPrinter> printers;
};

// A signed receipt page for the system browser (always an http or https address), or the error text.
struct ErpReceiptUrl {
    std::optional<QString> error;
    std::optional<QString> url;
};

// Receipt printing through the server: its printers, a signed receipt page for the system browser, and a
// push of a sale's receipt to the printers the server drives. Never fails to its caller; a call may outlive
// the object that started it.
class PrintApi
{
public:
    explicit PrintApi(ErpApiClient &client);

    QCoro::Task<ErpPrinterList> printers() const;
    QCoro::Task<ErpReceiptUrl> signedReceiptUrl(qint64 saleId, ErpPaperSize paper) const;
    // Sent once: a repeated push would print the receipt twice.
    QCoro::Task<ErpPrintResult> pushSaleReceipt(qint64 saleId) const;

    // The readers of the answers, shared with the tests of odd answers.
    static QList<ErpPrinter> readPrinters(const QJsonObject &answer);
    static ErpReceiptUrl readReceiptUrl(const QJsonObject &answer);
    static ErpPrintResult readPushAnswer(const QJsonObject &answer);

private:
    QPointer<ErpApiClient> m_client;
};
