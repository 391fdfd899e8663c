// The fake server with the sample business, on 127.0.0.1, for running and photographing the console.
#include "fake_server.h"
#include "sample_business.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTextStream>

#include <memory>

// Starts the fake server, installs the sample business on it and then runs the event loop until
// the application quits. The order matters: the port has to be settled before the base address is
// written to the settings file, and the port file follows the settings.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOpt("port", "Port to listen on when it is free, else a free one (0: a free one).", "port",
                               "0");
    QCommandLineOption portFileOpt("port-file", "Write the port to this file once listening.", "file");
    QCommandLineOption delayOpt("delay-ms", "Milliseconds added to every answer.", "ms", "0");
    QCommandLineOption stateOpt(
        "state", "Keep the business (sessions, the store chosen, every document and stock change) in this file.",
        "file");
    QCommandLineOption resetOpt("reset", "Start the business from its seed again (the sessions stay).");
    QCommandLineOption settingsOpt(
        "settings", "Point the console's settings file at this server (only its base-address key changes).", "file");
    parser.addOption(portOpt);
    parser.addOption(portFileOpt);
    parser.addOption(delayOpt);
    parser.addOption(stateOpt);
    parser.addOption(resetOpt);
    parser.addOption(settingsOpt);
    parser.process(app);

    // The port of the last run when it is free, so the console's stored address stays right.
    auto server = std::make_unique<FakeServer>(nullptr, quint16(parser.value(portOpt).toUInt()));
    // A port of 0 after construction means that listening failed, for example because the wanted
    // port is taken. The second try lets the system choose.
    if (server->port() == 0)
        server = std::make_unique<FakeServer>(nullptr, quint16(0));
    if (server->port() == 0) {
        QTextStream(stderr) << "cannot listen\n";
        return 1;
    }
    server->setAnswerDelay(parser.value(delayOpt).toInt());
    // Keep this variable although nothing below reads it: the route handlers hold the business
    // weakly, so it has to live until exec() returns.
    auto business = SampleBusiness::install(*server, parser.value(stateOpt), parser.isSet(resetOpt));
    if (parser.isSet(settingsOpt)) {
        QSettings settings(parser.value(settingsOpt), QSettings::IniFormat);
        settings.setValue(QStringLiteral("erp_api_base_url"), server->baseUrl());
        // Forces the write now; otherwise QSettings may leave it until later, after the port file
        // has appeared.
        settings.sync();
    }
    // Written last: whoever waits for it finds the settings written too.
    if (parser.isSet(portFileOpt)) {
        QFile f(parser.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray::number(server->port()));
    }
    // Qt::endl flushes, so the line is out before the event loop starts.
    QTextStream(stdout) << "sample server on " << server->baseUrl() << Qt::endl;
    return app.exec();
}
