#pragma once

// A window object on Win32: a top-level window of the standard resizable overlapped style,
// built from the window description, with a picture-box window for each picture box and a
// standard push button for each command button. It raises the events of its controls on the
// window object and does what the object asks of it: it shows the title and what a handler
// drew, and it reports an error that left a handler, on standard error where one is attached
// and in a modal message box. It tells a screen reader the role and description of each control
// (forms/win32/accessible.h) and announces every finished run as a change of its name, the
// title.
//
// A display scaled outside 1 to 16 (below 96 or above 1536 DPI), or one where the frame leaves
// no client area in the work area, is refused when the window is made, with a StartError.
//
// The window lays itself out for its DPI by the scaling rule of forms/scaling.h: at 96 DPI its
// geometry is exactly that of the description; at a higher DPI every position and size is
// scaled by DPI / 96, or by less where the window would not fit the work area, and the window
// lies inside the work area. It lays itself out again when the system tells it that its DPI
// has changed, as when it is moved to a monitor of another scale.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/form.h"
#include "forms/realisation.h"
#include "forms/realised_controls.h"
#include "forms/win32/accessible.h"
#include "forms/win32/picture_box.h"
#include "forms/win32/platform.h"

namespace forms::win32 {

// Registers the window classes of forms and picture boxes, once for the process. A window can
// be built only after it.
void registerWindowClasses();

class FormWindow final : public RealisedWindow {
 public:
  static constexpr const wchar_t* kClassName = L"FineColorForm";
  // The standard resizable overlapped window, which does not paint over its controls.
  static constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  static constexpr DWORD kExStyle = 0;

  // Builds the window, hidden, laid out for the DPI of the place where it opens. The window
  // object must outlive it. `programName` is the title of the message boxes that report
  // errors, and begins the line on standard error.
  FormWindow(Form& form, std::string_view programName);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  Form& form() const { return form_; }
  HWND handle() const { return window_; }
  const DisplayMetrics& display() const { return display_; }

  // The controls by name; an unknown name, or one of the other kind, raises an exception.
  HWND control(std::string_view name) const;
  PictureBoxWindow& pictureBox(std::string_view name) const;
  HWND commandButton(std::string_view name) const;
  // The controls in tab order.
  std::vector<HWND> tabOrder() const;

  // Shows the window in the normal state, its first control in tab order focused.
  void open() override;

  // The keyboard handling that a message loop gives the window before it dispatches a
  // message: Tab and Shift+Tab move the focus along the tab order. True if the message was
  // used up; the loop then does not dispatch it.
  bool translateKeyboard(const MSG& message);

  // The results announced, oldest first.
  const std::vector<std::string>& announcements() const { return announcements_; }

 private:
  using Controls = RealisedControls<HWND, PictureBoxWindow>;
  class ControlSteps;

  friend void registerWindowClasses();
  // The window procedure's handler (window.cpp).
  LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Makes the controls in tab order (controls.cpp).
  void createControls();
  // Gives the window its large and small icons from the description (icons.cpp).
  void createIcons();

  // The placement at a DPI and the messages about it (layout.cpp).
  // Refuses, with a StartError, a DPI whose scale is outside the range of forms/scaling.h, and
  // one at which the frame leaves no client area in the monitor's work area.
  void refuseUnfitDisplay(UINT dpi, HMONITOR monitor) const;
  // Where the window goes at that DPI on that monitor, and at what factor.
  WindowPlacement placementAt(UINT dpi, HMONITOR monitor) const;
  // Gives the window and its controls their places and sizes at the DPI, fitted to the work
  // area of the monitor. With `suggested`, the window's top left goes there, as far as the
  // work area allows; otherwise the client area goes to its place in the description, scaled.
  void layOut(UINT dpi, HMONITOR monitor, const POINT* suggested = nullptr);
  // Moves the whole window inside the work area, and cuts it to it where it is larger.
  void cutToWorkArea(const PixelRect& work);
  // Widens the window, as far as the work area allows, so that its title bar shows the whole
  // title in the system's caption font; the controls stay where they are.
  void widenForTitle(std::wstring_view title);
  // The answers to WM_GETMINMAXINFO, WM_GETDPISCALEDSIZE and WM_DPICHANGED.
  LRESULT onGetMinMaxInfo(WPARAM wParam, LPARAM lParam);
  LRESULT onGetDpiScaledSize(WPARAM wParam, LPARAM lParam);
  LRESULT onDpiChanged(WPARAM wParam, LPARAM lParam);

  // Moves the focus to the next control in tab order, or the previous one (controls.cpp).
  void moveFocus(bool backwards);

  Status showCaption(std::string_view text) override;
  void showChanged(PictureBoxCore& box, const PixelRect& area) override;
  void reportError(const ErrorReport& report) override;
  void announceResult(std::string_view text) override;

  Form& form_;
  std::string programName_;
  DisplayMetrics display_{USER_DEFAULT_SCREEN_DPI, Scale()};
  HWND window_ = nullptr;
  bool destroying_ = false;
  HWND lastFocus_ = nullptr;  // The control that had the focus when the window was deactivated.
  GdiObject<HFONT> font_;
  Icon largeIcon_, smallIcon_;
  Controls controls_;
  std::vector<std::unique_ptr<PictureBoxWindow>> pictureBoxes_;  // The boxes of controls_.
  std::vector<std::string> announcements_;
  // What a screen reader reads of the window besides its title, and of each command button
  // besides its caption, whose window procedure answers for it (controls.cpp).
  AccessibleFacts accessible_;
  struct ButtonSubclass {
    WNDPROC original;
    AccessibleFacts accessible;
  };
  std::vector<std::unique_ptr<ButtonSubclass>> buttons_;
  friend LRESULT CALLBACK commandButtonProcedure(HWND, UINT, WPARAM, LPARAM);
};

}  // namespace forms::win32
