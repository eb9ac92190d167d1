#include "AssetImage.h"

#include "ImageAssets.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

AssetImage::AssetImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AssetImage::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    QSvgRenderer renderer(ImageAssets::filePath(name));
    m_valid = renderer.isValid();
    const QSize size = m_valid ? renderer.defaultSize() : QSize();
    setImplicitSize(size.width(), size.height());
    update();
    Q_EMIT nameChanged();
}

void AssetImage::setTint(const QColor& tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
    Q_EMIT tintChanged();
}

void AssetImage::paint(QPainter* painter) {
    if (!m_valid || width() <= 0 || height() <= 0)
        return;
    QSvgRenderer renderer(ImageAssets::filePath(m_name));
    QSizeF size = renderer.defaultSize();
    size.scale(width(), height(), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    if (!m_tint.isValid()) {
        renderer.render(painter, target);
        return;
    }
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage image((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter imagePainter(&image);
    renderer.render(&imagePainter, QRectF(QPointF(0, 0), target.size()));
    imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    imagePainter.fillRect(QRectF(QPointF(0, 0), target.size()), m_tint);
    imagePainter.end();
    painter->drawImage(target.topLeft(), image);
}
