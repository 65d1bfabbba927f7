// Window tests of the Win32 realisation: the real Form1 on the screen that Wine gives it, with
// its child windows, its device-independent bitmaps and its message loop, driven with the
// messages that the system sends for clicks and keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "forms/errors.h"
#include "forms/win32/platform.h"
#include "forms/win32/text.h"
#include "forms/win32/window.h"
#include "tests/support/expected_pixels.h"
#include "tests/win32/screen.h"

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

// The image with every pixel made a square of `scale` × `scale` pixels.
RgbImage enlarged(const RgbImage& image, int scale) {
  RgbImage big(image.width * scale, image.height * scale, 0);
  for (int y = 0; y < big.height; ++y) {
    for (int x = 0; x < big.width; ++x)
      big.set(x, y, image.at(x / scale, y / scale));
  }
  return big;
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
    EXPECT_TRUE(sameImage(printed(picture2()), enlarged(expected, picture2().scale())))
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

TEST_F(Form1Test, ScalesAsAWholeAtTwiceTheDpi) {
  // The system tells the window that it now shows at 192 DPI, as when it is moved to a
  // monitor of twice the scale.
  RECT suggested;
  GetWindowRect(form(), &suggested);
  SendMessageW(form(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
  pump();
  EXPECT_EQ(window_->display().scale, 2);

  RECT client;
  GetClientRect(form(), &client);
  EXPECT_EQ(client.right, 844);
  EXPECT_EQ(client.bottom, 1008);
  GetClientRect(picture1().handle(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 480);
  GetClientRect(picture2().handle(), &client);
  EXPECT_EQ(client.right, 640);
  EXPECT_EQ(client.bottom, 474);
  EXPECT_EQ(clientOriginInParent(picture1().handle()).x, 20);
  EXPECT_EQ(clientOriginInParent(picture2().handle()).y, 516);
  const RECT button = rectInParent(color());
  EXPECT_EQ(button.left, 672);
  EXPECT_EQ(button.right - button.left, 162);
  EXPECT_EQ(button.bottom - button.top, 82);

  // The boxes keep their pixel scale, and every pixel is drawn as a sharp 2 × 2 block.
  forms::Single width = 0;
  form_->pictureBox("Picture2").getScaleWidth(width);
  EXPECT_EQ(width, 320.0f);
  EXPECT_TRUE(sameImage(printed(picture1()), enlarged(testsupport::sourcePixels(), 2)));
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
  EXPECT_EQ(window_->display().scale, 1);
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
