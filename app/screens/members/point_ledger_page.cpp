/*
 * Lists the movements of the members' points as painted cards and changes one member's points
 * through a dialog. Page and dialog share one PointLogController, which holds the rows, the type
 * filter and the two figures as well as the member lookup and the adjust call. In the dialog,
 * finishing the member number starts a lookup, and the lookup's changed signal leads to
 * showLookup(). submit() checks the input and hands a step to runSave, which ends in send(); that
 * either sends the adjustment or, for a member not yet named, only looks the number up and leaves
 * the dialog open.
 */
#include "point_ledger_page.h"

#include "app/screens/list/card_list_view.h"
#include "app/screens/list/list_chip_filter.h"
#include "app/screens/list/list_page_parts.h"
#include "app/screens/list/list_page_scaffold.h"
#include "app/screens/list/paged_list_binding.h"
#include "app/screens/members/member_level_dialog.h"
#include "app/state/members/membership_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_await.h"
#include "erp_ui/components/erp_empty_state.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_paged_list.h"
#include "erp_ui/components/erp_segmented_button.h"
#include "erp_ui/components/erp_stat_card.h"
#include "erp_ui/components/erp_status_badge.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/layout/erp_quiet_read.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// One colour is chosen per row by the sign of its points and used for the icon, its square, the
// points and the badge.
const QColor kMinus = QColor::fromRgba(0xFFC62828);
const QColor kPlus = QColor::fromRgba(0xFF15803D);
constexpr int kTileHeight = 66;

// Fixes the icon square at the left and the figures at the right first; the member, the badge and
// the second line share the space between them. Both columns are centred on the card's middle
// separately, so their lines need not be level.
void paintLogTile(QPainter &p, const QRect &rect, const PointLogRow &row)
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    paintCardFrame(p, rect);
    // Only points below 0 are red, so a row of 0 counts as a gain. The icon further down makes the
    // same test and must keep agreeing with this one.
    const QColor color = row.points < 0 ? kMinus : kPlus;
    const QRect inner = rect.adjusted(12, 10, -14, -10);

    // Centres the 36 px square: for a card of 66 px at y 0, center() gives 32, so the square
    // starts at 15 and leaves 15 px above and below.
    const QRect square(inner.left(), rect.center().y() + 1 - 18, 36, 36);
    // Antialiasing is needed for the round corners only; save and restore keep the hint from
    // reaching the rest of the painting.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(square), 8, 8);
    p.fillPath(path, erpWithOpacity(color, 0.12));
    p.restore();
    // The 20 px icon stands 8 px inside the square on each side. It is asked for at the device's
    // pixel ratio to stay sharp on scaled screens, with 1.0 when the painter has no device.
    p.drawPixmap(square.center().x() + 1 - 10, square.center().y() + 1 - 10,
                 ErpIcons::pixmap(row.points < 0 ? QStringLiteral("remove") : QStringLiteral("add"), color, 20,
                                  p.device() ? p.device()->devicePixelRatioF() : 1.0));

    // The points and the balance at the right.
    const QFont pointsFont = ErpText::money(color, 15, 700).font();
    const QFont smallFont = ErpText::micro().withWeight(400).font();
    const QString points = row.pointsText();
    const QString balance = QStringLiteral("余 ") + QString::number(row.balanceAfter);
    // Takes the wider of the two lines so that points and balance share one right edge: widths of
    // 48 and 62 give a column of 64.
    const int rightWidth = std::max(QFontMetrics(pointsFont).horizontalAdvance(points),
                                    QFontMetrics(smallFont).horizontalAdvance(balance)) +
                           2;
    const QRect right(inner.right() + 1 - rightWidth, inner.top(), rightWidth, inner.height());
    const int pointsHeight = QFontMetrics(pointsFont).height();
    const int smallHeight = QFontMetrics(smallFont).height();
    const int rightTop = rect.center().y() + 1 - (pointsHeight + smallHeight) / 2;
    p.setFont(pointsFont);
    p.setPen(color);
    p.drawText(QRect(right.left(), rightTop, rightWidth, pointsHeight), Qt::AlignRight | Qt::AlignVCenter, points);
    p.setFont(smallFont);
    p.setPen(c.textFaint);
    p.drawText(QRect(right.left(), rightTop + pointsHeight, rightWidth, smallHeight), Qt::AlignRight | Qt::AlignVCenter,
               balance);

    // The member with the type, over the time and the remark.
    const int left = square.right() + 13;
    // square.right() is the square's last pixel, so the text starts after a gap of 12 px; another
    // 12 px part it from the figures. On a card too narrow for both columns the width is held at
    // 0.
    const int textWidth = std::max(0, right.left() - 12 - left);
    const QFont nameFont = ErpText::bodySmall().withWeight(600).font();
    const int nameHeight = QFontMetrics(nameFont).height();
    const int textTop = rect.center().y() + 1 - (nameHeight + smallHeight + 2) / 2;
    const QSize badge = ErpStatusBadge::badgeSize(row.typeLabel, true);
    const QFontMetrics nameMetrics(nameFont);
    // The badge and its 8 px come off first and the name gives way: of 200 px with a badge of 40,
    // the name may use 152.
    const QString name =
        nameMetrics.elidedText(row.shownMember(), Qt::ElideRight, std::max(0, textWidth - badge.width() - 8));
    p.setFont(nameFont);
    p.setPen(ErpTheme::current().text);
    const QRect nameRect(left, textTop, nameMetrics.horizontalAdvance(name) + 1, nameHeight);
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter, name);
    ErpStatusBadge::paintBadge(
        &p, QRect(QPoint(nameRect.right() + 8, nameRect.center().y() + 1 - badge.height() / 2), badge), row.typeLabel,
        color, true);
    QString second = row.createdAt;
    // A remark may be absent or present but empty; both leave the time alone, without a trailing
    // dot. The time comes first, so a line that is too long loses the end of the remark before it
    // loses the time.
    if (row.remark && !row.remark->isEmpty())
        second += QStringLiteral(" · ") + *row.remark;
    p.setFont(smallFont);
    p.setPen(c.textFaint);
    p.drawText(QRect(left, textTop + nameHeight + 2, textWidth, smallHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(smallFont).elidedText(second, Qt::ElideRight, textWidth));
}
} // namespace

// The controller is made in the initialiser list because the scaffold, the first thing built from
// it, takes it as an argument. The two figures are given as functions rather than numbers, so each
// call reads the controller's current values.
PointLedgerPage::PointLedgerPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("会员积分"), QStringLiteral("积分流水"), parent)
    , m_log(new PointLogController(api, this))
{
    setObjectName(QStringLiteral("pointLedgerPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("会员管理"), QStringLiteral("会员积分")});
    // "刷新" is the desktop's stand-in for pulling the list down: it reads page 1 anew whenever it is pressed.
    m_parts =
        new ListPageScaffold(this, m_log,
                             {.area = QStringLiteral("pointLedger"),
                              .look = ListLook::plain,
                              .figures = {{.label = QStringLiteral("流通积分"),
                                           .icon = QStringLiteral("loyalty"),
                                           .name = QStringLiteral("pointLedgerCirculation"),
                                           .value = [this] { return QString::number(m_log->pointsInCirculation()); }},
                                          {.label = QStringLiteral("有积分的会员"),
                                           .icon = QStringLiteral("groups"),
                                           .accent = QColor::fromRgba(0xFF0369A1),
                                           .name = QStringLiteral("pointLedgerMembers"),
                                           .value = [this] { return QString::number(m_log->membersWithPoints()); }}},
                              .figurePlaceholders = ListFigurePlaceholders::none,
                              .empty = {.icon = QStringLiteral("receipt_long"),
                                        .title = QStringLiteral("还没有积分流水"),
                                        .message = QStringLiteral("顾客消费或手工调整后，这里会按时间倒序列出每一笔")},
                              .refreshWhileLoading = true});
    new ErpQuietRead(this, [this] { m_log->reloadKeepingRows(); });
    // Limited to the page and its children, so the refresh key reads this ledger only while the
    // focus is inside it.
    new QShortcut(
        QKeySequence::Refresh, this, this, [this] { m_log->load(true); }, Qt::WidgetWithChildrenShortcut);
    m_adjust = erpButton(QStringLiteral("调整积分"), QStringLiteral("add"), ErpButtonKind::filled, this);
    m_adjust->setObjectName(QStringLiteral("pointLedgerAdjust"));
    connect(m_adjust, &QPushButton::clicked, this, [this] { openAdjust(); });
    setActions({m_parts->refreshButton(), m_adjust});

    m_filter = new ListChipFilter(QStringLiteral("pointLedger"),
                                  {{QString(), QStringLiteral("全部")},
                                   {QStringLiteral("earn"), QStringLiteral("获得")},
                                   {QStringLiteral("spend"), QStringLiteral("使用")},
                                   {QStringLiteral("adjust"), QStringLiteral("调整")},
                                   {QStringLiteral("exchange"), QStringLiteral("兑换")}},
                                  this);
    // A click only passes the type on; the chip is marked from m_log->type() in the bound callback
    // below, so the controller stays the one place that holds the filter.
    connect(m_filter, &ListChipFilter::chosen, this, [this](const QString &code) { m_log->setType(code); });

    m_cards = new CardListView;
    m_cards->setObjectName(QStringLiteral("pointLedgerCards"));
    CardListView::Source source;
    // Count and rows are read from the controller on each call; at(row) therefore relies on the
    // view asking only for rows below the current count.
    source.count = [this] { return m_log->count(); };
    source.height = [](int, int) { return kTileHeight; };
    source.paint = [this](QPainter &p, const QRect &rect, int row, int) { paintLogTile(p, rect, m_log->at(row)); };
    m_cards->setSource(std::move(source));
    ErpPagedListOptions options = list_parts::cardListOptions(QStringLiteral("pointLedger"), 8, 44, 300);
    options.errorMaxWidth = 380;
    m_body = new ErpPagedListBody(m_cards, m_cards->verticalScrollBar(), options, this);
    setBody(m_parts->column(m_body, m_filter));
    setBodyScrollsWhenShort(true);

    // Stands after the scaffold, the chips, the cards and the body, since the binding or its
    // callback uses each of them.
    bindMemberCenterCards(this, m_log, m_cards, m_body, [this] {
        m_parts->rebuild();
        m_filter->setCurrent(m_log->type());
    });
}

PointLedgerPage::~PointLedgerPage()
{
    // As a child of the page the controller is deleted only by the base destructor, after this
    // body; disposing of it here comes while the page's members still exist.
    m_log->dispose();
}

void PointLedgerPage::openAdjust()
{
    // Nothing is taken back from the dialog: it works on the page's own controller, so what it
    // changes reaches the page through the binding.
    erpAsk(new PointAdjustDialog(*m_log, this));
}

// ---- the adjust dialog -------------------------------------------------------------------------------------------

PointAdjustDialog::PointAdjustDialog(PointLogController &log, QWidget *parent)
    : ErpDialogFrame(380, 640, 24, parent)
    , m_log(log)
{
    setObjectName(QStringLiteral("pointAdjustDialog"));
    const ErpSemanticColors &c = ErpTheme::semantic();
    addHeader(nullptr, QStringLiteral("调整积分"));
    QVBoxLayout *col = addBody(QMargins(20, 16, 20, 16), true);
    banner()->setObjectName(QStringLiteral("pointAdjustBanner"));

    // Makes the two number fields alike. ImhDigitsOnly is a hint for on-screen keyboards and does
    // not restrict what is typed, so the text is judged by memberTypedInt when it is used.
    auto input = [](const QString &name) {
        auto *edit = new QLineEdit;
        edit->setObjectName(name);
        edit->setFixedHeight(ErpMetrics::fieldHeight);
        edit->setFont(ErpText::mono(13).font());
        edit->setInputMethodHints(Qt::ImhDigitsOnly);
        return edit;
    };
    m_member = input(QStringLiteral("pointAdjustMember"));
    m_memberField = new ErpField(QStringLiteral("会员 ID"), m_member, {.note = QStringLiteral("填客户档案里的编号")});
    col->addWidget(m_memberField);
    // Whose points the number names, once it has been looked up.
    m_memberName = erpLabel(QString(), ErpText::micro().withWeight(500), c.textMuted);
    m_memberName->setObjectName(QStringLiteral("pointAdjustMemberName"));
    m_memberName->setWordWrap(true);
    // Hidden while it has no text; showLookup() shows it as soon as there is something to say.
    m_memberName->hide();
    col->addWidget(m_memberName);
    col->addSpacing(12);

    // The values of the segments are what deducting() returns: false adds, true takes away. One is
    // selected from the start, so the user types a plain positive number and the direction
    // supplies the sign.
    m_direction = new ErpSegmentedButton;
    m_direction->setObjectName(QStringLiteral("pointAdjustDirection"));
    m_direction->addSegment(QStringLiteral("增加"), false, ErpIcons::icon(QStringLiteral("add"), c.textMuted, 16));
    m_direction->addSegment(QStringLiteral("扣减"), true, ErpIcons::icon(QStringLiteral("remove"), c.textMuted, 16));
    m_direction->setSelectedValue(false);
    m_direction->setShowCheckmark(false);
    m_direction->setCompact(true);
    col->addWidget(m_direction);
    col->addSpacing(12);

    m_points = input(QStringLiteral("pointAdjustPoints"));
    m_pointsField = new ErpField(QStringLiteral("增加积分"), m_points);
    col->addWidget(m_pointsField);
    // Changes the caption in place, which leaves the number typed so far untouched. The label is
    // found by its object name, and without such a child the caption simply stays.
    connect(m_direction, &ErpSegmentedButton::selectionChanged, this, [this](const QVariant &v) {
        if (auto *label = m_pointsField->findChild<QLabel *>(QStringLiteral("fieldLabel")))
            label->setText(v.toBool() ? QStringLiteral("扣减积分") : QStringLiteral("增加积分"));
    });
    col->addSpacing(12);

    m_remark = new QLineEdit;
    m_remark->setObjectName(QStringLiteral("pointAdjustRemark"));
    m_remark->setFixedHeight(ErpMetrics::fieldHeight);
    m_remark->setFont(ErpText::bodySmall().font());
    col->addWidget(new ErpField(QStringLiteral("备注（可选）"), m_remark, {.maxLength = kRemarkLimit}));
    m_counter = erpLabel(QStringLiteral("0/%1").arg(kRemarkLimit), ErpText::micro().withWeight(400), c.textFaint);
    m_counter->setObjectName(QStringLiteral("pointAdjustRemarkCount"));
    m_counter->setAlignment(Qt::AlignRight);
    col->addWidget(m_counter);
    // Counts the text as typed, including blanks at the ends that submit() trims: two blanks and
    // "ab" show 4/255.
    connect(m_remark, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kRemarkLimit));
    });

    ErpDialogButtons foot = addFoot(QStringLiteral("确认"), 20);
    foot.submit->setObjectName(QStringLiteral("pointAdjustConfirm"));
    foot.cancel->setObjectName(QStringLiteral("pointAdjustCancel"));
    // A QCoro task starts at once and runs on after its Task object is dropped, so the slot need
    // not keep it.
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_member, &QLineEdit::textChanged, this, [this] {
        // An error belongs to the text it was set for, so any change removes it. With 12 named and
        // 123 typed the ids differ and the lookup is cleared; text that is no number gives no
        // value, which differs from every id too.
        m_memberField->setError(std::nullopt);
        // Another number: the member named for the last one no longer stands.
        if (memberTypedInt(m_member->text()) != std::optional<qint64>(m_log.memberLookup().answer().id))
            m_log.memberLookup().clear();
    });
    // editingFinished comes on Return or when the focus leaves, not with each key, so typing 123
    // does not look up 1 and 12 on the way.
    connect(m_member, &QLineEdit::editingFinished, this, [this] { lookUpTyped(); });
    connect(&m_log.memberLookup(), &MemberLookup::changed, this, [this] { showLookup(); });
    // The lookup belongs to the controller, which outlives the dialog, and may still hold the
    // answer of an earlier one. Without this, a number could count as named before this dialog has
    // shown whose it is.
    m_log.memberLookup().clear();
    connect(m_points, &QLineEdit::textChanged, this, [this] { m_pointsField->setError(std::nullopt); });
}

// Looks up only a number of at least 1. Other text is passed over without an error, which is left
// to submit(), and a closed dialog starts nothing even if losing the focus ends the editing. The
// answer comes back through the changed signal.
void PointAdjustDialog::lookUpTyped()
{
    const std::optional<qint64> member = memberTypedInt(m_member->text());
    if (member && *member >= 1 && !isClosed())
        m_log.memberLookup().lookUp(*member);
}

// Draws the lookup's present answer from scratch, so it can be run repeatedly, by the signal and
// by send(). A missing member becomes an error on the field and leaves the label empty; looking,
// found and failed write to the label instead.
void PointAdjustDialog::showLookup()
{
    const ErpSemanticColors &c = ErpTheme::semantic();
    const MemberLookup::Answer a = m_log.memberLookup().answer();
    QString text;
    QColor color = c.textMuted;
    switch (a.status) {
    case MemberLookup::Status::none: break;
    case MemberLookup::Status::looking: text = QStringLiteral("正在查找会员…"); break;
    case MemberLookup::Status::found:
        // A found member always yields text, even without a name, and the number is added only
        // when there is one: no name and number 88 give "会员：（未填姓名）（会员号 88）".
        text = QStringLiteral("会员：") + (a.name.isEmpty() ? QStringLiteral("（未填姓名）") : a.name) +
               (a.memberNo.isEmpty() ? QString() : QStringLiteral("（会员号 ") + a.memberNo + QStringLiteral("）"));
        color = c.successColor;
        break;
    case MemberLookup::Status::missing: m_memberField->setError(QStringLiteral("未找到该会员")); break;
    case MemberLookup::Status::failed:
        text = QStringLiteral("未能核对会员：") + a.error;
        color = c.dangerColor;
        break;
    }
    m_memberName->setText(text);
    erpSetLabelColor(m_memberName, color);
    m_memberName->setVisible(!text.isEmpty());
}

bool PointAdjustDialog::deducting() const
{
    return m_direction->selectedValue().toBool();
}

// Checks both fields before giving up, so two wrong entries are marked in one go, and a field that
// is right loses its old error. Only then is the step built and handed to runSave.
QCoro::Task<void> PointAdjustDialog::submit()
{
    // A press while a save is running, or after closing, does nothing, so one adjustment cannot be
    // started twice from here.
    if (isBusy() || isClosed())
        co_return;
    const std::optional<qint64> member = memberTypedInt(m_member->text());
    const std::optional<qint64> points = memberTypedInt(m_points->text());
    const bool memberOk = member && *member >= 1;
    const bool pointsOk = points && *points >= 1;
    m_memberField->setError(memberOk ? std::nullopt : std::optional<QString>(QStringLiteral("请输入有效的会员 ID")));
    m_pointsField->setError(pointsOk ? std::nullopt : std::optional<QString>(QStringLiteral("请输入大于 0 的积分")));
    if (!memberOk || !pointsOk)
        co_return;
    const qint64 memberId = *member;
    // points is at least 1 by now, so the sign depends on the direction alone: 50 with "扣减"
    // becomes -50.
    const qint64 signedPoints = deducting() ? -*points : *points;
    // Trimmed before it is cut, so blanks in front don't use up the limit.
    const QString remark = m_remark->text().trimmed().left(kRemarkLimit);
    // Sent only for a member already named on screen when "确认" was pressed.
    const bool named = m_log.memberLookup().names(memberId);
    // Everything is captured by value, since the fields and the lookup can change while the save
    // waits. The lambda is no coroutine itself: it passes copies on to send(), whose own frame
    // keeps them for as long as it runs.
    const SaveStep step = [this, memberId, signedPoints, remark, named] {
        return send(memberId, signedPoints, remark, named);
    };
    co_await runSave(step);
}

// Gives runSave one of three outcomes: stay, which sends nothing, an error from the lookup, or the
// result of the write.
QCoro::Task<FormOutcome> PointAdjustDialog::send(qint64 memberId, qint64 points, QString remark, bool named)
{
    if (!named) {
        // Looked up and named (or said missing) now; the user sees whose points change and confirms again.
        QPointer<PointAdjustDialog> self(this);
        const MemberLookup::Answer answer = co_await m_log.memberLookup().lookUp(memberId);
        // The dialog may have been deleted during the wait. Nothing of it may be touched before
        // this test, showLookup() included.
        if (!self)
            co_return FormOutcome::stay();
        showLookup();
        // A failed lookup is also returned as the submit error. A missing member needs no more
        // than the mark showLookup() has just put on the field.
        if (answer.status == MemberLookup::Status::failed)
            co_return FormOutcome(FormSubmitError{answer.error});
        // Reached by found and missing alike. Once the member is found, the next press can see the
        // number as named and goes on to adjust().
        co_return FormOutcome::stay();
    }
    // After this wait only the local answer is used, so no guard for a deleted dialog is needed,
    // unlike above.
    const WriteAnswer answer = co_await m_log.adjust(memberId, points, std::move(remark));
    co_return FormOutcome::ofWrite(answer);
}
