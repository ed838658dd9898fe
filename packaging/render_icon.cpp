// Renders the scalable app icon to the PNG sizes of the icon theme:
//   norv-render-icon SVG OUTPUT_DIR NAME SIZE...
// writes OUTPUT_DIR/<SIZE>x<SIZE>/apps/NAME.png for each size.
#include <cstdio>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

int main(int argc, char* argv[])
{
    // Fewer than five arguments means no size was given; exit code 2 marks a usage error, 1 a file
    // that cannot be read or written.
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s SVG OUTPUT_DIR NAME SIZE...\n", argv[0]);
        return 2;
    }
    // The renderer is loaded once and reused for every size.
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString name = QString::fromLocal8Bit(argv[3]);
    for (int i = 4; i < argc; ++i) {
        // toInt gives 0 for text that is not a number, so "abc" fails the same check as "0".
        const int size = QByteArray(argv[i]).toInt();
        if (size <= 0) {
            std::fprintf(stderr, "bad size %s\n", argv[i]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        // Starting transparent keeps the parts the SVG does not paint see-through.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // With no target rectangle the drawing fills the painter's whole device, so the icon is
        // scaled to size by size.
        renderer.render(&painter);
        painter.end();
        // For output "out" and size 48 this is "out/48x48/apps"; %2 fills both places.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(output).arg(size);
        const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!QDir().mkpath(dir) || !image.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
