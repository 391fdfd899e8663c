/*
 * Shows a sale's receipt options in a popup and carries out the print the user picks. The printer
 * list is requested once the event loop turns. After that, printing through the browser and
 * pushing to printers take the same path: m_printing bars a second request, the old outcome is
 * cleared, the request is awaited, and the new outcome is stored before the bar is lifted. The
 * panel only displays and reports; paper, busy state and result live in the dialog and are handed
 * to the panel whenever they change.
 */
#include "quarn_print_receipt_dialog.h"

#include "app/platform/erp_platform.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/print/print_receipt_panel.h"
#include "erp_ui/tokens/erp_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// The width 420 + 2 * 20 = 460 is the panel's fixed width plus the left and right margins given to
// addBody, so these numbers go together.
QuarnPrintReceiptDialog::QuarnPrintReceiptDialog(ErpApiClient &api, qint64 saleId, QWidget *parent)
    : ErpDialogFrame(420 + 2 * 20, 720, 24, parent)
    , m_print(api)
    , m_saleId(saleId)
    , m_panel(new PrintReceiptPanel(this))
{
    setObjectName(QStringLiteral("printReceiptDialog"));
    // A popup closes at a click outside it, as this dialog may.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    addHeader(nullptr, QStringLiteral("打印单据"));
    QVBoxLayout *body = addBody({20, 16, 20, 8}, true);
    m_panel->setFixedWidth(420);
    m_panel->setPaper(m_paper);
    m_panel->setLoading(true);
    body->addWidget(m_panel);

    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(20, 8, 16, 14);
    foot->addStretch(1);
    m_close = erpButton(QStringLiteral("关闭"), QString(), ErpButtonKind::text, this);
    m_close->setObjectName(QStringLiteral("printReceiptClose"));
    foot->addWidget(m_close);
    rootLayout()->addLayout(foot);
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);

    // The panel reports a choice, and the dialog stores it before handing it back, so the chip
    // shown and the paper systemPrint() reads stay the same.
    connect(m_panel, &PrintReceiptPanel::paperChosen, this, [this](ErpPaperSize paper) {
        m_paper = paper;
        m_panel->setPaper(paper);
        Q_EMIT stateChanged();
    });
    connect(m_panel, &PrintReceiptPanel::systemPrintRequested, this, [this] { systemPrint(); });
    connect(m_panel, &PrintReceiptPanel::pushRequested, this, [this] { push(); });

    // The panel's first chip would take the focus as the window opens; the way out is a better start.
    m_close->setFocus();
    // Deferred so that whoever creates the dialog can connect to stateChanged first; with this as
    // context, the call is dropped if the dialog is deleted before.
    QTimer::singleShot(0, this, [this] { loadPrinters(); });
}

QString QuarnPrintReceiptDialog::browserMessage(bool opened, ErpPaperSize paper)
{
    if (!opened)
        return QStringLiteral("无法打开浏览器");
    return QStringLiteral("已在浏览器打开，请在打印对话框中选择「") + paper.label() + QStringLiteral("」");
}

void QuarnPrintReceiptDialog::setPrinting(bool printing)
{
    m_printing = printing;
    m_panel->setBusy(printing);
    Q_EMIT stateChanged();
}

// An empty result wipes the previous outcome. No stateChanged is emitted here; the setPrinting()
// call that follows in both print paths does that.
void QuarnPrintReceiptDialog::setResult(std::optional<ErpPrintResult> result)
{
    m_lastResult = std::move(result);
    m_panel->setLastResult(m_lastResult);
    refit();
}

void QuarnPrintReceiptDialog::refit()
{
    // The printers and the outcome make the panel taller: the dialog grows with it once laid out.
    if (isVisible())
        QTimer::singleShot(0, this, [this] { fitToContent(); });
}

QCoro::Task<void> QuarnPrintReceiptDialog::loadPrinters()
{
    // The dialog may be deleted during the wait. This pointer lives in the coroutine, so it can be
    // tested before any member is touched.
    QPointer<QuarnPrintReceiptDialog> self(this);
    const ErpPrinterList list = co_await m_print.printers();
    if (!self || isClosed())
        co_return;
    m_panel->setPrinters(list.printers);
    m_panel->setError(list.error);
    m_loading = false;
    m_panel->setLoading(false);
    refit();
    Q_EMIT stateChanged();
}

QCoro::Task<void> QuarnPrintReceiptDialog::systemPrint()
{
    if (m_printing)
        co_return;
    QPointer<QuarnPrintReceiptDialog> self(this);
    // A copy, so that the link requested and the message shown name the same paper whatever
    // happens to m_paper during the wait.
    const ErpPaperSize paper = m_paper;
    setResult(std::nullopt);
    setPrinting(true);
    const ErpReceiptUrl answer = co_await m_print.signedReceiptUrl(m_saleId, paper);
    if (!self || isClosed())
        co_return;
    ErpPrintResult result;
    if (!answer.url) {
        result.ok = false;
        result.message = answer.error.value_or(QStringLiteral("取打印链接失败"));
    } else {
        // Only http and https pages reach the browser (the launcher refuses anything else).
        const QUrl url(*answer.url, QUrl::StrictMode);
        // Validity is tested first: a malformed address never gets to the launcher and is reported
        // as a browser that did not open.
        result.ok = url.isValid() && ErpPlatform::launchUrl(url);
        result.message = browserMessage(result.ok, paper);
    }
    // The result is stored before the busy state ends, so a listener to stateChanged that sees
    // isPrinting() false already finds the new lastResult().
    setResult(result);
    setPrinting(false);
}

QCoro::Task<void> QuarnPrintReceiptDialog::push()
{
    if (m_printing)
        co_return;
    QPointer<QuarnPrintReceiptDialog> self(this);
    setResult(std::nullopt);
    setPrinting(true);
    const ErpPrintResult result = co_await m_print.pushSaleReceipt(m_saleId);
    if (!self || isClosed())
        co_return;
    setResult(result);
    setPrinting(false);
}

void QuarnPrintReceiptDialog::mousePressEvent(QMouseEvent *e)
{
    // A popup sees the click outside it first: that closes it.
    if (!rect().contains(e->position().toPoint())) {
        reject();
        return;
    }
    ErpDialogFrame::mousePressEvent(e);
}

QCoro::Task<void> QuarnPrintReceiptDialog::ask(QWidget *parent, ErpApiClient &api, qint64 saleId)
{
    co_await erpAsk(new QuarnPrintReceiptDialog(api, saleId, parent));
}
