/*
 * Tests the model picker: searching models by name or provider display name, grouping them by
 * provider in ModelsVM, mapping a status description to a badge, parsing the status JSON, fetching
 * it with OpenAIStatusFetch from a local server, storing the selected model, and the order of
 * sources StatusAddresses reads. The fetch fixture installs a Console sink to capture printed
 * lines and points PENMORIA_STATUS_URL at a LoopbackProviderServer, restoring both in TearDown.
 * FloodServer serves from a thread of its own, so a busy GUI thread cannot slow the server side.
 */
#include "Console.h"
#include "Haptics.h"
#include "LoopbackProviderServer.h"
#include "ModelPicker.h"
#include "ModelsVM.h"
#include "OpenAIStatusFetch.h"
#include "QtPrinters.h"
#include "StatusAddresses.h"
#include "TempDir.h"
#include "UserDefaults.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

namespace {

// Model names in list order, so failures print readable lists.
QStringList names(const QList<AIModel>& models) {
    QStringList result;
    for (const AIModel& model : models)
        result.append(model.name);
    return result;
}

// The expected result of an empty search.
QStringList allNames() {
    return names(AIModel::all());
}

// expected is a function, so that lists built from AIModel::all() are made only when each case
// runs.
struct SearchCase {
    const char* search;
    // Names kept, in order; empty: none.
    std::function<QStringList()> expected;
};

TEST(ModelPickerSearch, KeepsEntriesByModelOrProviderName) {
    // The expected result of a search that matches model names alone: case-insensitive
    // containment, in AIModel::all() order.
    const auto byName = [](const QString& needle) {
        QStringList kept;
        for (const AIModel& model : AIModel::all()) {
            if (model.name.contains(needle, Qt::CaseInsensitive))
                kept.append(model.name);
        }
        return kept;
    };
    // Every model of one provider, in AIModel::all() order.
    const auto ofProvider = [](AIModelProvider provider) {
        QStringList kept;
        for (const AIModel& model : AIModel::all()) {
            if (model.provider == provider)
                kept.append(model.name);
        }
        return kept;
    };
    const SearchCase cases[] = {
        {"", allNames},
        // No model name holds "xai": the provider's display name keeps all three.
        {"xai", [&] { return ofProvider(AIModelProvider::spaceXAI); }},
        {"GOOGLE", [&] { return ofProvider(AIModelProvider::google); }},
        {"gPt-5", [] { return QStringList{QStringLiteral("GPT-5"), QStringLiteral("GPT-5.4"), QStringLiteral("GPT-5.6 Luna")}; }},
        // A single space is a search, not an empty one, and it is not trimmed.
        {" ", [&] { return byName(QStringLiteral(" ")); }},
        {" gpt", [&] { return byName(QStringLiteral(" gpt")); }},
        {"nothing like this", [] { return QStringList{}; }},
    };
    for (const SearchCase& c : cases) {
        // Results are compared as ordered name lists, so matchesSearch must keep the order of its
        // input.
        EXPECT_EQ(names(ModelPicker::matchesSearch(AIModel::all(), QString::fromUtf8(c.search))), c.expected())
            << "search '" << c.search << "'";
    }
}

TEST(ModelPickerSearch, SectionsFollowProviderOrderAndDropEmptyOnes) {
    TestSandbox sandbox;
    ModelsVM vm;
    QStringList providers;
    int cards = 0;
    // Each section is a map with provider and models keys; the expected provider order and the ten
    // cards come from the full model list.
    for (const QVariant& section : vm.sections()) {
        providers.append(section.toMap().value(QStringLiteral("provider")).toString());
        cards += int(section.toMap().value(QStringLiteral("models")).toList().size());
    }
    EXPECT_EQ(providers, (QStringList{QStringLiteral("openAI"), QStringLiteral("spaceXAI"), QStringLiteral("anthropic"), QStringLiteral("google")}));
    EXPECT_EQ(cards, 10);
    EXPECT_FALSE(vm.noModelsFound());

    // Providers left with no match are dropped, so a search matching a single provider's models
    // leaves one section.
    vm.setSearchText(QStringLiteral("GPT-5"));
    ASSERT_EQ(vm.sections().size(), 1);
    EXPECT_EQ(vm.sections().first().toMap().value(QStringLiteral("models")).toList().size(), 3);

    // When nothing matches, no sections remain and noModelsFound turns true.
    vm.setSearchText(QStringLiteral("zzz"));
    EXPECT_TRUE(vm.sections().isEmpty());
    EXPECT_TRUE(vm.noModelsFound());
}

TEST(ModelPickerStatus, MapsDescriptionsToBadges) {
    using C = ModelPicker::StatusColor;
    struct Case {
        std::optional<QString> raw;
        C color;
        bool issue;
    };
    // Only the three known descriptions, matched case-insensitively, give a colour and an issue;
    // leading spaces, any other text, an empty text or no description give secondary with no
    // issue.
    const Case cases[] = {
        {std::nullopt, C::secondary, false},
        {QStringLiteral("All Systems Operational"), C::green, false},
        {QStringLiteral("Degraded Performance"), C::yellow, true},
        {QStringLiteral("PARTIAL outage"), C::yellow, true},
        {QStringLiteral("Major Outage"), C::red, true},
        // Compared as a whole text, untrimmed.
        {QStringLiteral(" major outage"), C::secondary, false},
        {QStringLiteral("Under Maintenance"), C::secondary, false},
        {QString(), C::secondary, false},
    };
    for (const Case& c : cases) {
        const ModelPicker::OpenAIStatus status = ModelPicker::openAIStatus(c.raw);
        EXPECT_EQ(status.color, c.color) << c.raw.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(status.issue, c.issue) << c.raw.value_or(QStringLiteral("<none>")).toStdString();
        // The text shown is the description as fetched, capitals included.
        EXPECT_EQ(status.text, c.raw.value_or(QString()));
    }
}

TEST(ModelPickerStatus, ReadsOnlyTheExpectedShape) {
    struct Case {
        const char* body;
        std::optional<QString> description; // when it parses
        bool parseError;
    };
    // A description is taken only when status is an object holding a string description, and an
    // empty string gives an empty QString. Other shapes, including a top-level array, give
    // nullopt, and only text that is not valid JSON is a parse error.
    const Case cases[] = {
        {R"({"page":{},"status":{"indicator":"minor","description":"Partial Outage"}})", QStringLiteral("Partial Outage"), false},
        {R"({"status":{"description":""}})", QString(), false},
        {R"({"status":{"description":7}})", std::nullopt, false},
        {R"({"status":"fine"})", std::nullopt, false},
        {R"({"other":{}})", std::nullopt, false},
        {R"([{"status":{"description":"x"}}])", std::nullopt, false},
        {"<html>busy</html>", std::nullopt, true},
        {"", std::nullopt, true},
        {R"({"status":{"description":"x"})", std::nullopt, true},
    };
    for (const Case& c : cases) {
        // DocumentResult is a variant of ParseError and an optional description, so the test
        // checks which alternative it holds before reading it.
        const ModelPicker::DocumentResult result = ModelPicker::parseStatusDocument(QByteArray(c.body));
        if (c.parseError) {
            EXPECT_TRUE(std::holds_alternative<ModelPicker::ParseError>(result)) << c.body;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<std::optional<QString>>(result)) << c.body;
        EXPECT_EQ(std::get<std::optional<QString>>(result), c.description) << c.body;
    }
}

// The fetch against a loopback status server, with the console read.
class StatusFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // setSink returns the sink it replaces, which is kept in previous so TearDown can put it
        // back.
        previous = Console::setSink([this](const QString& line) { console.append(line); });
        // statusDocument reads this variable before the settings, so every fetch in the fixture
        // goes to the loopback server.
        qputenv("PENMORIA_STATUS_URL", documentUrl().toEncoded());
    }
    void TearDown() override {
        qunsetenv("PENMORIA_STATUS_URL");
        Console::setSink(std::move(previous));
    }
    QUrl documentUrl() const {
        QUrl url = server.url();
        url.setPath(QStringLiteral("/api/v2/status.json"));
        return url;
    }
    // Starts a fetch and waits for its end; none when it never ended.
    std::optional<std::optional<QString>> fetch(int timeoutMs = 5000) {
        OpenAIStatusFetch fetch;
        std::optional<std::optional<QString>> result;
        QObject::connect(&fetch, &OpenAIStatusFetch::finished, [&](std::optional<QString> d) { result = d; });
        fetch.start(StatusAddresses::statusDocument());
        (void)QTest::qWaitFor([&] { return result.has_value(); }, timeoutMs);
        return result;
    }

    TestSandbox sandbox;
    // Members are built before SetUp runs, so the server's URL is already known when SetUp sets
    // the variable.
    LoopbackProviderServer server;
    QStringList console;
    Console::Sink previous;
};

TEST_F(StatusFetchTest, UsesTheBodyWhateverTheStatusCode) {
    // An error status with a well-formed body still gives its description, and nothing is printed.
    server.enqueueStatus(QStringLiteral("/api/v2/status.json"), 503,
                         R"({"status":{"description":"Major Outage"}})");
    const auto result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QStringLiteral("Major Outage"));
    EXPECT_TRUE(console.isEmpty()) << console.join(u'\n').toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.lastRequest().method, "GET");
    EXPECT_EQ(server.lastRequest().path, QStringLiteral("/api/v2/status.json"));
}

TEST_F(StatusFetchTest, FailuresPrintOneLineWrongShapeNone) {
    struct Case {
        QByteArray body;
        bool logs;
    };
    // Text that is not JSON and a body over the cap each print one line; a valid document with no
    // description prints nothing.
    const Case cases[] = {
        {"not json at all", true},
        {R"({"status":{"indicator":"none"}})", false},
        // Far beyond any real status document: read no further than the cap.
        {QByteArray("{\"status\":{\"description\":\"") + QByteArray(OpenAIStatusFetch::maxBodySize + 10, 'a') + "\"}}",
         true},
    };
    for (const Case& c : cases) {
        console.clear();
        server.enqueueStatus(QStringLiteral("/api/v2/status.json"), 200, c.body);
        const auto result = fetch();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, std::nullopt);
        if (c.logs) {
            ASSERT_EQ(console.size(), 1) << console.join(u'\n').toStdString();
            EXPECT_TRUE(console.first().startsWith(QStringLiteral("Failed to fetch OpenAI status: "))) << console.first().toStdString();
        } else {
            EXPECT_TRUE(console.isEmpty()) << console.join(u'\n').toStdString();
        }
    }
}

TEST_F(StatusFetchTest, FiftyMegabytesAreNeverReadToTheEnd) {
    // Both replies carry 50 MiB, far over maxBodySize.
    const QByteArray megabyte(1024 * 1024, 'a');
    // Streamed without a length, and announced by its length with an error status.
    LoopbackProviderServer::Reply streamed;
    streamed.contentType = "application/json";
    streamed.pieces.append("{\"status\":{\"description\":\"");
    for (int i = 0; i < 50; ++i)
        streamed.pieces.append(megabyte);
    streamed.pieces.append("\"}}");
    streamed.delayMs = 10;
    server.enqueue(QStringLiteral("/api/v2/status.json"), streamed);
    server.enqueueStatus(QStringLiteral("/api/v2/status.json"), 503, megabyte.repeated(50));
    // The two replies were queued for the same path in this order, so successive fetches meet them
    // in turn.
    for (const char* name : {"streamed", "announced"}) {
        console.clear();
        const auto result = fetch(20000);
        ASSERT_TRUE(result.has_value()) << name;
        EXPECT_EQ(*result, std::nullopt) << name;
        ASSERT_EQ(console.size(), 1) << name;
        EXPECT_EQ(console.first(), QStringLiteral("Failed to fetch OpenAI status: The status document is larger than ") +
                                       QString::number(OpenAIStatusFetch::maxBodySize) + QStringLiteral(" bytes."));
    }
    // The streamed body was given up long before the server got to its end.
    EXPECT_EQ(server.requests().first().sendDuration.count(), 0);
}

namespace {
// Pours a 50 MB body out as fast as the client takes it, from a thread of its own, so that only the
// client's own reading can hold it back.
class FloodServer {
public:
    // The constructor blocks on the future until the thread listens, so url() has a real port once
    // construction returns; the thread touches the promise only before set_value, while the
    // constructor is still waiting.
    FloodServer() {
        std::promise<quint16> listening;
        std::future<quint16> port = listening.get_future();
        m_thread = std::thread([this, &listening] { run(listening); });
        m_port = port.get();
    }
    ~FloodServer() {
        // Setting m_stop ends the write loop at its next check; join also waits out a thread still
        // waiting up to ten seconds for a connection.
        m_stop = true;
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/api/v2/status.json").arg(m_port)); }

    // requested turns true once the request head has arrived, and wroteAll only if all 50 chunks
    // were handed over in full.
    std::atomic<bool> requested{false};
    std::atomic<bool> wroteAll{false};

private:
    void run(std::promise<quint16>& listening) {
        QTcpServer server;
        // Listening on the loopback address without a port picks a free one.
        server.listen(QHostAddress::LocalHost);
        listening.set_value(server.serverPort());
        if (!server.waitForNewConnection(10000))
            return;
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray head;
        // Reads until the blank line that ends the request head, or until ten seconds pass with no
        // data.
        while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(10000))
            head += socket->readAll();
        requested = true;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        // Each chunk holds 0x100000 bytes, one mebibyte, preceded by its size in hex as chunked
        // encoding requires; no terminating zero-size chunk is ever written.
        const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'a') + "\r\n";
        for (int i = 0; i < 50; ++i) {
            socket->write(chunk);
            // Waiting until each chunk has left the socket ties this thread's pace to the client's
            // reading; it returns once stopped or disconnected.
            while (socket->bytesToWrite() > 0) {
                if (m_stop || socket->state() != QAbstractSocket::ConnectedState)
                    return;
                socket->waitForBytesWritten(50);
            }
        }
        wroteAll = true;
    }

    std::thread m_thread;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
};
}  // namespace

TEST_F(StatusFetchTest, ABusyWindowLetsNoOversizedBodyPileUp) {
    FloodServer flood;
    OpenAIStatusFetch fetch;
    std::optional<std::optional<QString>> result;
    QObject::connect(&fetch, &OpenAIStatusFetch::finished, [&](std::optional<QString> d) { result = d; });
    fetch.start(flood.url());
    // The wait ensures the body is already flowing when the GUI thread goes to sleep.
    ASSERT_TRUE(QTest::qWaitFor([&] { return flood.requested.load(); }, 5000));
    // The GUI thread is busy while the body pours in; the network thread must not read it all meanwhile.
    QThread::msleep(1500);
    // wroteAll still false shows the client stopped taking data before the whole body was written.
    EXPECT_FALSE(flood.wroteAll.load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(*result, std::nullopt);
    ASSERT_EQ(console.size(), 1);
    EXPECT_EQ(console.first(), QStringLiteral("Failed to fetch OpenAI status: The status document is larger than ") +
                                   QString::number(OpenAIStatusFetch::maxBodySize) + QStringLiteral(" bytes."));
}

TEST_F(StatusFetchTest, ABodyThatNeverEndsTimesOut) {
    struct Case {
        const char* name;
        LoopbackProviderServer::Ending ending;
        const char* line;
    };
    const Case cases[] = {
        // The start of a well-formed document, then nothing while the connection stays open.
        {"stalled", LoopbackProviderServer::Ending::Stall, "Failed to fetch OpenAI status: The request timed out."},
        // The connection drops part-way: the error, not what the half document would parse to.
        {"dropped", LoopbackProviderServer::Ending::Disconnect, nullptr},
    };
    for (const Case& c : cases) {
        console.clear();
        LoopbackProviderServer::Reply reply;
        reply.contentType = "application/json";
        reply.pieces = {QByteArray(R"({"status":{"description":"All Systems Operational")")};
        reply.ending = c.ending;
        server.enqueue(QStringLiteral("/api/v2/status.json"), reply);
        OpenAIStatusFetch fetch;
        // A 300 ms timeout keeps the stalled case short.
        fetch.setTimeout(300);
        std::optional<std::optional<QString>> result;
        QObject::connect(&fetch, &OpenAIStatusFetch::finished, [&](std::optional<QString> d) { result = d; });
        fetch.start(StatusAddresses::statusDocument());
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 5000)) << c.name;
        EXPECT_EQ(*result, std::nullopt) << c.name;
        ASSERT_EQ(console.size(), 1) << c.name;
        if (c.line) {
            EXPECT_EQ(console.first(), QString::fromLatin1(c.line));
        } else {
            // The half document is itself a parse error, confirmed here, so a different line shows
            // the failure came from the dropped connection.
            const auto parsed = ModelPicker::parseStatusDocument(reply.pieces.first());
            ASSERT_TRUE(std::holds_alternative<ModelPicker::ParseError>(parsed));
            EXPECT_NE(console.first(), QStringLiteral("Failed to fetch OpenAI status: ") +
                                           std::get<ModelPicker::ParseError>(parsed).description);
        }
    }
}

TEST_F(StatusFetchTest, NoServerIsAFailure) {
    QUrl closed = documentUrl();
    {
        LoopbackProviderServer gone;
        closed.setPort(gone.url().port());
    }
    // Overrides the address from SetUp for this fetch only; TearDown still unsets it.
    qputenv("PENMORIA_STATUS_URL", closed.toEncoded());
    const auto result = fetch();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
    ASSERT_EQ(console.size(), 1);
    EXPECT_TRUE(console.first().startsWith(QStringLiteral("Failed to fetch OpenAI status: ")));
}

TEST_F(StatusFetchTest, ClosingThePickerCancelsAStalledFetchAtOnce) {
    LoopbackProviderServer::Reply stalled;
    stalled.contentType = "application/json";
    stalled.pieces = {QByteArray(R"({"status":)")};
    stalled.ending = LoopbackProviderServer::Ending::Stall;
    server.enqueue(QStringLiteral("/api/v2/status.json"), stalled);

    // Held through unique_ptr so that it can be destroyed in the middle of a fetch.
    auto vm = std::make_unique<ModelsVM>();
    QElapsedTimer clock;
    clock.start();
    vm->appear();
    // appear must start the fetch and return within 200 ms even though the reply stalls.
    EXPECT_LT(clock.elapsed(), 200) << "the fetch must not hold up the window";
    ASSERT_TRUE(server.waitForRequests(1));
    // The short wait lets the reply's first piece arrive, so the fetch is seen in progress.
    QTest::qWait(100);
    EXPECT_TRUE(vm->fetchingStatus());
    EXPECT_FALSE(vm->statusKnown());

    // Destroying the view model cancels the fetch, which prints exactly one cancelled line before
    // reset returns.
    vm.reset();
    ASSERT_EQ(console.size(), 1);
    EXPECT_EQ(console.first(), QStringLiteral("Failed to fetch OpenAI status: cancelled"));
}

TEST_F(StatusFetchTest, PickerShowsTheBadgeOnlyForAnIssue) {
    server.enqueueStatus(QStringLiteral("/api/v2/status.json"), 200, R"({"status":{"description":"Partial Outage"}})");
    ModelsVM vm;
    vm.appear();
    // The fetch finishes asynchronously after appear, so the test waits until the status is known.
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm.statusKnown(); }, 5000));
    EXPECT_TRUE(vm.statusIssue());
    EXPECT_EQ(vm.statusColor(), ModelsVM::StatusColor::Yellow);
    EXPECT_EQ(vm.statusText(), QStringLiteral("Partial Outage"));
    EXPECT_FALSE(vm.fetchingStatus());
}

TEST(ModelPickerSelection, StoresTheTypeAndReplacesAnUnselectableOne) {
    TestSandbox sandbox;
    UserDefaults& defaults = UserDefaults::standard();
    const QString key = QStringLiteral("selectedModel2");
    ModelsVM vm;

    // A stored type that cannot be selected is replaced by gpt4o when the selection is validated.
    defaults.setValue(key, QStringLiteral("gpt4oSearch"));
    vm.validateSelection();
    EXPECT_EQ(defaults.value(key).toString(), QStringLiteral("gpt4o"));

    // A text that names no case reads as gpt4o.
    defaults.setValue(key, QStringLiteral("gpt-9000"));
    EXPECT_EQ(vm.selectedModel(), QStringLiteral("gpt4o"));
    // A value that is not text reads as gpt4o as well.
    defaults.setValue(key, 42);
    EXPECT_EQ(vm.selectedModel(), QStringLiteral("gpt4o"));

    // With haptic feedback off, selecting still stores the type and signals, but counts no haptic.
    defaults.setValue(QStringLiteral("hapticFeedback"), false);
    Haptics::shared().resetCounts();
    QSignalSpy changed(&vm, &ModelsVM::selectedModelChanged);
    vm.selectWithHaptic(QStringLiteral("claudeSonnet5"));
    EXPECT_EQ(defaults.value(key).toString(), QStringLiteral("claudeSonnet5"));
    EXPECT_EQ(vm.selectedModel(), QStringLiteral("claudeSonnet5"));
    EXPECT_GE(changed.size(), 1);
    EXPECT_EQ(Haptics::shared().selectionCount(), 0);

    defaults.setValue(QStringLiteral("hapticFeedback"), true);
    // With feedback on, one selection counts exactly one haptic.
    vm.selectWithHaptic(QStringLiteral("gemini35Flash"));
    EXPECT_EQ(Haptics::shared().selectionCount(), 1);
}

TEST(StatusAddressesTest, EnvironmentThenSettingsThenPublicAddress) {
    TestSandbox sandbox;
    // With the variable cleared and the sandbox holding no setting, the built-in public address is
    // used.
    qunsetenv("PENMORIA_STATUS_URL");
    EXPECT_EQ(StatusAddresses::statusDocument(), QUrl(QStringLiteral("https://status.openai.com/api/v2/status.json")));
    // The status document shares its host with the openAI provider's status page.
    EXPECT_EQ(StatusAddresses::statusDocument().host(), StatusAddresses::statusPage(AIModelProvider::openAI).host());
    EXPECT_EQ(StatusAddresses::statusPage(AIModelProvider::google).path(), QStringLiteral("/status"));

    // A stored statusDocumentURL overrides the built-in address.
    UserDefaults::standard().setValue(QStringLiteral("statusDocumentURL"), QStringLiteral("http://127.0.0.1:9/s.json"));
    EXPECT_EQ(StatusAddresses::statusDocument(), QUrl(QStringLiteral("http://127.0.0.1:9/s.json")));
    // Something that is no web address is ignored.
    qputenv("PENMORIA_STATUS_URL", "file:///etc/passwd");
    EXPECT_EQ(StatusAddresses::statusDocument(), QUrl(QStringLiteral("http://127.0.0.1:9/s.json")));
    // A valid web address in the environment wins over the setting.
    qputenv("PENMORIA_STATUS_URL", "http://127.0.0.1:10/env.json");
    EXPECT_EQ(StatusAddresses::statusDocument(), QUrl(QStringLiteral("http://127.0.0.1:10/env.json")));
    // This plain TEST has no TearDown, so it unsets the variable itself for the tests that follow.
    qunsetenv("PENMORIA_STATUS_URL");
}

} // namespace
