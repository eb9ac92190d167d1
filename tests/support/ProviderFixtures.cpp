/*
 * Reads the recorded provider streams from the fixtures folder and pairs each .sse file with three
 * things: its expected text, parsed from SOURCES.md; its interface, taken from the file-name
 * prefix; and an expected failure reason from a fixed table. streams() needs SOURCES.md to exist,
 * parses it once, then walks the .sse files in name order. Files with no expected text are
 * reported through missingExpectation and left out. pathOf gives the path each interface is served
 * on, for matching against LoopbackProviderServer's scripted replies.
 */
#include "ProviderFixtures.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

namespace ProviderFixtures {
namespace {

// An unreadable file gives an empty array, so a missing SOURCES.md yields no expected texts rather
// than an error.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// SOURCES.md gives each stream under "### <name>.sse", then a line "- Expected text...: <JSON string>".
QHash<QString, QString> expectedTexts(const QByteArray& sources) {
    QHash<QString, QString> texts;
    QString current;
    for (const QByteArray& rawLine : sources.split('\n')) {
        const QString line = QString::fromUtf8(rawLine);
        if (line.startsWith(QLatin1StringView("### "))) {
            // The fixture name is the first word after "### ", so "### gemini-sse-utf8.sse
            // (recorded)" gives "gemini-sse-utf8.sse".
            current = line.mid(4).section(QLatin1Char(' '), 0, 0).trimmed();
            continue;
        }
        if (current.isEmpty() || !line.startsWith(QLatin1StringView("- Expected text")))
            continue;
        const qsizetype start = line.indexOf(QLatin1StringView(": \""));
        if (start < 0)
            continue;
        qsizetype end = start + 3;
        // Scans for the closing quote, stepping over the character after each backslash so an
        // escaped quote, as in `: "a\"b"`, does not end the literal early.
        while (end < line.size() && line[end] != QLatin1Char('"'))
            end += line[end] == QLatin1Char('\\') ? 2 : 1;
        // Takes the literal with both quotes, from start+2 through end; wrapping it in brackets
        // lets QJsonDocument parse a bare string and decode its escapes.
        const QByteArray literal = line.mid(start + 2, end - start - 1).toUtf8();
        const QJsonArray parsed = QJsonDocument::fromJson("[" + literal + "]").array();
        // Only the first expectation under a heading counts, and a literal that fails to parse
        // (for example one with no closing quote) is ignored.
        if (parsed.size() == 1 && parsed[0].isString() && !texts.contains(current))
            texts.insert(current, parsed[0].toString());
    }
    return texts;
}

// Streams that must end as an error, with the reason the provider gave (SOURCES.md says why each one).
QString expectedFailureOf(const QString& name) {
    // A name not in this table gets an empty reason, meaning the stream is expected to end well.
    static const QHash<QString, QString> failures = {
        {QStringLiteral("anthropic-messages-error.sse"), QStringLiteral("Overloaded")},
        {QStringLiteral("openai-chat-refusal.sse"), QStringLiteral("I'm sorry, I can't assist with that request.")},
        {QStringLiteral("gemini-sse-prompt-blocked.sse"), QStringLiteral("The prompt was blocked: SAFETY.")},
        {QStringLiteral("openai-responses-error-reconstructed.sse"),
         QStringLiteral("Your input exceeds the context window of this model. Please adjust your input and try again.")},
    };
    return failures.value(name);
}

// Any name matching none of the three prefixes counts as a Gemini stream.
Interface interfaceOf(const QString& name) {
    if (name.startsWith(QLatin1StringView("openai-chat")))
        return Interface::ChatCompletions;
    if (name.startsWith(QLatin1StringView("openai-responses")))
        return Interface::Responses;
    if (name.startsWith(QLatin1StringView("anthropic")))
        return Interface::Messages;
    return Interface::GenerateContent;
}

} // namespace

QString directory() {
    return QStringLiteral(PENMORIA_FIXTURES_DIR "/provider-streams");
}

bool available() {
    return QFile::exists(directory() + QStringLiteral("/SOURCES.md"));
}

QList<StreamFixture> streams(QStringList* missingExpectation) {
    QList<StreamFixture> list;
    if (!available())
        return list;
    const QDir dir(directory());
    const QHash<QString, QString> texts = expectedTexts(readFile(dir.filePath(QStringLiteral("SOURCES.md"))));
    // Sorted by name, so the fixture order is stable from run to run.
    const QStringList names = dir.entryList({QStringLiteral("*.sse")}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        if (!texts.contains(name)) {
            if (missingExpectation)
                missingExpectation->append(name);
            continue;
        }
        list.append(StreamFixture{name, interfaceOf(name), readFile(dir.filePath(name)), texts.value(name),
                                  expectedFailureOf(name)});
    }
    return list;
}

QString pathOf(Interface interface) {
    switch (interface) {
    case Interface::ChatCompletions: return QStringLiteral("/v1/chat/completions");
    case Interface::Responses: return QStringLiteral("/v1/responses");
    case Interface::Messages: return QStringLiteral("/v1/messages");
    // Gemini puts the model name before this suffix, so only the fragment is given; the server's
    // contains-match still routes it.
    case Interface::GenerateContent: return QStringLiteral(":streamGenerateContent");
    }
    // Reached only for a value outside the enum; it gives an empty path.
    return {};
}

} // namespace ProviderFixtures
