#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QVariant>

#include <optional>

class QButtonGroup;
class ErpFlowLayout;

// A chip: chip background, 1-pixel border in the line colour, radius 6, caption text; 32 high (24 dense). The one chip
// look of the console: a chosen chip is filled in the primary colour with a white semi-bold label.
//   choice: checkable, selected drawn filled (an ErpChipGroup keeps one chosen)
//   filter: checkable on its own, a check mark before the label while selected
//   action: a plain button (suggestions, shortcuts)
// setColors / setSelectedColors override the look (e.g. a selected chip filled with the brand colour).
class ErpChip : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Mode { choice, filter, action };

    explicit ErpChip(const QString &text = {}, Mode mode = Mode::choice, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    void setDense(bool dense);
    void setValue(const QVariant &value) { m_value = value; }
    QVariant value() const { return m_value; }
    void setColors(std::optional<QColor> background, std::optional<QColor> foreground,
                   std::optional<QColor> border = std::nullopt);
    void setSelectedColors(std::optional<QColor> background, std::optional<QColor> foreground);
    void setLabelSize(qreal pixels); // caption (12) by default
    void setLabelWeight(int weight); // caption's 400 by default

    QColor backgroundColor() const;
    QColor foregroundColor() const;
    bool showsCheckmark() const { return m_mode == Mode::filter && isChecked(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    friend class ErpChipGroup;
    QFont labelFont() const;
    QFont labelFont(bool checked) const;
    Mode m_mode;
    bool m_dense = false;
    bool m_allowUncheck = true;
    qreal m_labelSize = 12;
    int m_labelWeight = 400;
    QVariant m_value;
    std::optional<QColor> m_bg, m_fg, m_border, m_selBg, m_selFg;
};

// Choice chips in a wrapping row (spacing 8 unless set). One chip is chosen; choosing another emits
// chosen(value). With setAllowDeselect(true) choosing the chosen chip again clears the choice (value()
// then answers an invalid QVariant). setValue from code emits nothing. setWraps(false) keeps the chips in one
// row as wide as they are side by side (in an erpSidewaysScroller where the width may run out).
class ErpChipGroup : public QWidget
{
    Q_OBJECT
public:
    explicit ErpChipGroup(QWidget *parent = nullptr, int spacing = 8);

    ErpChip *addChip(const QString &label, const QVariant &value);
    QList<ErpChip *> chips() const { return m_chips; }
    void setValue(const QVariant &value);
    QVariant value() const;
    void setAllowDeselect(bool on);
    void setDense(bool dense);
    void setSpacing(int spacing);
    void setWraps(bool wraps);
    bool wraps() const;

Q_SIGNALS:
    void chosen(const QVariant &value);

private:
    void clicked(ErpChip *chip);

    ErpFlowLayout *m_flow;
    QList<ErpChip *> m_chips;
    ErpChip *m_chosen = nullptr;
    bool m_allowDeselect = false;
};
