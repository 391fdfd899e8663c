#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace crm_center {
class CrmCustomerLoader;
}

// The customer field of the CRM dialogs, following its loader: a 40-px bar while it loads, the drop-down "客户"
// of the options (with a note when the server holds more than the page read), a notice when there are no
// customers, or the failure with "重试".
//
// Names (prefix given): "<prefix>Loading", "<prefix>Box", "<prefix>Cap", "<prefix>None", "<prefix>Error",
// "<prefix>Retry".
class CrmCustomerDropdown : public QWidget
{
    Q_OBJECT
public:
    enum class Face { loading, options, none, error };

    CrmCustomerDropdown(crm_center::CrmCustomerLoader &loader, const QString &prefix, QWidget *parent = nullptr);

    // The chosen customer; none unless an option has that id.
    void setValue(std::optional<qint64> id);
    std::optional<qint64> value() const;
    Face face() const { return m_face; }
    QComboBox *box() const { return m_box; }

Q_SIGNALS:
    void chosen(qint64 id);

private:
    void rebuild();

    crm_center::CrmCustomerLoader &m_loader;
    std::optional<qint64> m_value;
    Face m_face = Face::loading;
    QProgressBar *m_loading;
    QWidget *m_optionsFace;
    QComboBox *m_box;
    QLabel *m_cap;
    QWidget *m_none;
    QWidget *m_errorFace;
    QLabel *m_error;
    QPushButton *m_retry;
};
