#pragma once

#include <QDate>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

// The optional date of the CRM dialogs: a bordered box showing the day ("2025-03-05") or "未安排", a calendar
// icon at its end and, where the day may be taken back, a clear button while one is set. A click on the box asks
// for a day (pickRequested); the dialog opens the picker. Names: "<name>", "<name>Text", "<name>Clear".
class CrmDateBox : public QWidget
{
    Q_OBJECT
public:
    CrmDateBox(const QString &name, bool clearable, QWidget *parent = nullptr);

    void setDate(std::optional<QDate> date);
    std::optional<QDate> date() const { return m_date; }
    QString text() const;

Q_SIGNALS:
    void pickRequested();
    void changed();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QDate> m_date;
    bool m_clearable;
    QLabel *m_text;
    QToolButton *m_clear;
};
