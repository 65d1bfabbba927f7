// The window suite: Form1 on the realisation that was built, driven as a person would through
// its driver (driver.h), and checked against what the description and the detection say it must
// show. The same tests run on every realisation.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "forms/errors.h"
#include "forms/faults.h"
#include "tests/support/expected_pixels.h"
#include "tests/window/driver.h"

namespace forms {

void PrintTo(const PixelRect& r, std::ostream* out) {
  *out << "(" << r.left << ", " << r.top << ") " << r.width << " x " << r.height;
}

}  // namespace forms

namespace {

using forms::Operation;
using forms::PixelRect;
using testsupport::RgbImage;
using windowdriver::Key;

const char* const kResult = "Minx=67 Maxx=124 Miny=121 Maxy=178";
const char* const kFields[] = {"minx", "miny", "maxx", "maxy"};

::testing::AssertionResult sameImage(const RgbImage& shown, const RgbImage& expected) {
  const auto at = testsupport::firstDifference(shown, expected);
  if (!at)
    return ::testing::AssertionSuccess();
  if (at->first < 0) {
    return ::testing::AssertionFailure()
           << "the images differ in size: " << shown.width << " x " << shown.height << " against "
           << expected.width << " x " << expected.height;
  }
  return ::testing::AssertionFailure() << "the images differ at (" << at->first << ", "
                                       << at->second << "): " << shown.at(at->first, at->second)
                                       << " against " << expected.at(at->first, at->second);
}

int pixelsOtherThan(const RgbImage& image, std::uint32_t colour) {
  int count = 0;
  for (std::uint32_t p : image.pixels)
    count += p != colour;
  return count;
}

class WindowSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<Form1>();
    window_ = windowdriver::openWindow(*form_, Form1::project());
  }
  void TearDown() override {
    window_.reset();
    form_.reset();
  }

  void expectBlank() {
    EXPECT_EQ(pixelsOtherThan(window_->shown("Picture2"), window_->face()), 0);
    EXPECT_TRUE(sameImage(window_->shown("Picture1"), testsupport::sourcePixels()));
  }
  void expectResultShown() {
    EXPECT_EQ(window_->title(), kResult);
    EXPECT_TRUE(sameImage(window_->shown("Picture2"),
                          testsupport::expectedMarkPixels(320, 237, window_->face())))
        << "in Picture2";
    // Picture1 is only read.
    EXPECT_TRUE(sameImage(window_->shown("Picture1"), testsupport::sourcePixels()))
        << "in Picture1";
  }

  std::unique_ptr<Form1> form_;
  std::unique_ptr<windowdriver::Driver> window_;
};

TEST_F(WindowSuite, OpensAtItsPlaceWithItsTitle) {
  EXPECT_EQ(window_->clientArea(), (PixelRect{122, 46, 422, 504}));
  EXPECT_EQ(window_->title(), "Form1");
}

struct ControlPlace {
  const char* name;
  PixelRect outer;  // In the client area.
  PixelRect inner;  // Likewise; for a picture box only.
};

// The control's name, for the test's name and its messages.
void PrintTo(const ControlPlace& place, std::ostream* out) {
  *out << place.name;
}

class ControlPlaceTest : public WindowSuite, public ::testing::WithParamInterface<ControlPlace> {};

TEST_P(ControlPlaceTest, ControlSitsAtItsRectangle) {
  const ControlPlace& place = GetParam();
  EXPECT_EQ(window_->controlRect(place.name), place.outer);
  if (place.inner.width != 0) {
    EXPECT_EQ(window_->innerRect(place.name), place.inner);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Form1, ControlPlaceTest,
    ::testing::Values(ControlPlace{"Picture1", {8, 8, 324, 244}, {10, 10, 320, 240}},
                      ControlPlace{"color", {336, 8, 81, 41}, {}},
                      ControlPlace{"Picture2", {8, 256, 324, 241}, {10, 258, 320, 237}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BoxScale {
  const char* name;
  forms::Single width, height;
};

void PrintTo(const BoxScale& box, std::ostream* out) {
  *out << box.name;
}

class BoxScaleTest : public WindowSuite, public ::testing::WithParamInterface<BoxScale> {};

// The boxes keep their pixel scale, whatever the display's.
TEST_P(BoxScaleTest, PictureBoxReportsItsScale) {
  forms::PictureBoxCore& box = form_->pictureBox(GetParam().name);
  forms::Single width = 0, height = 0;
  ASSERT_EQ(box.getScaleWidth(width), forms::kOk);
  ASSERT_EQ(box.getScaleHeight(height), forms::kOk);
  EXPECT_EQ(width, GetParam().width);
  EXPECT_EQ(height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(Form1, BoxScaleTest,
                         ::testing::Values(BoxScale{"Picture1", 320, 240},
                                           BoxScale{"Picture2", 320, 237}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowSuite, AtStartPicture1ShowsThePictureAndPicture2IsBlank) {
  expectBlank();
  EXPECT_EQ(window_->focused(), "Picture1");
  EXPECT_EQ(form_->heldReferences(), 0);
}

TEST_F(WindowSuite, TabCyclesThroughTheControlsInTabOrder) {
  for (const char* next : {"color", "Picture2", "Picture1", "color"}) {
    window_->key(Key::Tab);
    EXPECT_EQ(window_->focused(), next);
  }
  EXPECT_EQ(window_->title(), "Form1");
}

TEST_F(WindowSuite, ClickShowsTheResultExactly) {
  EXPECT_EQ(window_->title(), "Form1");
  window_->click("color");
  expectResultShown();
  EXPECT_EQ(form_->property("minx"), 67);
  EXPECT_EQ(form_->property("maxx"), 124);
  EXPECT_EQ(form_->property("miny"), 121);
  EXPECT_EQ(form_->property("maxy"), 178);
  EXPECT_EQ(form_->heldReferences(), 0);
  EXPECT_EQ(window_->errorReports(), 0);
}

TEST_F(WindowSuite, SecondClickPaintsTheSamePixels) {
  window_->click("color");
  const RgbImage first = window_->shown("Picture2");
  form_->setProperty("minx", 5);  // A value written between runs is overwritten.
  window_->click("color");
  expectResultShown();
  EXPECT_TRUE(sameImage(window_->shown("Picture2"), first));
  EXPECT_EQ(form_->property("minx"), 67);
}

TEST_F(WindowSuite, EveryFinishedRunIsAnnouncedWithItsResult) {
  EXPECT_TRUE(window_->announcements().empty());
  // A click elsewhere runs nothing, so it announces nothing.
  window_->click("Picture1");
  EXPECT_TRUE(window_->announcements().empty());
  // The second and third runs leave the title as it is, and are announced all the same.
  for (int run = 1; run <= 3; ++run) {
    window_->click("color");
    EXPECT_EQ(window_->announcements(), std::vector<std::string>(run, kResult)) << "run " << run;
  }
}

TEST_F(WindowSuite, SpaceOnTheFocusedButtonRunsTheDetection) {
  window_->key(Key::Tab);
  ASSERT_EQ(window_->focused(), "color");
  // Return and Escape do nothing: the button is neither default nor cancel.
  window_->key(Key::Return);
  window_->key(Key::Escape);
  EXPECT_EQ(window_->title(), "Form1");
  expectBlank();
  window_->key(Key::Space);
  expectResultShown();
}

TEST_F(WindowSuite, ClicksElsewhereRunNothing) {
  for (const char* target : {"Picture1", "Picture2", ""}) {
    window_->click(target);
    EXPECT_EQ(window_->title(), "Form1") << "after a click on '" << target << "'";
    expectBlank();
  }
  EXPECT_EQ(form_->heldReferences(), 0);
}

struct Fault {
  const char* name;
  Operation operation;
  int nth;
  std::vector<int> fields;  // minx, miny, maxx, maxy after the run.
  int marks;                // Pixels of Picture2 other than the face colour; -1 for any.
};

void PrintTo(const Fault& fault, std::ostream* out) {
  *out << fault.name;
}

class FaultTest : public WindowSuite, public ::testing::WithParamInterface<Fault> {};

TEST_P(FaultTest, FailedRunIsReportedAndTheProgramGoesOn) {
  const Fault& fault = GetParam();
  for (int i = 0; i < 4; ++i)
    form_->setProperty(kFields[i], static_cast<forms::Integer>(11 + i));

  form_->faults().arm(fault.operation, fault.nth, forms::kFailed);
  window_->click("color");

  EXPECT_EQ(window_->errorReports(), 1);
  // A failed run is told by its report, not announced as a result.
  EXPECT_TRUE(window_->announcements().empty());
  const std::string report = window_->lastErrorReport();
  EXPECT_NE(report.find("Error 3"), std::string::npos) << report;
  EXPECT_NE(report.find("Call failed: "), std::string::npos) << report;
  ASSERT_TRUE(form_->lastError().has_value());
  EXPECT_EQ(form_->lastError()->number, static_cast<int>(forms::ErrorNumber::kCallFailed));
  EXPECT_EQ(form_->lastError()->handler, "color_Click");
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(form_->property(kFields[i]), fault.fields[static_cast<std::size_t>(i)]) << kFields[i];
  // What was drawn before the error shows; the title stays.
  EXPECT_EQ(window_->title(), "Form1");
  if (fault.marks >= 0) {
    EXPECT_EQ(pixelsOtherThan(window_->shown("Picture2"), window_->face()), fault.marks);
  }
  EXPECT_EQ(form_->heldReferences(), 0);

  // The program goes on: the next click gives the full result.
  window_->click("color");
  expectResultShown();
  EXPECT_EQ(window_->errorReports(), 1);
  EXPECT_EQ(form_->errorsReported(), 1);
  EXPECT_EQ(form_->heldReferences(), 0);
}

const std::vector<int> kUntouched{11, 12, 13, 14};
const std::vector<int> kStarted{320, 240, 0, 0};
const std::vector<int> kFound{67, 121, 124, 178};

INSTANTIATE_TEST_SUITE_P(
    Form1, FaultTest,
    ::testing::Values(Fault{"FirstCall", Operation::ScaleWidth, 1, kUntouched, 0},
                      Fault{"RowBound", Operation::ScaleHeight, 2, kStarted, 0},
                      Fault{"MidScanRead", Operation::Point, 3 * 150 + 2, kStarted, 150},
                      Fault{"MidScanMark", Operation::PSet, 200, kStarted, 199},
                      Fault{"ALine", Operation::Line, 2, kFound, -1},
                      Fault{"Caption", Operation::Caption, 1, kFound, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
