#pragma once

#include "erp_ui/components/erp_dialog_frame.h"
#include "erp_ui/layout/erp_page.h"

class CardListView;
class ErpApiClient;
class ErpField;
class ErpPagedListBody;
class ErpSegmentedButton;
class ErpSession;
class ListChipFilter;
class ListPageScaffold;
class PointLogController;
class QLabel;
class QLineEdit;
class QPushButton;

// "basic.pointLedger": the movements of the members' points, newest first, page by page as the list scrolls,
// filtered by type, with the points in circulation and the members holding points; "调整积分" adds points to
// one member or takes them away.
class PointLedgerPage : public ErpPage
{
    Q_OBJECT
public:
    PointLedgerPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PointLedgerPage() override;

    PointLogController *controller() const { return m_log; }
    CardListView *cards() const { return m_cards; }
    ErpPagedListBody *listBody() const { return m_body; }
    ListChipFilter *filter() const { return m_filter; }

    void openAdjust();

private:
    PointLogController *m_log;
    ListPageScaffold *m_parts = nullptr;
    CardListView *m_cards = nullptr;
    ErpPagedListBody *m_body = nullptr;
    ListChipFilter *m_filter = nullptr;
    QPushButton *m_adjust = nullptr;
};

// "调整积分": a member named by the number of its customer record, added or deducted points and a remark. It
// saves through the ledger and stays busy until the ledger has been read again from page 1. The number is looked up
// when it is typed ("pointAdjustMemberName" names the member, or the field says "未找到该会员"), and nothing is sent
// for a number whose member the dialog has not named yet: "确认" then looks it up, names it and waits for a second
// "确认".
class PointAdjustDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    static constexpr int kRemarkLimit = 255;

    PointAdjustDialog(PointLogController &log, QWidget *parent = nullptr);

    QLineEdit *memberInput() const { return m_member; }
    QLineEdit *pointsInput() const { return m_points; }
    QLineEdit *remarkInput() const { return m_remark; }
    ErpSegmentedButton *direction() const { return m_direction; }
    ErpField *memberField() const { return m_memberField; }
    ErpField *pointsField() const { return m_pointsField; }
    QLabel *remarkCounter() const { return m_counter; }
    QLabel *memberName() const { return m_memberName; }
    bool deducting() const;

    QCoro::Task<void> submit();

private:
    QCoro::Task<FormOutcome> send(qint64 memberId, qint64 points, QString remark, bool named);
    void lookUpTyped();
    void showLookup();

    PointLogController &m_log;
    QLineEdit *m_member = nullptr;
    QLineEdit *m_points = nullptr;
    QLineEdit *m_remark = nullptr;
    ErpSegmentedButton *m_direction = nullptr;
    ErpField *m_memberField = nullptr;
    ErpField *m_pointsField = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_memberName = nullptr;
};
