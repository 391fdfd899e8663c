#pragma once

#include <QColor>
#include <QMargins>
#include <QWidget>

class QLabel;
class QToolButton;

// The tone of an inline banner: its colours and its default icon.
enum class ErpBannerTone { danger, warning, success, info };

// The one inline message panel of the console: a tinted box (radius 6, a 1-pixel border in the text colour at
// a low opacity) holding an icon and a wrapping message. Editor dialogs show a refusal in it; the product
// editor its margin preview. It paints itself (no style sheet), so a change of tone takes effect at once.
//
//   auto *banner = new ErpBanner(this);
//   banner->setObjectName(QStringLiteral("productFormError")); // its text label becomes "productFormErrorText"
//   banner->showMessage(result.userMessage());                 // danger by default; an empty text hides it
class ErpBanner : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString tone READ toneName)
public:
    explicit ErpBanner(QWidget *parent = nullptr);

    // Shows text in a tone, with the tone's icon unless one is given (an ErpIcons name). Empty text hides it.
    void showMessage(const QString &text, ErpBannerTone tone = ErpBannerTone::danger, const QString &icon = {});
    void clear() { showMessage(QString()); }

    // A semi-bold title over the message, in the tone's colour; the message then reads in the text colour.
    // Parts: "<name>Title". An empty title hides it.
    void setTitle(const QString &title);
    QString title() const;

    QString text() const;
    ErpBannerTone tone() const { return m_tone; }
    QString toneName() const;
    // Shown (or would be, once its window shows).
    bool isShowing() const { return !isHidden(); }
    QLabel *textLabel() const { return m_text; }

    // The look, for the few places that draw it otherwise.
    void setToneColors(ErpBannerTone tone, const QColor &foreground, const QColor &background,
                       const QString &icon = {});
    void setBorderOpacity(double opacity);
    void setIconSize(int size);
    void setInsets(const QMargins &insets, int spacing = 8);
    // A close button at the end ("closeBannerButton"): it hides the banner and emits dismissed().
    void setClosable(bool closable);
    // Space kept free under the box while it shows (the gap to the next item of a form).
    void setSpacingBelow(int px);

    // As tall as the message wraps at the banner's width.
    QSize sizeHint() const override;

Q_SIGNALS:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    struct Colors {
        QColor foreground;
        QColor background;
    };
    Colors colorsOf(ErpBannerTone tone) const;
    void restyle();

    ErpBannerTone m_tone = ErpBannerTone::danger;
    QString m_icon;
    QColor m_custom[4][2];
    QString m_customIcon[4];
    double m_borderOpacity = 0.3;
    int m_iconSize = 16;
    int m_spacingBelow = 0;
    QMargins m_insets{10, 8, 10, 8};
    QLabel *m_iconLabel;
    QLabel *m_title;
    QLabel *m_text;
    QToolButton *m_close = nullptr;
};
