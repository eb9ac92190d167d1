/*
 * Checks the event-stream parser against the framing rules: LF, CR and CR LF line ends, a leading
 * byte-order mark, field parsing, comments and an unterminated last event. Each case must give the
 * same events however the bytes are split into reads. Further tests cover retry parsing and an
 * event-size limit that stops the parser. Recorded provider streams are parsed, decoded per
 * interface into text and compared with each fixture's expected text. The helpers feed reads to
 * one SseParser, call finish(), and collect each dispatched event as a comparable Event.
 */
#include "ProviderFixtures.h"
#include "SseParser.h"
#include "SseStream.h"
#include "StreamChunks.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Copies a dispatched event's type and data into byte arrays. The defaulted == lets lists of
// events compare with EXPECT_EQ, and terminated defaults to true, so expected lists mark only
// unterminated events.
struct Event {
    QByteArray type;
    QByteArray data;
    bool terminated = true;
    bool operator==(const Event&) const = default;
};

// gtest finds this overload to print Event values in failure messages.
void PrintTo(const Event& e, std::ostream* os) {
    *os << "{type=" << e.type.toStdString() << " data=" << e.data.toStdString()
        << (e.terminated ? "" : " unterminated") << "}";
}

// finish() after the last read flushes an event left without its blank line; for example, "data:
// tail\n" yields {"", "tail", false}. feed's return value is ignored here.
QList<Event> parse(const QList<QByteArrayView>& reads) {
    QList<Event> events;
    SseParser parser([&events](const SseEvent& e) {
        events.append(Event{e.type.toByteArray(), e.data.toByteArray(), e.terminated});
    });
    for (QByteArrayView read : reads)
        parser.feed(read);
    parser.finish();
    return events;
}

QList<Event> parseWhole(QByteArrayView bytes) {
    return parse({bytes});
}

// One-byte reads put every CR, LF and byte of a multi-byte character into a read of its own.
QList<Event> parseByteByByte(QByteArrayView bytes) {
    QList<QByteArrayView> reads;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        reads.append(bytes.sliced(i, 1));
    return parse(reads);
}

struct FramingCase {
    const char* name;
    QByteArray stream;
    QList<Event> expected;
};

// The UTF-8 byte-order mark, three bytes.
const QByteArray bom("\xEF\xBB\xBF");

// In "mixed endings", "\n\r\n" is an LF line end followed by a CR LF blank line, "\r\r" is a CR
// end followed by a CR blank, and "\r\n\n" is CR LF followed by an LF blank. A second or partial
// mark is not stripped, so it prefixes the first field name, and that unknown field drops the
// first event.
QList<FramingCase> framingCases() {
    return {
        {"lf", "data: a\n\ndata: b\n\n", {{"", "a"}, {"", "b"}}},
        {"crlf", "data: a\r\n\r\ndata: b\r\n\r\n", {{"", "a"}, {"", "b"}}},
        {"cr", "data: a\r\rdata: b\r\r", {{"", "a"}, {"", "b"}}},
        {"mixed endings", "data: first\n\r\ndata: second\r\rdata: third\r\n\n", {{"", "first"}, {"", "second"}, {"", "third"}}},
        {"no space after colon", "data:test\n\ndata: test\n\n", {{"", "test"}, {"", "test"}}},
        {"only one space removed", "data:  two\n\n", {{"", " two"}}},
        {"multi data lines joined", "data: YHOO\ndata: +2\ndata: 10\n\n", {{"", "YHOO\n+2\n10"}}},
        {"empty data lines kept", "data: {\ndata: \"foo\":\ndata: \ndata:\ndata: true}\n\n", {{"", "{\n\"foo\":\n\n\ntrue}"}}},
        {"a lone data line is an empty event", "data\n\n", {{"", ""}}},
        {"comments ignored", ": keep-alive\ndata: x\n: another\n\n", {{"", "x"}}},
        {"comment then blank dispatches nothing", ": ping\n\n\n\ndata: y\n\n", {{"", "y"}}},
        {"event type kept and reset", "event: delta\ndata: 1\n\ndata: 2\n\n", {{"delta", "1"}, {"", "2"}}},
        {"event without data is dropped with its type", "event: ping\n\ndata: z\n\n", {{"", "z"}}},
        {"unknown fields and elisions ignored", "data: a\n...\nfoo: bar\nid: 7\nretry: 100\n\n", {{"", "a"}}},
        {"field names are case-sensitive", "Data: no\ndata: yes\n\n", {{"", "yes"}}},
        {"leading bom stripped", bom + "data: first\n\ndata: second\n\n", {{"", "first"}, {"", "second"}}},
        {"only one bom stripped", bom + bom + "data: x\n\ndata: y\n\n", {{"", "y"}}},
        {"bom-like bytes later are data", "data: " + bom + "\n\n", {{"", bom}}},
        {"line separators are not line ends", "data: {\"t\":\"a\xE2\x80\xA8" "b\xC2\x85" "c\x0B\x0C" "d\"}\n\n",
         {{"", "{\"t\":\"a\xE2\x80\xA8" "b\xC2\x85" "c\x0B\x0C" "d\"}"}}},
        {"last event without blank line", "data: a\n\ndata: tail\n", {{"", "a"}, {"", "tail", false}}},
        {"last line without line end", "data: a\n\nevent: stop\ndata: {\"type\":\"stop\"}", {{"", "a"}, {"stop", "{\"type\":\"stop\"}", false}}},
        {"trailing cr at end of stream", "data: a\r", {{"", "a", false}}},
        {"blank lines only", "\n\n\r\n\r\r", {}},
        {"empty stream", "", {}},
        {"lone bom", bom, {}},
        {"partial bom then data", "\xEF\xBB" "data: x\n\ndata: y\n\n", {{"", "y"}}},
        {"partial bom at end", "\xEF\xBB", {}},
    };
}

TEST(SseParserTest, FramingCasesGiveTheSameEventsHoweverTheBytesArrive) {
    for (const FramingCase& c : framingCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseWhole(c.stream), c.expected);
        EXPECT_EQ(parseByteByByte(c.stream), c.expected);
        // The cut runs from 0 to size inclusive, so an empty first read and an empty last read are
        // covered as well.
        for (qsizetype cut = 0; cut <= c.stream.size(); ++cut) {
            const QByteArrayView bytes(c.stream);
            ASSERT_EQ(parse({bytes.first(cut), bytes.sliced(cut)}), c.expected) << "cut at " << cut;
        }
    }
}

TEST(SseParserTest, CarriageReturnAtTheEndOfAReadIsNotAnExtraBlankLine) {
    // A read that ends in CR and the next that opens with LF make one line end, not two; a blank line
    // there would dispatch half an event.
    EXPECT_EQ(parse({"event: e\r", "\ndata: x\r", "\n\r", "\n"}), (QList<Event>{{"e", "x"}}));
}

TEST(SseParserTest, CarriageReturnAtTheEndOfAReadDispatchesAtOnce) {
    QList<Event> events;
    SseParser parser([&events](const SseEvent& e) { events.append(Event{e.type.toByteArray(), e.data.toByteArray()}); });
    // The second CR is a blank line, and the event must dispatch before the parser can know
    // whether an LF follows. A later LF would only complete that line end, as the test above
    // shows.
    parser.feed("data: now\r\r");
    EXPECT_EQ(events, (QList<Event>{{"", "now"}})) << "the event must not wait for the next read";
}

TEST(SseParserTest, MultiByteCharacterSplitAcrossReadsArrivesWhole) {
    const QByteArray stream = "data: известни\n\n";
    // "известни" is 16 bytes in UTF-8, so the stream is 24 bytes long. Cuts 6 to 21 fall inside
    // the text, and many of them split a character.
    for (qsizetype cut = 6; cut < stream.size() - 2; ++cut) {
        const QByteArrayView bytes(stream);
        const QList<Event> events = parse({bytes.first(cut), bytes.sliced(cut)});
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(QString::fromUtf8(events[0].data), QStringLiteral("известни"));
    }
}

TEST(SseParserTest, RetryTakesDigitsOnly) {
    SseParser parser([](const SseEvent&) {});
    // A value with a non-digit leaves retryMs at -1, meaning unset; the later "3000" then takes
    // effect.
    parser.feed("retry: 12a\n\n");
    EXPECT_EQ(parser.retryMs(), -1);
    parser.feed("retry: 3000\n\n");
    EXPECT_EQ(parser.retryMs(), 3000);
}

TEST(SseParserTest, LongEventIsKeptWhole) {
    // 3 MiB in one event, fed in 1000-byte reads, must come out whole with no limit set.
    const QByteArray value(3 * 1024 * 1024, 'x');
    const QByteArray stream = "data: " + value + "\n\n";
    QList<QByteArrayView> reads;
    for (qsizetype at = 0; at < stream.size(); at += 1000)
        reads.append(QByteArrayView(stream).sliced(at, qMin<qsizetype>(1000, stream.size() - at)));
    const QList<Event> events = parse(reads);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].data.size(), value.size());
}

TEST(SseParserTest, EventBeyondTheLimitStopsTheParser) {
    int dispatched = 0;
    SseParser parser([&dispatched](const SseEvent&) { ++dispatched; });
    // A 64-byte limit; "data: small" fits under it.
    parser.setMaxEventSize(64);
    EXPECT_TRUE(parser.feed("data: small\n\n"));
    // The 106 pending bytes exceed the limit, so feed returns false even before the line ends.
    EXPECT_FALSE(parser.feed(QByteArray("data: " + QByteArray(100, 'y'))));
    EXPECT_TRUE(parser.overflowed());
    // Once the parser has overflowed, it refuses every further read, even a complete event, and
    // finish dispatches nothing, so only "small" is counted.
    EXPECT_FALSE(parser.feed("\n\ndata: more\n\n"));
    parser.finish();
    EXPECT_EQ(dispatched, 1);
}

// The limit is a property of the stream, not of the reads: a line that arrives whole in one read is
// counted exactly as the same line fed a byte at a time.
TEST(SseParserTest, EventLimitHoldsHoweverTheBytesAreCut) {
    // "data: " is 6 bytes, so 58 y's make exactly 64 bytes and pass, while 59 y's make 65 and are
    // refused. Two 36-byte lines add up past the limit within one event, but pass when a dispatch
    // separates them. Comment lines count too.
    constexpr qsizetype limit = 64;
    struct Case {
        const char* name;
        QByteArray stream;
        bool refused;
    } cases[] = {
        {"one line just within", "data: " + QByteArray(58, 'y') + "\n\n", false},
        {"one line one byte over", "data: " + QByteArray(59, 'y') + "\n\n", true},
        {"one line far over", "data: " + QByteArray(500, 'y') + "\n\n", true},
        {"lines of one event add up", "data: " + QByteArray(30, 'a') + "\ndata: " + QByteArray(30, 'b') + "\n\n", true},
        {"the same lines in two events pass", "data: " + QByteArray(30, 'a') + "\n\ndata: " + QByteArray(30, 'b') + "\n\n", false},
        {"a long comment is refused too", ": " + QByteArray(100, 'c') + "\ndata: x\n\n", true},
        {"the unterminated last line counts", "data: ok\n\ndata: " + QByteArray(100, 'z'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cuttings are the whole stream, one byte per read, and two-piece cuts every 7 bytes.
        QList<QList<QByteArrayView>> cuttings;
        const QByteArrayView bytes(c.stream);
        cuttings.append({bytes});
        QList<QByteArrayView> single;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            single.append(bytes.sliced(i, 1));
        cuttings.append(single);
        for (qsizetype cut = 1; cut < bytes.size(); cut += 7)
            cuttings.append({bytes.first(cut), bytes.sliced(cut)});
        // The first cutting, the whole stream, sets the reference; every other cutting must
        // dispatch the same events, including those before an overflow.
        std::optional<QList<Event>> firstEvents;
        for (const QList<QByteArrayView>& reads : cuttings) {
            QList<Event> events;
            SseParser parser([&events](const SseEvent& e) { events.append(Event{e.type.toByteArray(), e.data.toByteArray(), e.terminated}); });
            parser.setMaxEventSize(limit);
            for (QByteArrayView read : reads)
                parser.feed(read);
            parser.finish();
            ASSERT_EQ(parser.overflowed(), c.refused) << reads.size() << " reads";
            if (!firstEvents)
                firstEvents = events;
            ASSERT_EQ(events, *firstEvents) << reads.size() << " reads";
        }
    }
}

// --- Recorded provider streams ---------------------------------------------------------------------

using ProviderFixtures::Interface;

// The text gathered from the chunks, and the description of the first decode failure, left empty
// when there is none.
struct Extracted {
    QString text;
    QString failure;
};

// The text a route takes from each decoded chunk (chat: first choice's delta content; responses:
// output-text deltas; messages: text deltas; generate-content: first candidate's text parts joined).
template <typename Chunk, typename Text>
Extracted extract(const QList<SseMessage>& messages, Decoded<Chunk> (*decode)(const SseMessage&), Text text) {
    // Decodes the messages in order. It stops at the first End, or at the first Failure after
    // recording its text; only Chunk results add text.
    Extracted out;
    for (const SseMessage& message : messages) {
        Decoded<Chunk> decoded = decode(message);
        if (decoded.kind == Decoded<Chunk>::Kind::End)
            break;
        if (decoded.kind == Decoded<Chunk>::Kind::Failure) {
            out.failure = decoded.error->localizedDescription();
            break;
        }
        if (decoded.kind == Decoded<Chunk>::Kind::Chunk)
            out.text += text(decoded.chunk);
    }
    return out;
}

// Picks the decoder and the text field for the fixture's interface. The final return covers a
// value outside the enumeration.
Extracted extractText(Interface interface, const QList<SseMessage>& messages) {
    switch (interface) {
    case Interface::ChatCompletions:
        return extract(messages, &StreamChunks::decodeChatCompletionChunk,
                       [](const ChatCompletionChunk& c) { return c.firstChoiceContent.value_or(QString()); });
    case Interface::Responses:
        return extract(messages, &StreamChunks::decodeResponseStreamEvent, [](const ResponseStreamEvent& e) {
            return e.type == QLatin1StringView("response.output_text.delta") ? e.delta : QString();
        });
    case Interface::Messages:
        return extract(messages, &StreamChunks::decodeMessageStreamEvent, [](const MessageStreamEvent& e) {
            return e.type == QLatin1StringView("content_block_delta") ? e.text : QString();
        });
    case Interface::GenerateContent:
        return extract(messages, &StreamChunks::decodeGenerateContentResponse,
                       [](const GenerateContentResponse& r) { return r.firstCandidateTexts.join(QString()); });
    }
    return {};
}

// Rebuilds SseMessage values from parsed events, so that the same decoders that serve the stream
// reader apply here.
QList<SseMessage> messagesOf(const QList<Event>& events) {
    QList<SseMessage> messages;
    for (const Event& e : events)
        messages.append(SseMessage{e.type, e.data, e.terminated});
    return messages;
}

TEST(SseParserTest, EveryRecordedStreamGivesItsExpectedText) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    QStringList missing;
    // streams() fills `missing` with the fixtures that have no expected text.
    const QList<ProviderFixtures::StreamFixture> fixtures = ProviderFixtures::streams(&missing);
    EXPECT_TRUE(missing.isEmpty()) << "no expected text for: " << missing.join(QStringLiteral(", ")).toStdString();
    ASSERT_FALSE(fixtures.isEmpty());
    for (const ProviderFixtures::StreamFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name.toStdString());
        const QList<Event> whole = parseWhole(fixture.bytes);
        const Extracted extracted = extractText(fixture.interface, messagesOf(whole));
        EXPECT_TRUE(extracted.failure.isEmpty()) << extracted.failure.toStdString();
        EXPECT_EQ(extracted.text, fixture.expectedText);
        // Also checks that one-byte reads give the same events as the whole stream.
        EXPECT_EQ(parseByteByByte(fixture.bytes), whole);
    }
}

TEST(SseParserTest, EveryRecordedStreamCutAtEveryByteBoundaryGivesTheSameEvents) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    for (const ProviderFixtures::StreamFixture& fixture : ProviderFixtures::streams()) {
        SCOPED_TRACE(fixture.name.toStdString());
        const QByteArrayView bytes(fixture.bytes);
        const QList<Event> whole = parseWhole(bytes);
        // Two-piece cuts at every interior byte.
        for (qsizetype cut = 1; cut < bytes.size(); ++cut)
            ASSERT_EQ(parse({bytes.first(cut), bytes.sliced(cut)}), whole) << "cut at " << cut;
        // Three pieces as well, so that one event spans a whole middle read.
        for (qsizetype cut = 1; cut + 7 < bytes.size(); cut += 5)
            ASSERT_EQ(parse({bytes.first(cut), bytes.sliced(cut, 7), bytes.sliced(cut + 7)}), whole) << "cut at " << cut;
    }
}

TEST(SseParserTest, RecordedStreamWithLineEndsRewrittenGivesTheSameText) {
    if (!ProviderFixtures::available())
        GTEST_SKIP() << "Shared provider-stream fixtures not found at " << ProviderFixtures::directory().toStdString();
    for (const ProviderFixtures::StreamFixture& fixture : ProviderFixtures::streams()) {
        SCOPED_TRACE(fixture.name.toStdString());
        QByteArray lf = fixture.bytes;
        // Normalising CR LF to LF first keeps the rewrite from turning "\r\n" into "\r\r\n". For
        // example, "data: a\r\n" becomes "data: a\n", then "data: a\r" or "data: a\r\n".
        lf.replace("\r\n", "\n");
        for (const QByteArray& ending : {QByteArray("\r"), QByteArray("\r\n")}) {
            QByteArray rewritten = lf;
            rewritten.replace("\n", ending);
            EXPECT_EQ(extractText(fixture.interface, messagesOf(parseWhole(rewritten))).text, fixture.expectedText);
        }
        // A byte-order mark added in front of the stream must leave the extracted text unchanged.
        EXPECT_EQ(extractText(fixture.interface, messagesOf(parseWhole(QByteArray(bom + fixture.bytes)))).text, fixture.expectedText);
    }
}

} // namespace
