#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>

class FakeServer;
struct FakeRequest;

// A small sample business served by the fake server: a demo account with every permission, two stores,
// the batch/expiry plugins, dashboard figures and, as pages are added, their records. Used standalone
// (tarvic_sample_server) so the console can be run and photographed without the real server.
namespace SampleBusiness {
inline const QString account = QStringLiteral("demo");
inline const QString password = QStringLiteral("demo123");

struct State;
// Installs every route on the server; the state lives as long as the routes.
std::shared_ptr<State> install(FakeServer &server);
} // namespace SampleBusiness
