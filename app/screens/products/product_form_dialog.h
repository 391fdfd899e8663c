#pragma once

#include "app/models/product.h"
#include "erp_ui/components/erp_banner.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <optional>

class ErpField;
class ProductListController;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The one editor of a product: creates ("新增商品") or edits ("编辑商品"). It checks every field when saving,
// previews the gross margin while prices are typed, hands the body to the controller's create/update and
// keeps a refusal inside itself. Closes accepted once the server took the record.
//
// Numbers are filled with the shortest text that reads back to the stored value, and a number field left as
// loaded sends the stored number unchanged, so saving a name change does not round a cost of 0.125 to 0.13.
class ProductFormDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    // The number fields, in body order.
    enum class NumberField { cost, retail, wholesale, labor, alert };
    // A number beyond this is refused by its field: no price or quantity of a shop comes near it.
    static constexpr double kNumberLimit = 999999999.99;

    ProductFormDialog(ProductListController *controller, std::optional<Product> product, qint64 storeId,
                      QWidget *parent = nullptr);
    ~ProductFormDialog() override;

    // Opens the editor over parent; true when the server accepted the record.
    static QCoro::Task<bool> ask(QWidget *parent, ProductListController *controller, std::optional<Product> product,
                                 qint64 storeId);

    // The initial text of a number field: empty for none or 0, else the shortest text that reads back.
    static QString numText(std::optional<double> value);
    // The margin preview's text for the cost and retail price as read, and its tone.
    static QString marginText(double cost, double retail);
    static ErpBannerTone marginTone(double cost, double retail);

    bool isEdit() const { return m_product.has_value(); }
    bool isSaving() const { return isBusy(); }
    // The server's last refusal, shown in the banner.
    std::optional<QString> error() const;
    // The body as it would be sent now (the fields as read, not checked).
    QJsonObject body() const;
    // Runs every field check; true when all pass. The failing fields show their texts.
    bool validate();

private:
    struct NumberInput {
        NumberField field;
        QLineEdit *edit = nullptr;
        ErpField *box = nullptr;
        QString hint;
        bool required = false;
        QString initialText;
        double initialValue = 0;
    };

    QCoro::Task<void> save();
    QCoro::Task<FormOutcome> send();
    void buildUi();
    ErpField *textField(const QString &label, QLineEdit *edit, const QString &hint, int limit, bool required = false,
                        const QString &note = {});
    ErpField *numberField(const QString &label, NumberField field, const QString &hint, bool required,
                          const QString &note, std::optional<double> initial);
    double readNumber(const NumberInput &input) const;
    std::optional<QString> checkNumber(const NumberInput &input) const;
    void updateMargin();

    QPointer<ProductListController> m_controller;
    std::optional<Product> m_product;
    qint64 m_storeId;
    std::optional<qint64> m_categoryId;
    bool m_active = true;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_nameUg = nullptr;
    QLineEdit *m_barcode = nullptr;
    QLineEdit *m_productCode = nullptr;
    QLineEdit *m_spec = nullptr;
    QLineEdit *m_unit = nullptr;
    QPlainTextEdit *m_desc = nullptr;
    QComboBox *m_category = nullptr;
    QCheckBox *m_status = nullptr;
    ErpField *m_nameField = nullptr;
    QList<ErpField *> m_limited;
    QList<NumberInput> m_numbers;
    ErpBanner *m_margin = nullptr;
};
