#pragma once

#include "app/models/cloud_chat.h"
#include "erp_ui/layout/erp_page.h"

#include <QList>
#include <QRect>
#include <QStringList>

class CardListView;
class CloudChatController;
class ErpApiClient;
class ErpErrorCard;
class ErpViewStack;
class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QPropertyAnimation;
class QToolButton;

// One market conversation as a full page over the console (ErpPageRoute), titled with the other party: its
// messages as bubbles (the store's own on the right), read at once and quietly again every 20 seconds while the
// page is open, and an input whose Enter starts a new line, sent by its button only. A quiet read moves the view to
// the newest message only when the conversation changed, so older messages being read stay where they are. Once the
// page is left nothing more is asked or shown.
//
// Names: "cloudChatRefresh", "cloudChatMessages", "cloudChatEmpty", "cloudChatError" (its "erpErrorRetry"),
// "cloudChatInput", "cloudChatSend"; the controller's "cloudChatTimer".
class CloudChatDetailPage : public ErpPage
{
    Q_OBJECT
public:
    enum Face { loadingFace, errorFace, messagesFace, emptyFace };
    static constexpr double kBubbleShare = 0.68; // of the width
    static constexpr int kInputLines = 4;

    CloudChatDetailPage(ErpApiClient &api, qint64 chatId, QString peer, QWidget *parent = nullptr);
    ~CloudChatDetailPage() override;

    qint64 chatId() const { return m_chatId; }
    QString peer() const { return m_peer; }
    CloudChatController *controller() const { return m_c; }
    Face face() const;
    QPlainTextEdit *input() const { return m_input; }
    QAbstractButton *sendButton() const { return m_send; }
    CardListView *messageList() const { return m_list; }
    // How often the view was sent to the newest message.
    int scrollsToNewest() const { return m_scrolls; }

    // Where a message's bubble stands in a row of the given width, and its lines.
    struct Bubble {
        QRect box;
        QStringList lines;
        QRect text;
        QRect time;
        int height = 0;
    };
    static Bubble bubbleOf(const CloudChatMessageItem &message, int width);

    // The input's text, blanks around it removed; nothing when that is empty or a message is being sent.
    void send();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void sync();
    void scrollToNewest();
    void fitInput();
    static void paintBubble(QPainter &p, const QRect &rect, const CloudChatMessageItem &message);

    qint64 m_chatId;
    QString m_peer;
    CloudChatController *m_c;
    QList<CloudChatMessageItem> m_shown;
    quint64 m_shownRevision = 0;
    bool m_watchingRoute = false;
    int m_scrolls = 0;

    QToolButton *m_refresh = nullptr;
    ErpViewStack *m_stack = nullptr;
    ErpErrorCard *m_error = nullptr;
    CardListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPlainTextEdit *m_input = nullptr;
    QAbstractButton *m_send = nullptr;
    QPropertyAnimation *m_scroll = nullptr;
};
