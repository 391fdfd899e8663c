#pragma once

#include "app/screens/orders/quarn_wechat_pay_dialog.h"
#include "app/state/orders/order_draft_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class ErpApiClient;
class ErpBanner;
class ErpCard;
class ErpChipGroup;
class ErpGlobalScanner;
class ErpMoney;
class ErpPage;
class ErpSession;
class OrderLineTable;
class OrderNumberField;
class OrderProductFinder;
class QBoxLayout;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;

// The one order-entry page, for sales and for purchases. It is pushed as a full page (ErpPageRoute::push) and
// answers true after a successful save, false on "取消" (an invalid answer when the user went back).
//
// Products come on by search, by Enter in the search field, or by a barcode scanner, whether or not the search
// field has the focus (a scan while another field has it types into that field). A sale paid by WeChat is
// collected in the WeChat Pay dialog; once collected, the payment stays on the order until it is saved:
// "重来" and another payment method are refused, and leaving asks first. While the save runs nothing can be
// left or sent again; a save whose outcome is unknown asks before it is sent a second time.
class OrderCreatePage : public QWidget
{
    Q_OBJECT
public:
    // The panes stand side by side in a window at least this wide; narrower, they stack in one scrolling column.
    static constexpr int kSideBySideFrom = 980;
    static constexpr int kRightPaneWidth = 340;
    static constexpr int kStackedLeftHeight = 460;
    // Below this height the lines card keeps a fixed height and the left pane scrolls.
    static constexpr int kShortLeftBelow = 300;
    // The header card's two choices stand side by side from this width.
    static constexpr int kChoicesSideBySideFrom = 560;

    OrderCreatePage(ErpApiClient &api, ErpSession &session, OrderKind kind, QWidget *parent = nullptr);
    ~OrderCreatePage() override;

    OrderKind kind() const { return m_kind; }
    OrderDraftController *draft() const { return m_draft; }
    OrderProductFinder *finder() const { return m_finder; }
    OrderLineTable *lineTable() const { return m_lines; }
    ErpGlobalScanner *scanner() const { return m_scanner; }
    std::optional<QString> error() const;
    bool isSaving() const { return m_saving; }
    bool panesSideBySide() const { return m_sideBySide; }
    // A WeChat charge a payment dialog left unsettled: the next "去收款" checks it before charging anew.
    std::optional<QuarnWechatPayUnsettled> unsettledCharge() const { return m_unsettled; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeaderCard();
    QWidget *buildLinesCard();
    ErpCard *buildAmountsCard();
    void placePanes();
    void placeLeftHeight();
    int stackedLeftHeight() const;
    void onDraftChanged();
    void fillChoices();
    void redrawAmounts();
    void redrawPayment();
    void setError(const std::optional<QString> &message);
    void updateLeaving();
    void setSaving(bool saving);

    void scanAdd(const QString &code);
    void setPayMethod(const QString &code);
    void redo();
    void quickAmount(double value);
    QCoro::Task<void> loadOptions();
    QCoro::Task<void> startWechatPay();
    QCoro::Task<void> submit();
    QCoro::Task<void> leave();

    ErpApiClient &m_api;
    ErpSession &m_session;
    OrderKind m_kind;
    OrderDraftController *m_draft;
    bool m_saving = false;
    bool m_collecting = false;
    bool m_saveUncertain = false;
    std::optional<QuarnWechatPayUnsettled> m_unsettled;
    bool m_sideBySide = false;
    bool m_shortLeft = false;
    bool m_placed = false;

    ErpGlobalScanner *m_scanner = nullptr;
    ErpPage *m_frame = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_saveAction = nullptr;
    ErpBanner *m_error = nullptr;
    QWidget *m_left = nullptr;
    QScrollArea *m_leftScroll = nullptr;
    QWidget *m_right = nullptr;
    QScrollArea *m_rightScroll = nullptr;
    QStackedWidget *m_panes = nullptr;
    ErpCard *m_amountsCard = nullptr;
    QBoxLayout *m_sideRow = nullptr;
    QScrollArea *m_stackScroll = nullptr;
    QWidget *m_stackHost = nullptr;
    QBoxLayout *m_stackColumn = nullptr;

    QComboBox *m_warehouse = nullptr;
    QComboBox *m_partner = nullptr;
    ErpCard *m_linesCard = nullptr;
    OrderProductFinder *m_finder = nullptr;
    OrderLineTable *m_lines = nullptr;

    QLabel *m_subtotal = nullptr;
    OrderNumberField *m_discount = nullptr;
    ErpMoney *m_total = nullptr;
    OrderNumberField *m_received = nullptr;
    QWidget *m_quickRow = nullptr;
    QList<double> m_quickValues;
    QWidget *m_balanceRow = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QLabel *m_balance = nullptr;
    ErpChipGroup *m_methods = nullptr;
    QStackedWidget *m_wechat = nullptr;
    QPushButton *m_collect = nullptr;
    QLabel *m_collected = nullptr;
    QPushButton *m_redo = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_saveButton = nullptr;
    QVariantAnimation *m_spin = nullptr;
};
