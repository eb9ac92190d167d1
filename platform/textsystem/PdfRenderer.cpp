/*
 * Renders pages into an in-memory PDF. pdfData puts a QPdfWriter on a buffer, gives every page the
 * size of the bounds, hands a Context to the drawing function, then ends the painter. The Context
 * creates its QPainter at the first beginPage, because opening a painter on the writer starts the
 * first page; later calls start a new page and clear the painter's transform and clipping.
 */
#include "PdfRenderer.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

PdfRenderer::Context::Context(QPdfWriter& writer) : m_writer(writer) {}

PdfRenderer::Context::~Context() = default;

void PdfRenderer::Context::beginPage() {
    if (!m_painter) {
        // The first page comes with the painter.
        m_painter = std::make_unique<QPainter>(&m_writer);
    } else {
        m_writer.newPage();
        m_painter->resetTransform();
        m_painter->setClipping(false);
    }
    ++m_pages;
}

QPainter& PdfRenderer::Context::painter() {
    Q_ASSERT(m_painter);
    return *m_painter;
}

QPaintDevice& PdfRenderer::Context::device() {
    return m_writer;
}

qreal PdfRenderer::Context::pointsToDevice() const {
    // Resolution is in dots per inch and a point is 1/72 inch; at 1200 dpi one point is 1200 / 72
    // ≈ 16.67 device units.
    return m_writer.resolution() / 72.0;
}

void PdfRenderer::Context::finish() {
    if (m_painter)
        m_painter->end();
}

PdfRenderer::PdfRenderer(QRectF bounds) : m_bounds(bounds) {}

QByteArray PdfRenderer::pdfData(const std::function<void(Context&)>& draw) const {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(m_bounds.size(), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF(), QPageLayout::Point));
        writer.setCreator(QStringLiteral("Penmoria"));
        Context context(writer);
        draw(context);
        if (context.pageCount() == 0)
            context.beginPage();
        context.finish();
    }
    // The writer was destroyed at the end of the inner scope, which finishes the file in the
    // buffer before it is returned.
    return data;
}
