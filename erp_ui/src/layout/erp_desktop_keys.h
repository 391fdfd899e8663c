#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QWidget;

// The keyboard habits of a desktop window's content (root and what it holds, dialogs left out):
// - Enter and Return press the focused button or tile as Space does. Inside a dialog a scanner's closing Enter
//   must not press a button, so dialogs keep their own handling.
// - F5 and Ctrl+R press the refresh action of what is on screen: the first visible, enabled button whose
//   objectName ends in "Refresh" (or "_refresh") inside the widget refreshScope answers. While that button is disabled (its
//   load runs) the keys send nothing.
class ErpDesktopKeys : public QObject
{
    Q_OBJECT
public:
    ErpDesktopKeys(QWidget *root, std::function<QWidget *()> refreshScope);
    ~ErpDesktopKeys() override;

    // The refresh action of scope, or nullptr.
    static QAbstractButton *refreshActionOf(QWidget *scope);
    // Presses it; false when there is none.
    bool pressRefresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_root;
    std::function<QWidget *()> m_scope;
};
