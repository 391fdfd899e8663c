/*
 * Builds two modal calendar dialogs, one answering a day and one a span of days, and the
 * coroutines that open them and hand back the answer. Both put together the same header, calendar
 * and button row, and hold their limits as an ordered pair of valid dates. Clicks change only the
 * calendar's selection or the pending days; the result is written in accept() alone, so a
 * dismissed dialog leaves it empty. The coroutines copy the result out while the dialog still
 * lives, then schedule its deletion.
 */
#include "erp_date_picker.h"

#include "erp_dialog_await.h"
#include "erp_text_label.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Fixed rather than taken from the system, so day names, first weekday and date texts agree on
// every machine.
const QLocale chinese(QLocale::Chinese, QLocale::China);

// Single M and d give no leading zero: 5 March 2024 reads 2024年3月5日.
QString dayText(QDate d)
{
    return chinese.toString(d, QStringLiteral("yyyy年M月d日"));
}

QCalendarWidget *makeCalendar(QWidget *parent, QDate first, QDate last)
{
    auto *cal = new QCalendarWidget(parent);
    cal->setObjectName(QStringLiteral("erpCalendar"));
    cal->setLocale(chinese);
    cal->setFirstDayOfWeek(chinese.firstDayOfWeek());
    cal->setGridVisible(false);
    cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cal->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    cal->setDateRange(first, last); // days outside cannot be clicked or reached by keyboard
    // Weekends in the normal text colour: the calendar marks nothing but the chosen days.
    QTextCharFormat weekend = cal->weekdayTextFormat(Qt::Monday);
    weekend.setForeground(ErpTheme::current().text);
    cal->setWeekdayTextFormat(Qt::Saturday, weekend);
    cal->setWeekdayTextFormat(Qt::Sunday, weekend);
    // The style's month arrows are its own bitmaps (one of them grey on the bar's teal): the kit's chevrons in the
    // bar's text colour instead.
    const QColor onBar = ErpTheme::current().onPrimary;
    // These are the object names Qt gives the arrow buttons inside its calendar, which has no
    // public accessor for them. Without a button of that name the style's arrow simply stays.
    const std::pair<const char *, ErpIconName> arrows[] = {{"qt_calendar_prevmonth", ErpIconName::chevronLeft},
                                                           {"qt_calendar_nextmonth", ErpIconName::chevronRight}};
    for (const auto &[name, icon] : arrows) {
        if (auto *arrow = cal->findChild<QToolButton *>(QLatin1String(name))) {
            arrow->setIcon(ErpIcons::icon(icon, onBar));
            arrow->setIconSize(QSize(22, 22));
            arrow->setAutoRaise(true);
        }
    }
    return cal;
}

QWidget *makeHeader(QDialog *dlg, const QString &help, QLabel **valueLabel)
{
    auto *box = new QWidget(dlg);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(20, 16, 20, 8);
    col->setSpacing(4);
    auto *helpLabel = new ErpTextLabel(help, ErpText::label(), ErpColorRole::muted, box);
    helpLabel->setObjectName(QStringLiteral("erpPickerHelp"));
    col->addWidget(helpLabel);
    auto *value = new ErpTextLabel(QString(), ErpText::titleLarge(), ErpColorRole::onSurface, box);
    value->setObjectName(QStringLiteral("erpPickerValue"));
    col->addWidget(value);
    *valueLabel = value;
    return box;
}

QHBoxLayout *makeButtons(QDialog *dlg, QPushButton **ok)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(20, 8, 20, 16);
    row->setSpacing(8);
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("取消"), dlg);
    cancel->setObjectName(QStringLiteral("erpPickerCancel"));
    erpSetButtonKind(cancel, ErpButtonKind::text);
    auto *confirm = new QPushButton(QStringLiteral("确定"), dlg);
    confirm->setObjectName(QStringLiteral("erpPickerOk"));
    erpSetButtonKind(confirm, ErpButtonKind::filled);
    confirm->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(confirm);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    // accept() is virtual, so the click reaches the picker's own override, which stores the result
    // before closing.
    QObject::connect(confirm, &QPushButton::clicked, dlg, &QDialog::accept);
    *ok = confirm;
    return row;
}
} // namespace

// m_last is compared with m_first, so m_first must stay declared before it. An invalid last day is
// no open end: it leaves m_first as the one day allowed, and with both limits invalid that is 1
// January 1900.
ErpDatePickerDialog::ErpDatePickerDialog(QWidget *parent, QDate initialDate, QDate firstDate, QDate lastDate,
                                         const QString &helpText)
    : QDialog(parent)
    , m_first(firstDate.isValid() ? firstDate : QDate(1900, 1, 1))
    , m_last(lastDate.isValid() && lastDate >= m_first ? lastDate : m_first)
{
    setWindowTitle(helpText.isEmpty() ? QStringLiteral("选择日期") : helpText);
    setModal(true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(makeHeader(this, helpText.isEmpty() ? QStringLiteral("选择日期") : helpText, &m_header));
    m_calendar = makeCalendar(this, m_first, m_last);
    col->addWidget(m_calendar);
    QPushButton *ok = nullptr;
    col->addLayout(makeButtons(this, &ok));

    // Without a valid initial day today is the start, also pulled into the limits: when the last
    // day is 31 May and today is 4 June, it opens on 31 May.
    const QDate start =
        initialDate.isValid() ? qBound(m_first, initialDate, m_last) : qBound(m_first, QDate::currentDate(), m_last);
    m_calendar->setSelectedDate(start);
    m_header->setText(dayText(start));
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { m_header->setText(dayText(m_calendar->selectedDate())); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate) { accept(); });
}

bool ErpDatePickerDialog::chooseDay(QDate day)
{
    if (!day.isValid() || day < m_first || day > m_last)
        return false;
    m_calendar->setSelectedDate(day);
    return true;
}

QDate ErpDatePickerDialog::currentDay() const
{
    return m_calendar->selectedDate();
}

void ErpDatePickerDialog::accept()
{
    const QDate d = m_calendar->selectedDate();
    if (!d.isValid() || d < m_first || d > m_last)
        return;
    // Stored first, because QDialog::accept() emits finished and a listener may read the result
    // right then.
    m_result = d;
    QDialog::accept();
}

ErpDateRangePickerDialog::ErpDateRangePickerDialog(QWidget *parent, QDate firstDate, QDate lastDate,
                                                   std::optional<Range> initialRange, const QString &helpText)
    : QDialog(parent)
    , m_first(firstDate.isValid() ? firstDate : QDate(1900, 1, 1))
    , m_last(lastDate.isValid() && lastDate >= m_first ? lastDate : m_first)
{
    const QString help = helpText.isEmpty() ? QStringLiteral("选择日期范围") : helpText;
    setWindowTitle(help);
    setModal(true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(makeHeader(this, help, &m_header));
    m_calendar = makeCalendar(this, m_first, m_last);
    col->addWidget(m_calendar);
    col->addLayout(makeButtons(this, &m_ok));

    // A given range opens marked when it lies within the limits; otherwise the picker opens on none.
    if (initialRange && initialRange->first.isValid() && initialRange->second.isValid()) {
        QDate a = initialRange->first, b = initialRange->second;
        if (b < a)
            std::swap(a, b);
        // A range partly outside is dropped whole, not cut to fit: with limits 1 to 31 May, 28
        // April to 3 May opens on none.
        if (a >= m_first && b <= m_last) {
            m_start = a;
            m_end = b;
        }
    }
    // Only brings a month into view: without a given range today is selected on the calendar, yet
    // m_start stays unset and confirm stays off.
    m_calendar->setSelectedDate(m_start.isValid() ? m_start : qBound(m_first, QDate::currentDate(), m_last));
    // clicked and not selectionChanged, because a click on the day already selected must count
    // too: today right after opening, or the same day twice for a one-day range.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) { chooseDay(d); });
    refresh();
}

bool ErpDateRangePickerDialog::chooseDay(QDate day)
{
    if (!day.isValid() || day < m_first || day > m_last)
        return false;
    // A day starts a range when none is begun, when the last one is complete, or when it lies
    // before the start. Clicks on 5, 9, 12 and 3 give 5, then 5 to 9, then 12 alone, then 3 alone.
    if (!m_start.isValid() || m_end.isValid() || day < m_start) {
        m_start = day; // a new range starts here
        m_end = QDate();
    } else {
        m_end = day;
    }
    refresh();
    return true;
}

// Redraws everything from m_start and m_end, so it must run after each change of them. The null
// date clears all day formats first; without that the marks of the former span would remain.
void ErpDateRangePickerDialog::refresh()
{
    // Mark the chosen span on the calendar.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    if (m_start.isValid()) {
        const ErpThemeData &t = ErpTheme::current();
        QTextCharFormat inside;
        inside.setBackground(t.primaryContainer);
        inside.setForeground(t.onPrimaryContainer);
        QTextCharFormat ends;
        ends.setBackground(t.primary);
        ends.setForeground(t.onPrimary);
        const QDate last = m_end.isValid() ? m_end : m_start;
        // Both ends are included: for 5 to 9, days 5 and 9 get the end colours and 6 to 8 the
        // inner ones.
        for (QDate d = m_start; d <= last; d = d.addDays(1))
            m_calendar->setDateTextFormat(d, (d == m_start || d == last) ? ends : inside);
    }
    const QString a = m_start.isValid() ? dayText(m_start) : QStringLiteral("开始日期");
    const QString b = m_end.isValid() ? dayText(m_end) : QStringLiteral("结束日期");
    m_header->setText(a + QStringLiteral(" – ") + b);
    m_ok->setEnabled(m_start.isValid());
}

void ErpDateRangePickerDialog::accept()
{
    if (!m_start.isValid())
        return;
    m_result = Range{m_start, m_end.isValid() ? m_end : m_start};
    QDialog::accept();
}

QCoro::Task<std::optional<QDate>> erpPickDate(QWidget *parent, QDate initialDate, QDate firstDate, QDate lastDate,
                                              QString helpText, QString objectName)
{
    auto *picker = new ErpDatePickerDialog(parent, initialDate, firstDate, lastDate, helpText);
    if (!objectName.isEmpty())
        picker->setObjectName(objectName);
    // The picker is deleted with its parent if that goes during the wait; guard is then null and
    // the raw pointer must not be used.
    QPointer<ErpDatePickerDialog> guard(picker);
    const int answer = co_await erpAwaitDialog(picker);
    if (!guard)
        co_return std::nullopt;
    // Copied out while the dialog exists; deletion is scheduled before the answer is tested, so a
    // dismissed picker is deleted as well.
    const std::optional<QDate> day = guard->selectedDate();
    guard->deleteLater();
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return day;
}

QCoro::Task<std::optional<ErpDateRangePickerDialog::Range>>
erpPickDateRange(QWidget *parent, QDate firstDate, QDate lastDate,
                 std::optional<ErpDateRangePickerDialog::Range> initialRange, QString helpText, QString objectName)
{
    auto *picker = new ErpDateRangePickerDialog(parent, firstDate, lastDate, initialRange, helpText);
    if (!objectName.isEmpty())
        picker->setObjectName(objectName);
    QPointer<ErpDateRangePickerDialog> guard(picker);
    const int answer = co_await erpAwaitDialog(picker);
    if (!guard)
        co_return std::nullopt;
    const std::optional<ErpDateRangePickerDialog::Range> range = guard->selectedRange();
    guard->deleteLater();
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return range;
}
