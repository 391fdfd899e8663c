// The fake server with the sample business, on 127.0.0.1, for running and photographing the console.
#include "fake_server.h"
#include "sample_business.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption portOpt("port", "Port to listen on (0: a free one).", "port", "0");
    QCommandLineOption portFileOpt("port-file", "Write the port to this file once listening.", "file");
    QCommandLineOption delayOpt("delay-ms", "Milliseconds added to every answer.", "ms", "0");
    parser.addOption(portOpt);
    parser.addOption(portFileOpt);
    parser.addOption(delayOpt);
    parser.process(app);

    FakeServer server(nullptr, quint16(parser.value(portOpt).toUInt()));
    if (server.port() == 0) {
        QTextStream(stderr) << "cannot listen\n";
        return 1;
    }
    server.setAnswerDelay(parser.value(delayOpt).toInt());
    auto business = SampleBusiness::install(server);
    if (parser.isSet(portFileOpt)) {
        QFile f(parser.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray::number(server.port()));
    }
    QTextStream(stdout) << "sample server on " << server.baseUrl() << Qt::endl;
    return app.exec();
}
