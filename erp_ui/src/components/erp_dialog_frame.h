#pragma once

#include "erp_ui/components/erp_busy_ring.h"
#include "erp_ui/components/erp_save_outcome.h"

#include <QCoroTask>
#include <QDialog>
#include <QMargins>

#include <functional>

class ErpBanner;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The frame of every editor and confirmation dialog: a card without the system's title bar (rounded where a
// compositor runs, square otherwise), at most maxWidth × maxHeight and `margin` inside the window that opens
// it, modal, not closed by a click outside. It brings the parts every dialog has and one save flow:
//
//   auto *icon = new QLabel;                               // or a tile, or nullptr
//   addHeader(icon, QStringLiteral("新增商品"));           // title, close button, divider
//   QVBoxLayout *form = addBody({20, 16, 20, 16}, true);    // the banner first, then the caller's fields
//   ErpDialogButtons foot = addFoot(QStringLiteral("创建商品"), 16); // divider, "取消" and the submit button
//   connect(foot.submit, &QPushButton::clicked, this, [this] { save(); });
//
//   QCoro::Task<void> save() {                             // checks first, then one request
//       if (isBusy() || !validate()) co_return;
//       co_await runSave([this] { return send(); });       // send() answers a FormOutcome
//   }
//   A step that captures values is named before the await: GCC 12 frees the captures of a lambda made
//   inside a co_await expression twice in optimised builds.
//
// runSave sets the busy state (close, "取消", Esc and the window's close are refused; the submit button shows
// its ring), clears the banner, awaits the step, and closes with Accepted only when it answers saved; any
// refusal is shown in the banner and the dialog stays with everything typed. An unknown outcome is shown the same
// way and keeps the submit button off for good: a second press must not write twice. Open the dialog with erpAsk().
class ErpDialogFrame : public QDialog
{
    Q_OBJECT
public:
    using SaveStep = std::function<QCoro::Task<FormOutcome>()>;

    ErpDialogFrame(int maxWidth, int maxHeight, int margin, QWidget *parent = nullptr);
    ~ErpDialogFrame() override;

    // The header row (leading widget, title in titleLarge, a close button) and the divider under it.
    QLabel *addHeader(QWidget *leading, const QString &title, const QMargins &insets = {20, 16, 12, 14},
                      int spacing = 12);
    // A small faint line under the header's title (an empty text hides it): "dialogSubtitle".
    void setHeaderSubtitle(const QString &text);
    // A widget at the end of the header row, before the close button (an amount, a badge).
    void setHeaderTrailing(QWidget *trailing);
    // The body column inside insets, scrolling when it does not fit (only it scrolls). The banner is its first
    // item, hidden until it says something, with 12 px under it.
    QVBoxLayout *addBody(const QMargins &insets, bool scrolls);
    // The foot under a divider: a right-aligned row of "取消" (rejects) and the filled submit button, after an
    // optional leading widget at the left (the dialog takes it).
    ErpDialogButtons addFoot(const QString &submitLabel, int sideInset, int ringSize = 16, QWidget *leading = nullptr);

    ErpBanner *banner() const { return m_banner; }
    QLabel *titleLabel() const { return m_title; }
    QToolButton *closeButton() const { return m_close; }
    QPushButton *cancelButton() const { return m_foot.cancel; }
    QPushButton *submitButton() const { return m_foot.submit; }
    ErpBusyRing *busyRing() const { return m_foot.ring; }
    QScrollArea *bodyScroll() const { return m_scroll; }

    // Busy: every dismissal is refused and the buttons are disabled. Ignored once the dialog has closed.
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    bool isClosed() const { return m_closed; }
    // The submit button also waits for this (options still loading); it does not block dismissal.
    void setSubmitBlocked(bool blocked);
    // A save answered an unknown outcome: no save runs again in this dialog (a dialog with a second sending
    // button of its own keeps that one off too).
    bool outcomeLeftOpen() const { return m_outcomeOpen; }

    // A refusal in the banner, scrolled into view: the banner heads a body the user may have scrolled down.
    void showRefusal(const QString &message);

    // One save: refused while busy or closed (the step is then not run). Answers whether it saved.
    QCoro::Task<bool> runSave(SaveStep step);

    // A click outside the dialog dismisses it as Esc does (refused while busy). Set before the dialog shows: it
    // is then a popup window, which sees a click outside it first.
    void setClosesOnClickOutside(bool on);
    bool closesOnClickOutside() const { return windowType() == Qt::Popup; }

    bool roundedCorners() const { return m_rounded; }
    int radius() const { return m_rounded ? 16 : 0; }

    void reject() override;

    // The widgets Tab stops at, in the order the dialog shows them (its layouts' order, whenever they were
    // made): a chip row filled after the dialog opened is reached where it stands, not after the buttons.
    QList<QWidget *> tabStops() const;
    // The first input a user types into or picks from (a line edit, a drop-down, a notes box, a spin box) that is
    // shown and enabled; nullptr when the dialog has none. A dialog opens with it focused unless the dialog has
    // focused a field of its own.
    QWidget *firstField() const;

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void done(int result) override;
    // Fits the frame to its opener and its content; grows only once shown.
    void fitToContent();
    // For frames that lay out their own foot: the buttons that busy and the save flow drive.
    void adoptButtons(const ErpDialogButtons &buttons);
    QVBoxLayout *rootLayout() const { return m_root; }

private:
    void syncButtons();

    int m_maxWidth;
    int m_maxHeight;
    int m_margin;
    bool m_rounded;
    bool m_busy = false;
    bool m_closed = false;
    bool m_submitBlocked = false;
    bool m_outcomeOpen = false;
    bool m_placed = false;
    QString m_submitLabel;
    QVBoxLayout *m_root;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QToolButton *m_close = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    ErpBanner *m_banner = nullptr;
    QScrollArea *m_scroll = nullptr;
    ErpDialogButtons m_foot;
};

// A question with two answers on the dialog frame: the title, the message, "取消" (a text button) and the
// confirming filled button. Any other dismissal answers no.
class ErpConfirmDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    ErpConfirmDialog(const QString &title, const QString &message, const QString &confirmLabel,
                     QWidget *parent = nullptr);
    QPushButton *confirmButton() const { return submitButton(); }
    // The message, as plain text ("dialogMessage").
    QLabel *messageLabel() const { return m_message; }
    // A widget of the question's own (a reason to give) under the message, above the buttons.
    void addContent(QWidget *widget);

private:
    QLabel *m_message = nullptr;
};
