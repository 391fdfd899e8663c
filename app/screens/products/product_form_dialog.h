#pragma once

#include "app/models/product.h"
#include "app/screens/master/widgets/card_dialog.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>

#include <optional>

class ProductListController;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The one editor of a product: creates ("新增商品") or edits ("编辑商品"). It checks every field when saving,
// previews the gross margin while prices are typed, hands the body to the controller's create/update and
// keeps a refusal inside itself. Closes accepted once the server took the record.
//
// Numbers are filled with the shortest text that reads back to the stored value, and a number field left as
// loaded sends the stored number unchanged, so saving a name change does not round a cost of 0.125 to 0.13.
class ProductFormDialog : public CardDialog
{
    Q_OBJECT
public:
    // The number fields, in body order.
    enum class NumberField { cost, retail, wholesale, labor, alert };

    ProductFormDialog(ProductListController *controller, std::optional<Product> product, qint64 storeId,
                      QWidget *parent = nullptr);
    ~ProductFormDialog() override;

    // Opens the editor over parent; true when the server accepted the record.
    static QCoro::Task<bool> ask(QWidget *parent, ProductListController *controller, std::optional<Product> product,
                                 qint64 storeId);

    // The initial text of a number field: empty for none or 0, else the shortest text that reads back.
    static QString numText(std::optional<double> value);
    // The margin preview's text for the typed cost and retail price.
    static QString marginText(double cost, double retail);

    bool isEdit() const { return m_product.has_value(); }
    bool isSaving() const { return m_saving; }
    std::optional<QString> error() const { return m_error; }
    // The body as it would be sent now (the fields as read, not checked).
    QJsonObject body() const;
    // Runs every field check; true when all pass. The failing fields show their texts.
    bool validate();

public Q_SLOTS:

protected:

private:
    struct NumberInput {
        NumberField field;
        QLineEdit *edit = nullptr;
        QLabel *errorLabel = nullptr;
        QString hint;
        bool required = false;
        QString initialText;
        double initialValue = 0;
    };

    QCoro::Task<void> save();
    void buildUi();
    QWidget *textField(const QString &label, bool required, QLineEdit *edit, const QString &hint, int limit,
                       const QString &note, QLabel **errorLabel);
    QWidget *numberField(const QString &label, NumberField field, const QString &hint, bool required,
                         const QString &note, std::optional<double> initial);
    double readNumber(const NumberInput &input) const;
    std::optional<QString> checkNumber(const NumberInput &input) const;
    void updateMargin();
    void redraw();

    QPointer<ProductListController> m_controller;
    std::optional<Product> m_product;
    qint64 m_storeId;
    std::optional<qint64> m_categoryId;
    bool m_active = true;
    bool m_saving = false;
    std::optional<QString> m_error;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_nameUg = nullptr;
    QLineEdit *m_barcode = nullptr;
    QLineEdit *m_productCode = nullptr;
    QLineEdit *m_spec = nullptr;
    QLineEdit *m_unit = nullptr;
    QPlainTextEdit *m_desc = nullptr;
    QComboBox *m_category = nullptr;
    QCheckBox *m_status = nullptr;
    QLabel *m_nameError = nullptr;
    QList<NumberInput> m_numbers;
    QLabel *m_margin = nullptr;
    QWidget *m_banner = nullptr;
    QWidget *m_bannerSpace = nullptr;
    QWidget *m_marginBanner = nullptr;
    QLabel *m_bannerText = nullptr;
    QToolButton *m_close = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_saveRing = nullptr;
};
