// Build tool: renders the app icon's SVG to square PNGs for the desktop's icon theme.
//   penmoria-icon-render <icon.svg> <output dir> <size>...  writes <output dir>/<size>.png

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

// Each size argument is rendered in turn. A bad size stops the run with status 2, but PNGs for
// earlier sizes are already written. An unreadable SVG, a folder that cannot be made or a file
// that cannot be saved gives status 1.
int main(int argc, char* argv[]) {
    // The offscreen platform lets the tool run without a display, as on a build machine. It has to
    // be set before QGuiApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: penmoria-icon-render <icon.svg> <output dir> <size>...\n");
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    if (!QDir().mkpath(args.at(2))) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(args.at(2)));
        return 1;
    }
    for (const QString& sizeText : args.mid(3)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        // Sizes from 1 to 1024 are accepted. The file name uses the argument as typed, so "48"
        // gives 48.png at 48×48, while "048" also renders at 48 but is saved as 048.png.
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "bad size %s\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage's pixels are uninitialised, so clearing to transparent keeps the parts the
        // SVG does not paint see-through.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        // The painter is ended before saving so that all drawing has reached the image.
        painter.end();
        const QString path = QDir(args.at(2)).filePath(sizeText + QStringLiteral(".png"));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
