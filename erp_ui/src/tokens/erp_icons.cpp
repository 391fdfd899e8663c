#include "erp_icons.h"

#include <QFontDatabase>
#include <QPainter>

namespace ErpIcons {

QString family()
{
    static const QString f = [] {
        const QString wanted = QStringLiteral("Material Icons");
        return QFontDatabase::families().contains(wanted) ? wanted : QString();
    }();
    return f;
}

void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color)
{
    if (family().isEmpty() || name.isEmpty())
        return;
    painter.save();
    QFont f(family());
    f.setPixelSize(qMax(1, int(qMin(rect.width(), rect.height()))));
    f.setStyleStrategy(QFont::NoFontMerging); // an unknown name must not fall back to drawing its letters
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, name);
    painter.restore();
}

QPixmap pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p, QRectF(0, 0, size, size), name, color);
    return pm;
}

QIcon icon(const QString &name, const QColor &color, int size)
{
    QIcon ic;
    ic.addPixmap(pixmap(name, color, size, 1.0));
    ic.addPixmap(pixmap(name, color, size, 2.0));
    return ic;
}

} // namespace ErpIcons
