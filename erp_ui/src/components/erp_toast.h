#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <deque>
#include <optional>

class QTimer;

enum class ErpToastKind { success, error, warning, info };

// Options of a plain snack bar. Defaults: 4 s, the window's width less the margins, the theme's snack colour.
struct ErpSnackOptions {
    std::chrono::milliseconds duration{4000};
    std::optional<int> width;    // e.g. 300: a floating bar of that width, centred
    std::optional<QColor> color; // e.g. 0xFFC62828 for a failure
};

// The one message area of a main window: a floating bar 16 pixels above the bottom edge. Create one per
// main window (new ErpToastHost(window)); dialogs use the host of the window that opened them.
//
// Toasts (ErpToast::success/error/warning/info) show for 3 s and replace whatever is shown or queued.
// Snack bars (ErpToast::snack) wait behind the one shown, as each page asks.
class ErpToastHost : public QWidget
{
    Q_OBJECT
public:
    explicit ErpToastHost(QWidget *window);

    // The host for any widget: its window's, else the window of the widget's parent chain (a dialog's
    // opener). Null when there is none.
    static ErpToastHost *of(QWidget *widget);

    // What is on screen (tests and diagnostics).
    bool isShowing() const { return m_current.has_value(); }
    QString currentText() const;
    std::optional<ErpToastKind> currentKind() const; // none for a snack bar
    QColor currentColor() const;
    std::optional<int> currentWidth() const;
    int remainingMs() const;
    int queuedCount() const { return int(m_queue.size()); }

    void showToast(ErpToastKind kind, const QString &text);
    void showSnack(const QString &text, const ErpSnackOptions &options);

    static constexpr std::chrono::milliseconds toastDuration{3000};

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    struct Message {
        QString text;
        std::optional<ErpToastKind> kind;
        QColor color;
        std::optional<int> width;
        std::chrono::milliseconds duration;
    };
    void present(const Message &m);
    void next();
    void place();

    std::optional<Message> m_current;
    std::deque<Message> m_queue;
    QTimer *m_timer;
    QPointer<QWidget> m_window;
};

// Messages from anywhere in a window: ErpToast::success(this, QStringLiteral("已保存")).
// Without a host above the widget the message is dropped quietly.
class ErpToast
{
public:
    static void success(QWidget *context, const QString &message);
    static void error(QWidget *context, const QString &message);
    static void warning(QWidget *context, const QString &message);
    static void info(QWidget *context, const QString &message);
    static void show(QWidget *context, ErpToastKind kind, const QString &message);

    // A plain snack bar: ErpToast::snack(this, text) or ErpToast::snack(this, text, {.width = 300}).
    static void snack(QWidget *context, const QString &message, const ErpSnackOptions &options = {});

    static QColor background(ErpToastKind kind);
};
