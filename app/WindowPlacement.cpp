/*
 * Stores a window's top left corner as two decimal numbers in the settings and works out corners
 * that fit a screen. Read gives back only what Number accepts, and does not check it against the
 * screens; OnScreen does that for a frame and a screen list. OnScreen and Centred both end in
 * Clamp, run once per axis.
 */
#include "app/WindowPlacement.h"

#include "storage/Ini.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace window_placement {

namespace {

const char* const Section = "Global";
const char* const LeftKey = "WindowLeft";
const char* const TopKey = "WindowTop";

std::optional<int> Number(const std::string& text)
{
    // strtol stops at the first character it cannot use, so "12px" leaves end on the p and is
    // refused below, and a number too big for long comes back as LONG_MAX or LONG_MIN, which the
    // range check refuses.
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Far beyond any desktop: a damaged value, not a place.
    if (*end != '\0' || value < -100000 || value > 100000)
        return std::nullopt;
    return static_cast<int>(value);
}

int Clamp(int start, int length, int areaStart, int areaLength)
{
    // Also keeps the upper bound below from falling under the lower one, which std::clamp does not
    // allow. With an area from 0 to 1920 and a length of 520, a start of 1800 becomes 1400.
    if (length >= areaLength)
        return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

}  // namespace

std::optional<QPoint> Read(const CIni& settings)
{
    const std::optional<int> left = Number(settings.ReadText(Section, LeftKey));
    const std::optional<int> top = Number(settings.ReadText(Section, TopKey));
    // One coordinate alone is no position, so both must be valid.
    if (!left || !top)
        return std::nullopt;
    return QPoint(*left, *top);
}

void Write(CIni& settings, const QPoint& topLeft)
{
    settings.WriteText(Section, LeftKey, std::to_string(topLeft.x()).c_str());
    settings.WriteText(Section, TopKey, std::to_string(topLeft.y()).c_str());
}

QPoint OnScreen(const QRect& frame, const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return frame.topLeft();
    QRect best = screens.constFirst();
    long long bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(frame);
        const long long area = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
        // Strictly greater, so the earlier screen wins a tie and the first one stays when nothing
        // overlaps.
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return QPoint(Clamp(frame.x(), frame.width(), best.x(), best.width()),
                  Clamp(frame.y(), frame.height(), best.y(), best.height()));
}

QPoint Centred(const QSize& frame, const QRect& area)
{
    // A frame of 520 on an area 1920 wide starting at 0 gets x = 700; a larger frame gets a start
    // before the area, which Clamp moves back to its edge.
    const QPoint centred(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    return QPoint(Clamp(centred.x(), frame.width(), area.x(), area.width()),
                  Clamp(centred.y(), frame.height(), area.y(), area.height()));
}

}  // namespace window_placement
