// The window's controls: how they are made in tab order, found by name, and how the focus
// goes along them.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/win32/text.h"
#include "forms/win32/window.h"

namespace forms::win32 {

namespace {

constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Control ids start above those of the standard dialog commands, so that no OK or Cancel
// command, from wherever it comes, is taken for a control's.
constexpr int kFirstControlId = 100;

// A caption as a push button shows it without an access key: every '&' is doubled, so that
// none marks the next character.
std::wstring withoutAccessKey(std::string_view caption) {
  std::wstring text;
  for (wchar_t c : wide(caption)) {
    text += c;
    if (c == L'&')
      text += L'&';
  }
  return text;
}

}  // namespace

// A command button's window procedure: the system's, but for the question of a client of
// accessibility, which it answers with the button's description.
LRESULT CALLBACK commandButtonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto* subclass =
      reinterpret_cast<const FormWindow::ButtonSubclass*>(GetWindowLongPtrW(button, GWLP_USERDATA));
  if (subclass == nullptr)
    return DefWindowProcW(button, message, wParam, lParam);
  if (message == WM_GETOBJECT) {
    if (const LRESULT answer =
            answerGetObject(button, wParam, lParam, OBJID_CLIENT, subclass->accessible))
      return answer;
  }
  return CallWindowProcW(subclass->original, button, message, wParam, lParam);
}

// How the window makes its controls, which the shared build calls in tab order. Control ids
// follow the tab order.
class FormWindow::ControlSteps {
 public:
  FormWindow& window;
  int id = kFirstControlId;

  std::pair<HWND, PictureBoxWindow*> pictureBox(const ControlDescription&, PictureBoxCore& box) {
    window.pictureBoxes_.push_back(std::make_unique<PictureBoxWindow>(box, window.window_, id++));
    PictureBoxWindow* made = window.pictureBoxes_.back().get();
    return {made->handle(), made};
  }

  // A plain push button: neither the default nor the cancel button. The window's procedure
  // runs its click.
  HWND commandButton(const ControlDescription& c, const std::function<void()>&) {
    const HWND button = CreateWindowExW(
        0, L"BUTTON", withoutAccessKey(c.caption).c_str(), kButtonStyle, 0, 0, 0, 0, window.window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), GetModuleHandleW(nullptr), nullptr);
    if (button == nullptr)
      throwLastError("a button cannot be made");
    window.buttons_.push_back(std::make_unique<ButtonSubclass>(
        ButtonSubclass{nullptr, {AccessibleRole::PushButton, wide(c.accessibleDescription)}}));
    ButtonSubclass& subclass = *window.buttons_.back();
    SetWindowLongPtrW(button, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&subclass));
    subclass.original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&commandButtonProcedure)));
    return button;
  }

  // The controls lie one after the other in tab order, the first on top, as the system's own
  // keyboard navigation expects.
  void follow(HWND previous, HWND control) {
    SetWindowPos(control, previous != nullptr ? previous : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  // The window gives the focus to that control as soon as it is activated.
  void focusFirst(HWND control) { window.lastFocus_ = control; }
};

void FormWindow::createControls() {
  ControlSteps steps{*this};
  controls_.build(form_, steps);
}

HWND FormWindow::control(std::string_view name) const {
  return controls_.named(name).handle;
}

PictureBoxWindow& FormWindow::pictureBox(std::string_view name) const {
  return controls_.pictureBox(name);
}

HWND FormWindow::commandButton(std::string_view name) const {
  return controls_.commandButton(name);
}

std::vector<HWND> FormWindow::tabOrder() const {
  std::vector<HWND> order;
  for (const Controls::Control& c : controls_.inTabOrder())
    order.push_back(c.handle);
  return order;
}

bool FormWindow::translateKeyboard(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB)
    return false;
  if (message.hwnd != window_ && !IsChild(window_, message.hwnd))
    return false;
  if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 || (GetKeyState(VK_MENU) & 0x8000) != 0)
    return false;
  moveFocus((GetKeyState(VK_SHIFT) & 0x8000) != 0);
  return true;
}

void FormWindow::moveFocus(bool backwards) {
  // The focus rectangle shows from now on: the user is working with the keyboard.
  SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  const std::vector<Controls::Control>& controls = controls_.inTabOrder();
  const auto count = static_cast<std::ptrdiff_t>(controls.size());
  if (count == 0)
    return;
  const HWND focus = GetFocus();
  std::ptrdiff_t at = -1;
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    if (controls[static_cast<std::size_t>(i)].handle == focus)
      at = i;
  }
  // The next control that can take the focus, going round.
  for (std::ptrdiff_t step = 1; step <= count; ++step) {
    std::ptrdiff_t next = backwards ? at - step : at + step;
    if (at < 0)
      next = backwards ? count - step : step - 1;
    next = ((next % count) + count) % count;
    const HWND candidate = controls[static_cast<std::size_t>(next)].handle;
    if (IsWindowVisible(candidate) && IsWindowEnabled(candidate)) {
      SetFocus(candidate);
      return;
    }
  }
}

}  // namespace forms::win32
