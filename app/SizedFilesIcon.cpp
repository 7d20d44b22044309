/*
 * Draws an icon from picture files on disk, one file per size, and decodes a file only when that
 * size is asked for. The engine keeps just a sorted list of sizes and paths, which QIcon queries.
 * Painting goes through the same pixmap request as everything else, and the size announced and the
 * picture delivered rest on one shared choice of file. Pictures are shrunk to fit, not enlarged.
 */
#include "app/SizedFilesIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

class SizedFilesEngine final : public QIconEngine {
public:
    explicit SizedFilesEngine(QList<std::pair<int, QString>> files) : files_(std::move(files))
    {
        // Best relies on this ascending order: its first match is the smallest file large enough,
        // and the last entry is the largest.
        std::sort(files_.begin(), files_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    QIconEngine* clone() const override { return new SizedFilesEngine(files_); }

    QString key() const override { return QStringLiteral("SizedFilesEngine"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const auto& file : files_)
            sizes << QSize(file.first, file.first);
        return sizes;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // With files of 16, 32 and 48, a request for 24 takes the 32 and reports 24, while a
        // request for 64 reports 48.
        const int side = Best(size);
        QSize actual(side, side);
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        if (files_.isEmpty() || size.isEmpty())
            return {};
        const int side = Best(size);
        QPixmap picture;
        for (const auto& file : files_) {
            if (file.first == side) {
                // The files are the program's own PNGs: naming the format
                // spares the reader its guessing.
                picture.load(file.second, "PNG");
                break;
            }
        }
        // A file that could not be read gives a null pixmap; no other size is tried in its place.
        if (picture.isNull())
            return picture;
        if (picture.width() > size.width() || picture.height() > size.height())
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal) {
            // Greyed or highlighted as the style draws any other icon.
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                // The style works out the greyed or highlighted look from the option's palette.
                QStyleOption option;
                option.palette = QApplication::palette();
                const QPixmap styled = app->style()->generatedIconPixmap(mode, picture, &option);
                if (!styled.isNull())
                    picture = styled;
            }
        }
        return picture;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The rectangle is in logical units: 16 by 16 at a ratio of 2 asks for 32 pixels, and
        // dividing by the ratio below brings it back to 16.
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        if (picture.isNull())
            return;
        picture.setDevicePixelRatio(ratio);
        const QSize shown = picture.size() / ratio;
        // A picture smaller than the rectangle is centred: 48 in 64 leaves 8 on each side.
        const QRect target(rect.x() + (rect.width() - shown.width()) / 2,
                           rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height());
        painter->drawPixmap(target, picture);
    }

    bool isNull() override { return files_.isEmpty(); }

private:
    // The size of the file to draw a size from: the same size, else the
    // smallest larger one (drawn smaller), else the largest there is.
    int Best(const QSize& size) const
    {
        const int wanted = std::max(size.width(), size.height());
        for (const auto& file : files_) {
            if (file.first >= wanted)
                return file.first;
        }
        return files_.isEmpty() ? 0 : files_.back().first;
    }

    QList<std::pair<int, QString>> files_;
};

}  // namespace

QIcon SizedFilesIcon(const QList<std::pair<int, QString>>& files)
{
    // The icon takes ownership of the engine.
    return QIcon(new SizedFilesEngine(files));
}
