#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

// An icon drawn at each size from a picture file of its own, read when a
// size is asked for and let go afterwards: the program's icon comes in
// eight sizes, up to 256 pixels, and holding them all decoded for a whole
// run costs more than reading the one that is needed now and then (the
// window's frame takes them once, the notification area one small one).
// `files` pairs each size in pixels with the PNG file drawn at it.
QIcon SizedFilesIcon(const QList<std::pair<int, QString>>& files);
