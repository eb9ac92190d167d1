/*
 * Builds the support mail from the app's details and hands its mailto: address to the desktop. The
 * mail-handler query's answer drives canSendMail through the connection made in the constructor.
 */
#include "SupportVM.h"

#include "AppInformation.h"
#include "StatusAddresses.h"
#include "SupportMail.h"

#include <QDesktopServices>

SupportVM::SupportVM(QObject* parent) : QObject(parent) {
    // Connected before refreshCanSendMail starts the query, so every answer, even one given at
    // once, is passed on as canSendMailChanged.
    connect(&m_mailHandler, &MailHandlerQuery::hasHandlerChanged, this, &SupportVM::canSendMailChanged);
    refreshCanSendMail();
}

void SupportVM::refreshCanSendMail() {
    m_mailHandler.start();
}

QUrl SupportVM::mailUrl(const QString& suffix) const {
    return SupportMail::mailtoUrl(AppInformation::supportEmailAddress(), SupportMail::subject(suffix),
                                  SupportMail::body(SupportMail::appName, AppInformation::appVersion(),
                                                    AppInformation::deviceModelIdentifier(),
                                                    AppInformation::osVersion()));
}

void SupportVM::composeMail(const QString& suffix) {
    // Without a handler neither the subject nor the URL is touched.
    if (!canSendMail())
        return;
    // The subject is stored and announced before the client opens. mailUrl builds the same subject
    // again from the same suffix.
    m_mailSubject = SupportMail::subject(suffix);
    Q_EMIT mailSubjectChanged();
    QDesktopServices::openUrl(mailUrl(suffix));
}

void SupportVM::openStatusPage(const QString& provider) const {
    StatusAddresses::openStatusPage(provider);
}
