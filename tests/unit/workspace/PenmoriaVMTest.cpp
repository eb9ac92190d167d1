/*
 * Drives the chat view model end to end against a loopback chat-completions server and a store
 * file in a temporary directory. It covers sending, streaming, cancel, retry, regenerate, clear,
 * prompt limits, app-open bookkeeping, settings, the timer, clipboard, export and import. The
 * fixture points the provider at the server, captures console lines, turns haptics on, resets the
 * shared haptic and review counters, and hands the view model the store's view context.
 * waitUntilIdle is the usual sync point. TearDown cancels any request still running.
 */
#include "ChatProvider.h"
#include "Console.h"
#include "DiskSyncs.h"
#include "Haptics.h"
#include "ImportFixtures.h"
#include "LoopbackProviderServer.h"
#include "PNContent.h"
#include "PenmoriaVM.h"
#include "PersistenceController.h"
#include "QtPrinters.h"
#include "ReviewRequest.h"
#include "RouteConfiguration.h"
#include "TempDir.h"
#include "ThemeColor.h"
#include "UserDefaults.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Server = LoopbackProviderServer;

// Readable texts in assertion messages.
namespace {

// Every queued stream and status reply is registered under this path; it must match the route the
// provider posts to.
const QString chatPath = QStringLiteral("/v1/chat/completions");

// The user message of a recorded chat-completions request.
QString userMessage(const Server::Request& request) {
    // The last message is taken, so any earlier entries do not matter. A body without messages
    // gives an empty string instead of failing.
    const QJsonArray messages = request.json().value(QStringLiteral("messages")).toArray();
    return messages.isEmpty() ? QString() : messages.last().toObject().value(QStringLiteral("content")).toString();
}

// The workspace against the loopback provider and a real store file in a temp dir.
class PenmoriaVMTest : public ::testing::Test {
protected:
    // The route environment and cleared keys must be in place before any send. The console sink is
    // swapped in before anything logs, keeping the old one for TearDown. Haptics are switched on
    // so that success counts can be seen.
    void SetUp() override {
        server.exportRouteEnvironment();
        RouteConfiguration::shared().clearStoredKeys();
        m_previousSink = Console::setSink([this](const QString& line) { console.append(line); });
        UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), true);
        Haptics::shared().resetCounts();
        ReviewRequest::shared().resetCount();
        vm.setViewContext(&store.viewContext());
    }

    // The sink is restored only after any running request has ended, so its late lines still land
    // in this test's list.
    void TearDown() override {
        // Nothing may still be running into the next test.
        if (vm.isLoading()) {
            provider.cancelStreamTask();
            waitUntilIdle();
        }
        Console::setSink(std::move(m_previousSink));
        Server::clearRouteEnvironment();
        RouteConfiguration::shared().clearStoredKeys();
    }

    // Returns whether loading ended in time. The store's syncs and both event-loop passes run
    // either way, so records read afterwards include the save. The second pass gives anything
    // queued by the first its turn.
    bool waitUntilIdle(int timeoutMs = 10000) {
        const bool idle = QTest::qWaitFor([this] { return !vm.isLoading(); }, timeoutMs);
        // The saved answer reaches the disk on the store's worker, then reports back.
        if (PersistentStore* persistent = store.container().persistentStore())
            persistent->finishSyncs();
        QCoreApplication::processEvents(); // the saved outcome's turn
        QCoreApplication::processEvents();
        return idle;
    }

    // Sends through the prompt field as the screen does; sendPrompt reads what setPrompt stored.
    void send(const QString& prompt) {
        vm.setPrompt(prompt);
        vm.sendPrompt(&provider);
    }

    // Fetched fresh from the view context each call, newest first.
    QList<PNContentPtr> records() { return store.viewContext().fetch<PNContent>(); }

    QStringList bubbleTexts() const {
        QStringList texts;
        for (const ChatBubblePtr& bubble : vm.chatBubbleList().bubbles())
            texts << bubble->text;
        return texts;
    }

    // Writes the bytes into the sandbox and imports them. It returns the prompt afterwards, which
    // stays unchanged when the import fails.
    QString importedPrompt(const QString& fileName, const QByteArray& bytes) {
        const QString path = sandbox.filePath(fileName);
        ImportFixtures::write(path, bytes);
        return importFrom(path);
    }

    // Import finishes later and reports through either promptChanged or importFailedChanged, so
    // the wait ends on whichever comes first, within 15 s.
    QString importFrom(const QString& path) {
        QSignalSpy done(&vm, &PenmoriaVM::promptChanged);
        QSignalSpy failed(&vm, &PenmoriaVM::importFailedChanged);
        vm.importFile(QUrl::fromLocalFile(path));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 15000));
        return vm.prompt();
    }

    TestSandbox sandbox;
    Server server;
    PersistenceController store{sandbox.filePath(QStringLiteral("Penmoria.sqlite"))};
    ChatProvider provider;
    PenmoriaVM vm;
    // Checks every change of the bubble model against the item-model rules and aborts on a
    // violation, so each test also checks the model's signals.
    QAbstractItemModelTester tester{vm.chatBubbles(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    QStringList console;

private:
    // The sink in place before SetUp, put back in TearDown.
    Console::Sink m_previousSink;
};

// The warm-up makes this request start from the state a finished one leaves, not from a fresh view
// model. Clearing the chat, requests and counters and stopping the timer make "new timer" and
// "timer running 1" show up. Every signal goes into one list, which is compared in exact order.
TEST_F(PenmoriaVMTest, oneRequestMakesItsVisibleChangesInOrder) {
    // A first request, so that this one starts from the idle state after a request.
    send(QStringLiteral("Warm up"));
    ASSERT_TRUE(waitUntilIdle());
    vm.clearChat(&provider);
    server.clearRequests();
    Haptics::shared().resetCounts();
    ReviewRequest::shared().resetCount();
    // The stream sends "Hel" then "lo"; each chunk updates the response and then answer row 1.
    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("Hel"), QStringLiteral("lo")}));
    vm.stopTimerIfIdle();
    QStringList events;
    auto* chat = vm.chatBubbles();
    // first is the new row; isResponse tells the answer bubble from the user bubble.
    QObject::connect(chat, &QAbstractItemModel::rowsInserted, &vm, [&](const QModelIndex&, int first, int) {
        events << (chat->bubbles().at(first)->isResponse ? QStringLiteral("answer bubble") : QStringLiteral("user bubble"));
    });
    QObject::connect(chat, &QAbstractItemModel::dataChanged, &vm, [&](const QModelIndex& from, const QModelIndex& to) {
        events << QStringLiteral("row %1-%2: ").arg(from.row()).arg(to.row()) + from.data(ChatBubbleListModel::TextRole).toString();
    });
    QObject::connect(&provider, &ChatProvider::responseChanged, &vm, [&] { events << QStringLiteral("response: ") + provider.response(); });
    QObject::connect(&vm, &PenmoriaVM::didFinishGeneratingBubbleChanged, &vm, [&] {
        events << QStringLiteral("didFinish %1, prompt '%2'").arg(vm.didFinishGeneratingBubble()).arg(vm.prompt());
    });
    QObject::connect(&vm, &PenmoriaVM::timerReplaced, &vm, [&] { events << QStringLiteral("new timer"); });
    QObject::connect(&vm, &PenmoriaVM::timerRunningChanged, &vm, [&] { events << QStringLiteral("timer running %1").arg(vm.timerRunning()); });
    QObject::connect(&vm, &PenmoriaVM::isLoadingChanged, &vm, [&] { events << QStringLiteral("loading %1").arg(vm.isLoading()); });
    QObject::connect(&store.viewContext(), &ObjectContext::didSave, &vm, [&] { events << QStringLiteral("saved"); });
    QObject::connect(&vm, &PenmoriaVM::promptChanged, &vm, [&] { events << QStringLiteral("prompt '") + vm.prompt() + QLatin1Char('\''); });
    // Replaces the fixture's sink for this test only, so console lines fall into the same ordered
    // list.
    Console::setSink([&](const QString& line) { events << QStringLiteral("console: ") + line; });

    send(QStringLiteral("Say hello"));
    events << QStringLiteral("sendPrompt returned");
    ASSERT_TRUE(waitUntilIdle());

    // Everything up to the empty answer bubble happens inside sendPrompt. Text and the save follow
    // on the event loop. The prompt is cleared last, after the save and its console line.
    const QStringList expected = {
        QStringLiteral("prompt 'Say hello'"),
        QStringLiteral("user bubble"),
        QStringLiteral("didFinish 0, prompt 'Say hello'"),
        QStringLiteral("new timer"),
        QStringLiteral("timer running 1"),
        QStringLiteral("loading 1"),
        QStringLiteral("answer bubble"),
        QStringLiteral("sendPrompt returned"),
        QStringLiteral("response: Hel"),
        QStringLiteral("row 1-1: Hel"),
        QStringLiteral("response: Hello"),
        QStringLiteral("row 1-1: Hello"),
        QStringLiteral("saved"),
        QStringLiteral("loading 0"),
        QStringLiteral("timer running 0"),
        QStringLiteral("didFinish 1, prompt 'Say hello'"),
        QStringLiteral("console: \u2705 Saved Response"),
        QStringLiteral("prompt ''"),
    };
    EXPECT_EQ(events, expected);

    // Two records: the warm-up answer and this one. Review and success haptic count once each,
    // because both counters were reset after the warm-up.
    const QList<PNContentPtr> saved = records(); // newest first
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved.first()->prompt(), QStringLiteral("Say hello"));
    EXPECT_EQ(saved.first()->response(), QStringLiteral("Hello"));
    EXPECT_TRUE(saved.first()->id().has_value());
    EXPECT_LE(saved.first()->createdAt()->secsTo(QDateTime::currentDateTime()), 5);
    EXPECT_EQ(bubbleTexts(), (QStringList{QStringLiteral("Say hello"), QStringLiteral("Hello")}));
    EXPECT_EQ(userMessage(server.lastRequest()), QStringLiteral("Say hello"));
    EXPECT_EQ(ReviewRequest::shared().count(), 1);
    EXPECT_EQ(Haptics::shared().successCount(), 1);
}

// The answer's save waits for the disk off the GUI thread; a log that cannot reach it is reported
// as a failed save, and the prompt stays for another try.
TEST_F(PenmoriaVMTest, answerWhoseSaveCannotReachTheDiskIsReportedAndKeepsThePrompt) {
    // Switched back off before the ASSERT, so a timeout cannot leave syncs failing for later
    // tests.
    DiskSyncs::failLogSyncs(true);
    send(QStringLiteral("Keep me"));
    const bool idle = waitUntilIdle();
    DiskSyncs::failLogSyncs(false);
    ASSERT_TRUE(idle);

    EXPECT_EQ(vm.prompt(), QStringLiteral("Keep me"));
    EXPECT_FALSE(console.contains(QStringLiteral("\u2705 Saved Response")));
    // Exactly one save-failure line; the whole console is printed if not.
    EXPECT_EQ(console.filter(QStringLiteral("The store could not be saved: ")).size(), 1) << console.join(u'\n').toStdString();
}

// With haptics off the answer is still saved and a review still requested; only the success haptic
// is skipped.
TEST_F(PenmoriaVMTest, successHapticOnlyWhenHapticsAreOn) {
    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), false);
    send(QStringLiteral("Hi"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(records().size(), 1);
    EXPECT_EQ(Haptics::shared().successCount(), 0);
    EXPECT_EQ(ReviewRequest::shared().count(), 1);
}

// Whitespace-only prompts, the null string included, add no bubble, start no load and send no
// request. Real text is shown and sent exactly as typed, leading spaces and trailing newline
// included.
TEST_F(PenmoriaVMTest, blankPromptIsNotSentAndLeadingSpacesAreKept) {
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\n ")}) {
        send(blank);
        EXPECT_EQ(vm.chatBubbleList().count(), 0);
        EXPECT_FALSE(vm.isLoading());
    }
    EXPECT_TRUE(server.requests().isEmpty());

    send(QStringLiteral("  indented\n"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(bubbleTexts().first(), QStringLiteral("  indented\n"));
    EXPECT_EQ(userMessage(server.lastRequest()), QStringLiteral("  indented\n"));
}

// The extra argument 150 keeps the first stream running, as the isLoading check confirms. The
// second send is then refused: still two bubbles, one request and one record.
TEST_F(PenmoriaVMTest, secondSendWhileLoadingIsRefused) {
    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("slow"), QStringLiteral(" answer")}), 150);
    send(QStringLiteral("First"));
    ASSERT_TRUE(vm.isLoading());
    send(QStringLiteral("Second"));
    EXPECT_EQ(vm.chatBubbleList().count(), 2);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(records().size(), 1);
    // The save stores the field as it is at that moment: the text typed meanwhile, then cleared.
    EXPECT_EQ(records().first()->prompt(), QStringLiteral("Second"));
    EXPECT_EQ(vm.prompt(), QString());
}

// expected gives each type's limit by its position in allCases; with search on, every type's limit
// is 15000.
TEST(PenmoriaVMLimits, limitFollowsTheSelectedTypeOrSearchMode) {
    TestSandbox sandbox;
    PenmoriaVM vm;
    const int expected[] = {7500, 10000, 15000, 15000, 15000, 20000, 20000, 20000, 20000, 20000, 15000};
    for (const ModelType type : ModelTypes::allCases()) {
        vm.setSelectedModel(type);
        vm.setSearchEnabled(false);
        EXPECT_EQ(vm.promptCharacterLimit(), expected[ModelTypes::position(type)]) << ModelTypes::rawValue(type).toStdString();
        vm.setSearchEnabled(true);
        EXPECT_EQ(vm.promptCharacterLimit(), 15000) << ModelTypes::rawValue(type).toStdString();
    }
}

// Counts user-perceived characters, not UTF-16 units or code points. A letter with a combining
// accent, a joined family, a skin-toned emoji and CRLF each count 1, two flags count 2, and spaces
// and newlines count like letters.
TEST(PenmoriaVMLimits, charactersAreGraphemeClusters) {
    const struct {
        QString text;
        int count;
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("  a \n"), 5},
        {QStringLiteral(u"e\u0301"), 1},                                  // letter with a combining mark
        {QStringLiteral(u"\U0001F468\u200D\U0001F469\u200D\U0001F467"), 1}, // family: five code points
        {QStringLiteral(u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), 2},   // two flags
        {QStringLiteral(u"\U0001F44D\U0001F3FD"), 1},                       // skin tone
        {QStringLiteral("\r\n"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PenmoriaVM::characterCount(c.text), c.count) << c.text.toStdString();
}

// The excess is 7501 - 7500 = 1, followed by the count over the limit after a blank line.
TEST(PenmoriaVMLimits, tooLongMessageIsExact) {
    EXPECT_EQ(PenmoriaVM::promptTooLongMessage(7501, 7500),
              QStringLiteral("Maximum prompt character count exceeded. Please reduce your text by 1 characters.\n\n"
                             "Characters: 7501/7500"));
}

// One parameter row: a name used for the generated test name, the model, whether search is on, and
// the expected limit.
struct LimitCase {
    const char* name;
    ModelType type;
    bool search;
    int limit;
};

// Lets GoogleTest print a case by its name in failure output.
void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

// The full view-model fixture, with a LimitCase as parameter.
class PenmoriaVMLimitEdges : public PenmoriaVMTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(PenmoriaVMLimitEdges, limitPassesAndOneMoreFails) {
    const LimitCase& c = GetParam();
    vm.setSelectedModel(c.type);
    vm.setSearchEnabled(c.search);

    // One over: the message, the alert flag, the user bubble stays, nothing else.
    const QString tooLong = QString(c.limit, QLatin1Char('a')).replace(0, 1, QStringLiteral(u"e\u0301")) + QLatin1Char('b');
    send(tooLong);
    EXPECT_FALSE(vm.isLoading());
    EXPECT_TRUE(vm.didFinishGeneratingBubble());
    EXPECT_FALSE(vm.timerRunning());
    // Refusal looks like a finished request with an alert: not loading, finished flag set, timer
    // stopped, the user bubble kept and the prompt untouched.
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(provider.errorMessage(), PenmoriaVM::promptTooLongMessage(c.limit + 1, c.limit));
    EXPECT_EQ(bubbleTexts(), QStringList{tooLong});
    EXPECT_EQ(vm.prompt(), tooLong);

    // Exactly the limit is sent.
    provider.setFetchFailed(false);
    vm.clearChat(&provider);
    // Exactly limit plain characters is accepted and sent once.
    const QString atLimit(c.limit, QLatin1Char('a'));
    send(atLimit);
    EXPECT_TRUE(vm.isLoading());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_FALSE(provider.fetchFailed());
    EXPECT_EQ(vm.chatBubbleList().count(), 2);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(records().size(), 1);
}

// Two cases without search, then one search case per model type, each expecting 15000. LimitCase
// keeps only a raw pointer to its name, so the names live in a function-static list for as long as
// the tests run.
std::vector<LimitCase> limitCases() {
    std::vector<LimitCase> cases = {{"gpt4o", ModelType::gpt4o, false, 7500},
                                    {"storedSearchType", ModelType::gpt4oSearch, false, 15000}};
    static QList<QByteArray> names;
    for (const ModelType type : ModelTypes::allCases()) {
        names << "search_" + ModelTypes::rawValue(type).toLatin1();
        cases.push_back({names.last().constData(), type, true, 15000});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, PenmoriaVMLimitEdges, ::testing::ValuesIn(limitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The stream stalls after its chunks, so only the cancel can end it. Once text has arrived, a
// cancel counts as success: the partial answer is saved, the prompt cleared, the success haptic
// played and no alert shown.
TEST_F(PenmoriaVMTest, cancelAfterTextSavesThePartialAnswer) {
    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("Partial"), QStringLiteral(" more")}), 0,
                         Server::Ending::Stall);
    send(QStringLiteral("Tell me"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !provider.response().isEmpty(); }, 5000));
    provider.cancelStreamTask();
    ASSERT_TRUE(waitUntilIdle());

    ASSERT_EQ(records().size(), 1);
    EXPECT_TRUE(records().first()->response()->startsWith(QStringLiteral("Partial")));
    EXPECT_EQ(vm.prompt(), QString());
    EXPECT_EQ(Haptics::shared().successCount(), 1);
    EXPECT_FALSE(provider.fetchFailed());
    EXPECT_EQ(vm.chatBubbleList().count(), 2);
}

// With no events, the cancel comes after the request is seen but before any text. Nothing is
// saved, the answer bubble is removed, and the prompt stays for another try.
TEST_F(PenmoriaVMTest, cancelBeforeTextRemovesTheAnswerBubbleAndSavesNothing) {
    server.enqueueStream(chatPath, {}, 0, Server::Ending::Stall);
    send(QStringLiteral("Tell me"));
    ASSERT_TRUE(server.waitForRequests(1));
    provider.cancelStreamTask();
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(bubbleTexts(), QStringList{QStringLiteral("Tell me")});
    EXPECT_EQ(vm.prompt(), QStringLiteral("Tell me"));
    EXPECT_EQ(Haptics::shared().successCount(), 0);
    EXPECT_FALSE(console.contains(QStringLiteral("\u2705 Saved Response")));
    EXPECT_TRUE(vm.didFinishGeneratingBubble());
}

TEST_F(PenmoriaVMTest, tryAgainAfterAFailureWithPartialTextSendsAnEmptyPrompt) {
    // The connection drops after the first piece, before the stream's end.
    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("Half"), QStringLiteral(" lost")}).mid(0, 2), 0,
                         Server::Ending::Disconnect);
    // Text has arrived, so the partial answer is saved and the prompt cleared even though the
    // request failed. The retry therefore sends an empty user message and only adds an answer
    // bubble.
    send(QStringLiteral("Write"));
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_TRUE(provider.fetchFailed());
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(vm.prompt(), QString());

    provider.setFetchFailed(false); // the alert closes
    vm.retryGeneration(&provider);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_EQ(userMessage(server.lastRequest()), QString());
    // No new user bubble: the first answer and the retry's answer follow the one user bubble.
    ASSERT_EQ(vm.chatBubbleList().count(), 3);
    EXPECT_TRUE(vm.chatBubbleList().bubbles().at(2)->isResponse);
}

// A 503 fails before any text, so nothing is saved and the prompt is kept. The retry resends it
// unchanged and now saves one record.
TEST_F(PenmoriaVMTest, tryAgainAfterAFailureBeforeTextResendsTheUnchangedPrompt) {
    server.enqueueStatus(chatPath, 503, "busy");
    send(QStringLiteral("Write"));
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_TRUE(provider.fetchFailed());
    EXPECT_TRUE(records().isEmpty());
    EXPECT_EQ(bubbleTexts(), QStringList{QStringLiteral("Write")});
    EXPECT_EQ(vm.prompt(), QStringLiteral("Write"));

    provider.setFetchFailed(false);
    vm.retryGeneration(&provider);
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(userMessage(server.lastRequest()), QStringLiteral("Write"));
    ASSERT_EQ(vm.chatBubbleList().count(), 2);
    EXPECT_TRUE(vm.chatBubbleList().bubbles().at(1)->isResponse);
    EXPECT_EQ(records().size(), 1);
}

// A too-long prompt fails before any request. Retrying repeats the length check with the same
// message, adds no bubble and sends nothing.
TEST_F(PenmoriaVMTest, tryAgainAfterTooLongFailsTheSameWay) {
    send(QString(7501, QLatin1Char('x')));
    ASSERT_TRUE(provider.fetchFailed());
    provider.setFetchFailed(false);
    vm.retryGeneration(&provider);
    EXPECT_TRUE(provider.fetchFailed());
    EXPECT_EQ(provider.errorMessage(), PenmoriaVM::promptTooLongMessage(7501, 7500));
    EXPECT_EQ(vm.chatBubbleList().count(), 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

// Regenerate takes a bubble id and resends the user prompt before that answer. Given a user bubble
// (index 0) it does nothing. Given the second answer (index 3, id without braces) it resends
// "Second", growing 4 bubbles to 6. An unknown id changes nothing.
TEST_F(PenmoriaVMTest, regenerateResendsThePromptBeforeTheAnswer) {
    send(QStringLiteral("First"));
    ASSERT_TRUE(waitUntilIdle());
    send(QStringLiteral("Second"));
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(vm.chatBubbleList().count(), 4);

    const ChatBubblePtr first = vm.chatBubbleList().bubbles().at(0);
    vm.regenerate(first->id.toString(), &provider);
    EXPECT_EQ(vm.chatBubbleList().count(), 4);
    EXPECT_FALSE(vm.isLoading());

    vm.regenerate(vm.chatBubbleList().bubbles().at(3)->id.toString(QUuid::WithoutBraces), &provider);
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(vm.chatBubbleList().count(), 6);
    EXPECT_EQ(bubbleTexts().at(4), QStringLiteral("Second"));
    EXPECT_EQ(userMessage(server.lastRequest()), QStringLiteral("Second"));

    vm.regenerate(QUuid::createUuid().toString(), &provider); // no such bubble
    EXPECT_EQ(vm.chatBubbleList().count(), 6);
}

// While loading, regenerating from the first answer puts "First" back in the prompt but sends
// nothing. The 4 bubbles are the first exchange plus the running one.
TEST_F(PenmoriaVMTest, regenerateWhileLoadingReplacesThePromptButSendsNothing) {
    send(QStringLiteral("First"));
    ASSERT_TRUE(waitUntilIdle());
    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("a"), QStringLiteral("b")}), 150);
    send(QStringLiteral("Second"));
    vm.regenerate(vm.chatBubbleList().bubbles().at(1)->id.toString(), &provider);
    EXPECT_EQ(vm.prompt(), QStringLiteral("First"));
    EXPECT_EQ(vm.chatBubbleList().count(), 4);
}

// Clearing mid-stream empties bubbles, prompt and response at once but does not cancel. Loading
// goes on, and all three chunks are saved with an empty prompt, since the field was cleared before
// the save.
TEST_F(PenmoriaVMTest, clearWhileStreamingEmptiesTheChatAndStillSavesTheWholeAnswer) {
    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("One"), QStringLiteral(" two"), QStringLiteral(" three")}), 120);
    send(QStringLiteral("Count"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !provider.response().isEmpty(); }, 5000));
    vm.clearChat(&provider);
    EXPECT_EQ(vm.chatBubbleList().count(), 0);
    EXPECT_EQ(vm.prompt(), QString());
    EXPECT_EQ(provider.response(), QString());
    EXPECT_TRUE(vm.isLoading());

    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(vm.chatBubbleList().count(), 0);
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records().first()->response(), QStringLiteral("One two three"));
    EXPECT_EQ(records().first()->prompt(), QString()); // the field as it was at the save
}

// The screen goes away (window closed, application quitting) while an answer streams: what had
// arrived is saved at once and only once, also after "Clear Chat" took it off the screen.
TEST_F(PenmoriaVMTest, viewModelGoingAwayMidAnswerSavesWhatHadArrived) {
    for (const bool clearedFirst : {false, true}) {
        SCOPED_TRACE(clearedFirst ? "cleared from the chat first" : "shown in the chat");
        const qsizetype before = records().size();
        server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("Partial"), QStringLiteral(" more")}).mid(0, 2),
                             0, Server::Ending::Stall);
        // A separate view model, so it can be destroyed mid-answer while the fixture's vm stays.
        auto leaving = std::make_unique<PenmoriaVM>();
        leaving->setViewContext(&store.viewContext());
        leaving->setPrompt(QStringLiteral("Tell me"));
        leaving->sendPrompt(&provider);
        ASSERT_TRUE(QTest::qWaitFor([this] { return !provider.response().isEmpty(); }, 5000));
        const QString arrived = provider.response();
        if (clearedFirst)
            leaving->clearChat(&provider);
        // Held so the task can still be checked after the view model is gone.
        const std::shared_ptr<StreamTask> task = provider.streamTask();
        // The expectations below run with no event-loop turn. So destruction itself must cancel
        // the task and save what arrived, with the prompt as it was: empty once cleared.
        leaving.reset();

        EXPECT_TRUE(task->isCancelled());
        ASSERT_EQ(records().size(), before + 1);
        EXPECT_EQ(records().first()->response(), arrived);
        EXPECT_EQ(records().first()->prompt(), clearedFirst ? QString() : QStringLiteral("Tell me"));
        EXPECT_TRUE(console.contains(QStringLiteral("\u2705 Saved Response")));
        // The request's own end finds the view model gone and saves nothing more.
        ASSERT_TRUE(QTest::qWaitFor([&task] { return task->isFinished(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(records().size(), before + 1);
    }
}

// From a stored count of 4, the first call raises it to 5, sets firstAppOpen and logs once; the
// second call in the same launch changes nothing. Onboarding appears only after a delay: not at
// 100 ms, but within 2 s.
TEST_F(PenmoriaVMTest, appOpenIsHandledOncePerLaunchAndPresentsOnboardingLater) {
    UserDefaults::standard().setValue(PenmoriaVM::appOpenCountKey, 4);
    UserDefaults::standard().setValue(PenmoriaVM::firstAppOpenKey, false);
    vm.handleAppOpen();
    vm.handleAppOpen();
    EXPECT_EQ(vm.appOpenCount(), 5);
    EXPECT_TRUE(vm.firstAppOpen());
    EXPECT_EQ(console, QStringList{QStringLiteral("App Open Count: 5")});
    EXPECT_FALSE(vm.onboardingViewPresented());
    QTest::qWait(100);
    EXPECT_FALSE(vm.onboardingViewPresented());
    EXPECT_TRUE(QTest::qWaitFor([this] { return vm.onboardingViewPresented(); }, 2000));
}

// Marking onboarding as shown before the delay ends keeps it hidden, and the flag is stored under
// onboardingPresented.
TEST_F(PenmoriaVMTest, onboardingIsNotPresentedOnceShown) {
    UserDefaults::standard().setValue(PenmoriaVM::firstAppOpenKey, false);
    vm.handleAppOpen();
    vm.setOnboardingShown(true); // read when the 0.2 s have passed
    QTest::qWait(400);
    EXPECT_FALSE(vm.onboardingViewPresented());
    EXPECT_TRUE(UserDefaults::standard().boolValue(QStringLiteral("onboardingPresented"), false));
}

// Writes straight to user defaults reach the view model at once, with one change signal each for
// search, model and colour. The limit signal fires twice for these writes. Setting the model
// through the view model writes its raw value under selectedModel2.
TEST_F(PenmoriaVMTest, settingsWrittenElsewhereAreSeenAtOnce) {
    QSignalSpy search(&vm, &PenmoriaVM::searchEnabledChanged);
    QSignalSpy limit(&vm, &PenmoriaVM::promptCharacterLimitChanged);
    QSignalSpy model(&vm, &PenmoriaVM::selectedModelChanged);
    QSignalSpy color(&vm, &PenmoriaVM::themeColorChanged);
    UserDefaults::standard().setValue(QStringLiteral("searchEnabled"), true);
    UserDefaults::standard().setValue(QStringLiteral("selectedModel2"), QStringLiteral("grok45"));
    ThemeColors::store(ThemeColor::teal);
    EXPECT_TRUE(vm.searchEnabled());
    EXPECT_EQ(vm.selectedModel(), ModelType::grok45);
    EXPECT_EQ(vm.themeColor(), ThemeColor::teal);
    EXPECT_EQ(search.count(), 1);
    EXPECT_EQ(model.count(), 1);
    EXPECT_EQ(color.count(), 1);
    EXPECT_EQ(limit.count(), 2);

    vm.setSelectedModel(ModelType::claudeSonnet5);
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("selectedModel2"), {}), QStringLiteral("claudeSonnet5"));
}

// A stored search model is replaced by gpt4o, while a model that can be selected is kept.
TEST_F(PenmoriaVMTest, unselectableStoredModelIsReplaced) {
    vm.setSelectedModel(ModelType::gpt4oSearch);
    vm.replaceUnselectableModel();
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("selectedModel2"), {}), QStringLiteral("gpt4o"));
    vm.setSelectedModel(ModelType::gemini35Flash);
    vm.replaceUnselectableModel();
    EXPECT_EQ(vm.selectedModel(), ModelType::gemini35Flash);
}

// The timer starts with the view model, and stopTimerIfIdle stops it only when nothing is loading.
// During a slow stream at least one tick fires, and the timer stops once loading ends.
TEST_F(PenmoriaVMTest, timerTicksWhileLoadingAndStopsWhenIdle) {
    EXPECT_TRUE(vm.timerRunning()); // made with the view model
    vm.stopTimerIfIdle();
    EXPECT_FALSE(vm.timerRunning());

    server.enqueueStream(chatPath, Server::chatCompletionEvents({QStringLiteral("a"), QStringLiteral("b")}), 700);
    QSignalSpy ticks(&vm, &PenmoriaVM::timerTick);
    send(QStringLiteral("Slow"));
    vm.stopTimerIfIdle(); // loading: the screen leaves it running
    EXPECT_TRUE(vm.timerRunning());
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_GE(ticks.count(), 1);
    EXPECT_FALSE(vm.timerRunning());
}

// Markdown is copied as plain text: emphasis and code marks, the link target and the trailing
// newline are dropped. The selection haptic fires once per copy, only while haptics are on.
TEST_F(PenmoriaVMTest, copyTextPutsThePlainRenderingOnTheClipboard) {
    QGuiApplication::clipboard()->clear();
    vm.copyText(QStringLiteral("**Bold** and `code` and [a link](https://x.test)\n"));
    ASSERT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, 3000));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Bold and code and a link"));
    EXPECT_EQ(Haptics::shared().selectionCount(), 1);

    UserDefaults::standard().setValue(QStringLiteral("hapticFeedback"), false);
    vm.copyText(QStringLiteral("x"));
    EXPECT_EQ(Haptics::shared().selectionCount(), 1);
}

// Paste takes effect on the next event-loop turn, not during the call. An empty clipboard leaves
// the prompt as it was.
TEST_F(PenmoriaVMTest, pasteReplacesThePromptOnTheNextTurn) {
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    vm.setPrompt(QStringLiteral("typed"));
    vm.pasteText();
    EXPECT_EQ(vm.prompt(), QStringLiteral("typed"));
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.prompt(), QStringLiteral("pasted"));

    QGuiApplication::clipboard()->clear();
    vm.pasteText();
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.prompt(), QStringLiteral("pasted"));
}

// When presented changes, type and document are already set. A file in the sandbox then receives
// the document's file contents and "Saved to" plus the URL is logged. A path into a missing
// directory fails and logs the exporter's failure message instead.
TEST_F(PenmoriaVMTest, exportHandsOverTypeThenDocumentThenPresentsAndWritesTheFile) {
    QStringList order;
    QObject::connect(&vm, &PenmoriaVM::exportingFileTypeChanged, &vm, [&] { order << QStringLiteral("type"); });
    QObject::connect(&vm, &PenmoriaVM::exportingDocumentChanged, &vm, [&] { order << QStringLiteral("document"); });
    QObject::connect(&vm, &PenmoriaVM::fileExporterPresentedChanged, &vm, [&] { order << QStringLiteral("presented"); });
    vm.exportMessage(QStringLiteral("**Bold**\n* one\n* two\n"), QStringLiteral("net.daringfireball.markdown"));
    EXPECT_EQ(order, (QStringList{QStringLiteral("type"), QStringLiteral("document"), QStringLiteral("presented")}));
    ASSERT_TRUE(vm.exportingDocument().has_value());
    EXPECT_EQ(vm.exportingDocument()->text, QStringLiteral("**Bold**\n* one\n* two\n"));
    EXPECT_EQ(vm.exportingFileType(), UniformType::markdown());

    const QUrl target = QUrl::fromLocalFile(sandbox.filePath(QStringLiteral("answer.md")));
    QSignalSpy finished(vm.exporter(), &MessageExporter::finished);
    vm.exportToFile(target);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.last().at(0).toBool());
    QFile written(target.toLocalFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), vm.exportingDocument()->fileWrapper().value().regularFileContents.value());
    EXPECT_EQ(console.last(), QStringLiteral("Saved to ") + target.toString());

    vm.exportToFile(QUrl::fromLocalFile(sandbox.filePath(QStringLiteral("missing/dir/answer.md"))));
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(finished.last().at(0).toBool());
    EXPECT_FALSE(console.last().startsWith(QStringLiteral("Saved to")));
    EXPECT_EQ(vm.exporter()->failureMessage(), console.last());
}

// The heading and bold marks are removed and the trailing newline dropped; the earlier prompt is
// replaced, not appended to.
TEST_F(PenmoriaVMTest, importedMarkdownReplacesThePromptWithItsPlainRendering) {
    vm.setPrompt(QStringLiteral("old"));
    EXPECT_EQ(importedPrompt(QStringLiteral("notes.md"), "# Title\n\nSome **bold** text.\n"),
              QStringLiteral("Title\n\nSome bold text."));
    EXPECT_FALSE(vm.importFailed());
}

// PDF pages are joined by newlines and RTF escapes become their letters. HTML heading and
// paragraph become lines with the entity decoded, and plain text comes through as is.
TEST_F(PenmoriaVMTest, importOfEachTypeFillsThePrompt) {
    const QString pdf = sandbox.filePath(QStringLiteral("three.pdf"));
    ImportFixtures::writePdf(pdf, {QStringLiteral("Page one"), QStringLiteral("Page two"), QStringLiteral("Page three")});
    EXPECT_EQ(importFrom(pdf), QStringLiteral("Page one\nPage two\nPage three"));
    EXPECT_EQ(importedPrompt(QStringLiteral("letter.rtf"), ImportFixtures::textEditRtf()),
              QStringLiteral(u"Café crème – it’s naïve\nSecond line"));
    EXPECT_EQ(importedPrompt(QStringLiteral("page.html"), "<h1>Head</h1><p>Body &amp; more</p>"),
              QStringLiteral("Head\nBody & more"));
    EXPECT_EQ(importedPrompt(QStringLiteral("plain.txt"), "plain words"), QStringLiteral("plain words"));
    EXPECT_FALSE(vm.importFailed());
}

// Each bad file keeps the typed prompt, sets importFailed with a message naming the file and the
// reason, and logs exactly one line. The bad files are non-UTF-8 text, an RTF whose groups never
// close, and a .zip file. A good import afterwards clears the failure.
TEST_F(PenmoriaVMTest, failedImportKeepsThePromptAndSaysWhy) {
    const struct {
        QString fileName;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {QStringLiteral("latin1.txt"), "caf\xe9\n", QStringLiteral(u"“latin1.txt” couldn’t be imported: it isn’t valid UTF-8 text.")},
        {QStringLiteral("broken.rtf"), "{\\rtf1 Caf\\'e9 {\\b", QStringLiteral(u"“broken.rtf” couldn’t be imported: the document is damaged or incomplete.")},
        {QStringLiteral("archive.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(30, '\0'),
         QStringLiteral(u"“archive.zip” couldn’t be imported: this kind of file isn’t supported.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName.toStdString());
        console.clear();
        vm.setPrompt(QStringLiteral("my typed prompt"));
        EXPECT_EQ(importedPrompt(c.fileName, c.bytes), QStringLiteral("my typed prompt"));
        EXPECT_TRUE(vm.importFailed());
        EXPECT_EQ(vm.importErrorMessage(), c.message);
        ASSERT_EQ(console.size(), 1);
        EXPECT_TRUE(console.first().contains(c.fileName));
    }
    // A good file afterwards clears the message.
    EXPECT_EQ(importedPrompt(QStringLiteral("ok.txt"), "fine"), QStringLiteral("fine"));
    EXPECT_FALSE(vm.importFailed());
    EXPECT_EQ(vm.importErrorMessage(), QString());
}

// importText gives the file's raw text, markdown unrendered, and no value for text that isn't
// UTF-8 or for a URL that isn't a local file.
TEST_F(PenmoriaVMTest, importTextGivesTheRawTextOrNone) {
    const QString md = sandbox.filePath(QStringLiteral("a.md"));
    ImportFixtures::write(md, "**raw**\n");
    EXPECT_EQ(QCoro::waitFor(vm.importText(QUrl::fromLocalFile(md))), QStringLiteral("**raw**\n"));
    const QString latin1 = sandbox.filePath(QStringLiteral("b.txt"));
    ImportFixtures::write(latin1, "\xe9t\xe9");
    EXPECT_EQ(QCoro::waitFor(vm.importText(QUrl::fromLocalFile(latin1))), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(vm.importText(QUrl(QStringLiteral("https://example.invalid/a.txt")))), std::nullopt);
}

// A provider's error event after some text: the answer is saved as far as it came, and the alert
// says what the provider said.
TEST_F(PenmoriaVMTest, errorEventAfterTextSavesTheTextAndShowsTheAlert) {
    // The saved "Cut short" shows both chunks are among these three events. The stall means only
    // the error event can end the request.
    QList<QByteArray> events = Server::chatCompletionEvents({QStringLiteral("Cut "), QStringLiteral("short")}).mid(0, 3);
    events.append("data: {\"error\":{\"message\":\"The server had an error while processing your request.\",\"type\":\"server_error\"}}\n\n");
    server.enqueueStream(chatPath, events, 0, Server::Ending::Stall);
    send(QStringLiteral("Tell me"));
    ASSERT_TRUE(waitUntilIdle());

    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(*records().first()->response(), QStringLiteral("Cut short"));
    EXPECT_EQ(bubbleTexts(), (QStringList{QStringLiteral("Tell me"), QStringLiteral("Cut short")}));
    EXPECT_TRUE(provider.fetchFailed());
    // The alert ends with the provider's own error text after a blank line.
    EXPECT_TRUE(provider.errorMessage().endsWith(QStringLiteral("\n\nError: The server had an error while processing your request.")))
        << provider.errorMessage().toStdString();
}

} // namespace
