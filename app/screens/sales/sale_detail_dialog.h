#pragma once

#include "app/models/sale.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class ErpApiClient;
class ErpStatusBadge;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class SaleListController;
struct SaleActionOutcome;

// One sale in full: document data, amounts with discounts, debt and profit, its lines with their profit,
// and the four actions (print, cancel, return, confirm the shipment). It sends nothing itself: every request
// goes through the sales page's controller, which reads the list again after each change. It answers
// nothing and closes only by its close button or Esc; the opener refreshes its list once it has closed.
class SaleDetailDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    SaleDetailDialog(ErpApiClient &api, Sale sale, SaleListController *controller, QWidget *parent = nullptr);
    ~SaleDetailDialog() override;

    // Opens the dialog over parent and completes when it has closed.
    static QCoro::Task<void> ask(QWidget *parent, ErpApiClient &api, Sale sale, SaleListController *controller);

    const Sale &sale() const { return m_sale; }
    bool isLoading() const { return m_loading; }
    // An action runs: every footer button is disabled.
    bool isRunning() const { return m_running; }
    std::optional<QString> loadError() const { return m_loadError; }

    // The warning of the cancel question for a sale in this status.
    static QString cancelWarning(SaleStatus status);
    static QString confirmQuestion();

Q_SIGNALS:
    // After every change of what is shown (a load answered, an action started or ended).
    void stateChanged();

private:
    QWidget *buildHeader();
    QWidget *buildFooter();
    void render();
    QWidget *documentCard();
    QWidget *amountCard();
    QWidget *itemsCard();
    QWidget *alertBox(const QColor &color, const QString &icon, const QString &text, const QString &name);

    QCoro::Task<void> loadDetail();
    enum class Action { confirm, cancel, giveBack };
    // One action under the running flag; a cancel sends m_reason, a return m_returnLines.
    QCoro::Task<void> run(Action action);
    QCoro::Task<void> confirmSale();
    QCoro::Task<void> cancelSale();
    QCoro::Task<void> returnGoods();
    QCoro::Task<void> printReceipt();

    ErpApiClient &m_api;
    Sale m_sale;
    QPointer<SaleListController> m_controller;
    bool m_loading = true;
    bool m_running = false;
    std::optional<QString> m_loadError;
    quint64 m_loadSeq = 0;
    QString m_reason;
    QList<SaleReturnLine> m_returnLines;

    QLabel *m_orderNo = nullptr;
    ErpStatusBadge *m_badge = nullptr;
    QLabel *m_meta = nullptr;
    QProgressBar *m_progress = nullptr;
    QVBoxLayout *m_content = nullptr;
    QLabel *m_returnedNote = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_return = nullptr;
    QPushButton *m_confirm = nullptr;
};

// The question before a sale is cancelled: the warning for its status and an optional reason of at most 200
// characters. Accepted answers the reason as typed (it may be empty); any other dismissal answers nothing.
class SaleCancelDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    static constexpr int kReasonLimit = 200;

    SaleCancelDialog(const QString &warning, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> ask(QWidget *parent, QString warning);

    QString reason() const;
    QLineEdit *reasonField() const { return m_reason; }

private:
    QLineEdit *m_reason;
    QLabel *m_count;
};
