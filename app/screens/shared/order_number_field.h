#pragma once

#include <QLineEdit>
#include <QString>

// A number field of the order entry (a line's quantity or price, the discount). Only digits and "." can be typed
// or pasted. What the user types is never rewritten while they edit it: the value is committed on Enter or when
// the field loses the focus, so "0.5" is not taken as 0 at its first key and "12.5" is not reformatted after its
// first digit. A text that does not read as a number commits nothing and the field shows its value again.
class OrderNumberField : public QLineEdit
{
    Q_OBJECT
public:
    // A quantity shows a whole value without decimals; everything else shows exactly two.
    enum class Kind { quantity, amount };

    explicit OrderNumberField(Kind kind, const QString &prefix = {}, QWidget *parent = nullptr);

    // Live: every change the user makes is committed at once (0 when it does not read), and the text is never
    // rewritten by the field itself; for an amount that nothing else changes while it is typed.
    void setLive(bool live);

    // The value shown. While the user edits the field, the text stays theirs until they commit.
    void setValue(double value);
    double value() const { return m_value; }
    // The user has typed since the value was last shown.
    bool isEditing() const { return isModified(); }

    static QString format(double value, Kind kind);

Q_SIGNALS:
    // A number the user committed that differs from the value shown (live: every change).
    void committed(double value);

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void commit();

    Kind m_kind;
    bool m_live = false;
    QString m_prefix;
    double m_value = 0;
};
