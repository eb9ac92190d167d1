#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The first-run pager's state: the page on screen, the labels that follow it, and the step from
// page to page. Only the last page's button closes it; going away marks onboarding as seen.
//   pages: [{title, subtitle, image (asset name), isAppIcon}], six of them.
class OnboardingPager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(int lastSelection READ lastSelection CONSTANT)
    Q_PROPERTY(QVariantList pages READ pages CONSTANT)
    Q_PROPERTY(QString primaryButtonLabel READ primaryButtonLabel NOTIFY selectionChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY selectionChanged)
public:
    static inline const QString onboardingPresentedKey = QStringLiteral("onboardingPresented");

    explicit OnboardingPager(QObject* parent = nullptr);

    int selection() const { return m_selection; }
    // Clamped to the pages.
    void setSelection(int selection);
    int lastSelection() const { return 5; }
    QVariantList pages() const;
    // "Get Started" on the first page, "Start Writing" on the last, "Continue" between.
    QString primaryButtonLabel() const;
    bool canGoBack() const { return m_selection >= 1; }

    // The primary button: the selection haptic when enabled, then the next page, or on the last
    // page the request to close.
    Q_INVOKABLE void advance();
    // The back button: the previous page; nothing on the first. No haptic.
    Q_INVOKABLE void goBack();
    // The pager has gone: later launches skip it.
    Q_INVOKABLE void markOnboardingPresented() const;

Q_SIGNALS:
    void selectionChanged();
    void dismissRequested();

private:
    int m_selection = 0;
};
