#pragma once

#include <QIcon>
#include <QWidget>

#include <functional>

class QPushButton;
class QScrollArea;
class ErpEmptyStateContent;

// The block shown where a list or panel has nothing: icon in a faint circle, title (two lines at most),
// message and one optional action button. It adapts to the height it is given (H):
//   H < 120  tiny:   side insets 12, top/bottom 4, no icon, no message, compact button
//   H < 170  small:  top/bottom 8, no icon, no message, compact button (32 high)
//   H < 300  medium: top/bottom 12, 36-pixel icon circle, no message
//   H < 380  short:  top/bottom 20, everything
//   else            top/bottom 56 (20 when compact), everything
// The column is centred and scrolls when it does not fit. The button shows only when both the action
// label and the action are given.
class ErpEmptyState : public QWidget
{
    Q_OBJECT
public:
    enum class SizeClass { tiny, small, medium, shortHeight, full };

    explicit ErpEmptyState(const QString &title = {}, const QString &message = {}, const QIcon &icon = {},
                           QWidget *parent = nullptr);
    ~ErpEmptyState() override;

    void setTitle(const QString &title);
    QString title() const { return m_title; }
    void setMessage(const QString &message);
    QString message() const { return m_message; }
    void setIcon(const QIcon &icon);
    void setActionLabel(const QString &label);
    void setOnAction(std::function<void()> onAction);
    void setAction(const QString &label, std::function<void()> onAction);
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

    // What the current height gives (for callers and tests).
    SizeClass sizeClass() const;
    bool showsIcon() const;
    int iconDiameter() const; // 0 when no icon
    bool showsMessage() const;
    bool showsAction() const;
    int verticalInset() const;
    int horizontalInset() const;
    QPushButton *actionButton() const { return m_button; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    friend class ErpEmptyStateContent;
    struct Geometry;
    Geometry geometryFor(int width, int offeredHeight) const;
    void relayout();
    void triggerAction();

    QString m_title;
    QString m_message;
    QIcon m_icon;
    QString m_actionLabel;
    std::function<void()> m_onAction;
    bool m_compact = false;
    QScrollArea *m_scroll = nullptr;
    ErpEmptyStateContent *m_content = nullptr;
    QPushButton *m_button = nullptr;
};
