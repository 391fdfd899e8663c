/*
 * Lays out the sign-in page, a painted brand panel beside a scrolling form, and runs the sign-in
 * as a coroutine. Enter or the button starts login(), which reads the fields and awaits the
 * session. The busy look is not set there: each change the session signals runs sync(), which
 * reads the busy state afresh and sets fields, button and ring from it. The page keeps references
 * to the client and the session, so both must outlive it.
 */
#include "quarn_login.h"

#include "erp_ui/components/erp_text_label.h"

#include "erp_core/api/erp_api_client.h"
#include "erp_core/state/erp_session.h"
#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_toast.h"
#include "erp_ui/tokens/erp_font_warmup.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The gradient panel left of the form.
class BrandPanel : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Too narrow, the panel keeps its place in the row but paints nothing, and the page's own
        // fill shows. The form takes 460, so the gradient starts at a page width of 1180 (1180 -
        // 460 = 720).
        if (width() < QuarnLogin::brandMinWidth)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().bottomRight());
        g.setColorAt(0, QColor::fromRgba(0xFF0E7C6B));
        g.setColorAt(1, QColor::fromRgba(0xFF08574C));
        p.fillRect(rect(), g);

        const qreal left = 64;
        QFont title = ErpText::displayMedium().font();
        title.setPixelSize(40);
        title.setWeight(QFont::Bold);
        QFont tag = ErpText::body().font();
        const QFontMetrics tfm(title), gfm(tag);
        // The sum must match the steps y takes below: icon box, gap, two title lines, gap, two tag
        // lines. With title lines of 50 and tag lines of 20 it is 64 + 28 + 100 + 20 + 40 = 252,
        // so a panel 700 high starts the block at 224. A change to one side alone puts the block
        // off centre.
        const qreal blockHeight = 64 + 28 + tfm.height() * 2 + 20 + gfm.height() * 2;
        qreal y = (height() - blockHeight) / 2;

        QPainterPath box;
        box.addRoundedRect(QRectF(left, y, 64, 64), 16, 16);
        p.fillPath(box, QColor(255, 255, 255, 46));
        // An inset of 14 on each side centres the icon in its box: 14 + 36 + 14 = 64.
        ErpIcons::paint(p, QRectF(left + 14, y + 14, 36, 36), QStringLiteral("trending_up"), Qt::white);
        y += 64 + 28;

        p.setPen(Qt::white);
        p.setFont(title);
        // Text drawn at a point sits with its baseline there, while y is the top of the line;
        // adding the ascent turns one into the other.
        p.drawText(QPointF(left, y + tfm.ascent()), QStringLiteral("栖禾台"));
        y += tfm.height();
        p.drawText(QPointF(left, y + tfm.ascent()), QStringLiteral("企业版本管理"));
        y += tfm.height() + 20;

        p.setPen(QColor(255, 255, 255, 217));
        p.setFont(tag);
        p.drawText(QPointF(left, y + gfm.ascent()), QStringLiteral("进销存 · 采购 · 库存 · 财务 · 多门店"));
        y += gfm.height();
        p.drawText(QPointF(left, y + gfm.ascent()), QStringLiteral("一个账号管理整家企业"));
    }
};

// The field is made without a parent; the layout in labelled() gives it one, so a field not passed
// on there would have no owner.
QLineEdit *field(const QString &objectName, const QString &icon)
{
    auto *e = new QLineEdit;
    e->setObjectName(objectName);
    e->setMinimumHeight(44);
    e->setFont(ErpText::body().font());
    e->addAction(ErpIcons::icon(icon, ErpTheme::semantic().textMuted, 18), QLineEdit::LeadingPosition);
    return e;
}

// Stacks label, field and optional hint in a box that becomes the parent of all three. Inside this
// body the parameter hides the function field() above.
QWidget *labelled(const QString &label, QWidget *field, const QString &hint = QString())
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(erpLabel(label, ErpText::label(), ErpTheme::semantic().textMuted));
    v->addWidget(field);
    // Without a hint no label is added, so the spacing of 6 before it goes too.
    if (!hint.isEmpty()) {
        QLabel *h = erpLabel(hint, ErpText::caption(), ErpTheme::semantic().textFaint);
        h->setWordWrap(true);
        v->addWidget(h);
    }
    return box;
}

} // namespace

QuarnLogin::QuarnLogin(ErpApiClient &api, ErpSession &session, QWidget *parent)
    : QWidget(parent)
    , m_api(api)
    , m_session(session)
{
    setObjectName(QStringLiteral("quarn_login"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_brand = new BrandPanel(this);
    m_brand->setObjectName(QStringLiteral("login_brand"));
    row->addWidget(m_brand, 1);

    auto *formColumn = new QWidget(this);
    formColumn->setObjectName(QStringLiteral("login_form_column"));
    formColumn->setFixedWidth(formWidth);
    auto *columnLayout = new QVBoxLayout(formColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The form grows to the height of the view, which lets the stretches at its top and bottom
    // centre the content; in a window too short for it, the form scrolls instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from field to field
    scroll->viewport()->setAutoFillBackground(false);
    columnLayout->addWidget(scroll);

    auto *form = new QWidget;
    form->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(form);
    v->setContentsMargins(48, 32, 48, 32);
    v->setSpacing(0);
    v->addStretch(1);
    v->addWidget(erpLabel(QStringLiteral("登录"), ErpText::headline(), ErpTheme::current().text));
    v->addSpacing(6);
    v->addWidget(
        erpLabel(QStringLiteral("使用企业分配的账号登录"), ErpText::bodySmall(), ErpTheme::semantic().textMuted));
    v->addSpacing(28);

    m_account = field(QStringLiteral("login_account"), QStringLiteral("person"));
    v->addWidget(labelled(QStringLiteral("账号 / 手机号"), m_account));
    v->addSpacing(16);

    m_password = field(QStringLiteral("login_password"), QStringLiteral("lock"));
    m_password->setEchoMode(QLineEdit::Password);
    v->addWidget(labelled(QStringLiteral("密码"), m_password));
    v->addSpacing(16);

    m_enterpriseNo = field(QStringLiteral("login_enterprise"), QStringLiteral("badge"));
    // This only advises an on-screen keyboard and rejects nothing: login() passes on what was
    // typed, trimmed.
    m_enterpriseNo->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(labelled(QStringLiteral("企业序号（选填）"), m_enterpriseNo,
                          QStringLiteral("6 位序号，多位账号时用于锁定登录到哪家企业")));
    v->addSpacing(28);

    m_submit = new QPushButton(QStringLiteral("登 录"));
    m_submit->setObjectName(QStringLiteral("login_submit"));
    m_submit->setFixedHeight(46);
    m_submit->setCursor(Qt::PointingHandCursor);
    erpSetButtonKind(m_submit, ErpButtonKind::filled);
    m_submit->setFont(ErpText::button().font());
    // The ring is a child of the button but in no layout, so sync() and resizeEvent() have to
    // place it by hand.
    m_spinner = new ErpBusyRing(20, 2.2, Qt::white, m_submit);
    m_spinner->hide();
    v->addWidget(m_submit);
    v->addSpacing(24);

    auto *footer = new QHBoxLayout;
    QLabel *version = erpLabel(QStringLiteral("v1.0.0"), ErpText::micro(), ErpTheme::semantic().textFaint);
    version->setObjectName(QStringLiteral("login_version"));
    // Empty for now; sync() fills in the address.
    m_baseUrl = erpLabel(QString(), ErpText::micro(), ErpTheme::semantic().textFaint);
    m_baseUrl->setObjectName(QStringLiteral("login_base_url"));
    m_baseUrl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_baseUrl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    footer->addWidget(version);
    footer->addStretch(1);
    footer->addWidget(m_baseUrl);
    v->addLayout(footer);
    v->addStretch(1);
    scroll->setWidget(form);
    row->addWidget(formColumn, 0);

    // The eye button sits at the end of the password field.
    auto *eye =
        m_password->addAction(ErpIcons::icon(QStringLiteral("visibility_off"), ErpTheme::semantic().textMuted, 18),
                              QLineEdit::TrailingPosition);
    eye->setObjectName(QStringLiteral("login_eye"));
    eye->setToolTip(QStringLiteral("显示密码"));
    // The icon shows the present state, the tooltip what the next click will do. m_obscure must
    // start out matching the echo mode set above, or the first click would change nothing.
    connect(eye, &QAction::triggered, this, [this, eye] {
        m_obscure = !m_obscure;
        m_password->setEchoMode(m_obscure ? QLineEdit::Password : QLineEdit::Normal);
        eye->setIcon(ErpIcons::icon(m_obscure ? QStringLiteral("visibility_off") : QStringLiteral("visibility"),
                                    ErpTheme::semantic().textMuted, 18));
        eye->setToolTip(m_obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    });

    connect(m_account, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_password, &QLineEdit::returnPressed, this, [this] { login(); });
    // login() makes the same busy check first; here it only spares starting a coroutine that would
    // return at once.
    connect(m_enterpriseNo, &QLineEdit::returnPressed, this, [this] {
        if (!m_session.busy())
            login();
    });
    connect(m_submit, &QPushButton::clicked, this, [this] { login(); });
    connect(&m_session, &ErpSession::changed, this, &QuarnLogin::sync);
    // Last, because sync() touches the fields, the button, the ring and the address label, which
    // must all exist by now.
    sync();
}

// Uses the same limit as the panel's painting, so it tells whether the gradient is drawn; the
// panel widget itself is not hidden.
bool QuarnLogin::brandPanelShown() const
{
    return m_brand->width() >= brandMinWidth;
}

void QuarnLogin::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ErpTheme::current().surfaceContainerLow);
}

void QuarnLogin::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Centres the ring: 20 square in a button of 364 by 46, it lands at 172, 13.
    m_spinner->move((m_submit->width() - m_spinner->width()) / 2, (m_submit->height() - m_spinner->height()) / 2);
}

void QuarnLogin::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The page opens ready for typing the account.
    if (!m_focusedOnce) {
        // Later shows skip this block, so coming back to the page does not move the focus.
        m_focusedOnce = true;
        m_account->setFocus(Qt::OtherFocusReason);
        // While the password is typed: the fonts the shell draws with, loaded in short steps after this paint.
        erpWarmUpFonts();
    }
}

void QuarnLogin::sync()
{
    const bool busy = m_session.busy();
    m_account->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_enterpriseNo->setEnabled(!busy);
    m_submit->setEnabled(!busy);
    // The text gives way to the ring, which sits in the middle of the button where the text would
    // be.
    m_submit->setText(busy ? QString() : QStringLiteral("登 录"));
    m_spinner->move((m_submit->width() - m_spinner->width()) / 2, (m_submit->height() - m_spinner->height()) / 2);
    m_spinner->setVisible(busy);
    m_baseUrl->setText(m_api.baseUrl());
}

QCoro::Task<void> QuarnLogin::login()
{
    // The page can be deleted while the coroutine is suspended; this pointer then turns null, and
    // members may be used after the wait only once it has been checked.
    QPointer<QuarnLogin> self(this);
    if (m_session.busy())
        co_return;
    const QString account = m_account->text().trimmed();
    // Not trimmed, unlike the account and the enterprise number, as spaces can belong to a
    // password. An account of blanks therefore counts as empty below, a password of blanks does
    // not.
    const QString password = m_password->text();
    if (account.isEmpty() || password.isEmpty()) {
        ErpToast::warning(this, QStringLiteral("请输入账号和密码"));
        co_return;
    }
    // The fields are disabled while the sign-in runs and so lose the focus; a refusal gives it back to the
    // field the user was in (the password when they pressed the button).
    QLineEdit *resume = m_password;
    // Has to run before the wait, while the focus is still where the user left it.
    for (QLineEdit *f : {m_account, m_password, m_enterpriseNo})
        if (f->hasFocus())
            resume = f;
    ErpSession *session = &m_session;
    const bool ok = co_await session->login(account, m_enterpriseNo->text().trimmed(), password);
    // The null check comes first: with the page gone, nothing below may run. After a success there
    // is nothing left to do here.
    if (!self || ok)
        co_return;
    // Qt gives no focus to a disabled widget, so this relies on the session having signalled that
    // it is no longer busy, and sync() having enabled the field, before the wait ends.
    resume->setFocus(Qt::OtherFocusReason);
    const std::optional<QString> err = session->error();
    // A missing message and an empty one both fall back to the general text, so the toast is not
    // blank.
    ErpToast::error(this, err && !err->isEmpty() ? *err : QStringLiteral("登录失败"));
}
