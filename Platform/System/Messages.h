#pragma once
// Hidden message windows: ids whose every message goes to one handler.
#include "Platform/System/Handles.h"

#include <cstdint>
#include <functional>

// A message to a hidden window. Result is 0 when the handler is entered and
// is what the window returns.
struct TMessage {
    std::uint32_t Msg = 0;
    std::int32_t WParam = 0;
    std::int32_t LParam = 0;
    std::int32_t Result = 0;
};

constexpr std::uint32_t WM_USER = 0x400;
constexpr std::int32_t WM_MOUSEMOVE = 0x200;
constexpr std::int32_t WM_LBUTTONDOWN = 0x201;
constexpr std::int32_t WM_LBUTTONUP = 0x202;
constexpr std::int32_t WM_LBUTTONDBLCLK = 0x203;
constexpr std::int32_t WM_RBUTTONDOWN = 0x204;
constexpr std::int32_t WM_RBUTTONUP = 0x205;
constexpr std::int32_t WM_RBUTTONDBLCLK = 0x206;
constexpr std::int32_t WM_MBUTTONDOWN = 0x207;
constexpr std::int32_t WM_MBUTTONUP = 0x208;
constexpr std::int32_t WM_MBUTTONDBLCLK = 0x209;

// Ids are never reused, so a message to a window that is gone reaches nobody.
MessageWindow AllocateHWnd(std::function<void(TMessage&)> wndProc);
void DeallocateHWnd(MessageWindow wnd);
// Delivers a message at once and gives the handler's result; 0 when the
// window is gone. What the handler throws is the handler's to catch.
std::int32_t SendMessage(MessageWindow wnd, std::uint32_t msg, std::int32_t wParam,
                         std::int32_t lParam);
// The handling of messages nobody asked for: nothing, result 0.
std::int32_t DefWindowProc(MessageWindow wnd, std::uint32_t msg, std::int32_t wParam,
                           std::int32_t lParam);
