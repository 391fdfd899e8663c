#pragma once

#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>

// A QLabel in a step of the type scale and a colour role of the applied theme; it takes the new colour
// when the theme changes. For wrapping text; one-line cut text is ErpElidedLabel.
class ErpTextLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ErpTextLabel(const QString &text = {}, const ErpTextStyle &style = ErpText::body(),
                          ErpColorRole role = ErpColorRole::onSurface, QWidget *parent = nullptr);

    void setTextStyle(const ErpTextStyle &style);
    void setColorRole(ErpColorRole role, const QColor &custom = {});
    QColor color() const { return erpColor(m_role, m_custom); }
    // A wrapped text given less than the width its layout offers (a maximum width) is as tall as its lines at
    // the width it is drawn at: QLabel measures at the width offered and would cut the lines beyond it.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *e) override;

private:
    void refresh();

    ErpTextStyle m_style;
    ErpColorRole m_role;
    QColor m_custom;
    bool m_refreshing = false;
};

// A plain label in a type step and a fixed colour (for one-off texts of a screen).
QLabel *erpLabel(const QString &text, const ErpTextStyle &style, const QColor &color, QWidget *parent = nullptr);
// Changes the fixed colour of such a label (a figure that turns faint or green with its value).
void erpSetLabelColor(QLabel *label, const QColor &color);

// An icon (an ErpIcons name) of size pixels in one colour, as a label of exactly that size beside text.
QLabel *erpIconLabel(const QString &icon, const QColor &color, int size, QWidget *parent = nullptr);

// A hairline in the border colour: 1 high (horizontal) or 1 wide (vertical).
QWidget *erpDivider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
