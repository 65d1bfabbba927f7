// Window tests of the Win32 realisation: the real Form1 on the screen that Wine gives it, with
// its child windows, its device-independent bitmaps and its message loop, driven with the
// messages that the system sends for clicks and keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "forms/errors.h"
#include "forms/win32/platform.h"
#include "forms/win32/tests/window/screen.h"
#include "forms/win32/text.h"
#include "forms/win32/window.h"
#include "tests/support/expected_pixels.h"

namespace {

using win32test::clientOriginInParent;
using win32test::faceColour;
using win32test::pixelsOf;
using win32test::rectInParent;
using win32test::reportBox;
using win32test::ReportBoxCloser;
using win32test::titleOf;

using forms::Operation;
using forms::win32::FormWindow;
using forms::win32::PictureBoxWindow;
using testsupport::RgbImage;

// What a picture box paints of its inner area.
RgbImage printed(const PictureBoxWindow& box) {
  return win32test::printed(box.handle());
}

const char* const kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// A length at a factor: the nearest whole number, halves rounded up.
int atFactor(int pixels, double factor) {
  return static_cast<int>(std::floor(pixels * factor + 0.5));
}

// The image as a box of `width` × `height` device pixels shows it at the factor
// numerator / denominator: device pixel (u, v) takes the image's pixel
// (floor(u / factor), floor(v / factor)).
RgbImage nearest(const RgbImage& image, forms::Scale scale, int width, int height) {
  const std::int64_t n = scale.numerator(), d = scale.denominator();
  RgbImage shown(width, height, 0);
  for (int v = 0; v < height; ++v) {
    for (int u = 0; u < width; ++u)
      shown.set(u, v, image.at(static_cast<int>(u * d / n), static_cast<int>(v * d / n)));
  }
  return shown;
}

// The image as the box shows it at the factor of its window, at its own client size.
RgbImage nearest(const RgbImage& image, const PictureBoxWindow& box) {
  RECT client;
  GetClientRect(box.handle(), &client);
  return nearest(image, box.scale(), client.right, client.bottom);
}

// The colours of an image.
std::set<std::uint32_t> coloursOf(const RgbImage& image) {
  return {image.pixels.begin(), image.pixels.end()};
}

int pixelsOtherThan(const RgbImage& image, std::uint32_t colour) {
  int count = 0;
  for (std::uint32_t p : image.pixels)
    count += p != colour;
  return count;
}

::testing::AssertionResult sameImage(const RgbImage& shown, const RgbImage& expected) {
  const auto at = testsupport::firstDifference(shown, expected);
  if (!at)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the images differ at (" << at->first << ", " << at->second << ")"
         << (at->first >= 0 ? ": " + std::to_string(shown.at(at->first, at->second)) + " against " +
                                  std::to_string(expected.at(at->first, at->second))
                            : std::string());
}

}  // namespace

class Form1Test : public ::testing::Test {
 protected:
  std::unique_ptr<Form1> form_;
  std::unique_ptr<FormWindow> window_;
  bool quit_ = false;
  WPARAM quitCode_ = 0;

  static void SetUpTestSuite() { forms::win32::registerWindowClasses(); }

  void SetUp() override {
    form_ = std::make_unique<Form1>();
    window_ = std::make_unique<FormWindow>(*form_, Form1::project().name);
    window_->open();
    ASSERT_TRUE(pumpUntil([&] { return GetActiveWindow() == form() && GetFocus() != nullptr; }))
        << "the window is never activated";
  }
  void TearDown() override {
    window_.reset();
    form_.reset();
    pump();
  }

  HWND form() const { return window_->handle(); }
  PictureBoxWindow& picture1() const { return window_->pictureBox("Picture1"); }
  PictureBoxWindow& picture2() const { return window_->pictureBox("Picture2"); }
  HWND color() const { return window_->commandButton("color"); }

  void pump() {
    if (const auto code = win32test::pump(window_.get())) {
      quit_ = true;
      quitCode_ = *code;
    }
  }
  bool pumpUntil(const std::function<bool()>& condition) {
    return win32test::pumpUntil([this] { pump(); }, condition);
  }
  void key(WPARAM virtualKey) {
    win32test::postKey(virtualKey);
    pump();
  }

  void clickColor() {
    SendMessageW(color(), BM_CLICK, 0, 0);
    pump();
  }

  void expectResultShown() {
    EXPECT_EQ(titleOf(form()), kResult);
    const RgbImage expected = testsupport::expectedMarkPixels(320, 237, faceColour());
    EXPECT_TRUE(sameImage(pixelsOf(picture2().bitmap()), expected)) << "in Picture2's bitmap";
    EXPECT_TRUE(sameImage(printed(picture2()), nearest(expected, picture2())))
        << "as Picture2 paints it";
  }
};

TEST_F(Form1Test, WindowOpensAtItsPlaceWithItsTitle) {
  RECT client;
  GetClientRect(form(), &client);
  EXPECT_EQ(client.right, 422);
  EXPECT_EQ(client.bottom, 504);
  POINT origin{0, 0};
  ClientToScreen(form(), &origin);
  EXPECT_EQ(origin.x, 122);
  EXPECT_EQ(origin.y, 46);

  EXPECT_EQ(titleOf(form()), "Form1");
  EXPECT_TRUE(IsWindowVisible(form()));
  EXPECT_FALSE(IsIconic(form()));
  EXPECT_FALSE(IsZoomed(form()));
  // The standard resizable frame with title bar, control menu, minimise and maximise buttons.
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(form(), GWL_STYLE));
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(GetParent(form()), nullptr);
}

struct ControlPlace {
  const char* name;
  RECT outer;         // In the window's client area.
  POINT innerOrigin;  // Likewise; for a picture box only.
  SIZE inner;
};

class ControlPlaceTest : public Form1Test, public ::testing::WithParamInterface<ControlPlace> {};

TEST_P(ControlPlaceTest, ControlSitsAtItsRectangle) {
  const ControlPlace& place = GetParam();
  const HWND control = window_->control(place.name);
  const RECT r = rectInParent(control);
  EXPECT_EQ(r.left, place.outer.left);
  EXPECT_EQ(r.top, place.outer.top);
  EXPECT_EQ(r.right, place.outer.right);
  EXPECT_EQ(r.bottom, place.outer.bottom);
  EXPECT_TRUE(IsWindowVisible(control));
  EXPECT_TRUE(IsWindowEnabled(control));
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  EXPECT_NE(style & WS_TABSTOP, 0u);
  if (place.inner.cx != 0) {
    // The standard sunken frame, two pixels wide, around the inner area.
    EXPECT_NE(GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    RECT client;
    GetClientRect(control, &client);
    EXPECT_EQ(client.right, place.inner.cx);
    EXPECT_EQ(client.bottom, place.inner.cy);
    const POINT origin = clientOriginInParent(control);
    EXPECT_EQ(origin.x, place.innerOrigin.x);
    EXPECT_EQ(origin.y, place.innerOrigin.y);
  } else {
    // A plain push button, neither default nor cancel, without an access key.
    wchar_t className[32] = {};
    GetClassNameW(control, className, 32);
    EXPECT_EQ(lstrcmpiW(className, L"Button"), 0);
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_NE(SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON, 0);
    EXPECT_EQ(titleOf(control), "Fine color");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Form1, ControlPlaceTest,
    ::testing::Values(ControlPlace{"Picture1", {8, 8, 332, 252}, {10, 10}, {320, 240}},
                      ControlPlace{"color", {336, 8, 417, 49}, {}, {}},
                      ControlPlace{"Picture2", {8, 256, 332, 497}, {10, 258}, {320, 237}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Test, ControlsLieInTabOrder) {
  // The controls lie in tab order, so the system's own navigation agrees with the window's.
  const std::vector<HWND> order{picture1().handle(), color(), picture2().handle()};
  EXPECT_EQ(window_->tabOrder(), order);
  HWND child = GetWindow(form(), GW_CHILD);
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(child, order[i]);
    EXPECT_EQ(GetNextDlgTabItem(form(), order[i], FALSE), order[(i + 1) % order.size()]);
    child = GetWindow(child, GW_HWNDNEXT);
  }

  // Tab itself is the window suite's (tests/window).
}

TEST_F(Form1Test, FocusComesBackWithTheWindow) {
  key(VK_TAB);
  ASSERT_EQ(GetFocus(), color());
  // The focus does not make the button the default one, as a dialog would.
  EXPECT_EQ(GetWindowLongPtrW(color(), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  // The window loses the activation, as the system tells it, and the focus goes with it; when
  // the window is activated again, the focus comes back to the control that had it.
  SendMessageW(form(), WM_ACTIVATE, WA_INACTIVE, 0);
  SetFocus(nullptr);
  SendMessageW(form(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(GetFocus(), color());
  // The same when the window itself is given the focus.
  SetFocus(form());
  EXPECT_EQ(GetFocus(), color());
}

// What the window shows of its client area, its controls included, read back from its
// device context once everything is painted.
testsupport::RgbImage shownClientArea(HWND form) {
  RedrawWindow(form, nullptr, nullptr,
               RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_ERASE);
  GdiFlush();
  RECT client;
  GetClientRect(form, &client);
  const BITMAPINFO info = win32test::topDown32(client.right, client.bottom);
  void* bits = nullptr;
  const forms::win32::GdiObject<HBITMAP> bitmap(
      CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const forms::win32::MemoryDc dc(CreateCompatibleDC(nullptr));
  const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
  const HDC from = GetDC(form);
  BitBlt(dc.get(), 0, 0, client.right, client.bottom, from, 0, 0, SRCCOPY);
  ReleaseDC(form, from);
  SelectObject(dc.get(), previous);
  return win32test::pixelsOf(bitmap.get());
}

TEST_F(Form1Test, APictureBoxShowsItsFocusInsideItsFrameOnly) {
  // The window with the focus on Picture1, and then on Picture2: each box is once with and once
  // without the focus, and nothing else changes.
  SetFocus(picture1().handle());
  pump();
  const testsupport::RgbImage first = shownClientArea(form());
  SetFocus(picture2().handle());
  pump();
  const testsupport::RgbImage second = shownClientArea(form());
  ASSERT_EQ(first.width, second.width);
  ASSERT_EQ(first.height, second.height);
  // The frame of each box: its window less its inner area, in the window's client area.
  auto inFrameOf = [](HWND box, int x, int y) {
    const RECT whole = rectInParent(box);
    const POINT inner = clientOriginInParent(box);
    RECT client;
    GetClientRect(box, &client);
    const POINT p{x, y};
    const RECT innerRect{inner.x, inner.y, inner.x + client.right, inner.y + client.bottom};
    return PtInRect(&whole, p) && !PtInRect(&innerRect, p);
  };
  int changedIn1 = 0, changedIn2 = 0, changedElsewhere = 0;
  for (int y = 0; y < first.height; ++y) {
    for (int x = 0; x < first.width; ++x) {
      if (first.at(x, y) == second.at(x, y))
        continue;
      if (inFrameOf(picture1().handle(), x, y))
        ++changedIn1;
      else if (inFrameOf(picture2().handle(), x, y))
        ++changedIn2;
      else
        ++changedElsewhere;
    }
  }
  EXPECT_GT(changedIn1, 0) << "Picture1's frame does not show the focus";
  EXPECT_GT(changedIn2, 0) << "Picture2's frame does not show the focus";
  EXPECT_EQ(changedElsewhere, 0) << "the focus changes pixels outside the frames";
  // The inner areas still show their images.
  EXPECT_TRUE(sameImage(printed(picture1()), testsupport::sourcePixels()));
}

// The contrast ratio of two colours 0xRRGGBB, as WCAG defines it.
double contrastRatio(std::uint32_t a, std::uint32_t b) {
  auto luminance = [](std::uint32_t rgb) {
    auto linear = [](std::uint32_t channel) {
      const double c = channel / 255.0;
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((rgb >> 16) & 0xFF) + 0.7152 * linear((rgb >> 8) & 0xFF) +
           0.0722 * linear(rgb & 0xFF);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The system colours of a high-contrast theme with a black face and white text, for as long
// as it lives; then the colours as they were.
class HighContrastTheme {
 public:
  HighContrastTheme() {
    for (int i = 0; i < kCount; ++i)
      saved_[i] = GetSysColor(kElements[i]);
    const COLORREF theme[kCount] = {0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};
    EXPECT_TRUE(SetSysColors(kCount, kElements, theme));
  }
  ~HighContrastTheme() { SetSysColors(kCount, kElements, saved_); }
  HighContrastTheme(const HighContrastTheme&) = delete;
  HighContrastTheme& operator=(const HighContrastTheme&) = delete;

 private:
  static constexpr int kCount = 4;
  static constexpr int kElements[kCount] = {COLOR_BTNFACE, COLOR_BTNTEXT, COLOR_WINDOW,
                                            COLOR_WINDOWTEXT};
  COLORREF saved_[kCount];
};

TEST_F(Form1Test, MarksAndBoxKeepTheirContrastOnABlackFace) {
  const HighContrastTheme theme;
  Form1 form;
  FormWindow window(form, Form1::project().name);
  window.open();
  pump();
  SendMessageW(window.commandButton("color"), BM_CLICK, 0, 0);
  pump();
  ASSERT_EQ(titleOf(window.handle()), kResult);
  // Every black mark and every pixel of the red box, as the box shows them, against each pixel
  // beside it that is something else: the background, a white dot, or the box beside a mark.
  // Where each is comes from the image of the result on a background of a colour of its own.
  const RgbImage shown = printed(window.pictureBox("Picture2"));
  constexpr std::uint32_t kBackground = 0x123456, kBlack = 0x000000, kRed = 0xFF0000;
  const RgbImage where = testsupport::expectedMarkPixels(320, 237, kBackground);
  ASSERT_EQ(shown.width, where.width);
  ASSERT_EQ(shown.height, where.height);
  int marks = 0, box = 0;
  double least = 21;
  for (int y = 0; y < where.height; ++y) {
    for (int x = 0; x < where.width; ++x) {
      const std::uint32_t p = where.at(x, y);
      if (p != kBlack && p != kRed)
        continue;
      ++(p == kBlack ? marks : box);
      for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        if (where.contains(x + dx, y + dy) && where.at(x + dx, y + dy) != p)
          least = std::min(least, contrastRatio(shown.at(x, y), shown.at(x + dx, y + dy)));
      }
    }
  }
  EXPECT_GT(marks, 0);
  EXPECT_GT(box, 0);
  EXPECT_GE(least, 3.0) << "a mark or the box shows at " << least << ":1";
  std::printf("on a black face: the marks and the box show at %.2f:1 or more\n", least);
  // The button follows the theme: its face is black and its caption white.
  const RgbImage all = shownClientArea(window.handle());
  const RECT button = rectInParent(window.commandButton("color"));
  int face = 0, caption = 0;
  for (int y = button.top + 4; y < button.bottom - 4; ++y) {
    for (int x = button.left + 4; x < button.right - 4; ++x) {
      face += all.at(x, y) == 0x000000;
      caption += all.at(x, y) == 0xFFFFFF;
    }
  }
  EXPECT_GT(face, 0) << "the button's face is not the theme's";
  EXPECT_GT(caption, 0) << "the button's caption is not in the theme's colour";
}

TEST_F(Form1Test, AClickInvalidatesOnlyTheRectangleDrawnIn) {
  SendMessageW(color(), BM_CLICK, 0, 0);
  // Only the changed part of Picture2 waits to be painted, and nothing of Picture1.
  RECT update;
  ASSERT_TRUE(GetUpdateRect(picture2().handle(), &update, FALSE));
  EXPECT_EQ(update.left, 1);
  EXPECT_EQ(update.top, 1);
  EXPECT_EQ(update.right, 320);
  EXPECT_EQ(update.bottom, 236);  // The lowest visible row of samples is y = 235.
  EXPECT_FALSE(GetUpdateRect(picture1().handle(), nullptr, FALSE));
  pump();
  // The bitmap holds what the box paints.
  expectResultShown();
}

TEST_F(Form1Test, ClicksElsewhereRunNothing) {
  const HWND targets[] = {picture1().handle(), picture2().handle(), form()};
  for (HWND target : targets) {
    const LPARAM at = MAKELPARAM(50, 50);
    for (UINT message : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                         WM_RBUTTONDOWN, WM_RBUTTONUP})
      PostMessageW(target, message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, at);
    pump();
    EXPECT_EQ(titleOf(form()), "Form1");
  }
  EXPECT_EQ(pixelsOtherThan(pixelsOf(picture2().bitmap()), faceColour()), 0);
  EXPECT_TRUE(sameImage(pixelsOf(picture1().bitmap()), testsupport::sourcePixels()));
  // A click puts the focus on a picture box, and that is all it does.
  PostMessageW(picture2().handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  pump();
  EXPECT_EQ(GetFocus(), picture2().handle());
}

TEST_F(Form1Test, EnlargingTheWindowMovesNothing) {
  SetWindowPos(form(), nullptr, 0, 0, 700, 700, SWP_NOMOVE | SWP_NOZORDER);
  pump();
  const RECT p1 = rectInParent(picture1().handle()), b = rectInParent(color()),
             p2 = rectInParent(picture2().handle());
  EXPECT_EQ(p1.left, 8);
  EXPECT_EQ(p1.top, 8);
  EXPECT_EQ(b.left, 336);
  EXPECT_EQ(b.top, 8);
  EXPECT_EQ(p2.left, 8);
  EXPECT_EQ(p2.top, 256);
}

TEST_F(Form1Test, DrawingSurvivesARepaint) {
  clickColor();
  ShowWindow(form(), SW_HIDE);
  pump();
  ShowWindow(form(), SW_SHOW);
  RedrawWindow(form(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  pump();
  expectResultShown();
}

// The window at the DPI of the process, as Wine's LogPixels sets it: window-tests-dpi-N runs
// these tests again at N DPI. They work out what they expect from the DPI and the work area
// they get, so they hold on every screen.
class DisplayScaleTest : public Form1Test {
 protected:
  // The work area of the monitor that the window is on.
  static RECT workArea(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
  }

  static LOGFONTW systemFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    return metrics.lfMessageFont;
  }
  LOGFONTW buttonFont() const {
    const auto font = reinterpret_cast<HFONT>(SendMessageW(color(), WM_GETFONT, 0, 0));
    LOGFONTW shown{};
    GetObjectW(font, sizeof shown, &shown);
    return shown;
  }
  // The button shows the system's font at the DPI that the layout's factor stands for, as the
  // system gives it for that DPI.
  void expectFontOfTheLayout() const {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ASSERT_TRUE(SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0,
                                           static_cast<UINT>(window_->display().scale.dpi())));
    const LOGFONTW shown = buttonFont();
    EXPECT_EQ(shown.lfHeight, metrics.lfMessageFont.lfHeight);
    EXPECT_EQ(lstrcmpW(shown.lfFaceName, metrics.lfMessageFont.lfFaceName), 0);
  }

  // The frame that the system works out for the window's style at the DPI, around a client
  // area at (0, 0) of no size; a side reported as reaching inwards counts as none.
  static RECT frameAt(HWND window, UINT dpi) {
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                             FALSE, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)),
                             dpi);
    return {std::min(frame.left, 0L), std::min(frame.top, 0L), std::max(frame.right, 0L),
            std::max(frame.bottom, 0L)};
  }

  // The factor that the window must have at the DPI: DPI / 96 where the whole window, frame
  // included, fits the work area at it; else the largest at which it fits, never below 1.
  static double expectedFactor(HWND window, UINT dpi) {
    const RECT frame = frameAt(window, dpi);
    const double frameX = frame.right - frame.left, frameY = frame.bottom - frame.top;
    const RECT work = workArea(window);
    const double roomX = work.right - work.left - frameX, roomY = work.bottom - work.top - frameY;
    double factor = std::min(dpi / 96.0, 65536.0);
    if (atFactor(422, factor) > roomX || atFactor(504, factor) > roomY)
      factor = std::min({factor, roomX / 422, roomY / 504});
    return std::max(factor, 1.0);
  }

  // Checks the window as it is laid out at the DPI: its factor and size, the whole window
  // inside the work area, the client area where it was to go (`wanted`) as far as the work
  // area allows, the controls at their scaled places, and both boxes by nearest neighbour with
  // no colour that their pictures do not have. A DPI change that the test only tells the
  // window of leaves the frame that Wine draws as it was, and the window manager may then move
  // and size the window on its own; with `placedByTheWindow` false, its client area's size and
  // place are not checked.
  void expectLaidOutAt(UINT dpi, POINT wanted, bool placedByTheWindow = true) {
    const double factor = expectedFactor(form(), dpi);
    const forms::Scale scale = window_->display().scale;
    EXPECT_NEAR(scale.value(), factor, 1e-9) << "at " << dpi << " DPI";
    EXPECT_EQ(window_->display().dpi, dpi);

    RECT client;
    GetClientRect(form(), &client);
    if (placedByTheWindow) {
      EXPECT_EQ(client.right, atFactor(422, scale.value()));
      EXPECT_EQ(client.bottom, atFactor(504, scale.value()));
    }
    RECT whole;
    GetWindowRect(form(), &whole);
    const RECT work = workArea(form());
    EXPECT_GE(whole.left, work.left);
    EXPECT_GE(whole.top, work.top);
    EXPECT_LE(whole.right, work.right);
    EXPECT_LE(whole.bottom, work.bottom);
    // The client area is where it was asked to go, or moved just enough to bring the whole
    // window, in the frame of the DPI, inside the work area.
    POINT origin{0, 0};
    ClientToScreen(form(), &origin);
    const RECT frame = frameAt(form(), dpi);
    const long wholeWidth = client.right + frame.right - frame.left;
    const long wholeHeight = client.bottom + frame.bottom - frame.top;
    long x = wanted.x, y = wanted.y;
    x -= std::max(0L, x + frame.left + wholeWidth - work.right);
    y -= std::max(0L, y + frame.top + wholeHeight - work.bottom);
    x += std::max(0L, work.left - (x + frame.left));
    y += std::max(0L, work.top - (y + frame.top));
    if (placedByTheWindow) {
      EXPECT_EQ(origin.x, x);
      EXPECT_EQ(origin.y, y);
    }

    // Each box's inner area starts where the layout puts it and is its size scaled, rounded
    // up: the fewest device pixels that show every pixel of its picture.
    struct Box {
      PictureBoxWindow& box;
      POINT origin;
      SIZE size;
    };
    for (const Box& b :
         {Box{picture1(), {10, 10}, {320, 240}}, Box{picture2(), {10, 258}, {320, 237}}}) {
      GetClientRect(b.box.handle(), &client);
      EXPECT_EQ(client.right, std::ceil(b.size.cx * scale.value() - 1e-9));
      EXPECT_EQ(client.bottom, std::ceil(b.size.cy * scale.value() - 1e-9));
      const POINT at = clientOriginInParent(b.box.handle());
      EXPECT_EQ(at.x, atFactor(b.origin.x, scale.value()));
      EXPECT_EQ(at.y, atFactor(b.origin.y, scale.value()));
    }
    const RECT button = rectInParent(color());
    EXPECT_EQ(button.left, atFactor(336, scale.value()));
    EXPECT_EQ(button.top, atFactor(8, scale.value()));
    EXPECT_EQ(button.right - button.left, atFactor(81, scale.value()));
    EXPECT_EQ(button.bottom - button.top, atFactor(41, scale.value()));

    // The boxes keep their pixel scale.
    forms::Single width = 0;
    form_->pictureBox("Picture2").getScaleWidth(width);
    EXPECT_EQ(width, 320.0f);
    const RgbImage source = testsupport::sourcePixels();
    const RgbImage shown1 = printed(picture1());
    EXPECT_TRUE(sameImage(shown1, nearest(source, picture1())));
    EXPECT_EQ(coloursOf(shown1), coloursOf(source));
    clickColor();
    expectResultShown();
    const RgbImage marks = testsupport::expectedMarkPixels(320, 237, faceColour());
    const RgbImage shown2 = printed(picture2());
    EXPECT_TRUE(std::ranges::includes(coloursOf(marks), coloursOf(shown2)));
  }
};

TEST_F(DisplayScaleTest, WindowIsLaidOutAtTheFactorThatFits) {
  const double factor = window_->display().scale.value();
  expectLaidOutAt(forms::win32::windowDpi(form()), {atFactor(122, factor), atFactor(46, factor)});
}

TEST_F(DisplayScaleTest, ButtonShowsTheSystemFontOfTheDpi) {
  std::printf("at %u DPI: the button's font is %ld pixels high, the system's %ld\n",
              forms::win32::windowDpi(form()), buttonFont().lfHeight, systemFont().lfHeight);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(color(), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTW shown{};
  ASSERT_NE(GetObjectW(font, sizeof shown, &shown), 0);
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const forms::Scale scale = window_->display().scale;
  if (scale == forms::Scale::ofDpi(window_->display().dpi)) {
    // At the display's true scale, the font of its DPI, as the system gives it.
    EXPECT_EQ(shown.lfHeight, metrics.lfMessageFont.lfHeight);
  } else {
    // Fitted to a smaller factor, the font of the DPI that the factor stands for.
    EXPECT_EQ(shown.lfHeight, MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(scale.dpi()),
                                     static_cast<int>(window_->display().dpi)));
  }
  EXPECT_EQ(lstrcmpW(shown.lfFaceName, metrics.lfMessageFont.lfFaceName), 0);
}

TEST_F(DisplayScaleTest, TitleBarHasRoomForTheWholeResult) {
  clickColor();
  ASSERT_EQ(titleOf(form()), kResult);
  // The result, measured in the system's caption font, fits between the icon and the three
  // buttons of the title bar, at the metrics of the window's DPI.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const forms::win32::GdiObject<HFONT> font(CreateFontIndirectW(&metrics.lfCaptionFont));
  const HDC dc = GetDC(form());
  const HGDIOBJ previous = SelectObject(dc, font.get());
  SIZE text{};
  const std::wstring result = forms::win32::wide(kResult);
  GetTextExtentPoint32W(dc, result.c_str(), static_cast<int>(result.size()), &text);
  SelectObject(dc, previous);
  ReleaseDC(form(), dc);
  RECT whole;
  GetWindowRect(form(), &whole);
  const int border = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  const int room = (whole.right - whole.left) - 2 * border - GetSystemMetrics(SM_CXSMICON) -
                   3 * GetSystemMetrics(SM_CXSIZE) - 4 * GetSystemMetrics(SM_CXEDGE);
  EXPECT_GT(text.cx, 0);
  const RECT work = workArea(form());
  if (text.cx + (whole.right - whole.left) - room <= work.right - work.left) {
    EXPECT_LE(text.cx, room) << "the caption is " << text.cx << " pixels wide";
  } else {
    // A screen too narrow for the whole title: the window is as wide as the work area.
    EXPECT_EQ(whole.right - whole.left, work.right - work.left);
  }
  // Widened or not, the window lies inside the work area, and the controls stay put.
  EXPECT_GE(whole.left, work.left);
  EXPECT_LE(whole.right, work.right);
  const double factor = window_->display().scale.value();
  EXPECT_EQ(rectInParent(color()).left, atFactor(336, factor));
  EXPECT_EQ(clientOriginInParent(picture2().handle()).y, atFactor(258, factor));
}

// The columns of the part `band` of an image that hold a pixel of the colour: the first and
// the one after the last; an empty span for none.
std::pair<int, int> inkSpan(const RgbImage& image, const RECT& band, std::uint32_t colour) {
  int first = band.right, last = band.left - 1;
  for (int x = band.left; x < band.right; ++x) {
    for (int y = band.top; y < band.bottom; ++y) {
      if (image.at(x, y) == colour) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last + 1};
}

// The window's title bar as the system draws it, where Wine draws it itself (its X11 driver's
// Decorated set to N, as window-tests-caption-dpi-N runs it): the ink of the title there is as
// wide as the title drawn by the test in the caption font, so the title is neither cut nor
// shortened with an ellipsis. The title "Form1" shows that the two are drawn alike.
class WineDrawnCaptionTest : public DisplayScaleTest {
 protected:
  // The width of the title's ink in the title bar, and in the test's own drawing of it.
  std::pair<int, int> inkWidths() {
    RedrawWindow(form(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    pump();
    RECT whole;
    GetWindowRect(form(), &whole);
    TITLEBARINFO bar{};
    bar.cbSize = sizeof bar;
    EXPECT_TRUE(GetTitleBarInfo(form(), &bar));
    const int width = whole.right - whole.left, height = bar.rcTitleBar.bottom - whole.top;
    // Left of the caption buttons, which the title never reaches.
    const RECT band{bar.rcTitleBar.left - whole.left, bar.rcTitleBar.top - whole.top,
                    bar.rcTitleBar.right - whole.left - 3 * GetSystemMetrics(SM_CXSIZE), height};
    const std::uint32_t text = win32test::rgbOf(GetSysColor(COLOR_CAPTIONTEXT));
    const RgbImage shown = copied(form(), GetWindowDC(form()), width, height);
    const auto [shownFirst, shownEnd] = inkSpan(shown, band, text);

    // The title in the caption font, in the caption's colours, as wide as it needs.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
    const forms::win32::GdiObject<HFONT> font(CreateFontIndirectW(&metrics.lfCaptionFont));
    const std::wstring title = forms::win32::wide(titleOf(form()));
    const BITMAPINFO info = win32test::topDown32(4 * width, height);
    void* bits = nullptr;
    const forms::win32::GdiObject<HBITMAP> bitmap(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const forms::win32::MemoryDc dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ previousBitmap = SelectObject(dc.get(), bitmap.get());
    const HGDIOBJ previousFont = SelectObject(dc.get(), font.get());
    SetBkColor(dc.get(), GetSysColor(COLOR_ACTIVECAPTION));
    SetTextColor(dc.get(), GetSysColor(COLOR_CAPTIONTEXT));
    RECT all{0, 0, 4 * width, height};
    ExtTextOutW(dc.get(), 2, 0, ETO_OPAQUE, &all, title.c_str(), static_cast<UINT>(title.size()),
                nullptr);
    SelectObject(dc.get(), previousFont);
    SelectObject(dc.get(), previousBitmap);
    const auto [drawnFirst, drawnEnd] = inkSpan(pixelsOf(bitmap.get()), all, text);
    return {shownEnd - shownFirst, drawnEnd - drawnFirst};
  }

  // What a device context shows, `width` × `height` pixels from its top left; the context
  // is released.
  static RgbImage copied(HWND window, HDC from, int width, int height) {
    const BITMAPINFO info = win32test::topDown32(width, height);
    void* bits = nullptr;
    const forms::win32::GdiObject<HBITMAP> bitmap(
        CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const forms::win32::MemoryDc dc(CreateCompatibleDC(nullptr));
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
    BitBlt(dc.get(), 0, 0, width, height, from, 0, 0, SRCCOPY);
    ReleaseDC(window, from);
    SelectObject(dc.get(), previous);
    return pixelsOf(bitmap.get());
  }
};

TEST_F(WineDrawnCaptionTest, TitleBarShowsTheWholeResult) {
  const auto [shortShown, shortDrawn] = inkWidths();
  EXPECT_GT(shortDrawn, 0);
  EXPECT_EQ(shortShown, shortDrawn) << "the title bar does not draw the title \"Form1\" alike";
  clickColor();
  ASSERT_EQ(titleOf(form()), kResult);
  const auto [shown, drawn] = inkWidths();
  std::printf(
      "at %u DPI: the result's ink is %d pixels wide in the title bar, %d in the "
      "caption font\n",
      forms::win32::windowDpi(form()), shown, drawn);
  RECT whole;
  GetWindowRect(form(), &whole);
  const RECT work = workArea(form());
  // Where the screen is too narrow for the whole title, the window is as wide as it.
  if (whole.right - whole.left < work.right - work.left) {
    EXPECT_EQ(shown, drawn) << "the title bar cuts the result";
  }
}

TEST_F(DisplayScaleTest, WholeWindowIsMadeInsideTheWorkAreaAtAnyDpi) {
  // A window as it is built, before any window manager has seen it: at any DPI that it takes,
  // up to 16 times 96, it lies inside the work area, even where the system's own frame at that
  // DPI leaves little room for a client area.
  Form1 form;
  const FormWindow window(form, Form1::project().name);
  RECT whole;
  GetWindowRect(window.handle(), &whole);
  const RECT work = workArea(window.handle());
  EXPECT_GE(whole.left, work.left);
  EXPECT_GE(whole.top, work.top);
  EXPECT_LE(whole.right, work.right);
  EXPECT_LE(whole.bottom, work.bottom);
  RECT client;
  GetClientRect(window.handle(), &client);
  std::printf("at %u DPI: window %ld,%ld to %ld,%ld, client %ld x %ld, factor %.4f\n",
              forms::win32::windowDpi(window.handle()), whole.left, whole.top, whole.right,
              whole.bottom, client.right, client.bottom, window.display().scale.value());
}

TEST_F(DisplayScaleTest, LaysItselfOutAgainWhenItsDpiChanges) {
  // The system tells the window that it now shows at twice the DPI, as when it is moved to a
  // monitor of that scale, where it was.
  const UINT dpi = 2 * forms::win32::windowDpi(form());
  RECT suggested;
  GetWindowRect(form(), &suggested);
  SendMessageW(form(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  RECT clientAtLayout;
  GetClientRect(form(), &clientAtLayout);
  pump();
  // The window's top left where the system suggested, with the frame at the new DPI.
  const RECT frame = frameAt(form(), dpi);
  expectLaidOutAt(dpi, {suggested.left - frame.left, suggested.top - frame.top}, false);
  // Until the window manager has a say, the client area is the size of the factor.
  EXPECT_EQ(clientAtLayout.right, atFactor(422, window_->display().scale.value()));
  EXPECT_EQ(clientAtLayout.bottom, atFactor(504, window_->display().scale.value()));
  // The button's font follows.
  expectFontOfTheLayout();
}

TEST_F(DisplayScaleTest, AnswersTheSizeItTakesAtAnotherDpi) {
  const UINT dpi = 2 * forms::win32::windowDpi(form());
  SIZE size{0, 0};
  ASSERT_TRUE(SendMessageW(form(), WM_GETDPISCALEDSIZE, dpi, reinterpret_cast<LPARAM>(&size)));
  const RECT frame = frameAt(form(), dpi);
  const double factor = expectedFactor(form(), dpi);
  EXPECT_EQ(size.cx, atFactor(422, factor) + frame.right - frame.left);
  EXPECT_EQ(size.cy, atFactor(504, factor) + frame.bottom - frame.top);
}

// The other messages whose lParam points to a structure that the window fills in, posted by
// another program with a pointer that leads nowhere: the window neither faults nor changes.
TEST_F(Form1Test, ForeignSizeQuestionsChangeNothing) {
  RECT before;
  GetWindowRect(form(), &before);
  for (const UINT message : {UINT{WM_GETDPISCALEDSIZE}, UINT{WM_GETMINMAXINFO}}) {
    for (const LPARAM pointer : {LPARAM{0}, LPARAM{0x10}})
      PostMessageW(form(), message, 192, pointer);
  }
  pump();
  RECT after;
  GetWindowRect(form(), &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  clickColor();
  expectResultShown();
}

// A WM_DPICHANGED that another program posts or sends, with a rectangle that cannot be read
// or lies off the desktop, changes nothing: the window keeps its place, size and scale, and
// goes on working.
struct ForeignDpiChange {
  const char* name;
  bool posted;
  bool offTheDesktop;  // A readable rectangle far off the desktop, or else `rect` as it is.
  LPARAM rect;
};

class ForeignDpiChangeTest : public Form1Test,
                             public ::testing::WithParamInterface<ForeignDpiChange> {};

TEST_P(ForeignDpiChangeTest, ChangesNothing) {
  const ForeignDpiChange& c = GetParam();
  RECT before;
  GetWindowRect(form(), &before);
  const forms::Scale scaleBefore = window_->display().scale;
  const RECT offTheDesktop{-2000000000, -2000000000, -1999999000, -1999999000};
  const LPARAM rect = c.offTheDesktop ? reinterpret_cast<LPARAM>(&offTheDesktop) : c.rect;
  if (c.posted) {
    PostMessageW(form(), WM_DPICHANGED, MAKEWPARAM(192, 192), rect);
  } else {
    SendMessageW(form(), WM_DPICHANGED, MAKEWPARAM(192, 192), rect);
  }
  pump();
  RECT after;
  GetWindowRect(form(), &after);
  EXPECT_EQ(window_->display().scale, scaleBefore);
  EXPECT_TRUE(EqualRect(&before, &after));
  clickColor();
  expectResultShown();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ForeignDpiChangeTest,
    ::testing::Values(ForeignDpiChange{"PostedWithANullRectangle", true, false, 0x0},
                      ForeignDpiChange{"PostedWithAWildPointer", true, false, 0x10},
                      ForeignDpiChange{"PostedOffTheDesktop", true, true, 0},
                      ForeignDpiChange{"SentWithANullRectangle", false, false, 0x0},
                      ForeignDpiChange{"SentWithAWildPointer", false, false, 0x10},
                      ForeignDpiChange{"SentOffTheDesktop", false, true, 0},
                      ForeignDpiChange{"SentWithAKernelAddress", false, false,
                                       static_cast<LPARAM>(0xFFFF800000000000ull)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form1Test, WindowShowsTheProgramIcon) {
  for (auto [which, size] : {std::pair(ICON_BIG, GetSystemMetrics(SM_CXICON)),
                             std::pair(ICON_SMALL, GetSystemMetrics(SM_CXSMICON))}) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(form(), WM_GETICON, which, 0));
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof colour, &colour);
    EXPECT_EQ(colour.bmWidth, std::min(size, 32));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
}

// What a failed run leaves behind at each place is the window suite's (tests/window); here the
// report's own box and line are checked.
TEST_F(Form1Test, FailedRunIsReportedInABoxAndOnStandardError) {
  form_->faults().arm(Operation::Point, 3 * 150 + 2, forms::kFailed);
  ::testing::internal::CaptureStderr();
  {
    const ReportBoxCloser closer;
    clickColor();
  }
  const std::string error = ::testing::internal::GetCapturedStderr();

  // One modal box, owned by the window, which is disabled while it is open.
  EXPECT_EQ(reportBox.seen, 1);
  EXPECT_EQ(reportBox.title, Form1::project().name);
  EXPECT_NE(reportBox.text.find("Error 3"), std::string::npos) << reportBox.text;
  EXPECT_NE(reportBox.text.find("Call failed: "), std::string::npos) << reportBox.text;
  EXPECT_EQ(reportBox.owner, form());
  EXPECT_FALSE(reportBox.ownerEnabled);
  EXPECT_TRUE(IsWindowEnabled(form()));
  // And one line on standard error.
  EXPECT_EQ(error.rfind("fine-color: Error 3 in color_Click: Call failed: ", 0), 0u) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1);
  // The marks drawn before the error are in the bitmap.
  EXPECT_EQ(pixelsOtherThan(pixelsOf(picture2().bitmap()), faceColour()), 150);

  // The program goes on: the next click gives the full result.
  clickColor();
  expectResultShown();
  EXPECT_EQ(form_->errorsReported(), 1);
}

TEST_F(Form1Test, CloseRequestDuringARunTakesEffectAfterIt) {
  // Halfway through the scan the window is asked to close, and the run is slowed down. The
  // run does not pump messages, so the request waits.
  bool closedDuringRun = true;
  form_->faults().probe(Operation::Point, 12000, [this, &closedDuringRun] {
    PostMessageW(form(), WM_CLOSE, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    closedDuringRun = !IsWindowVisible(form());
  });
  SendMessageW(color(), BM_CLICK, 0, 0);
  EXPECT_FALSE(closedDuringRun);
  EXPECT_EQ(titleOf(form()), kResult);

  // Then the loop takes the request: the window goes, and the loop is told to end with 0.
  const HWND handle = form();
  ASSERT_TRUE(pumpUntil([&] { return quit_; }));
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(quitCode_, 0u);
}

TEST(Text, ConvertsBetweenUtf8AndUtf16) {
  using forms::win32::utf8;
  using forms::win32::wide;
  EXPECT_EQ(wide(""), L"");
  EXPECT_EQ(wide("Minx=67"), L"Minx=67");
  EXPECT_EQ(wide("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"), L"\u00E4\u20AC\U0001F600");
  EXPECT_EQ(utf8(L"\u00E4\u20AC\U0001F600"), "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80");
  // What is not valid becomes the replacement character, and nothing is lost after it.
  EXPECT_EQ(wide("a\xFF"
                 "b"),
            L"a\uFFFDb");
  EXPECT_EQ(utf8(std::wstring{L'a', wchar_t(0xD800), L'b'}),
            "a\xEF\xBF\xBD"
            "b");
}
