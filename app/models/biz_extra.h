#pragma once

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <initializer_list>

// Lenient readers for the server's records: the same field may come as a number or a text, flags as
// true/false, 0/1, "1"/"0" or words, related records as an object or not at all. None of them fails;
// what cannot be read gives 0, 0.0, "" or false. Qt reads a whole JSON real ("7.0") as the integer 7,
// so these readers cannot tell the two apart and treat both as the integer.
// The names keep their leading "_", which C++ allows only inside a namespace.
namespace lenient {
// An integer as is, another number truncated toward zero, a trimmed decimal or "0x" hex text; else 0.
qint64 _int(const QJsonValue &v);
// A number, or a trimmed decimal text (sign, fraction, exponent; no nan/inf); else 0.0.
double _dbl(const QJsonValue &v);
// The text form: "" for null or absent, integers in decimal, reals as numberText, "true"/"false".
QString _str(const QJsonValue &v);
// A flag: a number when not 0, or "1", "true", "yes", "active" trimmed in any case.
bool _bool(const QJsonValue &v);
// The "name" of a related record sent as an object; "" for anything else.
QString _relName(const QJsonValue &v);
// A related record sent as an object; an empty object for anything else (null, a text, a list), so that its
// fields read as absent.
QJsonObject _obj(const QJsonValue &v);
// The text form of preferred when it is not empty, else that of fallback: a row's own "product_name", else the
// "name" of its related product.
QString _strOr(const QJsonValue &preferred, const QJsonValue &fallback);

// What an answer carries: its "data" when that is present and not null, else the whole answer (servers send a
// record wrapped in "data" or bare).
QJsonValue _payload(const QJsonObject &answer);
// Its "data" whenever the answer has that key, null included (a null reads as no record), else the whole answer.
QJsonValue _payloadOrNull(const QJsonObject &answer);

// The value of the first of keys that is present and not null, even when it does not read (it then reads as 0 or
// the empty text, without trying the next key); undefined when none is.
QJsonValue _first(const QJsonObject &map, std::initializer_list<QLatin1String> keys);

// The records of a list value: each element that is an object read with T::fromJson, in order; other elements are
// skipped, and anything but a list gives none.
template <typename T> QList<T> _records(const QJsonValue &v)
{
    QList<T> out;
    if (v.isArray())
        for (const QJsonValue &e : v.toArray())
            if (e.isObject())
                out.append(T::fromJson(e.toObject()));
    return out;
}

namespace detail {
// The flag rule of _bool and custBool, which differ only in "active".
bool flag(const QJsonValue &v, bool activeIsTrue);
} // namespace detail
} // namespace lenient

// A chosen range of days, held as two "yyyy-MM-dd" texts; the date filter of several lists.
struct DateTimeRangeValue {
    QString from;
    QString to;

    DateTimeRangeValue(QString from, QString to)
        : from(std::move(from))
        , to(std::move(to))
    {
    }
    static DateTimeRangeValue of(QDate start, QDate end) { return {fmt(start), fmt(end)}; }
    // The year padded to at least four digits, month and day to two, joined by "-".
    static QString fmt(QDate date);
    QString label() const { return from + QStringLiteral(" ~ ") + to; }
    bool operator==(const DateTimeRangeValue &) const = default;
};

// A warehouse in a picker.
struct StockWarehouseOption {
    qint64 id = 0;
    QString name;

    StockWarehouseOption(qint64 id, QString name)
        : id(id)
        , name(std::move(name))
    {
    }
    // The id is read from the text form of "id" (0 when absent or unreadable), the name as text.
    static StockWarehouseOption fromJson(const QJsonObject &map);
};
