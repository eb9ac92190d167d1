/*
 * Tests support mail composition and the check for a desktop mail handler. The SupportMail text
 * functions build the subject, the body with its debug block, and a fully percent-encoded mailto
 * URL; decode and crlf reverse and mirror that encoding for comparison. MailHandlerTest builds a
 * private XDG desktop in a sandbox, writing mimeapps lists, desktop entries, caches and a stub
 * xdg-mime, then asks whether a mailto handler exists. It checks both the synchronous file lookup
 * and the asynchronous MailHandlerQuery, including its timeout. The last test runs SupportVM end
 * to end, where mail is opened only when a handler exists.
 */
#include "AppInformation.h"
#include "MailHandlerQuery.h"
#include "QtPrinters.h"
#include "SettingsTestSupport.h"
#include "SupportMail.h"
#include "SupportVM.h"
#include "TempDir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The parts of an encoded mailto: address, each value percent-decoded to its bytes.
struct MailtoParts {
    // Decoded bytes, so UTF-8 text compares directly with QString::toUtf8.
    QByteArray recipient;
    QList<std::pair<QByteArray, QByteArray>> fields; // in order
    // Returns the first field with that name, or an empty array when none matches.
    QByteArray field(const QByteArray& name) const {
        for (const auto& [key, value] : fields) {
            if (key == name)
                return value;
        }
        return {};
    }
};

MailtoParts decode(const QByteArray& encoded) {
    MailtoParts parts;
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // decoding carries on after a failure.
    EXPECT_TRUE(encoded.startsWith("mailto:")) << encoded.toStdString();
    const qsizetype question = encoded.indexOf('?');
    // 7 is the length of "mailto:". The recipient runs up to the '?' or to the end; for
    // "mailto:?body=x" the '?' is at 7, so the length is 0 and the recipient is empty.
    parts.recipient = QByteArray::fromPercentEncoding(encoded.mid(7, question < 0 ? -1 : question - 7));
    if (question < 0)
        return parts;
    for (const QByteArray& field : encoded.mid(question + 1).split('&')) {
        const qsizetype eq = field.indexOf('=');
        // Only the value is percent-decoded; the field name stays as encoded.
        parts.fields.append({field.left(eq), QByteArray::fromPercentEncoding(field.mid(eq + 1))});
    }
    return parts;
}

// 12 newlines plus 36 dashes plus 58 characters of blank lines and request line make the 106 bytes
// checked below.
const QByteArray expectedHead = QByteArray(12, '\n') + QByteArray(36, '-') +
                                "\n\nPlease don't remove the info below for debug purposes:\n\n";

// Turns every LF into CRLF; input that already has CR before LF would get a second CR, so callers
// normalise first.
QByteArray crlf(QByteArray text) {
    return text.replace("\n", "\r\n");
}

TEST(SupportMailText, SubjectsAndBody) {
    // The suffix keeps its leading space, so the app name and suffix join with one space.
    EXPECT_EQ(SupportMail::subject(QStringLiteral(" Question")), QStringLiteral("Penmoria Question"));
    EXPECT_EQ(SupportMail::subject(QStringLiteral(" Bug Report")), QStringLiteral("Penmoria Bug Report"));
    EXPECT_EQ(SupportMail::subject(QStringLiteral(" Feature Request")), QStringLiteral("Penmoria Feature Request"));

    // The user writes above twelve empty lines, the separator and the request line.
    EXPECT_EQ(expectedHead.size(), 106);
    const QString body = SupportMail::body(QStringLiteral("Penmoria"), QStringLiteral("1.4.2"),
                                           QStringLiteral("x86_64"), QStringLiteral("6.1.0"));
    EXPECT_EQ(body.toUtf8(), expectedHead + "Penmoria Version: 1.4.2\nDevice Type: x86_64\nOS Version: 6.1.0");

    // No version: the line ends right after " Version: ".
    const QString noVersion = SupportMail::body(QStringLiteral("Penmoria"), QString(), QStringLiteral("arm64"),
                                                QStringLiteral("14.0.0"));
    // An empty version leaves nothing between "Version: " and the newline.
    EXPECT_EQ(noVersion.toUtf8(), expectedHead + "Penmoria Version: \nDevice Type: arm64\nOS Version: 14.0.0");
}

TEST(SupportMailText, MailtoCarriesEveryByteEncoded) {
    struct Case {
        QString address;
        QString subject;
        QString body;
    };
    const Case cases[] = {
        {QStringLiteral("support@brightfen.com"), QStringLiteral("Penmoria Bug Report"),
         SupportMail::body(QStringLiteral("Penmoria"), QStringLiteral("1.0.0"), QStringLiteral("x86_64"),
                           QStringLiteral("12.5.0"))},
        // Characters that split or end a query, a plus that some readers take for a space, and
        // text beyond ASCII.
        {QStringLiteral("help+penmoria@example.org"), QStringLiteral("a&b=c#d?e%f+g h"),
         QStringLiteral("line one\n\nzwei: Grüße, 日本語 🇺🇸\r\nthree & four = %20")},
    };
    for (const Case& c : cases) {
        const QByteArray encoded = SupportMail::mailtoUrl(c.address, c.subject, c.body).toEncoded();
        // Nothing but unreserved characters and escapes in the fields.
        const QByteArray query = encoded.mid(encoded.indexOf('?') + 1);
        // Only unreserved characters and % escapes are allowed, so &, =, #, ?, +, space and
        // non-ASCII must all arrive escaped.
        static const QRegularExpression safe(QStringLiteral("^(subject|body)=[A-Za-z0-9._~%-]*$"));
        for (const QByteArray& field : query.split('&'))
            EXPECT_TRUE(safe.match(QString::fromLatin1(field)).hasMatch()) << field.toStdString();

        const MailtoParts parts = decode(encoded);
        EXPECT_EQ(parts.recipient, c.address.toUtf8());
        ASSERT_EQ(parts.fields.size(), 2) << encoded.toStdString();
        // Subject comes before body.
        EXPECT_EQ(parts.fields.at(0).first, "subject");
        EXPECT_EQ(parts.field("subject"), c.subject.toUtf8());
        // Line breaks as CRLF, an existing CRLF not doubled.
        QByteArray lf = c.body.toUtf8();
        // CRLF is first folded to LF so crlf() gives one CR per break, matching the URL's single
        // CRLF.
        lf.replace("\r\n", "\n");
        EXPECT_EQ(parts.field("body"), crlf(lf));
    }
    // An empty subject or body is left out; the share mail has no recipient.
    EXPECT_EQ(SupportMail::mailtoUrl(QString(), QString(), QStringLiteral("https://x.test/a?b=c")).toEncoded(),
              QByteArray("mailto:?body=https%3A%2F%2Fx.test%2Fa%3Fb%3Dc"));
}

// A desktop of our own, with its config and data folders in a temp dir, and a PATH that holds only
// what the test puts there.
class MailHandlerTest : public ::testing::Test {
protected:
    // Every XDG lookup path and PATH points inside the sandbox, so only files the test writes can
    // answer. An empty XDG_CURRENT_DESKTOP turns off desktop-specific lists.
    void SetUp() override {
        env.set("XDG_CONFIG_HOME", path("config").toUtf8());
        env.set("XDG_CONFIG_DIRS", path("etc-xdg").toUtf8());
        env.set("XDG_DATA_HOME", path("data").toUtf8());
        env.set("XDG_DATA_DIRS", path("usr-share").toUtf8());
        env.set("XDG_CURRENT_DESKTOP", "");
        env.set("PATH", path("bin").toUtf8());
        for (const char* dir : {"config", "etc-xdg", "data/applications", "usr-share/applications", "bin"})
            QDir().mkpath(path(dir));
    }
    QString path(const char* relative) const { return sandbox.filePath(QString::fromUtf8(relative)); }
    void write(const char* relative, const QByteArray& text) const {
        // Parent folders are made first, so nested entry paths can be written directly.
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    void installEntry(const char* relative) const {
        // A minimal entry that declares the mailto scheme handler.
        write(relative, "[Desktop Entry]\nType=Application\nName=Mail\nExec=mail %u\n"
                        "MimeType=x-scheme-handler/mailto;\n");
    }
    // An xdg-mime that records its arguments and runs the given shell lines.
    void stubXdgMime(const QByteArray& lines) const {
        // The script saves its arguments to a file the test reads later, then runs the given
        // lines; the path is single-quoted for the shell.
        write("bin/xdg-mime",
              "#!/bin/sh\necho \"$@\" > '" + path("xdg-mime-args").toUtf8() + "'\n" + lines + "\n");
        // Owner read, write and execute only, enough for the query to run it from PATH.
        QFile::setPermissions(path("bin/xdg-mime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool answer() const { return SupportMail::desktopHasMailHandler(); }

    // Members are destroyed in reverse order, so env restores the environment before the sandbox
    // goes away.
    TestSandbox sandbox;
    ScopedEnvironment env;
};

TEST_F(MailHandlerTest, FindsAHandlerAsTheMimeAppsRulesDo) {
    // No lists, entries or xdg-mime on PATH, so the answer is no.
    EXPECT_FALSE(answer()) << "an empty desktop has no mail client";

    // A default that names an entry nobody installed does not count.
    write("config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/mailto=thunderbird.desktop\n");
    EXPECT_FALSE(answer());
    installEntry("usr-share/applications/thunderbird.desktop");
    // The same default now counts because the named entry exists in a data folder.
    EXPECT_TRUE(answer());

    // Another scheme's handler is no mail client; a list in a group of its own is not read.
    write("config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/https=thunderbird.desktop\n"
          "[Removed Associations]\nx-scheme-handler/mailto=thunderbird.desktop\n");
    // The https key does not count, and mailto under Removed Associations does not either.
    EXPECT_FALSE(answer());

    // Added associations in the system's config folder, several entries, the installed one last.
    write("etc-xdg/mimeapps.list",
          "[Added Associations]\nx-scheme-handler/mailto=gone.desktop;thunderbird.desktop;\n");
    // The thunderbird entry installed earlier is still there; a list whose first name is missing
    // still counts when a later name is installed.
    EXPECT_TRUE(answer());
}

TEST_F(MailHandlerTest, ReadsTheDesktopsOwnListCacheAndNestedEntries) {
    // The nested path kde/kmail2.desktop is named in the list as kde-kmail2.desktop, folder and
    // file joined with a dash.
    installEntry("data/applications/kde/kmail2.desktop");
    write("config/kde-mimeapps.list",
          "[Default Applications]\nx-scheme-handler/mailto=kde-kmail2.desktop\n");
    EXPECT_FALSE(answer()) << "the KDE list counts only on KDE";
    env.set("XDG_CURRENT_DESKTOP", "KDE");
    // The desktop's own list is read once XDG_CURRENT_DESKTOP names it.
    EXPECT_TRUE(answer());

    env.set("XDG_CURRENT_DESKTOP", "");
    QFile::remove(path("config/kde-mimeapps.list"));
    installEntry("usr-share/applications/evolution.desktop");
    write("usr-share/applications/mimeinfo.cache",
          "[MIME Cache]\ntext/plain=gedit.desktop;\nx-scheme-handler/mailto=evolution.desktop;\n");
    // Without any mimeapps list, the cache in a data folder's applications directory is enough.
    EXPECT_TRUE(answer());
}

TEST_F(MailHandlerTest, EntryNamesNeverLeaveTheApplicationFolders) {
    // A real file outside the folders, named through the list.
    write("outside.desktop", "[Desktop Entry]\n");
    write("config/mimeapps.list",
          "[Default Applications]\nx-scheme-handler/mailto=../../outside.desktop;" +
              path("outside.desktop").toUtf8() + ";\n");
    // A relative escape and an absolute path both name a real file, yet neither is accepted.
    EXPECT_FALSE(answer());
}

TEST_F(MailHandlerTest, XdgMimeAnswersWithoutHoldingUpTheWindow) {
    struct Case {
        const char* name;
        bool filesSayYes;
        QByteArray script;
        bool expected;
    };
    const Case cases[] = {
        {"xdg-mime names a handler the files miss", false, "echo thunderbird.desktop", true},
        {"xdg-mime knows of none", true, "exit 0", false},
        {"xdg-mime fails: the files decide", true, "echo oops >&2; exit 4", true},
        {"xdg-mime fails: the files decide", false, "exit 4", false},
        {"xdg-mime crashes: the files decide", true, "kill -SEGV $$", true},
    };
    // The list and args file are cleared on each pass; the mail.desktop entry from earlier cases
    // stays, so the cases with filesSayYes false also show that an installed entry with no list
    // naming it is not enough.
    for (const Case& c : cases) {
        QFile::remove(path("config/mimeapps.list"));
        QFile::remove(path("xdg-mime-args"));
        if (c.filesSayYes) {
            installEntry("usr-share/applications/mail.desktop");
            write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
        }
        stubXdgMime(c.script);
        MailHandlerQuery query;
        QSignalSpy finished(&query, &MailHandlerQuery::finished);
        query.start();
        // Before xdg-mime finishes, the answer comes from the files alone.
        EXPECT_EQ(query.hasHandler(), c.filesSayYes) << c.name << ": the files answer at once";
        ASSERT_TRUE(finished.wait(5000)) << c.name;
        // Output naming an entry means yes, and a clean exit with no output means no; a failing or
        // crashed run leaves the file answer in place.
        EXPECT_EQ(query.hasHandler(), c.expected) << c.name;
        QFile args(path("xdg-mime-args"));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly)) << c.name;
        // Proves the stub was really run, with these exact arguments.
        EXPECT_EQ(args.readAll().trimmed(), "query default x-scheme-handler/mailto");
    }
}

TEST_F(MailHandlerTest, AHangingXdgMimeIsGivenUpAndTheFilesDecide) {
    installEntry("usr-share/applications/mail.desktop");
    write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
    // exec makes sleep the process itself, so ending the process on timeout stops the sleep as
    // well.
    stubXdgMime("exec /bin/sleep 30");
    MailHandlerQuery query;
    query.setTimeout(200);
    QSignalSpy finished(&query, &MailHandlerQuery::finished);
    QElapsedTimer clock;
    clock.start();
    query.start();
    // start returns quickly, well under the 200 ms timeout plus margin, without waiting for the 30
    // s script.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(query.isRunning());
    ASSERT_TRUE(finished.wait(5000));
    // finished arrives long before the 30 s sleep would end, so the timeout stopped the wait.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(query.isRunning());
    // The timed-out query keeps the answer from the files.
    EXPECT_TRUE(query.hasHandler());
}

TEST_F(MailHandlerTest, SupportScreenOpensTheExactMailOnlyWithAMailClient) {
    OpenedUrls opened;
    {
        // Scoped so this view model is gone before the handler is installed and a new one is
        // built.
        SupportVM vm;
        EXPECT_FALSE(vm.canSendMail());
        vm.composeMail(QStringLiteral(" Question"));
        // composeMail opens nothing when there is no handler.
        EXPECT_TRUE(opened.urls.isEmpty()) << "no mail client: nothing is opened";
        // The status rows work without one.
        vm.openStatusPage(QStringLiteral("google"));
        ASSERT_EQ(opened.urls.size(), 1);
        EXPECT_EQ(opened.urls.first().host(), QStringLiteral("aistudio.google.com"));
        EXPECT_EQ(opened.urls.first().path(), QStringLiteral("/status"));
        opened.urls.clear();
    }

    installEntry("usr-share/applications/mail.desktop");
    write("config/mimeapps.list", "[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n");
    SupportVM vm;
    ASSERT_TRUE(vm.canSendMail());
    // The expected debug block comes from the same AppInformation values the view model reads.
    const QByteArray debug = "Penmoria Version: " + AppInformation::appVersion().toUtf8() +
                             "\nDevice Type: " + AppInformation::deviceModelIdentifier().toUtf8() +
                             "\nOS Version: " + AppInformation::osVersion().toUtf8();
    for (const char* suffix : {" Question", " Bug Report", " Feature Request"}) {
        opened.urls.clear();
        vm.composeMail(QString::fromLatin1(suffix));
        EXPECT_EQ(vm.mailSubject(), QStringLiteral("Penmoria") + QString::fromLatin1(suffix));
        ASSERT_EQ(opened.urls.size(), 1) << suffix;
        const MailtoParts parts = decode(opened.urls.first().toEncoded());
        EXPECT_EQ(parts.recipient, AppInformation::supportEmailAddress().toUtf8());
        EXPECT_EQ(parts.field("subject"), QByteArray("Penmoria") + suffix);
        // The body is the fixed head plus debug lines, with every LF sent as CRLF.
        EXPECT_EQ(parts.field("body"), crlf(expectedHead + debug));
    }
}

} // namespace
