// The window class of forms and its messages: the window made and taken down, its caption, the
// report of an error and the announcement of a result. Its controls are in controls.cpp, its
// placement at a DPI in layout.cpp and its icons in icons.cpp.

#include "forms/win32/window.h"

#include <string>

#include "forms/win32/text.h"

namespace forms::win32 {

void registerWindowClasses() {
  static bool registered = false;
  if (registered)
    return;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc =
      &ownedWindowProcedure<FormWindow, &FormWindow::window_, &FormWindow::onMessage>;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // The platform's default background of a form: the face colour.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = FormWindow::kClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    throwLastError("the window class cannot be registered");
  PictureBoxWindow::registerClass(instance);
  registered = true;
}

FormWindow::FormWindow(Form& form, std::string_view programName)
    : form_(form),
      programName_(programName),
      accessible_{AccessibleRole::Proxy, wide(form.windowDescription().accessibleDescription)} {
  // The client area's place is given and the frame goes around it, so the window is made
  // first and placed once its DPI is known.
  window_ = CreateWindowExW(kExStyle, kClassName, wide(form.caption()).c_str(), kStyle, 0, 0, 0, 0,
                            nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (window_ == nullptr)
    throwLastError("the window cannot be made");
  try {
    createIcons();
    createControls();
    // The monitor that the client area's place in the description lies on.
    const PixelRect client = toPixels(form.windowDescription().clientRect);
    const HMONITOR monitor =
        MonitorFromPoint(POINT{client.left, client.top}, MONITOR_DEFAULTTOPRIMARY);
    const UINT dpi = windowDpi(window_);
    refuseUnfitDisplay(dpi, monitor);
    layOut(dpi, monitor);
  } catch (...) {
    destroying_ = true;
    DestroyWindow(window_);
    throw;
  }
  form.realise(this);
}

FormWindow::~FormWindow() {
  form_.realise(nullptr);
  destroying_ = true;
  if (window_ != nullptr)
    DestroyWindow(window_);
  // The picture-box windows went with their parent; their objects go now.
  pictureBoxes_.clear();
}

void FormWindow::open() {
  // The lowest tab index has the focus when the window opens (ControlSteps::focusFirst).
  ShowWindow(window_, SW_SHOWNORMAL);
  // A system whose frame at its DPI leaves no room for the client area may move the window
  // as it shows it; the window is brought back inside the work area.
  cutToWorkArea(workAreaOf(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST)));
  UpdateWindow(window_);
  if (lastFocus_ != nullptr && GetActiveWindow() == window_)
    SetFocus(lastFocus_);
}

LRESULT FormWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND: {
      // Only a click of a button that has a Click handler runs program code.
      const Controls::Control* c = controls_.withHandle(reinterpret_cast<HWND>(lParam));
      if (c != nullptr && c->click && HIWORD(wParam) == BN_CLICKED)
        c->click();
      return 0;
    }
    case WM_ACTIVATE:
      // The window keeps track of its focused control, as a dialog does: it is given back
      // when the window is activated again.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (controls_.withHandle(focus) != nullptr)
          lastFocus_ = focus;
      } else if (lastFocus_ != nullptr && HIWORD(wParam) == 0) {
        SetFocus(lastFocus_);
      }
      return 0;
    case WM_SETFOCUS:
      if (lastFocus_ != nullptr)
        SetFocus(lastFocus_);
      return 0;
    case WM_GETOBJECT:
      // The frame, named by the title, and the client area, with the window's description.
      if (const LRESULT answer =
              answerGetObject(window_, wParam, lParam, OBJID_WINDOW, {AccessibleRole::Window, {}}))
        return answer;
      if (const LRESULT answer =
              answerGetObject(window_, wParam, lParam, OBJID_CLIENT, accessible_))
        return answer;
      return DefWindowProcW(window_, message, wParam, lParam);
    case WM_GETMINMAXINFO:
      return onGetMinMaxInfo(wParam, lParam);
    case WM_GETDPISCALEDSIZE:
      return onGetDpiScaledSize(wParam, lParam);
    case WM_DPICHANGED:
      return onDpiChanged(wParam, lParam);
    case WM_DESTROY:
      // Closing the window ends the program; a window that its owner takes down does not.
      if (!destroying_)
        PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

Status FormWindow::showCaption(std::string_view text) {
  const std::wstring title = wide(text);
  if (!SetWindowTextW(window_, title.c_str()))
    return kFailed;
  try {
    widenForTitle(title);
  } catch (...) {
    // The title is shown all the same, if cut.
  }
  return kOk;
}

void FormWindow::showChanged(PictureBoxCore& box, const PixelRect& area) {
  controls_.showChanged(box, area);
}

void FormWindow::reportError(const ErrorReport& report) {
  // Everything is put together before the box opens: while it waits for the user, the report
  // it came from may change.
  const std::wstring title = wide(programName_);
  const std::wstring text =
      wide("Error " + std::to_string(report.number) + "\n\n" + report.description);
  const HANDLE errorHandle = GetStdHandle(STD_ERROR_HANDLE);
  if (errorHandle != nullptr && errorHandle != INVALID_HANDLE_VALUE)
    writeErrorLine(programName_, report);
  MessageBoxW(window_, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_APPLMODAL);
}

void FormWindow::announceResult(std::string_view text) {
  announcements_.emplace_back(text);
  // The title holds the result, so the window's name is what changed, even where the title
  // stayed the same: a screen reader reads the name again.
  announceNameChange(window_);
}

}  // namespace forms::win32
