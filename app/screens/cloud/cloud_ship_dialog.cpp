/*
 * Collects a courier company and a tracking number and hands them as one JSON body to the function
 * stored by setSend. The foot's button runs submit, which trims both entries, refuses if either is
 * blank, and otherwise gives the request to the frame's runSave. Until a send is set, or while a
 * save is running, a press does nothing.
 */
#include "cloud_ship_dialog.h"

#include "erp_ui/components/erp_field.h"
#include "erp_ui/components/erp_text_label.h"
#include "erp_ui/tokens/erp_text.h"
#include "erp_ui/tokens/erp_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit *lineEdit(const QString &name, const QString &text)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(name);
    e->setMinimumHeight(ErpMetrics::fieldHeight);
    return e;
}
} // namespace

CloudShipDialog::CloudShipDialog(const QString &title, const QString &note, QWidget *parent)
    : ErpDialogFrame(420, 420, 24, parent)
{
    setObjectName(QStringLiteral("cloudShipDialog"));
    addHeader(nullptr, title);
    QVBoxLayout *col = addBody(QMargins(20, 12, 20, 12), true);
    m_company = lineEdit(QStringLiteral("cloudShipCompany"), QStringLiteral("顺丰速运"));
    m_number = lineEdit(QStringLiteral("cloudShipExpressNo"), QString());
    col->addWidget(new ErpField(QStringLiteral("快递公司"), m_company));
    col->addSpacing(10);
    col->addWidget(new ErpField(QStringLiteral("快递单号"), m_number));
    if (!note.isEmpty()) {
        col->addSpacing(6);
        QLabel *hint = erpLabel(note, ErpText::caption(), ErpTheme::semantic().textMuted, this);
        hint->setWordWrap(true);
        col->addWidget(hint);
    }
    // The company is already filled in, so typing can start at the number.
    m_number->setFocus();
    ErpDialogButtons foot = addFoot(QStringLiteral("确认发货"), 16);
    connect(foot.submit, &QPushButton::clicked, this, [this] { submit(); });
}

QCoro::Task<void> CloudShipDialog::submit()
{
    if (isBusy() || !m_send)
        co_return;
    const QString company = m_company->text().trimmed();
    const QString number = m_number->text().trimmed();
    // Checked after trimming, so an entry of spaces alone counts as empty.
    if (company.isEmpty() || number.isEmpty()) {
        showRefusal(QStringLiteral("快递公司和单号都不能为空"));
        co_return;
    }
    // The step carries its own copies of the send and the body, so typing or another setSend
    // cannot change a request under way.
    const Send send = m_send;
    const QJsonObject body{{QStringLiteral("express_company"), company}, {QStringLiteral("express_no"), number}};
    const auto step = [send, body] { return send(body); };
    co_await runSave(step);
}

