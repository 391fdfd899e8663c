#pragma once

#include <QIcon>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

class QButtonGroup;

// One segment of an ErpSegmentedButton: a checkable, painted QToolButton.
class ErpSegment : public QToolButton
{
    Q_OBJECT
public:
    explicit ErpSegment(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    friend class ErpSegmentedButton;
    bool m_first = false;
    bool m_last = false;
    bool m_checkmark = true;
    qreal m_fontSize = 14;
    int m_height = 40;
};

// A single-choice segmented control: segments in one outlined pill, exactly one selected. Choosing a
// segment selects it and emits selectionChanged(value); choosing the selected one changes nothing.
// Setting the selection from code (setSelectedValue) emits nothing.
//
//   auto *status = new ErpSegmentedButton;
//   status->addSegment(QStringLiteral("全部"), QVariant());      // an invalid QVariant stands for "none"
//   status->addSegment(QStringLiteral("启用"), true);
//   status->setShowCheckmark(false);
//   status->setCompact(true);
//   connect(status, &ErpSegmentedButton::selectionChanged, …);
class ErpSegmentedButton : public QWidget
{
    Q_OBJECT
public:
    explicit ErpSegmentedButton(QWidget *parent = nullptr);

    ErpSegment *addSegment(const QString &label, const QVariant &value, const QIcon &icon = {});
    int count() const;
    ErpSegment *segment(int index) const;

    void setSelectedValue(const QVariant &value);
    QVariant selectedValue() const;
    int selectedIndex() const;

    // A check mark before the selected label (on by default).
    void setShowCheckmark(bool on);
    // Compact: 32 high instead of 40.
    void setCompact(bool compact);
    void setSegmentHeight(int height);
    void setLabelSize(qreal pixels); // 14 by default; pages ask for 12.5

Q_SIGNALS:
    void selectionChanged(const QVariant &value);

private:
    void restyle();

    QButtonGroup *m_group;
    QList<QVariant> m_values;
    bool m_checkmark = true;
    int m_height = 40;
    qreal m_labelSize = 14;
    int m_lastEmitted = -1; // the selection as last reported
};
