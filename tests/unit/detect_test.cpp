#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/picture.h"
#include "detect/color_click.h"
#include "tests/support/bitmap.h"
#include "tests/support/fake_form.h"

namespace {

using fake::Call;
using fake::FakeForm;
using fake::Op;
using forms::Colour;
using forms::Single;

constexpr Colour kBlack = 0;
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kRed = 0x0000FF;
constexpr Colour kBackground = 0xFF8000;

std::vector<Call> callsOf(const FakeForm& form, Op op) {
  std::vector<Call> out;
  std::copy_if(form.recorder.log.begin(), form.recorder.log.end(), std::back_inserter(out),
               [op](const Call& c) { return c.op == op; });
  return out;
}

void serveSourcePicture(FakeForm& form) {
  static const testsupport::Bitmap picture(assets::sourcePictureBmp());
  form.picture1.colourAt = [](Single x, Single y) {
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    return ix >= 0 && ix < 320 && iy >= 0 && iy < 240 ? picture.value(ix, iy) : -1;
  };
}

// A small area whose only red pixels are the given ones.
void serveRedAt(FakeForm& form, Single width, Single height, std::vector<std::pair<int, int>> red) {
  form.picture1.widths = {width};
  form.picture1.heights = {height};
  form.picture1.colourAt = [red](Single x, Single y) {
    const std::pair<int, int> p{static_cast<int>(x), static_cast<int>(y)};
    return std::find(red.begin(), red.end(), p) != red.end() ? kRed : kBackground;
  };
}

Call line(Single x1, Single y1, Single x2, Single y2) {
  return {"Picture2", Op::Line, x1, y1, x2, y2, kRed, forms::kLinePlain};
}

TEST(Detect, SourcePictureGivesTheKnownResult) {
  FakeForm form;
  serveSourcePicture(form);
  detect::color_Click(form);

  EXPECT_EQ(form.caption, "Minx=67 Maxx=124 Miny=121 Maxy=178");
  EXPECT_EQ(form.minx, 67);
  EXPECT_EQ(form.maxx, 124);
  EXPECT_EQ(form.miny, 121);
  EXPECT_EQ(form.maxy, 178);

  // Every sample is marked, row by row from the top and left to right within a row.
  const auto marks = callsOf(form, Op::PSet);
  ASSERT_EQ(marks.size(), 8560u);
  std::map<int, std::vector<int>> blackByRow;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Call& m = marks[i];
    EXPECT_EQ(m.x1, static_cast<Single>(1 + 3 * (i % 107)));
    EXPECT_EQ(m.y1, static_cast<Single>(1 + 3 * (i / 107)));
    EXPECT_EQ(m.option, forms::kPSetPlain);
    ASSERT_TRUE(m.colour == kBlack || m.colour == kWhite);
    if (m.colour == kBlack)
      blackByRow[static_cast<int>(m.y1)].push_back(static_cast<int>(m.x1));
  }

  // Red samples by row: first x, last x and count; every sampled column between is red.
  const std::map<int, std::array<int, 3>> expected = {
      {121, {85, 109, 9}},  {124, {79, 112, 12}}, {127, {76, 115, 14}}, {130, {73, 118, 16}},
      {133, {73, 121, 17}}, {136, {70, 121, 18}}, {139, {70, 124, 19}}, {142, {67, 124, 20}},
      {145, {67, 124, 20}}, {148, {67, 124, 20}}, {151, {67, 124, 20}}, {154, {67, 124, 20}},
      {157, {70, 124, 19}}, {160, {70, 121, 18}}, {163, {73, 121, 17}}, {166, {73, 118, 16}},
      {169, {76, 115, 14}}, {172, {79, 115, 13}}, {175, {82, 109, 10}}, {178, {91, 103, 5}}};
  std::size_t total = 0;
  ASSERT_EQ(blackByRow.size(), expected.size());
  for (const auto& [y, xs] : blackByRow) {
    SCOPED_TRACE(y);
    ASSERT_TRUE(expected.count(y));
    const auto [first, last, count] = expected.at(y);
    ASSERT_EQ(xs.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(xs[i], first + 3 * i);
    EXPECT_EQ(xs.back(), last);
    total += xs.size();
  }
  EXPECT_EQ(total, 317u);

  const std::vector<Call> lines = callsOf(form, Op::Line);
  EXPECT_EQ(lines, (std::vector<Call>{line(67, 121, 124, 121), line(124, 121, 124, 178),
                                      line(67, 178, 124, 178), line(67, 121, 67, 178)}));
  EXPECT_EQ(form.heldAnywhere(), 0);
}

TEST(Detect, CallsComeInTheirOrderWithThreeReadsPerSample) {
  // A 5 × 5 area is sampled at x, y = 1 and 4; only (4, 1) is red.
  FakeForm form;
  serveRedAt(form, 5, 5, {{4, 1}});
  detect::color_Click(form);

  auto dim = [](Op op) { return Call{"Picture1", op, 5}; };
  auto point = [](Single x, Single y, Colour c) {
    return Call{"Picture1", Op::Point, x, y, 0, 0, c};
  };
  auto mark = [](Single x, Single y, Colour c) {
    return Call{"Picture2", Op::PSet, x, y, 0, 0, c, forms::kPSetPlain};
  };
  std::vector<Call> expected = {dim(Op::ScaleWidth), dim(Op::ScaleHeight), dim(Op::ScaleHeight)};
  for (int y : {1, 4}) {
    expected.push_back(dim(Op::ScaleWidth));
    for (int x : {1, 4}) {
      const bool red = x == 4 && y == 1;
      const Colour c = red ? kRed : kBackground;
      for (int i = 0; i < 3; ++i)
        expected.push_back(point(x, y, c));
      expected.push_back(mark(x, y, red ? kBlack : kWhite));
    }
  }
  for (const Call& c : {line(4, 1, 4, 1), line(4, 1, 4, 1), line(4, 1, 4, 1), line(4, 1, 4, 1)}) {
    expected.push_back(c);
  }
  expected.push_back({"Form1", Op::Caption, 0, 0, 0, 0, 0, 0, "Minx=4 Maxx=4 Miny=1 Maxy=1"});
  EXPECT_EQ(form.recorder.log, expected);
}

TEST(Detect, NoRedSampleLeavesTheStartValuesAndFramesTheArea) {
  FakeForm form;
  serveRedAt(form, 320, 240, {});
  detect::color_Click(form);
  EXPECT_EQ(form.caption, "Minx=320 Maxx=0 Miny=240 Maxy=0");
  const auto marks = callsOf(form, Op::PSet);
  EXPECT_EQ(marks.size(), 8560u);
  EXPECT_TRUE(
      std::all_of(marks.begin(), marks.end(), [](const Call& c) { return c.colour == kWhite; }));
  EXPECT_EQ(callsOf(form, Op::Line),
            (std::vector<Call>{line(320, 240, 0, 240), line(0, 240, 0, 0), line(320, 0, 0, 0),
                               line(320, 240, 320, 0)}));
}

TEST(Detect, TinyAreasSampleNothingOrAlmostNothing) {
  struct Case {
    Single width, height;
    int widthReads, samples;
    const char* caption;
  };
  const Case cases[] = {
      {320, 1, 1, 0, "Minx=320 Maxx=0 Miny=1 Maxy=0"},    // Row bound 0: no row at all.
      {320, 0, 1, 0, "Minx=320 Maxx=0 Miny=0 Maxy=0"},    // Row bound -1.
      {1, 240, 81, 0, "Minx=1 Maxx=0 Miny=240 Maxy=0"},   // Column bound 0, read every row.
      {2, 2, 2, 1, "Minx=1 Maxx=1 Miny=1 Maxy=1"},        // The one sample (1, 1), red.
      {4.4f, 1.6f, 2, 1, "Minx=1 Maxx=1 Miny=1 Maxy=1"},  // Fractions round: 4 and 2.
      {-3, -3, 1, 0, "Minx=-3 Maxx=0 Miny=-3 Maxy=0"},    // Negative sizes sample nothing.
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    FakeForm form;
    serveRedAt(form, c.width, c.height, {{1, 1}});
    detect::color_Click(form);
    EXPECT_EQ(form.recorder.count(Op::ScaleWidth), c.widthReads);
    EXPECT_EQ(form.recorder.count(Op::ScaleHeight), 2);
    EXPECT_EQ(form.recorder.count(Op::PSet), c.samples);
    EXPECT_EQ(form.recorder.count(Op::Point), 3 * c.samples);
    EXPECT_EQ(form.caption, c.caption);
  }
}

TEST(Detect, SamplesStopAtTheLastGridPointInsideTheBounds) {
  // 8 wide: columns 1, 4 and 7 (bound 7); 7 high: rows 1 and 4 (bound 6).
  FakeForm form;
  serveRedAt(form, 8, 7, {{7, 4}, {0, 0}, {7, 6}});
  detect::color_Click(form);
  const auto marks = callsOf(form, Op::PSet);
  std::vector<std::pair<Single, Single>> where;
  for (const Call& m : marks)
    where.emplace_back(m.x1, m.y1);
  EXPECT_EQ(where, (std::vector<std::pair<Single, Single>>{
                       {1, 1}, {4, 1}, {7, 1}, {1, 4}, {4, 4}, {7, 4}}));
  EXPECT_EQ(form.caption, "Minx=7 Maxx=7 Miny=4 Maxy=4");
}

TEST(Detect, ClassifiesByThresholdsOnSignedComponents) {
  struct Case {
    Colour colour;
    bool red;
  };
  const Case cases[] = {
      {0x000000C8, false},                      // r = 200
      {0x000000C9, true},                       // r = 201
      {0x000032FF, false},                      // g = 50
      {0x000031FF, true},                       // g = 49
      {0x003200FF, false},                      // b = 50
      {0x003100FF, true},                       // b = 49
      {-1, true},                               // Truncated quotients: r = 255, g = 0, b = 0.
      {0x010000FF, false},                      // Blue is not masked: b = 256.
      {static_cast<Colour>(0xFF0000FF), true},  // b = -255, g = 1: both below 50.
      {static_cast<Colour>(0x800000C9), true},  // The most negative blue still counts as low.
      {0x00FF8000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    FakeForm form;
    form.picture1.widths = {2};
    form.picture1.heights = {2};
    form.picture1.colourAt = [&c](Single, Single) { return c.colour; };
    detect::color_Click(form);
    const auto marks = callsOf(form, Op::PSet);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].colour, c.red ? kBlack : kWhite);
    EXPECT_EQ(form.caption, c.red ? "Minx=1 Maxx=1 Miny=1 Maxy=1" : "Minx=2 Maxx=0 Miny=2 Maxy=0");
  }
}

TEST(Detect, BoundsKeepTheExtremesOfAllRedSamples) {
  FakeForm form;
  serveRedAt(form, 40, 30, {{22, 4}, {7, 13}, {31, 25}, {13, 28}, {16, 16}});
  detect::color_Click(form);
  EXPECT_EQ(form.caption, "Minx=7 Maxx=31 Miny=4 Maxy=28");
  EXPECT_EQ(callsOf(form, Op::Line), (std::vector<Call>{line(7, 4, 31, 4), line(31, 4, 31, 28),
                                                        line(7, 28, 31, 28), line(7, 4, 7, 28)}));
}

struct FailureCase {
  const char* name;
  fake::Failure failure;
  // The fields after the failed run: -7 marks a field that was never written.
  forms::Integer minx, miny, maxx, maxy;
  int marks;  // PSet calls that succeeded before the failure.
};

TEST(Detect, AFailedCallEndsTheRunAndReleasesEverything) {
  // The area is 320 × 240 with one red pixel at (7, 4); a row holds 107 samples.
  const FailureCase cases[] = {
      {"first call", {Op::ScaleWidth, 1, forms::kFailed}, -7, -7, -7, -7, 0},
      {"start height", {Op::ScaleHeight, 1, forms::kFailed}, 320, -7, -7, -7, 0},
      {"row bound", {Op::ScaleHeight, 2, forms::kInvalidArgument}, 320, 240, 0, 0, 0},
      {"column bound, row 3", {Op::ScaleWidth, 4, -1234}, 7, 4, 7, 4, 214},
      {"mid-scan read", {Op::Point, 3 * 150 + 2, forms::kFailed}, 7, 4, 7, 4, 150},
      {"mid-scan mark", {Op::PSet, 200, forms::kFailed}, 7, 4, 7, 4, 199},
      {"a line", {Op::Line, 3, forms::kFailed}, 7, 4, 7, 4, 8560},
      {"the caption", {Op::Caption, 1, forms::kOutOfMemory}, 7, 4, 7, 4, 8560},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeForm form;
    serveRedAt(form, 320, 240, {{7, 4}});
    form.recorder.failure = c.failure;
    try {
      detect::color_Click(form);
      ADD_FAILURE() << "no error raised";
    } catch (const forms::CallFailedError& e) {
      EXPECT_EQ(e.status(), c.failure.status);
      EXPECT_EQ(form.recorder.log.back().op, c.failure.op);
      EXPECT_EQ(e.object(), form.recorder.log.back().object);
    }
    EXPECT_EQ(form.minx, c.minx);
    EXPECT_EQ(form.miny, c.miny);
    EXPECT_EQ(form.maxx, c.maxx);
    EXPECT_EQ(form.maxy, c.maxy);
    const int psets = form.recorder.count(Op::PSet);
    EXPECT_EQ(psets - (c.failure.op == Op::PSet ? 1 : 0), c.marks);
    // The run stops at the failed call: nothing is logged after it.
    EXPECT_EQ(form.recorder.count(c.failure.op), c.failure.nth);
    EXPECT_EQ(form.caption, "Form1");
    EXPECT_EQ(form.heldAnywhere(), 0);
  }
}

TEST(Detect, ReferencesAreHeldDuringARunAndNoneAfterIt) {
  FakeForm form;
  serveRedAt(form, 5, 5, {});
  int maxBoxRefs = 0, windowRefsDuringCalls = 0;
  form.picture1.colourAt = [&](Single, Single) {
    maxBoxRefs = std::max(maxBoxRefs, form.picture1.held + form.picture2.held);
    windowRefsDuringCalls = form.held;
    return kBackground;
  };
  detect::color_Click(form);
  EXPECT_EQ(maxBoxRefs, 1);  // One control reference at a time, for one call.
  EXPECT_EQ(windowRefsDuringCalls, 1);
  EXPECT_EQ(form.heldAnywhere(), 0);
}

TEST(Detect, UnfittingDimensionsRaiseTheOverflowError) {
  struct Case {
    const char* name;
    std::vector<Single> widths, heights;
    forms::Integer minx, miny;  // After the error; -7 is unwritten.
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"width 32768", {32768}, {240}, -7, -7},
      {"width 32767.5 rounds up", {32767.5f}, {240}, -7, -7},
      {"height 32768", {320}, {32768}, 320, -7},
      {"width below -32768", {-32769}, {240}, -7, -7},
      {"infinite width", {inf}, {240}, -7, -7},
      {"infinite height", {320}, {-inf}, 320, -7},
      {"NaN width", {std::numeric_limits<float>::quiet_NaN()}, {240}, -7, -7},
      {"row bound beyond a Long", {320}, {240, 3e9f}, 320, 240},
      {"column bound beyond a Long", {320, -3e9f}, {240}, 320, 240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeForm form;
    form.picture1.widths = c.widths;
    form.picture1.heights = c.heights;
    EXPECT_THROW(detect::color_Click(form), forms::OverflowError);
    EXPECT_EQ(form.minx, c.minx);
    EXPECT_EQ(form.miny, c.miny);
    EXPECT_EQ(form.recorder.count(Op::PSet), 0);
    EXPECT_EQ(form.heldAnywhere(), 0);
  }
}

TEST(Detect, ACounterThatNoLongerFitsTheFieldRaisesTheOverflowError) {
  // The width grows after the start values: a red sample at x = 32770 cannot be stored.
  FakeForm form;
  form.picture1.widths = {320, 40000};
  form.picture1.heights = {2};
  form.picture1.colourAt = [](Single x, Single) { return x >= 32770 ? kRed : kBackground; };
  EXPECT_THROW(detect::color_Click(form), forms::OverflowError);
  EXPECT_EQ(form.minx, 320);
  EXPECT_EQ(form.recorder.count(Op::PSet), 10923);  // x = 1 … 32767 were marked.
}

TEST(Detect, SignallingNaNBoundRaisesTheFloatingPointError) {
  const float snan = std::numeric_limits<float>::signaling_NaN();
  {
    SCOPED_TRACE("row bound");
    FakeForm form;
    form.picture1.heights = {240, snan};
    EXPECT_THROW(detect::color_Click(form), forms::FloatingPointError);
    EXPECT_EQ(form.maxy, 0);
    EXPECT_EQ(form.recorder.count(Op::ScaleWidth), 1);
  }
  {
    SCOPED_TRACE("column bound of the second row");
    FakeForm form;
    form.picture1.widths = {320, 320, snan};
    EXPECT_THROW(detect::color_Click(form), forms::FloatingPointError);
    EXPECT_EQ(form.recorder.count(Op::PSet), 107);
    EXPECT_EQ(form.heldAnywhere(), 0);
  }
}

TEST(Detect, ASecondRunStartsAfresh) {
  FakeForm form;
  serveRedAt(form, 20, 20, {{4, 4}});
  detect::color_Click(form);
  EXPECT_EQ(form.caption, "Minx=4 Maxx=4 Miny=4 Maxy=4");

  // Values written between runs, and the red pixel gone: nothing of the first run remains.
  form.minx = 1;
  form.maxy = 1000;
  serveRedAt(form, 20, 20, {});
  detect::color_Click(form);
  EXPECT_EQ(form.caption, "Minx=20 Maxx=0 Miny=20 Maxy=0");

  serveSourcePicture(form);
  form.picture1.widths = {320};
  form.picture1.heights = {240};
  detect::color_Click(form);
  detect::color_Click(form);
  EXPECT_EQ(form.caption, "Minx=67 Maxx=124 Miny=121 Maxy=178");
  EXPECT_EQ(form.heldAnywhere(), 0);
}

}  // namespace
