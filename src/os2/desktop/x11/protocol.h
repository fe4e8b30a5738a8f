// The values of the X conventions the x11 desktop speaks (ICCCM, EWMH, the
// Motif window-manager hints, keysyms), each declared once. Atoms are in
// atoms.h.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>

namespace os2::desktop::x11 {

// X keycodes are the kernel's evdev codes shifted by 8 (every current
// server); the last keycode is 255.
inline constexpr std::uint8_t kEvdevToKeycode = 8;
inline constexpr std::uint16_t kKeycodeLimit = 256;

// ICCCM WM_STATE values; WM_CHANGE_STATE with kIconicState asks the window
// manager to iconify a window.
namespace icccm {
inline constexpr std::uint32_t kWithdrawnState = 0;
inline constexpr std::uint32_t kNormalState = 1;
inline constexpr std::uint32_t kIconicState = 3;
}  // namespace icccm

namespace netwm {
// The source indication of a request: 2 says the user asked for it directly
// (through a pager or task list), which window managers honour without their
// focus-stealing rules.
inline constexpr std::uint32_t kSourceUser = 2;
// _NET_WM_MOVERESIZE directions.
inline constexpr std::uint32_t kSizeBottomRight = 4;
inline constexpr std::uint32_t kMove = 8;
inline constexpr std::uint32_t kSizeKeyboard = 9;
inline constexpr std::uint32_t kMoveKeyboard = 10;
}  // namespace netwm

// _MOTIF_WM_HINTS: five 32-bit fields (flags, functions, decorations, input
// mode, status); the flags say which of the next two are set.
namespace motif {
inline constexpr std::uint32_t kHintFields = 5;
inline constexpr std::uint32_t kFunctions = 1u << 0;
inline constexpr std::uint32_t kDecorations = 1u << 1;
inline constexpr std::uint32_t kFunctionResize = 1u << 1;
inline constexpr std::uint32_t kFunctionMove = 1u << 2;
inline constexpr std::uint32_t kFunctionMinimize = 1u << 3;
inline constexpr std::uint32_t kFunctionMaximize = 1u << 4;
inline constexpr std::uint32_t kFunctionClose = 1u << 5;
inline constexpr std::uint32_t kDecorBorder = 1u << 1;
inline constexpr std::uint32_t kDecorResize = 1u << 2;
inline constexpr std::uint32_t kDecorTitle = 1u << 3;
inline constexpr std::uint32_t kDecorMinimize = 1u << 5;
inline constexpr std::uint32_t kDecorMaximize = 1u << 6;
}  // namespace motif

// The keysyms the layer's own windows act on.
namespace keysym {
inline constexpr std::uint32_t kSpace = 0x0020;
inline constexpr std::uint32_t kBackTab = 0xfe20;  // ISO_Left_Tab: Shift+Tab
inline constexpr std::uint32_t kTab = 0xff09;
inline constexpr std::uint32_t kReturn = 0xff0d;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kHome = 0xff50;
inline constexpr std::uint32_t kLeft = 0xff51;
inline constexpr std::uint32_t kUp = 0xff52;
inline constexpr std::uint32_t kRight = 0xff53;
inline constexpr std::uint32_t kDown = 0xff54;
inline constexpr std::uint32_t kPageUp = 0xff55;
inline constexpr std::uint32_t kPageDown = 0xff56;
inline constexpr std::uint32_t kEnd = 0xff57;
inline constexpr std::uint32_t kKeypadEnter = 0xff8d;
inline constexpr std::uint32_t kKeypadHome = 0xff95;
inline constexpr std::uint32_t kKeypadLeft = 0xff96;
inline constexpr std::uint32_t kKeypadUp = 0xff97;
inline constexpr std::uint32_t kKeypadRight = 0xff98;
inline constexpr std::uint32_t kKeypadDown = 0xff99;
inline constexpr std::uint32_t kKeypadEnd = 0xff9c;
}  // namespace keysym

}  // namespace os2::desktop::x11
