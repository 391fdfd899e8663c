/*
 * Builds the form for an announcement, checks it and saves it through the controller. An existing
 * record fills the fields at the start and later serves as the base that edited() writes the
 * form's values onto. The save button starts submit(), which refuses an empty title or content in
 * the banner, then takes a copy of the record and lets runSave() drive send(). The type is kept in
 * m_type and not read from the chips, because a record may carry a type that no chip stands for.
 */
#include "announcement_dialog.h"

#include "app/screens/list/master_form_dialog.h"
#include "app/state/system/system_extra_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_chip.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The type is read from m_existing, as the parameter has already been moved from. This relies on
// m_existing being declared before m_type, since members are initialised in declaration order.
AnnouncementDialog::AnnouncementDialog(AnnouncementController &announcements, std::optional<Announcement> existing,
                                       QWidget *parent)
    : ErpDialogFrame(560, 640, 24, parent)
    , m_announcements(announcements)
    , m_existing(std::move(existing))
    , m_type(m_existing ? m_existing->type : QStringLiteral("info"))
{
    setObjectName(QStringLiteral("announcementDialog"));
    addHeader(nullptr, isEdit() ? QStringLiteral("编辑公告") : QStringLiteral("发布公告"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("announcementDialogBanner"));

    m_title = new QLineEdit;
    m_title->setObjectName(QStringLiteral("announcementDialogTitle"));
    m_title->setFixedHeight(ErpMetrics::fieldHeight);
    m_title->setFont(ErpText::bodySmall().font());
    m_title->setPlaceholderText(QStringLiteral("例如：10 月 1 日放假通知"));
    col->addWidget(new ErpField(QStringLiteral("标题"), m_title));
    col->addSpacing(12);

    m_content = new QPlainTextEdit;
    m_content->setObjectName(QStringLiteral("announcementDialogContent"));
    m_content->setFont(ErpText::bodySmall().font());
    // Tab moves on to the next field and does not put a tab character into the text.
    m_content->setTabChangesFocus(true);
    // Room for six lines plus 18 px around them: a line spacing of 20 gives 138.
    m_content->setFixedHeight(QFontMetrics(m_content->font()).lineSpacing() * 6 + 18);
    col->addWidget(new ErpField(QStringLiteral("内容"), m_content));
    col->addSpacing(12);

    m_types = new ErpChipGroup;
    m_types->setObjectName(QStringLiteral("announcementDialogType"));
    m_types->addChip(QStringLiteral("通知"), QStringLiteral("info"));
    m_types->addChip(QStringLiteral("警告"), QStringLiteral("warning"));
    m_types->addChip(QStringLiteral("紧急"), QStringLiteral("danger"));
    // A type outside the three shows no chip and is sent back as it is.
    m_types->setValue(m_type);
    // A choice without a value is ignored, so the last valid type stays.
    connect(m_types, &ErpChipGroup::chosen, this, [this](const QVariant &v) {
        if (v.isValid())
            m_type = v.toString();
    });
    col->addWidget(new ErpField(QStringLiteral("类型"), m_types));
    col->addSpacing(12);

    // A new announcement starts switched on.
    m_active = new MasterSwitchRow(QStringLiteral("立即生效"), QStringLiteral("关闭后保留记录，但员工端不再弹出"),
                                   m_existing ? m_existing->isActive() : true);
    m_active->setObjectName(QStringLiteral("announcementDialogActive"));
    col->addWidget(m_active);

    if (m_existing) {
        m_title->setText(m_existing->title);
        m_content->setPlainText(m_existing->content);
    }
    // Waits for the next turn of the event loop, after the constructor has finished. With m_title
    // as context, the call is dropped if the field is gone by then.
    QTimer::singleShot(0, m_title, qOverload<>(&QWidget::setFocus));

    ErpDialogButtons foot = addFoot(QStringLiteral("保存"), 16);
    foot.submit->setObjectName(QStringLiteral("announcementDialogSave"));
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

Announcement AnnouncementDialog::edited() const
{
    // Starts from the existing record so that fields without an input keep their values; a new
    // announcement starts from the defaults.
    Announcement a = m_existing.value_or(Announcement{});
    a.title = m_title->text().trimmed();
    a.content = m_content->toPlainText().trimmed();
    a.type = m_type;
    a.status = m_active->isOn() ? QStringLiteral("active") : QStringLiteral("inactive");
    return a;
}

QCoro::Task<void> AnnouncementDialog::submit()
{
    // A second click during a running save must not send the record twice.
    if (isBusy() || isClosed())
        co_return;
    // Tested after trimming, as edited() trims too; otherwise a title of blanks would pass and be
    // sent empty.
    if (m_title->text().trimmed().isEmpty()) {
        showRefusal(QStringLiteral("请填写公告标题"));
        co_return;
    }
    if (m_content->toPlainText().trimmed().isEmpty()) {
        showRefusal(QStringLiteral("请填写公告内容"));
        co_return;
    }
    // Taken before the first suspension, so later changes in the fields do not alter what is sent.
    const Announcement record = edited();
    // No id tells the controller that this is a new record.
    const std::optional<qint64> id = m_existing ? std::optional<qint64>(m_existing->id) : std::nullopt;
    const SaveStep step = [this, record, id] { return send(record, id); };
    co_await runSave(step);
}

// The parameters are taken by value because a coroutine keeps its own copies across co_await,
// whereas references could outlive what they point to.
QCoro::Task<FormOutcome> AnnouncementDialog::send(Announcement announcement, std::optional<qint64> id)
{
    const WriteAnswer answer = co_await m_announcements.save(std::move(announcement), id);
    co_return FormOutcome::ofWrite(answer);
}
