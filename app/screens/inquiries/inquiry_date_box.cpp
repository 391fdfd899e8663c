/*
 * A button that shows an optional date and lets the user pick one in a dialog. setDate() is the
 * one place where the date and its look change; pick() awaits the picker and calls it only for an
 * accepted date, so cancelling keeps the old one.
 */
#include "inquiry_date_box.h"

#include "app/models/biz_extra.h"
#include "erp_ui/components/erp_date_picker.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

namespace {
// Both count from today: on 1 March 2025 an empty box opens the picker at 8 March, with 1 March
// 2026 as the last day passed.
constexpr int kDaysAhead = 365;
constexpr int kFirstShownAhead = 7;
} // namespace

InquiryDateBox::InquiryDateBox(const QString &emptyText, QWidget *parent)
    : QPushButton(parent)
    , m_emptyText(emptyText)
{
    setMinimumHeight(ErpMetrics::fieldHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 8, 0);
    m_text = erpLabel(QString(), ErpText::mono(13), ErpTheme::semantic().textFaint, this);
    // Lets clicks on the label reach the button beneath.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 1);
    auto *calendar = new QLabel(this);
    calendar->setPixmap(
        ErpIcons::pixmap(QStringLiteral("calendar_today"), ErpTheme::semantic().textMuted, 16, devicePixelRatioF()));
    calendar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(calendar);
    // Needs m_text to exist, as it writes the empty text into it.
    setDate(std::nullopt);
}

void InquiryDateBox::setDate(std::optional<QDate> date)
{
    m_date = date;
    m_text->setText(shownText());
    m_text->setFont(m_date ? ErpText::mono(13).font() : ErpText::bodySmall().font());
    erpSetLabelColor(m_text, m_date ? ErpTheme::current().text : ErpTheme::semantic().textFaint);
}

QString InquiryDateBox::shownText() const
{
    return m_date ? DateTimeRangeValue::fmt(*m_date) : m_emptyText;
}

QCoro::Task<bool> InquiryDateBox::pick()
{
    QPointer<InquiryDateBox> self(this);
    // Read once, so the dates passed below agree even around midnight.
    const QDate today = QDate::currentDate();
    auto *picker = new ErpDatePickerDialog(window(), m_date.value_or(today.addDays(kFirstShownAhead)), today,
                                           today.addDays(kDaysAhead));
    QPointer<ErpDatePickerDialog> guard(picker);
    const int result = co_await erpAwaitDialog(picker);
    if (!guard)
        co_return false;
    const std::optional<QDate> picked = picker->selectedDate();
    // Comes after the date is read and before the checks, so the picker is released on each path
    // below.
    picker->deleteLater();
    if (!self || result != QDialog::Accepted || !picked)
        co_return false;
    setDate(picked);
    co_return true;
}
