/*
 * Test helpers used by the settings and support mail tests: one saves and restores environment
 * variables around a test, and one catches URLs the app would hand to the desktop.
 * ScopedEnvironment records each variable's prior value before changing it and replays those
 * records on destruction. OpenedUrls registers itself with QDesktopServices as the handler of some
 * schemes, collects each URL it receives, and unregisters when destroyed.
 */
#pragma once

#include <QByteArray>
#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
    ~ScopedEnvironment() {
        // Restores run in reverse, so a name changed several times ends at its first snapshot. For
        // example: original, then "", then "KDE" are restored as "KDE", "", and finally the
        // original.
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }
    void set(const QByteArray& name, const QByteArray& value) {
        remember(name);
        qputenv(name.constData(), value);
    }
    void unset(const QByteArray& name) {
        remember(name);
        qunsetenv(name.constData());
    }

private:
    void remember(const QByteArray& name) {
        // Snapshots are taken before every change, with nullopt meaning unset, so an absent
        // variable is removed again rather than left empty.
        m_saved.append({name, qEnvironmentVariableIsSet(name.constData())
                                  ? std::optional<QByteArray>(qgetenv(name.constData()))
                                  : std::nullopt});
    }
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Takes over the desktop's opening of addresses for the given schemes while it lives, and keeps
// what it was handed.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    explicit OpenedUrls(const QStringList& schemes = {QStringLiteral("mailto"), QStringLiteral("https"),
                                                      QStringLiteral("http"), QStringLiteral("itms-apps")})
        : m_schemes(schemes) {
        // QDesktopServices calls the handler by the slot name "open", so open has to stay a slot
        // with this signature.
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public Q_SLOTS:
    // Appends in arrival order, so tests can check URLs by index.
    void open(const QUrl& url) { urls.append(url); }

private:
    QStringList m_schemes;
};
