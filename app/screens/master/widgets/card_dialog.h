#pragma once

#include <QDialog>

// A dialog drawn as a rounded card without the system's title bar (its content brings its own header and
// close button). It keeps `margin` from the edges of the window that opened it and is at most
// maxWidth × maxHeight; a click outside does not close it.
class CardDialog : public QDialog
{
    Q_OBJECT
public:
    CardDialog(int maxWidth, int maxHeight, int margin, QWidget *parent = nullptr);

    int radius() const { return 16; }

    // While busy, Esc, the close button and the window's close are refused (a save must not be left behind).
    void setDismissBlocked(bool blocked) { m_dismissBlocked = blocked; }
    bool isDismissBlocked() const { return m_dismissBlocked; }
    void reject() override;

protected:
    void closeEvent(QCloseEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;

private:
    void fitToOpener();

    int m_maxWidth;
    int m_maxHeight;
    int m_margin;
    bool m_dismissBlocked = false;
};
