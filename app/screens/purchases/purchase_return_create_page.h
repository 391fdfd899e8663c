#pragma once

#include "app/models/purchase_return.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpBanner;
class ErpCard;
class ErpElidedLabel;
class ErpErrorCard;
class ErpPage;
class PurchaseListController;
class PurchaseReturnListController;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVariantAnimation;

// The full page of a new purchase return, pushed from the returns list. The user picks a completed purchase,
// the page asks what of it may still go back, every returnable line starts at its whole maximum, and the user
// lowers quantities, adds a freight and notes and submits after a confirmation. Warehouse, supplier, prices
// and units come from the purchase.
//
// A new pick drops the previous purchase's lines at once: nothing can be sent against it while the next one
// loads. A quantity or freight text that does not read as a number blocks the submit and is named in the
// summary (an empty quantity is "not returned", an empty freight 0). While the return is sent the page cannot
// be left. A send without a clear answer is not offered again blindly: the lines are read anew first.
// Answers true once the server took the return; leaving otherwise answers nothing.
class PurchaseReturnCreatePage : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSummaryWidth = 320;

    explicit PurchaseReturnCreatePage(ErpApiClient &api, QWidget *parent = nullptr);
    ~PurchaseReturnCreatePage() override;

    PurchaseListController *purchases() const { return m_purchaseCtrl; }
    PurchaseReturnListController *returns() const { return m_returnCtrl; }
    const std::optional<ReturnEligibility> &eligibility() const { return m_eligibility; }
    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_submitting; }
    std::optional<QString> loadError() const { return m_loadError; }
    std::optional<QString> submitError() const { return m_submitError; }
    std::optional<qint64> lastPurchaseId() const { return m_lastPurchaseId; }

    // The quantity field of a line of the eligibility (by its purchase line id), or nullptr.
    QLineEdit *quantityField(qint64 purchaseItemId) const;
    QLineEdit *freightField() const { return m_freight; }
    QPlainTextEdit *notesField() const { return m_notes; }

    // What the fields say. A quantity: the number typed, 0 for an empty or unreadable text (see
    // unreadableItems); a freight: 0 when empty, none when it does not read.
    double quantityOf(const ReturnableItem &item) const;
    QList<ReturnableItem> selectedItems() const;
    QList<ReturnableItem> overLimitItems() const;
    QList<ReturnableItem> unreadableItems() const;
    double itemsTotal() const;
    std::optional<double> freight() const;
    bool canSubmit() const;
    // The confirmation's message over the current figures.
    QString confirmText() const;
    // The body that a submit now would send.
    PurchaseReturnPayload payload() const;

    QCoro::Task<void> pickPurchase();
    QCoro::Task<void> loadEligibility(qint64 purchaseId);
    QCoro::Task<void> submit();

private:
    QWidget *buildSourceCard();
    QWidget *buildItemsCard();
    QWidget *buildSummary();
    void rebuildLines();
    void redraw();
    void redrawBanner();
    QCoro::Task<void> load(qint64 purchaseId, std::optional<QString> keptMessage);
    void setSubmitting(bool submitting);

    struct Line {
        ReturnableItem item;
        QLineEdit *edit = nullptr;
        ErpElidedLabel *name = nullptr;
        QLabel *subtotal = nullptr;
    };
    const Line *lineOf(qint64 purchaseItemId) const;
    // Each line reads its own field: two lines that share an id are still two lines.
    static double quantityOf(const Line &line);
    static bool isOverLimit(const Line &line);
    enum class Reading { empty, number, unreadable };
    static Reading read(const QString &text, double *value);

    PurchaseReturnListController *m_returnCtrl;
    PurchaseListController *m_purchaseCtrl;
    std::optional<ReturnEligibility> m_eligibility;
    QList<Line> m_lines;
    bool m_loading = false;
    bool m_submitting = false;
    std::optional<QString> m_loadError;
    std::optional<QString> m_submitError;
    std::optional<qint64> m_lastPurchaseId;
    quint64 m_loadSeq = 0;

    ErpPage *m_frame = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_submitTop = nullptr;
    QVariantAnimation *m_spin = nullptr;
    QPushButton *m_pick = nullptr;
    QLabel *m_sourceNote = nullptr;
    QWidget *m_sourcePairs = nullptr;
    QLabel *m_sourceNumber = nullptr;
    QLabel *m_sourceSupplier = nullptr;
    QLabel *m_sourceWarehouse = nullptr;
    QLabel *m_sourceAmount = nullptr;
    ErpCard *m_loadingCard = nullptr;
    ErpErrorCard *m_errorCard = nullptr;
    ErpBanner *m_banner = nullptr;
    QWidget *m_itemsCard = nullptr;
    QGridLayout *m_grid = nullptr;
    QWidget *m_gridHost = nullptr;

    QLabel *m_count = nullptr;
    QLabel *m_detailTotal = nullptr;
    QLineEdit *m_freight = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    ErpBanner *m_overLimitNotice = nullptr;
    ErpBanner *m_unreadableNotice = nullptr;
    ErpBanner *m_submitNotice = nullptr;
    QLabel *m_cannotReturn = nullptr;
    QLabel *m_amount = nullptr;
    QPushButton *m_submitBottom = nullptr;
};
