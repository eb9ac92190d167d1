#pragma once

#include <QByteArray>
#include <QRectF>

#include <functional>
#include <memory>

class QPainter;
class QPaintDevice;
class QPdfWriter;

// A PDF renderer over QPdfWriter: the drawing function begins pages and paints them; the renderer
// returns the file's bytes. Coordinates are device units of the writer (see pointsToDevice), with
// the origin at the page's top-left corner and y growing downwards. Drawing no page still gives
// one blank page: Poppler-based readers refuse a document of none ("Invalid page count 0").
class PdfRenderer {
public:
    class Context {
    public:
        void beginPage();
        // The painter of the current page; beginPage() must have been called.
        QPainter& painter();
        // The paint device, for laying out text at the writer's resolution.
        QPaintDevice& device();
        qreal pointsToDevice() const;
        int pageCount() const { return m_pages; }

    private:
        friend class PdfRenderer;
        explicit Context(QPdfWriter& writer);
        ~Context();
        void finish();

        QPdfWriter& m_writer;
        std::unique_ptr<QPainter> m_painter;
        int m_pages = 0;
    };

    // `bounds` in points; x and y are ignored (pages start at the origin), as with a page-sized
    // renderer.
    explicit PdfRenderer(QRectF bounds);

    QByteArray pdfData(const std::function<void(Context&)>& draw) const;

private:
    QRectF m_bounds;
};
