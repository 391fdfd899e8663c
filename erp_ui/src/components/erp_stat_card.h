#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

#include <optional>
#include <utility>

// A figure tile: icon in a tinted 28 × 28 tile beside the label, the value (already formatted) in large
// type with an optional faint suffix, and an optional change in per cent ("+1.5%" green and rising,
// "-3.2%" red and falling; not a number counts as falling). While loading, a placeholder bar stands in for
// the value. When tappable the whole tile emits tapped().
class ErpStatCard : public QWidget
{
    Q_OBJECT
public:
    explicit ErpStatCard(const QString &label = {}, const QString &value = {}, const QIcon &icon = {},
                         QWidget *parent = nullptr);

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setValue(const QString &value);
    QString value() const { return m_value; }
    void setSuffix(const QString &suffix);
    QString suffix() const { return m_suffix; }
    void setIcon(const QIcon &icon);
    void setDelta(std::optional<double> delta, const QString &deltaLabel = {});
    std::optional<double> delta() const { return m_delta; }
    void setAccent(std::optional<QColor> accent); // 0xFF0E7C6B when none
    QColor accent() const;
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setTappable(bool on);
    bool isTappable() const { return m_tappable; }

    // The value line as drawn at the card's width: the value always whole (its type made smaller when the card is
    // narrow), then the suffix after a space while it fits beside it; else the suffix goes to a line of its own
    // under the value (suffixWraps), whole while it fits the card. A figure in the suffix is never cut beside it.
    std::pair<QString, QString> shownValueLine() const;
    bool suffixWraps() const;
    // The value's type at the card's width.
    QFont valueFont() const;

    // The change as drawn ("+0.0%", "-3.2%"), whether it rises, and its fixed colour.
    QString deltaText() const;
    bool deltaRising() const;
    QColor deltaColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The height at a width (a suffix that does not fit beside the value takes a line of its own), so that a row of
    // cards is as tall as its cards at the widths it gives them. Not announced to layouts as height-for-width: a
    // scrolling page would then size its body by it and stop giving its list the height left.
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void enterEvent(QEnterEvent *e) override;
    void leaveEvent(QEvent *e) override;

private:
    void changed();
    int contentHeight() const;
    int contentHeightAt(int width) const;
    bool suffixWrapsAt(int width) const;
    QFont valueFontAt(int width) const;

    QString m_label;
    QString m_value;
    QString m_suffix;
    QIcon m_icon;
    std::optional<double> m_delta;
    QString m_deltaLabel;
    std::optional<QColor> m_accent;
    bool m_loading = false;
    bool m_tappable = false;
    bool m_pressed = false;
    bool m_hover = false;
};
