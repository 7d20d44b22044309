#include "platform/ClockChangeMonitor.h"

#include <windows.h>

namespace platform {

namespace {

// Windows tells a change of the clock (WM_TIMECHANGE) and a resume
// (WM_POWERBROADCAST) to every top-level window, shown or not, so a hidden
// window of its own hears them; a message-only window would not. Its
// handler runs on the thread that made it, the user-interface thread,
// from the event loop that runs there anyway.
class WindowClockChanges final : public ClockChangeMonitor {
public:
    ~WindowClockChanges() override
    {
        if (window_)
            DestroyWindow(window_);
    }

    bool watch(std::function<void()> onChange) override
    {
        onChange_ = std::move(onChange);
        if (window_)
            return true;
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW kind{};
        kind.lpfnWndProc = &WindowClockChanges::Procedure;
        kind.hInstance = instance;
        kind.lpszClassName = ClassName;
        // Registered once per process; a second watcher finds it there.
        if (!RegisterClassW(&kind) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            return false;
        window_ = CreateWindowExW(WS_EX_TOOLWINDOW, ClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance,
                                  nullptr);
        if (!window_)
            return false;
        SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return true;
    }

private:
    static constexpr const wchar_t* ClassName = L"VesperClockChanges";

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<WindowClockChanges*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        const bool jumped = message == WM_TIMECHANGE
            || (message == WM_POWERBROADCAST && (wParam == PBT_APMRESUMEAUTOMATIC || wParam == PBT_APMRESUMESUSPEND));
        if (jumped && self && self->onChange_)
            self->onChange_();
        if (message == WM_POWERBROADCAST)
            return TRUE;
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND window_ = nullptr;
    std::function<void()> onChange_;
};

}  // namespace

ClockChangeMonitor& systemClockChangeMonitor()
{
    static WindowClockChanges monitor;
    return monitor;
}

}  // namespace platform
