#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "forms/convert.h"
#include "forms/fpcheck.h"

namespace {

using forms::Integer;
using forms::Long;
using forms::Single;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kQuietNaN = std::numeric_limits<float>::quiet_NaN();

TEST(Convert, SingleToIntegerRoundsHalvesToEvenAndChecksTheRange) {
  struct Case {
    Single in;
    std::optional<Integer> out;  // Nothing: the overflow error.
  };
  const Case cases[] = {
      {0.0f, 0},      {1.4f, 1},           {1.5f, 2},           {2.5f, 2},         {-0.5f, 0},
      {-1.5f, -2},    {-2.6f, -3},         {32767.0f, 32767},   {32767.4f, 32767}, {32767.5f, {}},
      {32768.0f, {}}, {-32768.0f, -32768}, {-32768.5f, -32768}, {-32768.75f, {}},  {kInf, {}},
      {-kInf, {}},    {kQuietNaN, {}},     {1e30f, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    if (c.out) {
      EXPECT_EQ(forms::toInteger(c.in), *c.out);
    } else {
      EXPECT_THROW(forms::toInteger(c.in), forms::OverflowError);
    }
  }
}

TEST(Convert, DoubleToLongChecksTheRange) {
  EXPECT_EQ(forms::toLong(2147483647.0), 2147483647);
  EXPECT_EQ(forms::toLong(-2147483648.5), -2147483647 - 1);
  EXPECT_EQ(forms::toLong(238.5), 238);
  EXPECT_THROW(forms::toLong(2147483647.5), forms::OverflowError);
  EXPECT_THROW(forms::toLong(-2147483649.0), forms::OverflowError);
  EXPECT_THROW(forms::toLong(std::nan("")), forms::OverflowError);
}

TEST(Convert, LongToIntegerAndCounterStepAreChecked) {
  EXPECT_EQ(forms::toInteger(Long{32767}), 32767);
  EXPECT_EQ(forms::toInteger(Long{-32768}), -32768);
  EXPECT_THROW(forms::toInteger(Long{32768}), forms::OverflowError);
  EXPECT_THROW(forms::toInteger(Long{-32769}), forms::OverflowError);

  EXPECT_EQ(forms::addChecked(2147483644, 3), 2147483647);
  EXPECT_THROW(forms::addChecked(2147483645, 3), forms::OverflowError);
  EXPECT_EQ(forms::addChecked(-2147483645, -3), -2147483647 - 1);
  EXPECT_THROW(forms::addChecked(-2147483646, -3), forms::OverflowError);
  EXPECT_EQ(forms::addChecked(-2147483647 - 1, 2147483647), -1);
  EXPECT_EQ(forms::addChecked(2147483647, 0), 2147483647);
}

TEST(Convert, RgbComposesTheColourLayout) {
  EXPECT_EQ(forms::RGB(0, 0, 0), 0);
  EXPECT_EQ(forms::RGB(255, 0, 0), 255);
  EXPECT_EQ(forms::RGB(0, 128, 255), 16744448);
  EXPECT_EQ(forms::RGB(255, 255, 255), 16777215);
  EXPECT_THROW(forms::RGB(32767, 32767, 32767), forms::OverflowError);
}

TEST(Convert, IntegerToTextIsPlainDecimal) {
  const std::pair<Integer, std::string> cases[] = {
      {0, "0"}, {7, "7"}, {178, "178"}, {-1, "-1"}, {32767, "32767"}, {-32768, "-32768"}};
  for (const auto& [value, text] : cases)
    EXPECT_EQ(forms::integerToText(value), text);
}

TEST(BoundBelow, SubtractsOneAndRoundsWithoutPassingThroughSingle) {
  EXPECT_EQ(forms::boundBelow(240.0f), 239);
  EXPECT_EQ(forms::boundBelow(1.0f), 0);
  EXPECT_EQ(forms::boundBelow(0.0f), -1);
  EXPECT_EQ(forms::boundBelow(2.5f), 2);  // 1.5 goes to the even 2.
  EXPECT_EQ(forms::boundBelow(3.5f), 2);  // 2.5 goes to the even 2.
  EXPECT_EQ(forms::boundBelow(-5.0f), -6);
  // 16777217 is not a Single; the largest Single below 2^31 less one is exact in double.
  EXPECT_EQ(forms::boundBelow(2147483520.0f), 2147483519);
}

TEST(BoundBelow, SignallingNaNRaisesTheFloatingPointError) {
  EXPECT_THROW(forms::boundBelow(std::numeric_limits<float>::signaling_NaN()),
               forms::FloatingPointError);
}

TEST(BoundBelow, OutOfRangeDifferencesRaiseTheOverflowError) {
  EXPECT_THROW(forms::boundBelow(kInf), forms::OverflowError);
  EXPECT_THROW(forms::boundBelow(-kInf), forms::OverflowError);
  EXPECT_THROW(forms::boundBelow(kQuietNaN), forms::OverflowError);
  EXPECT_THROW(forms::boundBelow(3e9f), forms::OverflowError);
  EXPECT_THROW(forms::boundBelow(std::numeric_limits<float>::max()), forms::OverflowError);
}

TEST(BoundBelow, FlagsLeftByEarlierWorkAreNotBlamedOnTheSubtraction) {
  // Every flag that the machine has; WebAssembly has none, and then nothing is raised.
  std::feraiseexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(forms::boundBelow(320.0f), 319);
  // Underflow and inexact results are not faults.
  EXPECT_EQ(forms::boundBelow(std::numeric_limits<float>::denorm_min()), -1);
  EXPECT_EQ(forms::boundBelow(1e-30f), -1);
}

}  // namespace
