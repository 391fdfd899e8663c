/*
 * Helpers that draw a round avatar with a name's initial and create flat icon buttons in one
 * common look. setAvatar obtains the initial through initialOf and has paintAvatar draw it into a
 * pixmap for the label.
 */
#include "shell_buttons.h"

#include "app/utils/initial_text.h"
#include "erp_ui/tokens/erp_icons.h"
#include "erp_ui/tokens/erp_style.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

QString initialOf(const std::optional<QString> &name)
{
    return initialText(name.value_or(QString()));
}

void paintAvatar(QPainter &p, const QRectF &r, const QString &initial)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(erpWithOpacity(ErpTheme::brand(), 0.14));
    p.drawEllipse(r);
    // The initial scales with the circle: a height of 32 gives 14.4, cut to 14 px.
    QFont f = ErpText::label().font();
    f.setPixelSize(int(r.height() * 0.45));
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(ErpTheme::brand());
    p.drawText(r, Qt::AlignCenter, initial);
    p.restore();
}

} // namespace

namespace erp_detail {

void setAvatar(QLabel *label, const std::optional<QString> &name)
{
    // 64 device pixels at ratio 2 make a 32 by 32 logical picture, hence the rectangle painted
    // below.
    QPixmap pm(64, 64);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter p(&pm);
        paintAvatar(p, QRectF(0, 0, 32, 32), initialOf(name));
    }
    label->setPixmap(pm);
    label->setProperty("initial", initialOf(name));
}

QToolButton *iconButton(const QString &objectName, const QString &icon, const QString &tooltip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(ErpIcons::icon(icon, ErpTheme::semantic().textMuted, 20));
    b->setIconSize(QSize(20, 20));
    b->setToolTip(tooltip);
    return b;
}

} // namespace erp_detail
