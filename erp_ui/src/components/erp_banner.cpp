/*
 * Draws an inline message box with an icon, a text, an optional title and an optional close
 * button. showMessage stores the tone and icon name; restyle carries the tone's colours to the
 * child widgets, while paintEvent asks colorsOf for the same pair to draw the box. Changes of
 * tone, title, icon size or colours go through restyle, which also runs on palette and style
 * changes. The banner starts hidden, and showing a message with empty text hides it again.
 */
#include "erp_banner.h"

#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString defaultIcon(ErpBannerTone tone)
{
    switch (tone) {
    case ErpBannerTone::danger: return QStringLiteral("error_outline");
    case ErpBannerTone::warning: return QStringLiteral("warning");
    case ErpBannerTone::success: return QStringLiteral("check_circle");
    case ErpBannerTone::info: return QStringLiteral("info");
    }
    return QString();
}
} // namespace

ErpBanner::ErpBanner(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(8);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("bannerIcon"));
    row->addWidget(m_iconLabel, 0, Qt::AlignTop);
    m_text = new QLabel(this);
    // Server messages are shown as they are, never read as markup.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setFont(ErpText::bodySmall().font());
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A title, when set, heads the message in the tone's colour.
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_title = new QLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(ErpText::bodySmall().withWeight(600).font());
    m_title->hide();
    column->addWidget(m_title);
    column->addWidget(m_text);
    row->addLayout(column, 1);
    // As tall as its message, whatever room its column has.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Callers name the banner after it is built, so the labels follow by signal; until then they
    // have no names.
    connect(this, &QObject::objectNameChanged, this, [this](const QString &name) {
        m_text->setObjectName(name + QStringLiteral("Text"));
        m_title->setObjectName(name + QStringLiteral("Title"));
    });
    // Needs the row layout created above, since it writes the margins straight to layout().
    setInsets(m_insets);
    hide();
}

void ErpBanner::showMessage(const QString &text, ErpBannerTone tone, const QString &icon)
{
    m_tone = tone;
    const QString &custom = m_customIcon[int(tone)];
    // An icon given with the message wins over the one set for the tone by setToneColors, and that
    // one over the built-in default.
    m_icon = !icon.isEmpty() ? icon : !custom.isEmpty() ? custom : defaultIcon(tone);
    m_text->setText(text);
    restyle();
    // clear() arrives here with empty text, which also puts the tone back to danger; a title stays
    // set.
    setVisible(!text.isEmpty());
    updateGeometry();
}

void ErpBanner::setTitle(const QString &title)
{
    m_title->setText(title);
    // restyle tests whether the title is hidden, so the visibility must be set before it runs.
    m_title->setVisible(!title.isEmpty());
    restyle();
    updateGeometry();
}

QString ErpBanner::title() const
{
    // isHidden() looks at the label's own flag, so a set title can be read even while the whole
    // banner is hidden.
    return m_title->isHidden() ? QString() : m_title->text();
}

QString ErpBanner::text() const
{
    return isHidden() ? QString() : m_text->text();
}

QString ErpBanner::toneName() const
{
    switch (m_tone) {
    case ErpBannerTone::danger: return QStringLiteral("danger");
    case ErpBannerTone::warning: return QStringLiteral("warning");
    case ErpBannerTone::success: return QStringLiteral("success");
    case ErpBannerTone::info: return QStringLiteral("info");
    }
    return QString();
}

void ErpBanner::setToneColors(ErpBannerTone tone, const QColor &foreground, const QColor &background,
                              const QString &icon)
{
    // The arrays are indexed by the enum's value, so another tone needs larger arrays in the
    // header. An invalid foreground brings back the theme's pair. Colours apply at once, the icon
    // from the next showMessage.
    m_custom[int(tone)][0] = foreground;
    m_custom[int(tone)][1] = background;
    m_customIcon[int(tone)] = icon;
    restyle();
}

void ErpBanner::setClosable(bool closable)
{
    // Asking for the present state changes nothing, which keeps it to one button with one
    // connection.
    if (closable == bool(m_close))
        return;
    if (!closable) {
        delete m_close;
        m_close = nullptr;
        return;
    }
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("closeBannerButton"));
    m_close->setAutoRaise(true);
    m_close->setToolTip(QStringLiteral("关闭"));
    m_close->setFocusPolicy(Qt::TabFocus);
    static_cast<QHBoxLayout *>(layout())->addWidget(m_close, 0, Qt::AlignTop);
    connect(m_close, &QToolButton::clicked, this, [this] {
        // The banner is cleared before dismissed() goes out, so a slot already finds it hidden and
        // text() empty.
        clear();
        Q_EMIT dismissed();
    });
    // The new button has no icon until restyle gives it one in the tone's colour.
    restyle();
}

void ErpBanner::setBorderOpacity(double opacity)
{
    m_borderOpacity = opacity;
    update();
}

void ErpBanner::setIconSize(int size)
{
    m_iconSize = size;
    restyle();
}

void ErpBanner::setInsets(const QMargins &insets, int spacing)
{
    m_insets = insets;
    // The space below is added to the bottom margin so that the layout leaves it free: an inset of
    // 8 with 12 below makes 20.
    layout()->setContentsMargins(insets.left(), insets.top(), insets.right(), insets.bottom() + m_spacingBelow);
    layout()->setSpacing(spacing);
}

void ErpBanner::setSpacingBelow(int px)
{
    m_spacingBelow = px;
    // The current spacing is passed on, or the default of 8 would replace one set earlier.
    setInsets(m_insets, layout()->spacing());
}

ErpBanner::Colors ErpBanner::colorsOf(ErpBannerTone tone) const
{
    const QColor *custom = m_custom[int(tone)];
    if (custom[0].isValid())
        return {custom[0], custom[1]};
    const ErpSemanticColors &c = ErpTheme::semantic();
    switch (tone) {
    case ErpBannerTone::danger: return {c.dangerColor, c.dangerBg};
    case ErpBannerTone::warning: return {c.warningColor, c.warningBg};
    case ErpBannerTone::success: return {c.successColor, c.successBg};
    case ErpBannerTone::info: return {c.textMuted, c.infoBg};
    }
    return {};
}

void ErpBanner::restyle()
{
    const Colors colors = colorsOf(m_tone);
    QPalette pal = m_text->palette();
    pal.setColor(QPalette::WindowText, colors.foreground);
    pal.setColor(QPalette::Text, colors.foreground);
    // pal still holds the tone's colour here; the change below is meant for the message alone.
    m_title->setPalette(pal);
    // Under a title the message reads in the ordinary text colour.
    if (!m_title->isHidden()) {
        const QColor text = ErpTheme::current().text;
        pal.setColor(QPalette::WindowText, text);
        pal.setColor(QPalette::Text, text);
    }
    m_text->setPalette(pal);
    m_iconLabel->setFixedSize(m_iconSize, m_iconSize);
    m_iconLabel->setPixmap(ErpIcons::pixmap(m_icon, colors.foreground, m_iconSize, devicePixelRatioF()));
    if (m_close) {
        m_close->setIcon(ErpIcons::icon(ErpIconName::close, colors.foreground));
        m_close->setIconSize(QSize(m_iconSize, m_iconSize));
    }
    update();
}

QSize ErpBanner::sizeHint() const
{
    const QSize hint = QWidget::sizeHint();
    // Wrapped text grows taller as it gets narrower, so once the banner has a width, the height is
    // worked out for that width.
    return width() > 0 ? QSize(hint.width(), heightForWidth(width())) : hint;
}

void ErpBanner::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A new width can change the number of lines and so the size hint. Height-only changes are
    // left out, so the layout's answer does not ask for another layout.
    if (e->oldSize().width() != width())
        updateGeometry();
}

void ErpBanner::changeEvent(QEvent *e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::StyleChange)
        restyle();
}

void ErpBanner::paintEvent(QPaintEvent *)
{
    const Colors colors = colorsOf(m_tone);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(erpWithOpacity(colors.foreground, m_borderOpacity), 1));
    p.setBrush(colors.background);
    // The box stops above the space below: a 60-pixel widget with 12 below draws in its top 48.
    // The half pixels put the 1-pixel pen on whole pixels inside the edge.
    const QRectF box = QRectF(rect().adjusted(0, 0, 0, -m_spacingBelow)).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, ErpMetrics::smallRadius, ErpMetrics::smallRadius);
}
