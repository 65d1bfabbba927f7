// The Win32 floor for fine-color's window: a window of the same size at the same place, with
// the same frame and controls (two empty sunken frames and a "Fine color" button in the
// message font), and nothing behind them.

#include <windows.h>

namespace {

// Closing goes through DefWindowProcW, which answers WM_CLOSE by destroying the window; the
// WM_DESTROY that follows posts the quit message that ends the loop in wWinMain.
LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // A class brush may be a system colour's index plus one, so that index 0 is not taken for a null
  // brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"BareForm";
  RegisterClassExW(&windowClass);

  // The client area at (122, 46), 422 × 504 pixels.
  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT frame{122, 46, 122 + 422, 46 + 504};
  // Grows the client rectangle outwards to the whole window's, so the style here must be the one
  // given to CreateWindowExW.
  AdjustWindowRectEx(&frame, kStyle, FALSE, 0);
  HWND window = CreateWindowExW(0, L"BareForm", L"Form1", kStyle, frame.left, frame.top,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr,
                                nullptr, instance, nullptr);
  NONCLIENTMETRICSW metrics{};
  // The call reads the size to tell which layout of the structure it is to fill, so it is set
  // first.
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  // Outer rectangles in client pixels: the first frame ends at 8 + 324 = 332, 4 short of the
  // button at 336.
  const struct {
    const wchar_t* windowClass;
    const wchar_t* text;
    DWORD style, exStyle;
    int left, top, width, height;
  } controls[] = {
      {L"STATIC", L"", WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, 8, 8, 324, 244},
      {L"BUTTON", L"Fine color", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 336, 8, 81,
       41},
      {L"STATIC", L"", WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, 8, 256, 324, 241},
  };
  for (const auto& c : controls) {
    HWND control = CreateWindowExW(c.exStyle, c.windowClass, c.text, c.style, c.left, c.top,
                                   c.width, c.height, window, nullptr, instance, nullptr);
    // WM_SETFONT leaves the font owned here, so it is deleted only after the loop.
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  MSG message;
  // Stops at 0, for WM_QUIT, and at -1, for an error.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(font);
  return 0;
}
