#pragma once

#include <QObject>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

// The two kinds of block of a template on screen.
enum class CustomTemplateItemType { placeholder, text };

// One block of a template on screen: fixed text, or a blank. Blocks are equal when their ids are;
// content and type play no part, so a block stays itself while its text is edited.
class CustomTemplateItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Blocks are made by the template screens' view models")
    Q_PROPERTY(QUuid id READ id CONSTANT)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool isPlaceholder READ isPlaceholder NOTIFY typeChanged)
public:
    CustomTemplateItem(QString content, CustomTemplateItemType type, QObject* parent = nullptr);

    QUuid id() const { return m_id; }
    QString content() const { return m_content; }
    void setContent(const QString& content);
    CustomTemplateItemType type() const { return m_type; }
    void setType(CustomTemplateItemType type);
    bool isPlaceholder() const { return m_type == CustomTemplateItemType::placeholder; }

    bool operator==(const CustomTemplateItem& other) const { return m_id == other.m_id; }

Q_SIGNALS:
    void contentChanged();
    void typeChanged();

private:
    QUuid m_id;
    QString m_content;
    CustomTemplateItemType m_type;
};

inline size_t qHash(const CustomTemplateItem& item, size_t seed = 0) {
    return qHash(item.id(), seed);
}
