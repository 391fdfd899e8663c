/*
 * Shows a shop's name, figures and introduction, and lets the introduction be edited and saved.
 * The controller holds the shop and the loading and error state: its changed signal runs sync,
 * which brings the widgets in line with that state, and its taken signal runs takeShop, which
 * refills the text box unless an edit is pending. Three flags tie this together: m_edited protects
 * unsaved text, m_saving keeps a second save out, and m_refilling marks text set by code. A
 * successful save clears m_edited and then loads again.
 */
#include "cloud_shop_settings_page.h"

#include "app/screens/cloud/cloud_busy_view.h"
#include "app/screens/list/list_page_parts.h"
#include "app/state/cloud/cloud_page_controllers.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_card.h"
#include "erp_ui/components/erp_error_card.h"
#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/components/erp_view_stack.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// One figure: its value large over its label.
QWidget *statTile(const QString &label, QLabel **value, const QString &name)
{
    // The value label starts empty and is handed out through value, so that sync can fill it after
    // each read.
    const ErpThemeData &th = ErpTheme::current();
    auto *card = new ErpCard;
    card->setPadding(14);
    *value = erpLabel(QString(), ErpText::titleLarge().withWeight(700), th.text, card);
    (*value)->setObjectName(name);
    (*value)->setAlignment(Qt::AlignCenter);
    QLabel *caption = erpLabel(label, ErpText::caption(), th.semantic.textMuted, card);
    caption->setAlignment(Qt::AlignCenter);
    card->bodyLayout()->addWidget(*value);
    card->bodyLayout()->addWidget(caption);
    return card;
}
} // namespace

CloudShopSettingsPage::CloudShopSettingsPage(ErpApiClient &api, ErpSession &, QWidget *parent)
    : ErpPage(QStringLiteral("店铺信息设置"), QString(), parent)
    , m_read(new CloudShopController(api, this))
{
    setObjectName(QStringLiteral("cloudShopSettingsPage"));
    setBreadcrumbs({QStringLiteral("首页"), QStringLiteral("采购管理"), QStringLiteral("店铺信息设置")});
    m_save = new QPushButton(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("cloudShopSave"));
    m_save->setFlat(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    m_refresh = list_parts::refreshButton(QStringLiteral("cloudShopRefresh"), this);
    connect(m_refresh, &QPushButton::clicked, this, [this] { load(); });
    setActions({m_refresh, m_save});

    m_stack = new ErpViewStack(this);
    // The views must be added in the order of Face (loading 0, error 1, content 2), because sync
    // uses face() directly as the stack index.
    m_stack->addView(&cloudBusyView);
    m_error = new ErpErrorCard;
    m_error->setObjectName(QStringLiteral("cloudShopError"));
    connect(m_error, &ErpErrorCard::retry, this, [this] { load(); });
    m_stack->addView(m_error);
    m_stack->addView(buildContent());
    setBody(m_stack);
    // Sets the first state once the widgets it touches exist. With no shop, no read running and no
    // error, face() gives the content view, with Save off because nothing is edited.
    sync();
    connect(m_read, &CloudShopController::changed, this, &CloudShopSettingsPage::sync);
    connect(m_read, &CloudShopController::taken, this, &CloudShopSettingsPage::takeShop);
    // A read again that fails is said over the shop it keeps.
    connect(m_read, &CloudShopController::failed, this, [this](const QString &message) {
        if (m_read->shop())
            ErpToast::snack(this, message);
    });
    // The first read starts from the event loop, after the constructor has returned. With the page
    // as context, the call is dropped if the page is destroyed before then.
    QTimer::singleShot(0, this, [this] { load(); });
}

QWidget *CloudShopSettingsPage::buildContent()
{
    const ErpThemeData &th = ErpTheme::current();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 12, 0, 12);
    col->setSpacing(12);

    auto *head = new ErpCard;
    head->setPadding(16);
    auto *headRow = new QHBoxLayout;
    headRow->setSpacing(12);
    auto *badge = new QLabel;
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ErpIcons::pixmap(QStringLiteral("store"), ErpTheme::brand(), 24, devicePixelRatioF()));
    // A radius of 22 is half of the 44 px side, which makes the badge a circle.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 22px;")
                             .arg(erpWithOpacity(ErpTheme::brand(), 0.12).name(QColor::HexArgb)));
    headRow->addWidget(badge);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_name = erpLabel(QString(), ErpText::titleMedium(), th.text, head);
    m_name->setObjectName(QStringLiteral("cloudShopName"));
    names->addWidget(m_name);
    names->addWidget(erpLabel(QStringLiteral("店铺名称取自企业档案，需修改请到系统设置"), ErpText::caption(),
                              th.semantic.textMuted, head));
    headRow->addLayout(names, 1);
    head->bodyLayout()->addLayout(headRow);
    col->addWidget(head);

    auto *stats = new QHBoxLayout;
    stats->setSpacing(12);
    stats->addWidget(statTile(QStringLiteral("在售商品"), &m_onSale, QStringLiteral("cloudShopOnSale")), 1);
    stats->addWidget(statTile(QStringLiteral("累计订单"), &m_orders, QStringLiteral("cloudShopOrders")), 1);
    stats->addWidget(statTile(QStringLiteral("店铺评分"), &m_rating, QStringLiteral("cloudShopRating")), 1);
    col->addLayout(stats);

    col->addWidget(erpLabel(QStringLiteral("店铺简介"), ErpText::label().withWeight(600), th.text, content));
    m_intro = new QPlainTextEdit;
    m_intro->setObjectName(QStringLiteral("cloudShopIntro"));
    m_intro->setPlaceholderText(
        QStringLiteral("介绍你的主营品类、起订量、发货时效、售后政策等，买家在决定询价前通常会先看这里"));
    m_intro->setTabChangesFocus(true);
    // The box grows from five to ten text lines plus 16 px: at a line spacing of 20 that is 116 to
    // 216 px.
    const int line = QFontMetrics(m_intro->font()).lineSpacing();
    m_intro->setMinimumHeight(5 * line + 16);
    m_intro->setMaximumHeight(10 * line + 16);
    col->addWidget(m_intro);
    m_count = erpLabel(QString(), ErpText::caption(), th.semantic.textFaint, content);
    m_count->setObjectName(QStringLiteral("cloudShopIntroCount"));
    m_count->setAlignment(Qt::AlignRight);
    col->addWidget(m_count);
    // Sets the edited mark once and lets sync turn Save on; further changes return early because
    // the mark already stands. Text that takeShop puts in is passed over through m_refilling.
    const auto touched = [this] {
        // Text in the box before the shop ever read is no edit of its introduction: the first read replaces it.
        if (m_refilling || m_edited || !m_read->shop())
            return;
        m_edited = true;
        sync();
    };
    connect(m_intro, &QPlainTextEdit::textChanged, this, [this, touched] {
        // Typed or pasted text beyond the limit is refused.
        erpLimitLength(m_intro, kIntroLimit);
        // Counted after the limit has been applied and before touched decides, so a refill by
        // takeShop renews the count as well. size() counts UTF-16 units: 120 Chinese characters in
        // the basic plane read "120 / 2000", while an emoji outside it adds two.
        m_count->setText(QStringLiteral("%1 / %2").arg(m_intro->toPlainText().size()).arg(kIntroLimit));
        touched();
    });
    connect(m_intro, &QPlainTextEdit::cursorPositionChanged, this, touched);

    auto *note = new ErpBanner(content);
    note->showMessage(
        QStringLiteral("Banner 图片请在「商品管理」上传后，由 PC 端店铺设置里选择。App 端暂不支持直接上传图片；"
                       "如需更换请联系管理员在 Web 端操作。"),
        ErpBannerTone::info, QStringLiteral("info"));
    col->addWidget(note);
    col->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

std::optional<CloudShopInfo> CloudShopSettingsPage::shop() const
{
    return m_read->shop();
}

CloudShopSettingsPage::Face CloudShopSettingsPage::face() const
{
    // Once read, the shop stays on screen while it is read again, and a failed read again is said over it.
    if (m_read->shop())
        return contentFace;
    // Without a shop, a running read wins over an error, so a retry shows the busy view.
    if (m_read->loading())
        return loadingFace;
    return m_read->error() ? errorFace : contentFace;
}

void CloudShopSettingsPage::sync()
{
    m_stack->setCurrentIndex(face());
    m_error->setMessage(m_read->error().value_or(QString()));
    // Save needs an edit, the content view and no save under way. The content view also shows
    // before the first read, but touched sets no mark until there is a shop, so the button stays
    // off then.
    m_save->setEnabled(!m_saving && m_edited && face() == contentFace);
    m_save->setText(m_saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
    m_refresh->setEnabled(!m_read->loading() && !m_saving);
    // Without a shop the labels keep their last text.
    if (const std::optional<CloudShopInfo> shop = m_read->shop()) {
        m_name->setText(shop->shopName);
        m_onSale->setText(QString::number(shop->onSaleCount));
        m_orders->setText(QString::number(shop->orderCount));
        m_rating->setText(shop->ratingText());
    }
}

QCoro::Task<void> CloudShopSettingsPage::load()
{
    // The controller's own task is passed on; the page learns of the result through the signals
    // connected in the constructor.
    return m_read->load();
}

void CloudShopSettingsPage::takeShop()
{
    // An introduction typed and not saved yet stays as typed: reading the shop again never throws it away.
    if (!m_edited) {
        // setPlainText emits textChanged before it returns, so the flag must surround the call.
        // Without it the refill would count as an edit, turning Save on and keeping every later
        // read out of the box. The shop is read without a check, so this may run only when the
        // controller holds one.
        m_refilling = true;
        m_intro->setPlainText(m_read->shop()->intro);
        m_refilling = false;
    }
}

QCoro::Task<void> CloudShopSettingsPage::save()
{
    // The page may be destroyed while the request is awaited. The guarded pointer is taken
    // beforehand and tested afterwards, before any member is touched.
    QPointer<CloudShopSettingsPage> self(this);
    if (m_saving)
        co_return;
    // Set before the await, so a second call during the request returns at the check above. sync
    // then turns both buttons off and changes the Save text.
    m_saving = true;
    sync();
    const ApiResult result = co_await m_read->save(m_intro->toPlainText().trimmed());
    if (!self)
        co_return;
    m_saving = false;
    if (!result.ok()) {
        // The text and the edited mark stay: it can be saved again.
        sync();
        ErpToast::snack(this, result.userMessage());
        co_return;
    }
    ErpToast::snack(this, QStringLiteral("店铺信息已保存"));
    // Cleared before the load, because takeShop leaves the box alone while the mark stands. An
    // introduction typed as "  abc " is sent as "abc", and the refill can then show the stored
    // text.
    m_edited = false;
    co_await load();
}
