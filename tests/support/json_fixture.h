#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// The object a test's JSON literal writes. A literal that does not parse stops the run: a typo in a fixture must
// not pass for an empty answer.
inline QJsonObject erpJsonObject(const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", json.constData());
    return doc.object();
}

// The value a test's JSON literal writes, a bare scalar ("12", "null", "\"x\"") included; stops the run like
// erpJsonObject when it does not parse.
inline QJsonValue erpJsonValue(const QByteArray &json)
{
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &err);
    if (err.error != QJsonParseError::NoError)
        qFatal("bad fixture %s", json.constData());
    return doc.array().at(0);
}
