#pragma once

#include <QObject>

#include <functional>

class QWidget;

// How a page reads itself again without emptying what it shows, for a page whose "刷新" empties its list first
// by its own rule. The shell asks it when the page comes on screen again after a write elsewhere; a page without
// one is read again through its refresh action (the button F5 presses), which must keep its rows until the answer.
//   new ErpQuietRead(this, [this] { m_controller->refreshKeepingRows(); });
class ErpQuietRead : public QObject
{
    Q_OBJECT
public:
    // Belongs to page (a direct child of it).
    ErpQuietRead(QWidget *page, std::function<void()> read);

    // The quiet read of page, or nullptr.
    static ErpQuietRead *of(const QWidget *page);
    void read() const;

private:
    std::function<void()> m_read;
};
