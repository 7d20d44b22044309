// Saves a picture of one X window as PNG:
//   grab_window WINDOW-ID FILE [X Y WIDTH HEIGHT]
// Window 0 is the whole screen; the rectangle cuts a part out of it.
// Under Wayland, where no program may read the screen, the compositor takes
// the picture of the whole screen, and
//   grab_window --crop FILE
// cuts out what differs from the plain background at its top left corner.
// Built and run by screenshots.sh, so taking pictures needs nothing beyond
// what building Vesper needs already.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

static int crop(const QString& file)
{
    const QImage screen = QImage(file).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull()) {
        std::fprintf(stderr, "grab_window: cannot read %s\n", qPrintable(file));
        return 1;
    }
    const QRgb background = screen.pixel(0, 0);
    QRect drawn;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != background)
                drawn |= QRect(x, y, 1, 1);
    if (drawn.isEmpty() || !screen.copy(drawn).save(file, "PNG")) {
        std::fprintf(stderr, "grab_window: nothing drawn in %s\n", qPrintable(file));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && QByteArray(argv[1]) == "--crop")
        return crop(QString::fromLocal8Bit(argv[2]));
    QGuiApplication app(argc, argv);
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: grab_window WINDOW-ID FILE.png [X Y WIDTH HEIGHT]\n");
        return 2;
    }
    int part[4] = {0, 0, -1, -1};
    for (int i = 0; argc == 7 && i < 4; ++i)
        part[i] = QString::fromLocal8Bit(argv[3 + i]).toInt();
    bool ok = false;
    const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "grab_window: no window %s or no screen\n", argv[1]);
        return 1;
    }
    const QPixmap picture = screen->grabWindow(window, part[0], part[1], part[2], part[3]);
    if (picture.isNull() || !picture.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "grab_window: could not save %s\n", argv[2]);
        return 1;
    }
    return 0;
}
