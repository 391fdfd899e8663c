#pragma once

#include "app/models/pos_ops.h"
#include "app/screens/list/erp_data_table.h"
#include "erp_ui/layout/erp_page.h"

#include <QCoroTask>

#include <optional>

class ErpApiClient;
class ErpCard;
class ErpPagedListBody;
class ErpSession;
class ListPageScaffold;
class QLabel;
class QPushButton;
class QStackedWidget;
class ShiftController;

// "pos.shift": whether a shift is open at the till and how it goes, the last 20 shifts with their takings and
// the cash difference found at closing, and opening or closing a shift in its dialog. No timer: the state is
// read again by "刷新" and after an open or a close.
class PosShiftPage : public ErpPage
{
    Q_OBJECT
public:
    // Columns of the history.
    enum Column { Date, Cashier, Period, Count, Sales, Received, Difference, State };

    PosShiftPage(ErpApiClient &api, ErpSession &session, QWidget *parent = nullptr);
    ~PosShiftPage() override;

    ShiftController *controller() const { return m_controller; }
    ErpDataTable<StaffShift> *historyTable() const { return m_table; }
    ErpPagedListBody *historyBody() const { return m_body; }

    // The time of a date and time: the text after the last space, cut to 5 characters ("08:30"); "—" for none.
    static QString shortTime(const std::optional<QString> &time);
    // The "差额" text of a closed shift: "对得上", "+12.50" or "-3.00".
    static QString differenceText(const StaffShift &shift);

private:
    QWidget *buildBody();
    QWidget *buildCurrentCard();
    QWidget *buildHistoryCard();
    void rebuild();
    QCoro::Task<void> openShiftFlow();
    QCoro::Task<void> closeShiftFlow();

    ShiftController *m_controller;
    ListPageScaffold *m_parts = nullptr;
    QPushButton *m_openAction = nullptr;
    QPushButton *m_closeAction = nullptr;

    ErpCard *m_errorCard = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QStackedWidget *m_current = nullptr;
    QWidget *m_openFace = nullptr;
    QWidget *m_idleFace = nullptr;
    QWidget *m_unknownFace = nullptr;
    QLabel *m_shiftLine = nullptr;
    QList<QLabel *> m_figures; // live sales, count, float, cash, online
    QPushButton *m_cardOpen = nullptr;

    QWidget *m_historyHead = nullptr;
    QLabel *m_historyTotal = nullptr;
    ErpDataTable<StaffShift> *m_table = nullptr;
    ErpPagedListBody *m_body = nullptr;
};
