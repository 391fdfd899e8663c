#pragma once

#include "app/models/system_extra.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>

#include <optional>

class ErpChip;
class ErpField;
class MasterSwitchRow;
class PrintTemplateController;
class QComboBox;
class QLineEdit;

// Creates a print template or edits one: its document type, printer type and paper from the server's choices,
// copies and font scale (brought into their ranges), what the print shows, a watermark, a footer, whether it is the
// default and whether it is enabled. It saves through the controller while open and closes only once the server has
// taken it; a refusal stays inside with everything as entered.
class PrintTemplateDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    PrintTemplateDialog(PrintTemplateController &templates, std::optional<PrintTemplate> existing,
                        PrintTemplateOptions options, QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    QLineEdit *nameInput() const { return m_name; }
    QComboBox *documentTypeBox() const { return m_docType; }
    QComboBox *printerTypeBox() const { return m_printerType; }
    QComboBox *paperSizeBox() const { return m_paperSize; }
    QLineEdit *copiesInput() const { return m_copies; }
    QLineEdit *fontScaleInput() const { return m_fontScale; }
    QLineEdit *watermarkInput() const { return m_watermark; }
    ErpField *watermarkField() const { return m_watermarkField; }
    QLineEdit *footerInput() const { return m_footer; }
    // "店招 Logo", "门店地址电话", "会员信息", "二维码", "双语（汉/维）", "水印", in that order.
    QList<ErpChip *> flagChips() const { return m_chips; }
    MasterSwitchRow *defaultRow() const { return m_default; }
    MasterSwitchRow *statusRow() const { return m_status; }

    // The check of the entries: the refusal, if any.
    std::optional<QString> check() const;
    // The request body as the entries stand (without "id").
    QJsonObject body() const;
    // Copies and font scale as sent: unreadable gives 1, then held to 1..9 and 0.6..2.0 (two decimals).
    static int copiesOf(const QString &text);
    static double fontScaleOf(const QString &text);

    QCoro::Task<void> submit();

private:
    QComboBox *choiceBox(const QString &name, const QList<PrintOption> &options, const QString &code);
    QCoro::Task<FormOutcome> send(QJsonObject body, std::optional<qint64> id);

    PrintTemplateController &m_templates;
    std::optional<PrintTemplate> m_existing;
    PrintTemplateOptions m_options;
    QString m_docCode;
    QString m_printerCode;
    QString m_paperCode;
    QLineEdit *m_name = nullptr;
    QComboBox *m_docType = nullptr;
    QComboBox *m_printerType = nullptr;
    QComboBox *m_paperSize = nullptr;
    QLineEdit *m_copies = nullptr;
    QLineEdit *m_fontScale = nullptr;
    QLineEdit *m_watermark = nullptr;
    ErpField *m_watermarkField = nullptr;
    QLineEdit *m_footer = nullptr;
    QList<ErpChip *> m_chips;
    MasterSwitchRow *m_default = nullptr;
    MasterSwitchRow *m_status = nullptr;
};
