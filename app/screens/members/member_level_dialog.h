#pragma once

#include "app/models/membership.h"
#include "erp_ui/components/erp_dialog_frame.h"

#include <optional>

class ErpField;
class MasterSwitchRow;
class MemberLevelController;
class QLabel;
class QLineEdit;

// Creates a member level or edits one. The discount is typed in 折 (9 = the member pays 90 %) and travels as the
// percentage; a level's number must differ from every other level loaded. An edited level whose discount field
// is left as it opened keeps its stored rate (the field shows it rounded to one decimal).
class MemberLevelDialog : public ErpDialogFrame
{
    Q_OBJECT
public:
    MemberLevelDialog(MemberLevelController &levels, std::optional<MemberLevel> existing, QWidget *parent = nullptr);

    bool isEdit() const { return m_existing.has_value(); }
    QLineEdit *nameInput() const { return m_name; }
    QLineEdit *levelInput() const { return m_level; }
    QLineEdit *minPointsInput() const { return m_minPoints; }
    QLineEdit *discountInput() const { return m_discount; }
    QLabel *preview() const { return m_preview; }
    MasterSwitchRow *defaultRow() const { return m_defaultRow; }
    MasterSwitchRow *statusRow() const { return m_statusRow; }

    // The smallest number from 1 on that no loaded level has.
    int nextAvailableLevel() const;
    // The discount typed, in 折: 10 for an empty field, none when it does not read as a number.
    std::optional<double> typedDiscount() const;
    // The first refusal of the input, if any.
    std::optional<QString> check() const;
    // The rate to send: the stored one while the field is as it opened, else the typed discount × 10.
    double ratePercent() const;
    QCoro::Task<void> submit();

private:
    void updatePreview();
    QCoro::Task<FormOutcome> send(qint64 level, qint64 minPoints, double rate);

    MemberLevelController &m_levels;
    std::optional<MemberLevel> m_existing;
    QString m_openedDiscount;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_level = nullptr;
    QLineEdit *m_minPoints = nullptr;
    QLineEdit *m_discount = nullptr;
    QLabel *m_preview = nullptr;
    MasterSwitchRow *m_defaultRow = nullptr;
    MasterSwitchRow *m_statusRow = nullptr;
};

// A number typed in a form: the trimmed text as a decimal integer, none when it is not one ("007" is 7).
std::optional<qint64> memberTypedInt(const QString &text);
// The trimmed text as a finite decimal number, none when it is not one ("1.2.3", ".", "nan").
std::optional<double> memberTypedDouble(const QString &text);
