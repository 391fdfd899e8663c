#pragma once

#include <QColor>
#include <QWidget>

class QIcon;
class QPainter;
class QVariantAnimation;

// A small turning ring that stands in for a button's label while its request runs.
class ErpBusyRing : public QWidget
{
    Q_OBJECT
public:
    explicit ErpBusyRing(int diameter, qreal stroke, const QColor &color, QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

    // The ring's drawing, for a ring painted inside another control (a button's icon): three quarters of a
    // circle in rect, turned by angle degrees.
    static void paintRing(QPainter &p, const QRectF &rect, qreal stroke, const QColor &color, int angle);
    // A turning ring as a button's icon: the animation turns it while the button is shown; the button repaints.
    static QIcon spinnerIcon(int diameter, qreal stroke, const QColor &color, QVariantAnimation *turn);
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    int m_diameter;
    qreal m_stroke;
    QColor m_color;
    QVariantAnimation *m_spin;
};

class QBoxLayout;
class QPushButton;

// The foot of an editor dialog: "取消" (a text button) and a filled submit button whose label gives way to
// a white busy ring while it runs. Both are added to row; the caller names and connects them.
struct ErpDialogButtons {
    QPushButton *cancel = nullptr;
    QPushButton *submit = nullptr;
    ErpBusyRing *ring = nullptr;
};
ErpDialogButtons erpAddDialogButtons(QBoxLayout *row, QWidget *parent, const QString &submitLabel, int ringSize = 16);
// The whole foot under a divider: a right-aligned row with the given side inset (12 above and below), and an
// optional leading widget at its left end (a count, a total).
ErpDialogButtons erpAddDialogFoot(QBoxLayout *column, QWidget *parent, const QString &submitLabel, int sideInset,
                                  int ringSize = 16, QWidget *leading = nullptr);

class QProgressBar;

// The thin indeterminate bar (2 px) under a header or over a list while something loads; hidden at first.
QProgressBar *erpProgressLine(QWidget *parent = nullptr);
