// Scales the window's large key and view drawings down to what the buttons show, at build time:
// decoding six pictures of some 775 x 740 pixels and scaling them at every start cost the window
// a tenth of a second. Each picture is written as the pixmap QIcon made of it at SIZE x SIZE
// (so exactly what a button of that size showed) and, for high-density screens, as NAME@2x.png
// and NAME@3x.png at two and three times that, which QIcon finds beside the file by itself.
//
//   scale_icons SIZE OUTPUT_FOLDER PICTURE...
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Pixmaps need the GUI, but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: scale_icons SIZE OUTPUT_FOLDER PICTURE...\n");
        return 2;
    }
    const int size = QByteArray(argv[1]).toInt();
    const QString folder = QString::fromLocal8Bit(argv[2]);
    if (size <= 0) {
        std::fprintf(stderr, "scale_icons: bad size %s\n", argv[1]);
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        const QString source = QString::fromLocal8Bit(argv[i]);
        const QIcon icon(source);
        if (QImage(source).isNull()) {
            std::fprintf(stderr, "scale_icons: cannot read %s\n", argv[i]);
            return 1;
        }
        const QString base = folder + '/' + QFileInfo(source).completeBaseName();
        const struct
        {
            int factor;
            const char *suffix;
        } variants[] = {{1, ""}, {2, "@2x"}, {3, "@3x"}};
        for (const auto &variant : variants) {
            const int side = size * variant.factor;
            const QImage scaled = icon.pixmap(QSize(side, side)).toImage();
            const QString target = base + QLatin1String(variant.suffix) + ".png";
            if (!scaled.save(target, "PNG")) {
                std::fprintf(stderr, "scale_icons: cannot write %s\n", qPrintable(target));
                return 1;
            }
        }
    }
    return 0;
}
