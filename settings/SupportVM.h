#pragma once

#include "MailHandlerQuery.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The support screen's actions: the three mails, composed by the desktop's mail client from a
// mailto: address, and the four providers' status pages. Whether mail can be sent is asked when
// the screen is made; the answer may change once the desktop's own query has answered.
class SupportVM : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool canSendMail READ canSendMail NOTIFY canSendMailChanged)
    Q_PROPERTY(QString mailSubject READ mailSubject NOTIFY mailSubjectChanged)
public:
    explicit SupportVM(QObject* parent = nullptr);

    bool canSendMail() const { return m_mailHandler.hasHandler(); }
    QString mailSubject() const { return m_mailSubject; }

    // Asks the desktop again whether it has a mail handler.
    Q_INVOKABLE void refreshCanSendMail();
    // The mail with the subject suffix (" Question", " Bug Report", " Feature Request"), opened in
    // the mail client. Nothing happens without one.
    Q_INVOKABLE void composeMail(const QString& suffix);
    Q_INVOKABLE QUrl mailUrl(const QString& suffix) const;
    Q_INVOKABLE void openStatusPage(const QString& provider) const;

Q_SIGNALS:
    void canSendMailChanged();
    void mailSubjectChanged();

private:
    MailHandlerQuery m_mailHandler;
    QString m_mailSubject;
};
