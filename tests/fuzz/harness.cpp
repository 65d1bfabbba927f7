#include "tests/fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "detect/color_click.h"
#include "tests/fuzz/model.h"

namespace fuzz {

namespace {

// Bitwise, so that NaN dimensions in the log compare equal to themselves.
bool same(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same(const fake::Call& a, const fake::Call& b) {
  return a.object == b.object && a.op == b.op && same(a.x1, b.x1) && same(a.y1, b.y1) &&
         same(a.x2, b.x2) && same(a.y2, b.y2) && a.colour == b.colour && a.option == b.option &&
         a.text == b.text;
}

[[noreturn]] void diverged(const char* what, std::size_t at = 0) {
  std::fprintf(stderr, "divergence from the model: %s (entry %zu)\n", what, at);
  std::abort();
}

// Far more than a run over the real picture makes (34,245 calls), and still quick.
constexpr std::size_t kCallBudget = 60000;

}  // namespace

int checkOneInput(const std::uint8_t* data, std::size_t size) {
  const Scenario scenario = readScenario(std::span(data, size));
  const Outcome expected = Model(scenario, kCallBudget).run();
  if (expected.tooLong)
    return -1;

  fake::FakeForm form;
  form.picture1.widths = scenario.widths;
  form.picture1.heights = scenario.heights;
  form.picture1.colourAt = [&scenario](float x, float y) { return scenario.colourAt(x, y); };
  form.recorder.failure = scenario.failure;

  Error error = Error::None;
  std::int32_t status = 0;
  try {
    detect::color_Click(form);
  } catch (const forms::CallFailedError& e) {
    error = Error::CallFailed;
    status = e.status();
  } catch (const forms::OverflowError&) {
    error = Error::Overflow;
  } catch (const forms::FloatingPointError&) {
    error = Error::FloatingPoint;
  }

  if (error != expected.error)
    diverged("the error raised");
  if (status != expected.status)
    diverged("the status of the failed call");
  const auto& log = form.recorder.log;
  if (log.size() != expected.log.size())
    diverged("the number of calls", log.size());
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (!same(log[i], expected.log[i]))
      diverged("a call", i);
  }
  if (form.minx != expected.minx || form.miny != expected.miny || form.maxx != expected.maxx ||
      form.maxy != expected.maxy) {
    diverged("the fields");
  }
  if (form.caption != expected.caption)
    diverged("the caption");
  if (form.heldAnywhere() != 0)
    diverged("references still held");
  return 0;
}

}  // namespace fuzz
