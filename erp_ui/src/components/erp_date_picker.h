#pragma once

#include <QCoroTask>
#include <QDate>
#include <QDialog>

#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;

// Date pickers of the console: Chinese (China), days outside [firstDate, lastDate] cannot be picked, an
// optional help text on top. Await them with erpAwaitDialog (never WA_DeleteOnClose); on Accepted read
// the getter, then deleteLater(). Dismissing (Esc, "取消", the close button) answers nothing: the getter stays
// empty and the caller changes nothing.
//
//   auto *dlg = new ErpDatePickerDialog(this, initial, QDate(2000, 1, 1), QDate::currentDate().addDays(3650));
//   QPointer<ErpDatePickerDialog> guard(dlg);
//   const int result = co_await erpAwaitDialog(dlg);
//   if (guard && result == QDialog::Accepted) use(*dlg->selectedDate());
//   if (guard) guard->deleteLater();
class ErpDatePickerDialog : public QDialog
{
    Q_OBJECT
public:
    // An initial day outside the limits opens on the nearest allowed day; a last day before the first is
    // taken as the first.
    ErpDatePickerDialog(QWidget *parent, QDate initialDate, QDate firstDate, QDate lastDate,
                        const QString &helpText = {});

    // The picked day, once accepted.
    std::optional<QDate> selectedDate() const { return m_result; }
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_last; }
    QCalendarWidget *calendar() const { return m_calendar; }

    // Picks a day as a click on it would; false (and nothing changes) outside the limits.
    bool chooseDay(QDate day);
    QDate currentDay() const;

    void accept() override;

private:
    QCalendarWidget *m_calendar;
    QLabel *m_header;
    QDate m_first, m_last;
    std::optional<QDate> m_result;
};

// Opens the day picker over parent (named objectName when one is given), waits and answers the picked day; none
// when it was dismissed or went with its parent:
//   const auto day = co_await erpPickDate(this, shown, QDate(2020, 1, 1), QDate::currentDate(), {}, name);
QCoro::Task<std::optional<QDate>> erpPickDate(QWidget *parent, QDate initialDate, QDate firstDate, QDate lastDate,
                                              QString helpText = {}, QString objectName = {});

// The one date-range picker: click the first day, then the last (clicking a day before the first starts
// over from it). It opens on a given range or on none. Confirming with only a first day picked answers a
// one-day range.
//
//   auto *dlg = new ErpDateRangePickerDialog(this, QDate(2020, 1, 1), QDate::currentDate().addDays(1),
//                                            std::nullopt, QStringLiteral("选择退货日期范围"));
//   dlg->open(); … co_await qCoro(dlg, &QDialog::finished) …
//   if (auto range = dlg->selectedRange()) setRange(range->first, range->second);
class ErpDateRangePickerDialog : public QDialog
{
    Q_OBJECT
public:
    using Range = std::pair<QDate, QDate>;

    ErpDateRangePickerDialog(QWidget *parent, QDate firstDate, QDate lastDate,
                             std::optional<Range> initialRange = std::nullopt, const QString &helpText = {});

    // The picked first and last day, once accepted.
    std::optional<Range> selectedRange() const { return m_result; }
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_last; }
    QCalendarWidget *calendar() const { return m_calendar; }

    // As a click on the day: false (and nothing changes) outside the limits.
    bool chooseDay(QDate day);
    QDate pendingStart() const { return m_start; }
    QDate pendingEnd() const { return m_end; }
    QPushButton *confirmButton() const { return m_ok; }

    void accept() override;

private:
    void refresh();

    QCalendarWidget *m_calendar;
    QLabel *m_header;
    QPushButton *m_ok;
    QDate m_first, m_last;
    QDate m_start, m_end;
    std::optional<Range> m_result;
};

// Opens the range picker over parent (named objectName when one is given), waits and answers the picked range;
// none when it was dismissed or went with its parent. The whole round of a list page's date button:
//   const auto range = co_await erpPickDateRange(this, QDate(2020, 1, 1), lastDay, std::nullopt, help, name);
QCoro::Task<std::optional<ErpDateRangePickerDialog::Range>>
erpPickDateRange(QWidget *parent, QDate firstDate, QDate lastDate,
                 std::optional<ErpDateRangePickerDialog::Range> initialRange = std::nullopt, QString helpText = {},
                 QString objectName = {});
