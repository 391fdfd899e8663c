#pragma once

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QWidget>

// One line of text cut with "…" when it does not fit. Painted in a colour role of the applied theme (or a
// fixed colour). Right-to-left text (a Uyghur name) is laid out right to left but stays at the side the
// alignment names, so it keeps its place under left-to-right text.
class ErpElidedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ErpElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    void setTextStyle(const ErpTextStyle &style);
    const ErpTextStyle &textStyle() const { return m_style; }
    void setColorRole(ErpColorRole role);
    void setColor(const QColor &color); // fixed colour (role custom)
    QColor color() const;
    // Horizontal alignment; Qt::AlignLeft and Qt::AlignRight are absolute (not mirrored for RTL text).
    void setAlignment(Qt::Alignment alignment);

    // The text as painted at the current width ("…" when cut), and whether it is cut.
    QString displayedText() const;
    bool isElided() const { return displayedText() != m_text; }
    // Paragraph direction used for the text: right to left when its first strong character is.
    Qt::LayoutDirection textDirection() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Shared by painted cells (table delegates): draws one elided line of text into rect.
    static void paintLine(QPainter *p, const QRect &rect, const QString &text, const QFont &font, const QColor &color,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_text;
    ErpTextStyle m_style = ErpText::body();
    ErpColorRole m_role = ErpColorRole::onSurface;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
