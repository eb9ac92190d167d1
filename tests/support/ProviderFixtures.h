#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The recorded provider streams under PENMORIA_FIXTURES_DIR/provider-streams, each with the text a
// client should extract from it, as listed in that folder's SOURCES.md.
namespace ProviderFixtures {

enum class Interface { ChatCompletions, Responses, Messages, GenerateContent };

struct StreamFixture {
    QString name; // file name, e.g. "gemini-sse-utf8.sse"
    Interface interface = Interface::ChatCompletions;
    QByteArray bytes;
    QString expectedText;
    // The provider's own reason the answer ends with, for a stream that ends as an error (an error
    // event, a refusal, a blocked prompt); empty for a stream that ends well.
    QString expectedFailure;
};

// Empty when the shared fixtures are absent. A .sse file without an expected text in SOURCES.md is
// returned with `missingExpectation` set so that a test can fail on it rather than skip it silently.
QString directory();
bool available();
QList<StreamFixture> streams(QStringList* missingExpectation = nullptr);

// The provider path the interface is served on.
QString pathOf(Interface interface);

} // namespace ProviderFixtures
