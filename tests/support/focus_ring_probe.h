#pragma once

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <QtTest>

// Tells whether widgets draw a focus ring when the keyboard brings the focus to them: each widget's picture
// without the focus is compared with its picture once Tab has moved the focus onto it, along its edge.
struct FocusRingProbe {
    // Pixels of the 5-pixel band along the edge that differ clearly between the two pictures.
    static int edgeChange(const QImage &without, const QImage &with)
    {
        if (without.size() != with.size())
            return 0;
        int changed = 0;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const bool edge = x < 5 || y < 5 || x >= with.width() - 5 || y >= with.height() - 5;
                if (!edge)
                    continue;
                // Premultiplied, so that a ring over a translucent fill of its own colour still counts.
                const QRgb a = qPremultiply(without.pixel(x, y)), b = qPremultiply(with.pixel(x, y));
                if (qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b)) +
                        qAbs(qAlpha(a) - qAlpha(b)) >
                    60)
                    ++changed;
            }
        return changed;
    }

    static bool ringed(const QImage &without, const QImage &with)
    {
        // At least once around the widget.
        return edgeChange(without, with) >= 2 * (with.width() + with.height());
    }

    // Presses Tab in the active window `presses` times and answers the object names of the widgets the focus
    // reached that show no ring (empty: every one of them shows it). Pictures of candidates are taken first,
    // with nothing focused.
    static QStringList unringedAlongTab(QWidget *window, const QList<QWidget *> &candidates, int presses,
                                        QStringList *reached = nullptr)
    {
        QHash<QWidget *, QImage> without;
        if (QWidget *f = QApplication::focusWidget())
            f->clearFocus();
        for (QWidget *w : candidates)
            without.insert(w, w->grab().toImage());
        QStringList missing;
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            if (!f || !without.contains(f))
                continue;
            if (reached)
                reached->append(f->objectName());
            if (!ringed(without.value(f), f->grab().toImage()))
                missing.append(f->objectName());
        }
        return missing;
    }
};
