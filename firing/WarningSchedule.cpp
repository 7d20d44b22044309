#include "firing/WarningSchedule.h"

namespace {

int secondsLeft(std::int64_t msLeft)
{
    // Rounded up: "1 second left" until the very moment.
    return msLeft <= 0 ? 0 : static_cast<int>((msLeft + 999) / 1000);
}

}  // namespace

WarningSchedule::Decision WarningSchedule::OnTick(std::int64_t msLeft, std::int64_t key, int leadSeconds,
                                                  const std::function<bool()>& willHappen)
{
    const bool close = leadSeconds > 0 && msLeft <= static_cast<std::int64_t>(leadSeconds) * 1000;
    if (!close)
        return Close();
    if (openFor_ == key)
        return {Change::Count, secondsLeft(msLeft)};

    if (askedFor_ != key) {
        askedFor_ = key;
        askedAnswer_ = willHappen();
    }
    if (!askedAnswer_)
        return Close();
    // Another action than the one shown (a postponed one, say) opens the
    // warning afresh, with its own moment.
    openFor_ = key;
    return {Change::Open, secondsLeft(msLeft)};
}

WarningSchedule::Decision WarningSchedule::Stop()
{
    askedFor_ = None;
    return Close();
}

WarningSchedule::Decision WarningSchedule::Close()
{
    if (openFor_ == None)
        return {};
    openFor_ = None;
    return {Change::Close, 0};
}
