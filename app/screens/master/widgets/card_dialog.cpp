/*
 * A frameless modal dialog that paints its own rounded card and fits itself to the opener's window
 * each time it is shown. While m_dismissBlocked is set, both ways of dismissing it, reject() and a
 * close event, do nothing.
 */
#include "card_dialog.h"

#include <QCloseEvent>

#include "erp_ui/tokens/erp_theme.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

CardDialog::CardDialog(int maxWidth, int maxHeight, int margin, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_maxWidth(maxWidth)
    , m_maxHeight(maxHeight)
    , m_margin(margin)
{
    // Without this the corners outside the rounded path would be filled with the window
    // background.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
}

void CardDialog::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ErpThemeData &theme = ErpTheme::current();
    QPainterPath path;
    // The half pixel inset keeps the 1 pixel border inside the widget: at width 400 the line runs
    // from 0.5 to 399.5.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius(), radius());
    p.fillPath(path, theme.surface);
    p.setPen(QPen(theme.semantic.borderColor, 1));
    p.drawPath(path);
}

void CardDialog::showEvent(QShowEvent *e)
{
    fitToOpener();
    QDialog::showEvent(e);
}

void CardDialog::fitToOpener()
{
    QRect area;
    if (parentWidget() && parentWidget()->window())
        area = parentWidget()->window()->geometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    // The margin counts on both sides: a limit of 560 with margin 24 in a window 500 wide gives
    // 452. max() keeps a tiny window from yielding a negative size.
    const int w = std::max(0, std::min(m_maxWidth, area.width() - 2 * m_margin));
    const int h = std::max(0, std::min(m_maxHeight, area.height() - 2 * m_margin));
    setMaximumSize(w, h);
    // As wide as allowed; as high as the content asks, up to the limit (the content scrolls beyond it).
    resize(w, std::min(h, std::max(heightForWidth(w), sizeHint().height())));
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void CardDialog::reject()
{
    if (m_dismissBlocked)
        return;
    QDialog::reject();
}

void CardDialog::closeEvent(QCloseEvent *e)
{
    if (m_dismissBlocked) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
