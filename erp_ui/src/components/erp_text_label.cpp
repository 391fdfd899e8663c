/*
 * Text labels, icon labels and dividers that set their look through font, palette or pixmap.
 * ErpTextLabel stores its style and colour role, and the constructor, both setters and theme or
 * style events all go through refresh(), which applies them anew. The free functions build plain
 * widgets whose colours are fixed when they are made; of these, a text label can be recoloured
 * later through erpSetLabelColor().
 */
#include "erp_text_label.h"

#include "erp_ui/tokens/erp_icons.h"

#include <QEvent>

#include <algorithm>

ErpTextLabel::ErpTextLabel(const QString &text, const ErpTextStyle &style, ErpColorRole role, QWidget *parent)
    : QLabel(text, parent)
    , m_style(style)
    , m_role(role)
{
    // Texts come from the server too: never read them as markup.
    setTextFormat(Qt::PlainText);
    refresh();
}

void ErpTextLabel::setTextStyle(const ErpTextStyle &style)
{
    m_style = style;
    refresh();
}

void ErpTextLabel::setColorRole(ErpColorRole role, const QColor &custom)
{
    m_role = role;
    m_custom = custom;
    refresh();
}

int ErpTextLabel::heightForWidth(int width) const
{
    return QLabel::heightForWidth(std::min(width, maximumWidth()));
}

void ErpTextLabel::refresh()
{
    // setFont() and setPalette() below send change events back into changeEvent(); the flag keeps
    // such an event from starting a second refresh inside this one.
    if (m_refreshing)
        return;
    m_refreshing = true;
    setFont(m_style.font());
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color());
    p.setColor(QPalette::Text, color());
    setPalette(p);
    m_refreshing = false;
}

void ErpTextLabel::changeEvent(QEvent *e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::StyleChange)
        refresh();
}

QLabel *erpLabel(const QString &text, const ErpTextStyle &style, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    erpSetLabelColor(label, color);
    return label;
}

void erpSetLabelColor(QLabel *label, const QColor &color)
{
    // Starts from the label's own palette so that its other colour roles stay as they are.
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

QLabel *erpIconLabel(const QString &icon, const QColor &color, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    // Drawn once, at the pixel ratio the label reports now.
    label->setPixmap(ErpIcons::pixmap(icon, color, size, label->devicePixelRatioF()));
    return label;
}

QWidget *erpDivider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QWidget(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, ErpTheme::semantic().borderColor);
    line->setPalette(pal);
    return line;
}
