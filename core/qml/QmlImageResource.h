#pragma once

#include "ImageAssets.h"
#include "QmlSingleton.h"

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// The image assets for QML: Image { source: ImageResource.openai }, or ImageResource.url("grok").
class QmlImageResource : public QObject, public QmlSingleton<QmlImageResource> {
    Q_OBJECT
    QML_NAMED_ELEMENT(ImageResource)
    QML_SINGLETON
    Q_PROPERTY(QUrl openai READ openai CONSTANT)
    Q_PROPERTY(QUrl xai READ xai CONSTANT)
    Q_PROPERTY(QUrl appIconPreview READ appIconPreview CONSTANT)
public:
    QUrl openai() const { return ImageResource::openai(); }
    QUrl xai() const { return ImageResource::xai(); }
    QUrl appIconPreview() const { return ImageAssets::url(QStringLiteral("appIconPreview")); }
    // An empty URL for a name that is no asset.
    Q_INVOKABLE QUrl url(const QString& name) const { return ImageAssets::url(name); }

private:
    friend class QmlSingleton<QmlImageResource>;
    explicit QmlImageResource(QObject* parent = nullptr) : QObject(parent) {}
};
