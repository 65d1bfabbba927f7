#pragma once

// What a screen reader reads of the window and its controls through the system's Active
// Accessibility. The system's own object for a window (its default proxy) already gives the
// name, the window's text, and the role of the standard controls; what it lacks is the role of
// a picture box, which it reads as a mere client area, and every description. A window answers
// WM_GETOBJECT with answerGetObject, which gives a client of MSAA (or of UI Automation, which
// reads MSAA objects) the default proxy with those filled in.
//
// The accessibility library and COM are loaded by the first question that a client asks, not
// at start: a program that nobody reads starts as fast as it did, and imports nothing more.

#include <string>

#include "forms/win32/platform.h"

namespace forms::win32 {

// What a window's object says of itself besides what the default proxy says: its role, where
// that is not the proxy's, and its description. A window frame (Window) is also named by the
// window's title, which not every system's proxy of a frame says.
enum class AccessibleRole { Proxy, Window, Image, PushButton };
struct AccessibleFacts {
  AccessibleRole role = AccessibleRole::Proxy;
  std::wstring description;
};

// The answer to a WM_GETOBJECT sent to `window`: for its object `object` (OBJID_CLIENT or
// OBJID_WINDOW), the default proxy with `facts`; for anything else, or when the accessibility
// library cannot be had, 0, which leaves the question to the system. It throws nothing.
LRESULT answerGetObject(HWND window, WPARAM wParam, LPARAM lParam, LONG object,
                        const AccessibleFacts& facts) noexcept;

// Tells every client of MSAA and UI Automation that the name of the window has changed: the
// event that a screen reader speaks for a window whose title carries news.
void announceNameChange(HWND window) noexcept;

}  // namespace forms::win32
