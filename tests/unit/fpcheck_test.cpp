// The floating-point test of the loop bounds, made on the value, against the same test made on
// the exception flags that the machine's arithmetic raises. Built where the machine has the
// flags: natively, and for Windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "forms/errors.h"
#include "forms/fpcheck.h"
#include "forms/fpcheck_by_flags.h"

namespace {

using forms::Long;
using forms::Single;

// What one pass over a range of bit patterns found: how many raise the fault by the flags,
// how many patterns the two tests disagree on, and the first of those.
struct Tally {
  std::uint64_t faults = 0;
  std::uint64_t disagreements = 0;
  std::optional<std::uint32_t> first;
};

// The answer of the test on the value for one pattern against the answer of the test on the
// flags: the same fault, and where there is none the same difference, which goes on to be
// rounded, bit for bit, NaNs included.
bool agree(Single dimension, const forms::detail::BoundDifference& byFlags) {
  const forms::detail::BoundDifference byValue = forms::detail::boundDifference(dimension);
  return byValue.fault == byFlags.fault &&
         (byFlags.fault || std::bit_cast<std::uint64_t>(byValue.difference) ==
                               std::bit_cast<std::uint64_t>(byFlags.difference));
}

// Reading the flags takes some 30 ns on a virtual machine, about as long as the rest of the
// comparison a thousand times over. So the flags are read once for a block of patterns: a
// block with no fault had none in any of its patterns, as a flag stays raised; a block with a
// fault is gone through again one pattern at a time, each with a test of its own.
Tally compare(std::uint64_t begin, std::uint64_t end) {
  constexpr std::size_t kBlock = 4096;
  Single dimensions[kBlock];
  double differences[kBlock];
  Tally tally;
  const auto tallyOne = [&tally](Single dimension, const forms::detail::BoundDifference& byFlags) {
    tally.faults += byFlags.fault;
    if (!agree(dimension, byFlags)) {
      ++tally.disagreements;
      if (!tally.first)
        tally.first = std::bit_cast<std::uint32_t>(dimension);
    }
  };
  for (std::uint64_t start = begin; start < end; start += kBlock) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, end - start));
    for (std::size_t i = 0; i < count; ++i)
      dimensions[i] = std::bit_cast<Single>(static_cast<std::uint32_t>(start + i));
    if (!forms::boundDifferencesByFlags({dimensions, count}, {differences, count})) {
      for (std::size_t i = 0; i < count; ++i)
        tallyOne(dimensions[i], {false, differences[i]});
    } else {
      for (std::size_t i = 0; i < count; ++i)
        tallyOne(dimensions[i], forms::boundDifferenceByFlags(dimensions[i]));
    }
  }
  return tally;
}

// Both forms of boundBelow are the same two steps over the test's answer: the floating-point
// error on a fault, otherwise the checked rounding of the difference. So the test on the
// value and the test on the flags agreeing on every Single, in the fault and in the
// difference, proves that boundBelow gives the same result or raises the same error as the
// test on the flags for every input it can get. The exceptions that half of all patterns
// raise would take an hour to throw; the answers of the tests are compared instead. The
// patterns are shared among threads, each with flags of its own.
TEST(BoundBelow, TheTestOnTheValueAgreesWithTheFlagsForEverySingle) {
  const auto started = std::chrono::steady_clock::now();
  constexpr std::uint64_t kPatterns = std::uint64_t{1} << 32;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  std::vector<Tally> tallies(threads);
  {
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&tallies, t, threads] {
        tallies[t] = compare(kPatterns * t / threads, kPatterns * (t + 1) / threads);
      });
    }
  }
  Tally all;
  for (const Tally& tally : tallies) {
    all.faults += tally.faults;
    all.disagreements += tally.disagreements;
    if (!all.first)
      all.first = tally.first;
  }
  EXPECT_EQ(all.disagreements, 0u)
      << "first at the pattern 0x" << std::hex << all.first.value_or(0);
  // The flags see a fault for exactly the signalling NaNs: either sign, the quiet bit clear and
  // one of the other 22 fraction bits set.
  EXPECT_EQ(all.faults, 2 * ((std::uint64_t{1} << 22) - 1));
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("all 2^32 Singles on %u threads in %.1f s\n", threads, took.count());
}

// The two whole functions on a Single of each kind: the same result, or the same error.
TEST(BoundBelow, RaisesWhatTheTestOnTheFlagsRaises) {
  using Outcome = std::variant<Long, forms::ErrorNumber>;  // A result, or the error.
  const auto outcome = [](Long (*bound)(Single), Single dimension) -> Outcome {
    try {
      return bound(dimension);
    } catch (const forms::Error& error) {
      return error.number();
    }
  };
  const Single cases[] = {240.0f,
                          0.0f,
                          -0.0f,
                          2.5f,
                          -5.0f,
                          2147483520.0f,
                          2147483648.0f,
                          -2147483648.0f,
                          3e9f,
                          std::numeric_limits<Single>::max(),
                          std::numeric_limits<Single>::denorm_min(),
                          std::numeric_limits<Single>::infinity(),
                          -std::numeric_limits<Single>::infinity(),
                          std::numeric_limits<Single>::quiet_NaN(),
                          std::numeric_limits<Single>::signaling_NaN(),
                          -std::numeric_limits<Single>::signaling_NaN()};
  for (const Single dimension : cases) {
    SCOPED_TRACE(dimension);
    EXPECT_EQ(outcome(forms::boundBelow, dimension), outcome(forms::boundBelowByFlags, dimension));
  }
}

TEST(BoundBelowByFlags, LeavesNoFlagRaised) {
  // The library raises some flags with SSE arithmetic and others through the x87 unit; both
  // are cleared.
  std::feraiseexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(forms::boundBelowByFlags(320.0f), 319);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
  EXPECT_THROW(forms::boundBelowByFlags(std::numeric_limits<float>::signaling_NaN()),
               forms::FloatingPointError);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
