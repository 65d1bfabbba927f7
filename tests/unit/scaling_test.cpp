#include "forms/scaling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using forms::FrameExtents;
using forms::Pixel;
using forms::PixelRect;
using forms::Scale;
using forms::WindowPlacement;

// Form1's client area at a scale of 1.
constexpr PixelRect kClient{122, 46, 422, 504};

TEST(Scale, IsAFractionInLowestTermsAndNeverBelowOne) {
  EXPECT_EQ(Scale::ofDpi(96), Scale());
  EXPECT_EQ(Scale::ofDpi(192), Scale(2, 1));
  EXPECT_EQ(Scale::ofDpi(120).numerator(), 5);
  EXPECT_EQ(Scale::ofDpi(120).denominator(), 4);
  EXPECT_LT(Scale::ofDpi(120), Scale::ofDpi(144));
  // Below 1, or nonsense, is 1.
  EXPECT_EQ(Scale::ofDpi(72), Scale());
  EXPECT_EQ(Scale::ofDpi(0), Scale());
  EXPECT_EQ(Scale(-3, 2), Scale());
  EXPECT_EQ(Scale(3, 0), Scale());
  // Ratios as a toolkit reports them.
  EXPECT_EQ(Scale::ofRatio(1.25), Scale(5, 4));
  EXPECT_EQ(Scale::ofRatio(1.75), Scale(7, 4));
  EXPECT_EQ(Scale::ofRatio(3.0), Scale(3, 1));
  EXPECT_EQ(Scale::ofRatio(0.5), Scale());
  EXPECT_EQ(Scale::ofRatio(std::numeric_limits<double>::quiet_NaN()), Scale());
  EXPECT_EQ(Scale::ofRatio(std::numeric_limits<double>::infinity()), Scale());
  EXPECT_EQ(Scale::ofRatio(1e12), Scale(65536, 1));
  // Every DPI that a 32-bit field can hold is a factor, the absurd ones capped.
  EXPECT_EQ(Scale::ofDpi(3400), Scale(425, 12));
  EXPECT_EQ(Scale::ofDpi(4294967295), Scale(65536, 1));
  EXPECT_EQ(Scale::ofDpi(144).dpi(), 144);
}

TEST(Scale, RoundsLengthsToTheNearestDevicePixelHalvesUp) {
  struct Case {
    std::int64_t pixels;
    Scale scale;
    std::int64_t device;
  };
  const Case cases[] = {
      {422, Scale(5, 4), 528},  // 527.5
      {504, Scale(5, 4), 630},
      {422, Scale(3, 2), 633},
      {504, Scale(3, 2), 756},
      {237, Scale(7, 4), 415},  // 414.75
      {122, Scale(5, 4), 153},  // 152.5
      {320, Scale(2, 1), 640},
      {0, Scale(3, 2), 0},
      {-3, Scale(3, 2), -4},  // -4.5, rounded up
      {422, Scale::ofDpi(4294967295), 422LL * 65536},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::scaled(c.pixels, c.scale), c.device)
        << c.pixels << " at " << c.scale.numerator() << "/" << c.scale.denominator();
  }
  // A rectangle scales its origin and its size each on its own.
  EXPECT_EQ(forms::scaled(PixelRect{10, 10, 320, 240}, Scale(5, 4)), (PixelRect{13, 13, 400, 300}));
}

TEST(Scale, FindsThePicturePixelOfADevicePixelByFloor) {
  struct Case {
    std::int64_t device;
    Scale scale;
    std::int64_t pixel;
  };
  const Case cases[] = {
      {0, Scale(3, 2), 0},     {1, Scale(3, 2), 0},     {2, Scale(3, 2), 1}, {3, Scale(3, 2), 2},
      {399, Scale(5, 4), 319}, {400, Scale(5, 4), 320}, {5, Scale(2, 1), 2}, {-1, Scale(3, 2), -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::unscaled(c.device, c.scale), c.pixel) << c.device;
    // The first device pixel of each picture pixel shows it, and the one before does not.
    const std::int64_t first = forms::firstShowing(c.pixel, c.scale);
    EXPECT_EQ(forms::unscaled(first, c.scale), c.pixel) << c.pixel;
    EXPECT_EQ(forms::unscaled(first - 1, c.scale), c.pixel - 1) << c.pixel;
  }
}

TEST(KeptInside, MovesTheWindowJustEnough) {
  const forms::FrameExtents frame{8, 31, 8, 8};
  const PixelRect work{0, 0, 1024, 768};
  // Inside already: nothing moves.
  EXPECT_EQ(forms::keptInside(kClient, frame, work), kClient);
  // Over the right and bottom edges, as a suggested place can be.
  EXPECT_EQ(forms::keptInside({900, 700, 422, 504}, frame, work), (PixelRect{594, 256, 422, 504}));
  // Over the left and top edges.
  EXPECT_EQ(forms::keptInside({-50, 0, 422, 504}, frame, work), (PixelRect{8, 31, 422, 504}));
}

struct Placement {
  const char* name;
  Scale display;
  FrameExtents frame;
  PixelRect workArea;
  WindowPlacement expected;
};

void PrintTo(const Placement& p, std::ostream* os) {
  *os << p.name;
}

class PlaceWindowTest : public ::testing::TestWithParam<Placement> {};

TEST_P(PlaceWindowTest, GivesTheFactorAndTheClientArea) {
  const Placement& p = GetParam();
  const WindowPlacement got = forms::placeWindow(kClient, p.display, p.frame, p.workArea);
  EXPECT_EQ(got.scale.numerator(), p.expected.scale.numerator());
  EXPECT_EQ(got.scale.denominator(), p.expected.scale.denominator());
  EXPECT_EQ(got.client, p.expected.client) << got.client.left << "," << got.client.top << " "
                                           << got.client.width << "x" << got.client.height;
}

// Whatever the display, the work area and the frame, the window lies inside the work area,
// its top left at least; and where it fits at all, it does not fit at any larger factor.
TEST_P(PlaceWindowTest, LeavesTheWholeWindowInsideTheWorkArea) {
  const Placement& p = GetParam();
  const WindowPlacement got = forms::placeWindow(kClient, p.display, p.frame, p.workArea);
  // In 64 bits: the frames of the absurd cases are as large as an int can be.
  using Long = std::int64_t;
  const Long left = got.client.left, top = got.client.top;
  const Long right = left + got.client.width, bottom = top + got.client.height;
  const Long frameX = Long{p.frame.left} + p.frame.right,
             frameY = Long{p.frame.top} + p.frame.bottom;
  const PixelRect& w = p.workArea;
  EXPECT_GE(left - p.frame.left, w.left);
  EXPECT_GE(top - p.frame.top, w.top);
  const bool fits = kClient.width + frameX <= w.width && kClient.height + frameY <= w.height;
  if (frameX <= w.width && frameY <= w.height) {
    EXPECT_LE(right + p.frame.right, Long{w.left} + w.width);
    EXPECT_LE(bottom + p.frame.bottom, Long{w.top} + w.height);
  }
  if (!fits)
    return;  // Not even at a factor of 1: cut to the work area.
  EXPECT_LE(got.scale, p.display);
  if (got.scale < p.display) {
    // The factor is the largest at which the client area, before rounding, fits: one of its
    // sides fills the room exactly.
    EXPECT_TRUE(got.client.width + frameX == w.width || got.client.height + frameY == w.height);
  }
}

const FrameExtents kFrame96{8, 31, 8, 8};
const FrameExtents kFrame192{16, 62, 16, 16};
const PixelRect kLarge{0, 0, 1920, 1080};

INSTANTIATE_TEST_SUITE_P(
    Form1, PlaceWindowTest,
    ::testing::Values(
        // At a factor of 1 nothing changes.
        Placement{"Factor1", Scale(), kFrame96, kLarge, {Scale(), kClient}},
        // The true factor where the window fits.
        Placement{"Dpi120",
                  Scale::ofDpi(120),
                  {10, 38, 10, 10},
                  kLarge,
                  {Scale(5, 4), {153, 58, 528, 630}}},
        Placement{"Dpi144",
                  Scale::ofDpi(144),
                  {12, 46, 12, 12},
                  kLarge,
                  {Scale(3, 2), {183, 69, 633, 756}}},
        Placement{"Dpi168",
                  Scale::ofDpi(168),
                  {14, 54, 14, 14},
                  kLarge,
                  {Scale(7, 4), {214, 81, 739, 882}}},
        Placement{"Dpi192OnALargeScreen",
                  Scale(2, 1),
                  kFrame192,
                  {0, 0, 1600, 1200},
                  {Scale(2, 1), {244, 92, 844, 1008}}},
        // Too tall at 200 %: the largest factor at which it fits, and moved up to fit.
        Placement{"Dpi192On1024x768",
                  Scale(2, 1),
                  kFrame192,
                  {0, 0, 1024, 768},
                  {Scale(115, 84), {167, 62, 578, 690}}},
        Placement{"Dpi192On1920x1080WithATaskbar",
                  Scale(2, 1),
                  kFrame192,
                  {0, 0, 1920, 1032},
                  {Scale(53, 28), {231, 62, 799, 954}}},
        // Too wide rather than too tall.
        Placement{"Dpi288OnAWideStrip",
                  Scale(3, 1),
                  kFrame192,
                  {0, 0, 800, 4000},
                  {Scale(384, 211), {16, 84, 768, 917}}},
        // A work area that starts below a taskbar at the top: the window moves down into it.
        Placement{"BelowATopTaskbar",
                  Scale(),
                  kFrame96,
                  {0, 40, 1280, 984},
                  {Scale(), {122, 71, 422, 504}}},
        // A work area on a second monitor to the left of the first one.
        Placement{"OnAMonitorLeftOfTheFirst",
                  Scale(),
                  kFrame96,
                  {-1280, 0, 1280, 1024},
                  {Scale(), {-8 - 422, 46, 422, 504}}},
        // Smaller than the window at a factor of 1: the factor stays 1, and the window is cut
        // to the work area.
        Placement{"SmallerThanTheWindow",
                  Scale(3, 2),
                  {4, 20, 4, 4},
                  {0, 0, 400, 300},
                  {Scale(), {4, 20, 392, 276}}},
        // A frame reported as reaching inwards counts as none.
        Placement{"NegativeFrame", Scale(), {-5, -5, -5, -5}, {0, 0, 800, 600}, {Scale(), kClient}},
        // The DPIs that a registry can be made to hold, however absurd.
        Placement{"LogPixels3400",
                  Scale::ofDpi(3400),
                  kFrame192,
                  {0, 0, 1600, 1200},
                  {Scale(187, 84), {272, 62, 939, 1122}}},
        Placement{"LogPixels10000",
                  Scale::ofDpi(10000),
                  kFrame192,
                  {0, 0, 1600, 1200},
                  {Scale(187, 84), {272, 62, 939, 1122}}},
        Placement{"LogPixels2147483647",
                  Scale::ofDpi(2147483647),
                  kFrame192,
                  {0, 0, 1600, 1200},
                  {Scale(187, 84), {272, 62, 939, 1122}}},
        Placement{"LogPixels4294967295",
                  Scale::ofDpi(4294967295),
                  {0, 0, 0, 0},
                  {0, 0, 1600, 1200},
                  {Scale(50, 21), {290, 0, 1005, 1200}}},
        // A frame that the system works out with overflowed metrics: nothing overflows here.
        Placement{"HugeFrame",
                  Scale::ofDpi(4294967295),
                  {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
                  {0, 0, 1600, 1200},
                  {Scale(), {INT_MAX, INT_MAX, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of 3 × 2 pixels, each its own colour.
const Pixel kTiny[] = {1, 2, 3, 4, 5, 6};
const forms::PixelView kTinyView{kTiny, 3, 3, 2};

std::vector<Pixel> drawn(Scale scale, const PixelRect& area) {
  std::vector<Pixel> out(static_cast<std::size_t>(area.width) * area.height, 0);
  forms::drawScaled(kTinyView, scale, area, out.data(), area.width, 9);
  return out;
}

TEST(DrawScaled, CopiesAtAFactorOfOne) {
  EXPECT_EQ(drawn(Scale(), {0, 0, 3, 2}), (std::vector<Pixel>{1, 2, 3, 4, 5, 6}));
}

TEST(DrawScaled, MakesEveryPixelASquareAtAWholeFactor) {
  EXPECT_EQ(drawn(Scale(2, 1), {0, 0, 6, 4}), (std::vector<Pixel>{1, 1, 2, 2, 3, 3,  //
                                                                  1, 1, 2, 2, 3, 3,  //
                                                                  4, 4, 5, 5, 6, 6,  //
                                                                  4, 4, 5, 5, 6, 6}));
}

TEST(DrawScaled, TakesTheFloorOfEachDevicePixelAtAFractionalFactor) {
  // At 3/2, device columns 0 to 4 show columns 0, 0, 1, 2, 2 and rows 0 to 2 show rows 0, 0, 1.
  EXPECT_EQ(drawn(Scale(3, 2), {0, 0, 5, 3}), (std::vector<Pixel>{1, 1, 2, 3, 3,  //
                                                                  1, 1, 2, 3, 3,  //
                                                                  4, 4, 5, 6, 6}));
  // A part of the area alone gives the same pixels as the whole does there.
  EXPECT_EQ(drawn(Scale(3, 2), {2, 1, 2, 2}), (std::vector<Pixel>{2, 3, 5, 6}));
}

TEST(DrawScaled, GivesWhatLiesBeyondThePictureTheOtherColour) {
  EXPECT_EQ(drawn(Scale(), {2, 1, 2, 2}), (std::vector<Pixel>{6, 9, 9, 9}));
  EXPECT_EQ(drawn(Scale(), {-1, 0, 2, 1}), (std::vector<Pixel>{9, 1}));
}

}  // namespace

namespace {

struct Expressible {
  const char* name;
  Scale fitted, ratio;
  Scale factor;
  std::int64_t width, height;  // The client area at the factor, in device pixels.
};

void PrintTo(const Expressible& e, std::ostream* os) {
  *os << e.name;
}

class ExpressibleFactor : public ::testing::TestWithParam<Expressible> {};

// The factor is the largest up to the fitted one at which both sizes are whole logical pixels;
// the sizes were worked out by hand from the breakpoints (2d - 1) / (2 × length).
TEST_P(ExpressibleFactor, IsTheLargestAtWhichBothSizesAreWholeLogicalPixels) {
  const Expressible& c = GetParam();
  const Scale factor = forms::expressibleFactor(422, 504, c.fitted, c.ratio);
  EXPECT_EQ(factor, c.factor);
  EXPECT_EQ(forms::scaled(422, factor), c.width);
  EXPECT_EQ(forms::scaled(504, factor), c.height);
  // Every factor between it and the fitted one gives the same sizes, or a size that is no whole
  // number of logical pixels.
  auto whole = [&](std::int64_t device) {
    for (std::int64_t n = 0; n <= device; ++n) {
      if (forms::scaled(n, c.ratio) == device)
        return true;
    }
    return false;
  };
  EXPECT_TRUE(whole(c.width) && whole(c.height));
  for (std::int64_t step = 1; step < 2000; ++step) {
    const Scale between(factor.numerator() * 2000 * c.fitted.denominator() +
                            step * (c.fitted.numerator() * factor.denominator() -
                                    factor.numerator() * c.fitted.denominator()),
                        2000 * factor.denominator() * c.fitted.denominator());
    if (between <= factor || c.fitted < between ||
        (forms::scaled(422, between) == c.width && forms::scaled(504, between) == c.height))
      continue;
    EXPECT_FALSE(whole(forms::scaled(422, between)) && whole(forms::scaled(504, between)))
        << "at " << between.value();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpressibleFactor,
    ::testing::Values(
        // At the true factor every size is whole.
        Expressible{"TrueFactor", Scale(3, 2), Scale(3, 2), Scale(3, 2), 633, 756},
        // 764 device pixels high on a screen of 768 with a frame of 2 on each side.
        Expressible{"Twice", Scale(191, 126), Scale(2, 1), Scale(191, 126), 640, 764},
        Expressible{"ThreeTimes", Scale(191, 126), Scale(3, 1), Scale(1271, 844), 636, 759},
        Expressible{"TwoAndAHalf", Scale(191, 126), Scale(5, 2), Scale(1525, 1008), 638, 763},
        Expressible{"TwoAndAHalfOn1080", Scale(269, 126), Scale(5, 2), Scale(307, 144), 900, 1075},
        Expressible{"OneAndAHalfUnderATitleBar", Scale(743, 504), Scale(3, 2), Scale(1241, 844),
                    621, 741}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
