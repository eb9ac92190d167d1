/*
 * Paints a named image asset scaled to fit and centred, optionally recoloured in one tint. setName
 * only reads the file's size, to set the implicit size and validity. paint opens and decodes the
 * file again at the exact pixel size each time it draws, so no decoded picture is kept between
 * paints.
 */
#include "AssetImage.h"

#include "ImageAssets.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQuickWindow>

AssetImage::AssetImage(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AssetImage::setName(const QString& name) {
    if (name == m_name)
        return;
    m_name = name;
    // Read through Qt's SVG image plugin, so the SVG library is loaded with the first picture
    // instead of with the program.
    QImageReader reader(ImageAssets::filePath(name));
    // When the reader cannot handle the file or reports no size, the size is invalid, the item is
    // not valid, and paint draws nothing.
    const QSize size = reader.canRead() ? reader.size() : QSize();
    m_valid = size.isValid();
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
    QImageReader reader(ImageAssets::filePath(m_name));
    QSizeF size = reader.size();
    // Example: a 100×50 asset in an 80×80 item scales to 80×40, and the target is placed at (0,
    // 20).
    size.scale(width(), height(), Qt::KeepAspectRatio);
    const QRectF target((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Decoding at the target size times the device pixel ratio keeps the picture sharp. At ratio 2
    // the 80×40 target decodes to 160×80, and setDevicePixelRatio makes it draw at 80×40 logical.
    reader.setScaledSize((target.size() * ratio).toSize());
    QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(ratio);
    if (m_tint.isValid()) {
        QPainter imagePainter(&image);
        // SourceIn keeps each pixel's alpha and replaces its colour with the tint, so the shape
        // stays and its own colours go.
        imagePainter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        imagePainter.fillRect(image.rect(), m_tint);
    }
    painter->drawImage(target.topLeft(), image);
}
