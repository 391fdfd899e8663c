#pragma once

#include <QCoroTask>
#include <QDate>
#include <QPushButton>

#include <optional>

class QLabel;

// The date field of the inquiry dialogs: a field-like box showing the chosen day (year-month-day, mono) or a
// faint text while none is chosen, with a calendar icon; clicked() asks for a day. A chosen day can be
// changed, not cleared.
class InquiryDateBox : public QPushButton
{
    Q_OBJECT
public:
    InquiryDateBox(const QString &emptyText, QWidget *parent = nullptr);

    void setDate(std::optional<QDate> date);
    std::optional<QDate> date() const { return m_date; }
    QString shownText() const;

    // Asks for a day between today and a year ahead, opening on the chosen day or a week ahead; a picked day
    // becomes the box's date. Answers whether one was picked.
    QCoro::Task<bool> pick();

private:
    QString m_emptyText;
    std::optional<QDate> m_date;
    QLabel *m_text;
};
