/*
 * Tests ExportWriter, which saves an ExporterTextDocument to a path through write, reporting an
 * Outcome to a callback, or saves raw bytes through saveBytes, which returns an error description.
 * writeAndWait drives write on a local event loop while a timer counts ticks, so a test can see
 * that the caller's thread kept running. FileSizeLimit lowers the process file-size limit for one
 * scope to force a failure. The failure tests check that an earlier file and a device node stay as
 * they were. A last test checks that escapedMarkdown survives Markdown::plainText unchanged.
 */
#include "ExportWriter.h"
#include "MarkdownDocument.h"
#include "TempDir.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>

#include "QtPrinters.h"

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file compares like an empty one.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT here returns only from this helper, not from the calling test.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs a write to its end; also counts how often the calling thread's event loop turned meanwhile.
struct Finished {
    ExportWriter::Outcome outcome;
    int ticks = 0;
};

Finished writeAndWait(const ExporterTextDocument& document, const QString& path, std::chrono::milliseconds bound) {
    Finished finished;
    QObject context;
    QEventLoop loop;
    QTimer ticker;
    // The tick slot uses context as its receiver, so it is disconnected when this function returns
    // and the captured reference dies.
    QObject::connect(&ticker, &QTimer::timeout, &context, [&] { ++finished.ticks; });
    ticker.start(10);
    bool done = false;
    ExportWriter::write(document, path, &context, [&](ExportWriter::Outcome outcome) {
        finished.outcome = outcome;
        done = true;
        loop.quit();
    }, bound);
    // Backstop: after 60 seconds the loop quits even without a callback, and EXPECT_TRUE(done)
    // then reports the hang.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The callback may already have run inside write; entering exec then would wait for a quit
    // that never comes.
    if (!done)
        loop.exec();
    EXPECT_TRUE(done);
    return finished;
}

// Files beyond `limit` bytes cannot be written by this process while it lives (EFBIG, not a signal).
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, so a write past it fails instead of ending the
    // process. Only the soft limit changes, which keeps the hard limit and lets the destructor
    // raise it back.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }

private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

// The second, shorter write must leave exactly "Short", so nothing of the longer first content may
// remain after it. The bold markers vanish because plain text is written from the Markdown's plain
// rendering.
TEST(ExportWriter, WritesANewFileAndReplacesAnOldOneWhole) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("answer.txt"));
    const Finished first = writeAndWait({QStringLiteral("Some **bold** words"), UniformType::plainText()}, path,
                                        Markdown::defaultParseBound);
    EXPECT_TRUE(first.outcome.saved) << first.outcome.errorDescription.toStdString();
    EXPECT_EQ(contents(path), QByteArray("Some bold words"));

    const Finished second = writeAndWait({QStringLiteral("Short"), UniformType::plainText()}, path,
                                         Markdown::defaultParseBound);
    EXPECT_TRUE(second.outcome.saved);
    EXPECT_EQ(contents(path), QByteArray("Short"));
}

TEST(ExportWriter, AFailedWriteKeepsTheEarlierFileAndSaysWhy) {
    TestSandbox sandbox;
    const QString path = sandbox.filePath(QStringLiteral("answer.md"));
    const QByteArray earlier("The user's earlier file, which must survive.\n");
    put(path, earlier);
    // 64 KiB against a 4096-byte limit makes sure the save crosses the limit.
    const QByteArray big(64 * 1024, 'x');
    QString error;
    {
        const FileSizeLimit limit(4096);
        error = ExportWriter::saveBytes(path, big);
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(contents(path), earlier);
    // Only the original name remains, so the failed save left no other file beside it.
    EXPECT_EQ(QDir(sandbox.path()).entryList(QDir::Files), QStringList{QStringLiteral("answer.md")});
}

TEST(ExportWriter, AFullDeviceIsAnErrorAndStaysADevice) {
    const QString full = QStringLiteral("/dev/full");
    if (!QFileInfo(full).exists())
        GTEST_SKIP() << "no /dev/full on this machine";
    const QString error = ExportWriter::saveBytes(full, QByteArray(100000, 'x'));
    EXPECT_FALSE(error.isEmpty());
    // A rename over it would have put a regular file in its place.
    EXPECT_FALSE(QFileInfo(full).isFile());
    EXPECT_TRUE(QFileInfo(full).exists());
}

TEST(ExportWriter, AMissingFolderIsAnError) {
    TestSandbox sandbox;
    const Finished finished = writeAndWait({QStringLiteral("text"), UniformType::markdown()},
                                           sandbox.filePath(QStringLiteral("missing/dir/answer.md")),
                                           Markdown::defaultParseBound);
    EXPECT_FALSE(finished.outcome.saved);
    EXPECT_FALSE(finished.outcome.errorDescription.isEmpty());
}

// 40000 copies of a nested image-link fragment are given a parse bound of only 200 ms. The writer
// must still save, writing the raw text, for both plain text and PDF.
TEST(ExportWriter, HostileMarkdownPastTheBoundIsWrittenAsTextWhileTheCallerRuns) {
    TestSandbox sandbox;
    QString hostile;
    for (int i = 0; i < 40000; ++i)
        hostile += QStringLiteral("![[]()");
    for (const UniformType& type : {UniformType::plainText(), UniformType::pdf()}) {
        SCOPED_TRACE(type.identifier.toStdString());
        const QString path = sandbox.filePath(QStringLiteral("hostile.") + type.preferredFilenameExtension);
        const Finished finished = writeAndWait({hostile, type}, path, std::chrono::milliseconds(200));
        EXPECT_TRUE(finished.outcome.saved) << finished.outcome.errorDescription.toStdString();
        EXPECT_TRUE(finished.outcome.wroteRawText);
        // The caller's loop kept turning throughout.
        EXPECT_GT(finished.ticks, 5);
        // Plain text must give back the exact input; for PDF only the file signature is checked.
        if (type == UniformType::plainText())
            EXPECT_EQ(QString::fromUtf8(contents(path)), hostile);
        else
            EXPECT_TRUE(contents(path).startsWith("%PDF"));
    }
}

// escapedMarkdown must neutralise headings, lists, emphasis, code, links, HTML, entities, tables,
// quotes and fences. Rendering the escaped text to plain text then gives back the raw input
// exactly.
TEST(ExportWriter, EscapedMarkdownRendersAsTheTextItWas) {
    const QString cases[] = {
        QStringLiteral("# not a heading\n- not a list\n1. nor this"),
        QStringLiteral("**not bold** _nor this_ `nor code` [no](link) <b>no html</b> &amp;"),
        QStringLiteral("a | table | row\n---|---|---"),
        QStringLiteral("> no quote\n\n~~~\nno fence\n~~~"),
    };
    for (const QString& raw : cases) {
        SCOPED_TRACE(raw.toStdString());
        EXPECT_EQ(Markdown::plainText(ExportWriter::escapedMarkdown(raw)), raw);
    }
}

} // namespace
