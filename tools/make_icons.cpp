// Paints the icons of the main window into src/app/images and the application
// icon (SVG and PNGs in the usual hicolor sizes) into packaging/icons. Run from
// the source root after changing the artwork; the files are committed.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Shared by the text-format icons: letter() and lines() draw in it, while the other icons set
// their own colours.
const QColor slateBlue(72, 91, 140);

// Gives each icon a fresh transparent canvas, lets the callback draw on it and writes the result
// as PNG. A failed write is reported on stderr and the run goes on with the next icon.
void save(const QString &path, int w, int h, const std::function<void(QPainter &)> &paint)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it has to be cleared before anything is painted over
    // it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paint(p);
    // The painter must let go of the image before the pixels are saved.
    p.end();
    // Cuts off the file name, so "a/win/x.png" creates "a/win"; QImage::save does not create
    // directories itself.
    QDir().mkpath(path.section('/', 0, -2));
    if (!image.save(path, "PNG"))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void letter(QPainter &p, const QString &text, bool bold, bool italic, bool underline)
{
    QFont f(QStringLiteral("DejaVu Serif"));
    // A size in pixels keeps the glyph independent of the screen's DPI.
    f.setPixelSize(20);
    f.setBold(bold);
    f.setItalic(italic);
    p.setFont(f);
    p.setPen(slateBlue);
    // The box is shifted up by 2, which centres the text on y = 10 and leaves room for the
    // underline bar at 20.5 to 22.5.
    p.drawText(QRect(0, -2, 24, 24), Qt::AlignCenter, text);
    if (underline)
        p.fillRect(QRectF(5, 20.5, 14, 2), slateBlue);
}

void lines(QPainter &p, Qt::Alignment align)
{
    // No bar is wider than 18, the space between the 3 pixel margins of a 24 pixel icon. The
    // lengths differ so that the alignment shows.
    const int widths[] = {18, 12, 18, 10, 16};
    for (int i = 0; i < 5; ++i) {
        const int w = widths[i];
        // Left alignment is the default. A bar of width 12 starts at 3 when left-aligned, at 6
        // when centred and at 9 when right-aligned.
        int x = 3;
        if (align == Qt::AlignHCenter)
            x = (24 - w) / 2;
        else if (align == Qt::AlignRight)
            x = 21 - w;
        p.fillRect(QRect(x, 3 + i * 4, w, 2), slateBlue);
    }
}

QPainterPath roundedSquare(int w, int h)
{
    QPainterPath path;
    // The outline is stroked half outside the path, so the inset must exceed half the pen width: a
    // 60 wide pen reaches 30 outwards and leaves 10 clear.
    const qreal inset = 40;
    path.addRoundedRect(QRectF(inset, inset, w - 2 * inset, h - 2 * inset), 110, 110);
    return path;
}

// The two view icons: a frame with a hump drawn as a bell curve.
void viewIcon(QPainter &p, int w, int h, qreal width, qreal height, qreal base)
{
    QPen frame(Qt::black, 56);
    p.setPen(frame);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedSquare(w, h));
    QPainterPath hump;
    // The frame's inner edge lies at 40 + 28 = 68. The hump's pen reaches 22 beyond its ends, so
    // starting at 90 makes it just meet the frame.
    const qreal left = 90, right = w - 90, top = base - height;
    const qreal mid = (left + right) / 2;
    hump.moveTo(left, base);
    for (int i = 0; i <= 200; ++i) {
        const qreal x = left + (right - left) * i / 200.0;
        // Distance from the middle in units of width; at d = 1 the curve has dropped to about 37%
        // of its height. Width 90 gives a narrow peak that is almost flat at the ends, while width
        // 300 is still well above the base there.
        const qreal d = (x - mid) / width;
        hump.lineTo(x, base - (base - top) * std::exp(-d * d));
    }
    p.setPen(QPen(Qt::black, 44, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hump);
}

void keyIcon(QPainter &p, int w, int h, const QColor &fill)
{
    p.setPen(QPen(Qt::black, 60));
    p.setBrush(fill);
    p.drawPath(roundedSquare(w, h));
}

// The application icon on a 256 x 256 canvas: a dark tile holding a white
// diagram panel with the four channel traces and a time cursor. Small sizes
// (up to 32 pixels) get fewer, thicker traces so they stay readable.
void appIcon(QPainter &p, bool small)
{
    QLinearGradient tile(0, 16, 0, 240);
    tile.setColorAt(0, QColor(63, 81, 122));
    tile.setColorAt(1, QColor(36, 46, 72));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(16, 16, 224, 224), 40, 40);

    const QRectF panel(40, 56, 176, 144);
    p.setBrush(Qt::white);
    p.drawRoundedRect(panel, 12, 12);
    // Three grid lines split the panel height of 144 into four bands of 36. Small icons leave them
    // out.
    if (!small) {
        p.setPen(QPen(QColor(214, 220, 232), 3));
        for (int i = 1; i < 4; ++i)
            p.drawLine(QPointF(panel.left() + 8, panel.top() + i * 36),
                       QPointF(panel.right() - 8, panel.top() + i * 36));
    }

    const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 80, 230), QColor(0, 140, 0),
                               QColor(200, 0, 200)};
    const qreal levels[4] = {0.30, 0.55, 0.72, 0.45};
    // Number of sine periods across the panel. The levels above are fractions of its height
    // measured from the top, so 0.30 puts a trace's centre at y = 56 + 43.2 = 99.2.
    const qreal waves[4] = {1.0, 1.6, 0.7, 1.3};
    const int traces = small ? 2 : 4;
    for (int c = 0; c < traces; ++c) {
        QPainterPath trace;
        for (int i = 0; i <= 64; ++i) {
            const qreal t = i / 64.0;
            const qreal x = panel.left() + 12 + t * (panel.width() - 24);
            const qreal y = panel.top() + panel.height() * levels[c] +
                            22 * std::sin(t * 6.283 * waves[c] + c) * (small ? 0.8 : 1.0);
            if (i == 0)
                trace.moveTo(x, y);
            else
                trace.lineTo(x, y);
        }
        p.setPen(QPen(colours[c], small ? 14 : 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Without this the white panel brush would still be set, and drawPath would fill each open
        // trace and cover the ones before it.
        p.setBrush(Qt::NoBrush);
        p.drawPath(trace);
    }

    // The time cursor: a dark-red line through the panel with a marker on top.
    const qreal cx = panel.left() + panel.width() * 0.64;
    p.setPen(QPen(QColor(139, 0, 0), small ? 10 : 6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(cx, panel.top() + 4), QPointF(cx, panel.bottom() - 4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 193, 7));
    p.drawPolygon(QPolygonF({QPointF(cx - 16, 30), QPointF(cx + 16, 30), QPointF(cx, 52)}));
}

void saveAppIcon(const QString &dir, const QString &id)
{
    const QString scalable = dir + "/hicolor/scalable/apps/" + id + ".svg";
    QDir().mkpath(dir + "/hicolor/scalable/apps");
    QSvgGenerator svg;
    svg.setFileName(scalable);
    svg.setSize(QSize(256, 256));
    svg.setViewBox(QRect(0, 0, 256, 256));
    svg.setTitle(QStringLiteral("Tracebook"));
    svg.setDescription(QStringLiteral("Application icon of Tracebook"));
    {
        // QSvgGenerator completes its file when painting ends, so the block closes the painter
        // here.
        QPainter p(&svg);
        p.setRenderHint(QPainter::Antialiasing);
        appIcon(p, false);
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // One arg() call replaces both %1 markers, giving "16x16".
        const QString sub = QStringLiteral("%1x%1").arg(size);
        save(dir + "/hicolor/" + sub + "/apps/" + id + ".png", size, size, [size](QPainter &p) {
            // Maps the 256 unit drawing onto the bitmap. At 16 pixels the factor is 0.0625, so a
            // 14 unit trace is still 0.875 pixels wide.
            p.scale(size / 256.0, size / 256.0);
            appIcon(p, size <= 32);
        });
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks its platform plugin on construction.
    // Offscreen lets the tool run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("src/app/images");

    save(dir + "/win/textbold.png", 24, 24,
         [](QPainter &p) { letter(p, "B", true, false, false); });
    save(dir + "/win/textitalic.png", 24, 24,
         [](QPainter &p) { letter(p, "I", false, true, false); });
    save(dir + "/win/textunder.png", 24, 24,
         [](QPainter &p) { letter(p, "U", false, false, true); });
    save(dir + "/win/textleft.png", 24, 24, [](QPainter &p) { lines(p, Qt::AlignLeft); });
    save(dir + "/win/textcenter.png", 24, 24, [](QPainter &p) { lines(p, Qt::AlignHCenter); });
    save(dir + "/win/textright.png", 24, 24, [](QPainter &p) { lines(p, Qt::AlignRight); });
    save(dir + "/win/textcolor.png", 48, 48, [](QPainter &p) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(36);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(156, 39, 176));
        // The text box ends at y = 38, exactly where the colour bar begins.
        p.drawText(QRect(0, -2, 48, 40), Qt::AlignCenter, QStringLiteral("A"));
        p.fillRect(QRect(6, 38, 36, 7), QColor(255, 152, 0));
    });
    save(dir + "/win/importimage.png", 40, 40, [](QPainter &p) {
        p.setPen(QPen(QColor(245, 124, 0), 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 9, 26, 26));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(QPointF(10, 27), 3.5, 3.5);
        p.setBrush(QColor(30, 160, 50));
        p.drawEllipse(QPointF(16, 20), 3.5, 3.5);
        p.setBrush(QColor(30, 70, 220));
        p.drawEllipse(QPointF(22, 27), 3.5, 3.5);
        QPen arrow(QColor(50, 50, 50), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(arrow);
        p.drawLine(QPointF(25, 14), QPointF(36, 3));
        // A polyline ignores the brush, so the arrowhead stays open although a blue fill is still
        // set.
        p.drawPolyline(QPolygonF({QPointF(28, 3), QPointF(36, 3), QPointF(36, 11)}));
    });
    // The size is given twice, for the canvas and for the frame computed from it; change both
    // together.
    save(dir + "/WindowFit.png", 778, 736,
         [](QPainter &p) { viewIcon(p, 778, 736, 90, 520, 736 - 110); });
    save(dir + "/ResetView.png", 774, 744,
         [](QPainter &p) { viewIcon(p, 774, 744, 300, 170, 744 * 0.6); });
    save(dir + "/P1.png", 775, 739, [](QPainter &p) { keyIcon(p, 775, 739, Qt::red); });
    save(dir + "/P2.png", 775, 743, [](QPainter &p) { keyIcon(p, 775, 743, QColor(30, 90, 230)); });
    save(dir + "/P3.png", 773, 737, [](QPainter &p) { keyIcon(p, 773, 737, QColor(0, 150, 0)); });
    save(dir + "/P4.png", 776, 748, [](QPainter &p) { keyIcon(p, 776, 748, Qt::magenta); });
    saveAppIcon(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("packaging/icons"),
                QStringLiteral("org.tracebook.Tracebook"));
    return 0;
}
