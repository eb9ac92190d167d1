/*
 * Checks the actions behind the prompt and answer bubbles of a saved chat. The fixture stores one
 * chat, opens it, and attaches two action objects to that chat, with speech created lazily through
 * a factory that hands back a fake synthesizer. The tests show that both bubbles share one speech
 * manager once either one speaks, and that each bubble has its own exporter that writes the full
 * text or reports a failure.
 */
#include "HistoryBubbleActions.h"
#include "HistoryTestSupport.h"

#include "../speech/FakeSpeech.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The members are destroyed in reverse order, so the two action objects go before the chat and the
// audio session outlives the speech the chat creates. The engine pointer stays null until the
// factory first runs.
struct SavedChatScreen {
    HistoryStore store;
    FakeSynthesizer* engine = nullptr;
    TestAudioSession session;
    std::unique_ptr<HistoryChat> chat;
    HistoryBubbleActions prompt;
    HistoryBubbleActions answer;

    SavedChatScreen() {
        const PNContentPtr record = store.add({QStringLiteral("**Hi**"), QStringLiteral("# Title\n\nSome **bold** words.")});
        store.save();
        chat = std::make_unique<HistoryChat>(store.context(), record);
        // The factory runs when speech is first needed. It records a raw pointer to the fake
        // engine before moving ownership of it into the SpeechManager.
        chat->setSpeechFactory([this](QObject* parent) {
            auto fake = std::make_unique<FakeSynthesizer>();
            engine = fake.get();
            return new SpeechManager(std::move(fake), session, parent);
        });
        prompt.setChat(chat.get());
        answer.setChat(chat.get());
    }
};

TEST(HistoryBubbleActions, BothBubblesShareTheScreensSpeechFromTheFirstSpeak) {
    SavedChatScreen screen;
    // No speech manager exists before the first speak.
    EXPECT_EQ(screen.prompt.speechManager(), nullptr);
    QSignalSpy promptSpeaking(&screen.prompt, &BubbleActions::isSpeakingChanged);

    screen.answer.toggleSpeech(screen.chat->responseText());
    ASSERT_NE(screen.engine, nullptr);
    EXPECT_EQ(screen.prompt.speechManager(), screen.answer.speechManager());
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.engine->spoken.size() == 1; }, 2000));
    // Markdown is stripped before speaking: "# Title\n\nSome **bold** words." is spoken as
    // "Title\n\nSome bold words.".
    EXPECT_EQ(screen.engine->spoken.first().speechString, QStringLiteral("Title\n\nSome bold words."));
    // Starting the fake engine is what makes the speaking state reach the other bubble's actions.
    screen.engine->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.prompt.isSpeaking(); }, 2000));
    EXPECT_FALSE(promptSpeaking.isEmpty());

    // "Stop Speaking" on the other bubble stops it.
    screen.prompt.toggleSpeech(screen.chat->promptText());
    // Toggling while speech is running stops it and does not queue the prompt text, so one stop is
    // counted and one utterance remains.
    EXPECT_EQ(screen.engine->stopCount, 1);
    EXPECT_EQ(screen.engine->spoken.size(), 1);
}

TEST(HistoryBubbleActions, EachBubbleKeepsItsOwnExportAndWritesItWhole) {
    SavedChatScreen screen;
    ConsoleLines console;
    screen.answer.exportMessage(screen.chat->responseText(), QStringLiteral("com.adobe.pdf"));
    screen.prompt.exportMessage(screen.chat->promptText(), QStringLiteral("net.daringfireball.markdown"));
    // Each bubble's exporter is a separate object that keeps its own file type and its own
    // document text.
    MessageExporter& answer = *screen.answer.exporter();
    MessageExporter& prompt = *screen.prompt.exporter();
    ASSERT_NE(&answer, &prompt);
    EXPECT_TRUE(answer.presented());
    EXPECT_EQ(answer.fileTypeIdentifier(), QStringLiteral("com.adobe.pdf"));
    EXPECT_EQ(answer.document()->text, screen.chat->responseText());
    EXPECT_EQ(prompt.fileTypeIdentifier(), QStringLiteral("net.daringfireball.markdown"));
    EXPECT_EQ(prompt.document()->text, QStringLiteral("**Hi**"));

    const QUrl url = QUrl::fromLocalFile(screen.store.sandbox.filePath(QStringLiteral("prompt.md")));
    QSignalSpy finished(&prompt, &MessageExporter::finished);
    prompt.exportToFile(url);
    ASSERT_TRUE(finished.wait(5000));
    // A successful write prints exactly one line, "Saved to " followed by the URL.
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("Saved to ") + url.toString()});
    EXPECT_EQ(StoreFiles::bytes(url.toLocalFile()), QByteArray("**Hi**"));

    // A folder that does not exist: the description, no file, nothing reported as saved.
    const QUrl nowhere = QUrl::fromLocalFile(screen.store.sandbox.filePath(QStringLiteral("missing/answer.pdf")));
    QSignalSpy failed(&answer, &MessageExporter::finished);
    answer.exportToFile(nowhere);
    // The failing export gets a longer wait than the successful one.
    ASSERT_TRUE(failed.wait(10000));
    // The first argument of finished is false when the write fails.
    EXPECT_FALSE(failed.first().first().toBool());
    EXPECT_FALSE(console.lines().last().startsWith(QStringLiteral("Saved to ")));
    EXPECT_FALSE(answer.failureMessage().isEmpty());
    EXPECT_FALSE(QFile::exists(nowhere.toLocalFile()));
}

} // namespace
