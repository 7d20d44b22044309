// The floor the program's idle costs are compared with: a bare Qt window
// whose one widget shows the time and is repainted ten times a second, as
// the program's display is while counting. Nothing else: no D-Bus, no
// database, no icon in the notification area, the system's default font.
// The window has the main window's size: under Wayland every frame copies
// the whole window from one buffer to the next, so a smaller floor would
// be cheaper for its size alone.
//
//   vesper-floor [--minimised]
#include <QApplication>
#include <QPainter>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

namespace {

class Clock final : public QWidget {
public:
    Clock() { setFixedSize(112, 27); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(QColor(100, 255, 100));
        painter.drawText(rect(), Qt::AlignCenter, QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor"));
    window.setFixedSize(520, 436);
    auto* layout = new QVBoxLayout(&window);
    auto* clock = new Clock;
    layout->addWidget(clock);
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, clock, [clock] { clock->update(); });
    tick.start(100);
    if (argc > 1 && std::strcmp(argv[1], "--minimised") == 0)
        window.showMinimized();
    else
        window.show();
    return app.exec();
}
