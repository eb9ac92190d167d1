// provider-sim: a development stand-in for the four AI provider interfaces. It answers every request
// with plain canned Markdown, streamed the way each provider streams, so that the app can be tried
// without an account. It is not a model and not part of the product.

#include "LoopbackProviderServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace {

// setDefaultTexts rotates through these, so the first, second and third requests get the letter,
// the code answer and the table, and the fourth starts over.
QStringList cannedAnswers() {
    return {
        QStringLiteral("Subject: Meeting Request\n\nHi Alex,\n\nI hope you are well. Could we meet next week to go over "
                       "the project plan? Tuesday or Wednesday afternoon would suit me; please let me know what "
                       "works for you.\n\nBest regards,\nSam\n"),
        QStringLiteral("## Three ways to reverse a string\n\n1. **Slicing**, the shortest:\n\n```python\ntext = "
                       "\"Penmoria\"\nprint(text[::-1])\n```\n\n2. `reversed()` with `join`:\n\n```python\nprint(\"\"."
                       "join(reversed(text)))\n```\n\n3. A loop, when you need control over each step.\n"),
        QStringLiteral("### Comparison\n\n| Format | Keeps styling | Opens anywhere |\n|---|---|---|\n| Markdown | "
                       "Headings, lists, code | Text editors |\n| Rich Text | Fonts, bold, italics | Word processors |\n"
                       "| PDF | Everything | Any viewer |\n| Plain text | Nothing | Everything |\n\n> Choose PDF to share "
                       "a finished draft, Markdown to keep editing it.\n"),
    };
}

void print(const QString& line) {
    // Flushed after every line so a reader on a pipe sees each request as it arrives.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("provider-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Canned stand-in for the AI providers, for development only."));
    parser.addHelpOption();
    // The default "0" makes the server pick a free port.
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default: a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption delayOption(QStringLiteral("delay"), QStringLiteral("Milliseconds between streamed pieces."),
                                         QStringLiteral("ms"), QStringLiteral("40"));
    parser.addOption(portOption);
    parser.addOption(delayOption);
    parser.process(app);

    // A value that is not a number converts to 0, which also means a free port.
    const quint16 port = quint16(parser.value(portOption).toUInt());
    LoopbackProviderServer server(nullptr, port);
    // Fails, for example, when the given port is already taken; the process then exits with 1.
    if (!server.isListening()) {
        print(QStringLiteral("provider-sim: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    server.setDefaultTexts(cannedAnswers());
    // A delay that is not a number converts to 0, so pieces are sent without waiting.
    server.setDefaultDelayMs(parser.value(delayOption).toInt());
    // Logs each recorded request; value(index) yields an empty Request if the index is out of
    // range.
    QObject::connect(&server, &LoopbackProviderServer::requestReceived, &server, [&server](int index) {
        const LoopbackProviderServer::Request request = server.requests().value(index);
        print(QStringLiteral("%1 %2").arg(QString::fromLatin1(request.method), request.path));
    });

    const QString address = server.url().toString();
    print(QStringLiteral("provider-sim: canned answers for development, not a model."));
    print(QStringLiteral("Listening on ") + address);
    print(QStringLiteral("Point Penmoria at it (in the shell that starts the app):"));
    // Prints one export line per route, the same four variables exportRouteEnvironment sets
    // in-process.
    for (const char* route : {"OPENAI", "SPACEXAI", "ANTHROPIC", "GEMINI"})
        print(QStringLiteral("  export PENMORIA_%1_URL=%2").arg(QLatin1StringView(route), address));
    print(QStringLiteral("  unset PENMORIA_{OPENAI,SPACEXAI,ANTHROPIC,GEMINI}_{KEY,API_KEY}"));
    print(QStringLiteral("Stop with Ctrl+C."));
    // Serves until the process is stopped.
    return QCoreApplication::exec();
}
