// Draws the program's icons and image strips. Run it once after changing a
// picture; the PNG files it writes are kept with the sources.
//   draw_images OUTPUT_FOLDER
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void powerSymbol(QPainter& p, QRectF r, QColor c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(r, (90 + 40) * 16, 360 * 16 - 80 * 16);
    p.drawLine(QPointF(r.center().x(), r.top() - width * 0.3), QPointF(r.center().x(), r.center().y()));
}

// The program's own icon: an evening sky with a clock face and the power sign.
QImage programIcon(int size)
{
    QImage image = blank(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QLinearGradient sky(0, 0, 0, s);
    sky.setColorAt(0, QColor(24, 38, 94));
    sky.setColorAt(1, QColor(92, 52, 128));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    p.setBrush(QColor(255, 214, 92));
    p.drawEllipse(QPointF(s * 0.78, s * 0.22), s * 0.07, s * 0.07);
    const QRectF face(s * 0.16, s * 0.2, s * 0.64, s * 0.64);
    p.setBrush(QColor(250, 250, 245));
    p.setPen(QPen(QColor(30, 30, 60), s / 32.0));
    p.drawEllipse(face);
    powerSymbol(p, face.adjusted(s * 0.14, s * 0.14, -s * 0.14, -s * 0.14), QColor(200, 30, 30), s / 14.0);
    return image;
}

// The program's icon while a timer runs, in the notification area: the
// same face, its rim filling in fourteen steps, so that the tray shows the
// icon of the window and of the menu entry, only running.
QImage runningIcon(int size, int frame)
{
    QImage image = programIcon(size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QRectF face(s * 0.16, s * 0.2, s * 0.64, s * 0.64);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 150, 30), s / 10.0, Qt::SolidLine, Qt::FlatCap));
    // From twelve o'clock, clockwise; the first frame shows a sliver.
    const int span = -static_cast<int>((frame + 1) * 360.0 / 14 * 16);
    p.drawArc(face, 90 * 16, span);
    return image;
}

// The seven 16 x 16 images of the action list: power off, restart, log off,
// hibernate, suspend, the trial entry and an added program.
QImage actionStrip()
{
    QImage image = blank(7 * 16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto cell = [&](int i) { return QRectF(i * 16, 0, 16, 16); };

    powerSymbol(p, cell(0).adjusted(3, 3, -3, -3), QColor(200, 30, 30), 2);

    {  // restart: a circular arrow
        const QRectF r = cell(1).adjusted(3, 3, -3, -3);
        p.setPen(QPen(QColor(30, 140, 60), 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(r, 60 * 16, 280 * 16);
        QPolygonF head;
        head << QPointF(r.center().x() + 1, r.top() - 2.5) << QPointF(r.center().x() + 5, r.top() + 1)
             << QPointF(r.center().x() + 1, r.top() + 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 140, 60));
        p.drawPolygon(head);
    }
    {  // log off: a person leaving through a door
        const QRectF r = cell(2);
        p.setPen(QPen(QColor(90, 90, 90), 1.2));
        p.setBrush(QColor(200, 170, 120));
        p.drawRect(QRectF(r.left() + 2, r.top() + 2, 6, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 90, 180));
        p.drawEllipse(QPointF(r.left() + 11, r.top() + 4), 2, 2);
        p.drawRoundedRect(QRectF(r.left() + 9, r.top() + 7, 4, 7), 1.5, 1.5);
    }
    {  // hibernate: a snowflake
        const QPointF c = cell(3).center();
        p.setPen(QPen(QColor(40, 120, 200), 1.6, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 3; ++k) {
            const qreal a = qDegreesToRadians(90.0 + 60.0 * k);
            p.drawLine(c + QPointF(6 * qCos(a), -6 * qSin(a)), c - QPointF(6 * qCos(a), -6 * qSin(a)));
        }
    }
    {  // suspend: a crescent moon
        const QRectF r = cell(4).adjusted(2, 2, -2, -2);
        QPainterPath moon;
        moon.addEllipse(r);
        QPainterPath bite;
        bite.addEllipse(r.translated(4, -3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 180, 30));
        p.drawPath(moon.subtracted(bite));
    }
    {  // the trial entry: a play sign, nothing is carried out
        const QRectF r = cell(5).adjusted(4, 3, -3, -3);
        QPolygonF play;
        play << r.topLeft() << QPointF(r.right(), r.center().y()) << r.bottomLeft();
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(120, 200, 120));
        p.drawPolygon(play);
    }
    {  // an added program: a small window
        const QRectF r = cell(6).adjusted(1.5, 2.5, -1.5, -2.5);
        p.setPen(QPen(QColor(50, 50, 80), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 80, 170));
        p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
    }
    return image;
}

// The four 17-pixel images of the schedule tabs: day, week, month, year.
QImage tabStrip()
{
    QImage image = blank(4 * 17, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    auto cell = [&](int i) { return QRectF(i * 17, 0, 17, 16); };
    {  // day: a sun
        const QPointF c = cell(0).center();
        p.setPen(QPen(QColor(230, 150, 20), 1.4, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 8; ++k) {
            const qreal a = qDegreesToRadians(45.0 * k);
            p.drawLine(c + QPointF(5 * qCos(a), 5 * qSin(a)), c + QPointF(7 * qCos(a), 7 * qSin(a)));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 190, 30));
        p.drawEllipse(c, 3.5, 3.5);
    }
    auto page = [&](int i, QColor head) {
        const QRectF r = cell(i).adjusted(2, 2, -2, -1);
        p.setPen(QPen(QColor(70, 70, 70), 1));
        p.setBrush(Qt::white);
        p.drawRect(r);
        p.setPen(Qt::NoPen);
        p.setBrush(head);
        p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
        return r;
    };
    {  // week: seven day columns
        const QRectF r = page(1, QColor(40, 110, 200));
        p.setBrush(QColor(40, 110, 200));
        for (int k = 0; k < 7; ++k)
            p.drawRect(QRectF(r.left() + 1 + k * 1.8, r.top() + 6, 1.1, 5));
    }
    {  // month: a grid of days
        const QRectF r = page(2, QColor(200, 40, 40));
        p.setBrush(QColor(120, 120, 120));
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawRect(QRectF(r.left() + 1.5 + col * 3, r.top() + 5 + row * 3, 2, 2));
    }
    {  // year: a page with a single marked day
        const QRectF r = page(3, QColor(30, 140, 60));
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(r.center().x(), r.center().y() + 2), 3, 3);
    }
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = programIcon(32).save(out + "/icons/128.png");
    ok = programIcon(256).save(out + "/icons/128-256.png") && ok;
    // Every size of the desktops' icon theme; the menu, the window list and
    // the notification area pick the nearest without scaling.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = programIcon(size).save(QStringLiteral("%1/icons/vesper-%2.png").arg(out).arg(size)) && ok;
    for (int frame = 0; frame < 14; ++frame)
        ok = runningIcon(32, frame).save(QStringLiteral("%1/icons/%2.png").arg(out).arg(134 + frame)) && ok;
    ok = actionStrip().save(out + "/bitmaps/183.png") && ok;
    ok = tabStrip().save(out + "/bitmaps/177.png") && ok;
    return ok ? 0 : 1;
}
