// Saves a picture of one X window as PNG:
//   grab_window WINDOW-ID FILE [X Y WIDTH HEIGHT]
// Window 0 is the whole screen; the rectangle cuts a part out of it.
// Built and run by screenshots.sh, so taking pictures needs nothing beyond
// what building Vesper needs already.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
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
