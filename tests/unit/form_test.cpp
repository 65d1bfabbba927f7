// The window object and the picture box that every realisation shares, over a recording
// realisation and backing images in plain memory.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "forms/bitmap.h"
#include "forms/colour.h"
#include "forms/errors.h"
#include "forms/form.h"
#include "forms/picture_box.h"
#include "tests/support/recording_realisation.h"

namespace {

using forms::ControlClass;
using forms::ControlDescription;
using forms::Pixel;
using forms::PixelRect;
using forms::ScaleMode;

// A bitmap file of 2 × 2 pixels, 24 bits a pixel, stored from the bottom row up:
// top row red, green; bottom row blue, white.
std::vector<std::uint8_t> tinyBitmap(bool topDown = false, int bits = 24) {
  const int bytes = bits / 8;
  const int stride = (2 * bytes + 3) / 4 * 4;
  std::vector<std::uint8_t> file(54 + 2 * stride, 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, 2);
  put32(22, topDown ? static_cast<std::uint32_t>(-2) : 2);
  file[26] = 1;
  file[28] = static_cast<std::uint8_t>(bits);
  const std::uint8_t top[2][3] = {{0, 0, 255}, {0, 255, 0}};  // Blue, green, red bytes.
  const std::uint8_t bottom[2][3] = {{255, 0, 0}, {255, 255, 255}};
  for (int x = 0; x < 2; ++x) {
    for (int c = 0; c < 3; ++c) {
      file[54 + (topDown ? 0 : stride) + x * bytes + c] = top[x][c];
      file[54 + (topDown ? stride : 0) + x * bytes + c] = bottom[x][c];
    }
  }
  return file;
}

std::vector<std::uint8_t> tinyFile;
std::span<const std::uint8_t> tinyPicture() {
  return tinyFile;
}

TEST(Bitmap, ReadsBothRowOrdersAndBothDepths) {
  const std::vector<Pixel> expected = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  for (bool topDown : {false, true}) {
    for (int bits : {24, 32}) {
      const forms::DecodedPicture picture = forms::decodeBitmap(tinyBitmap(topDown, bits));
      EXPECT_EQ(picture.width, 2);
      EXPECT_EQ(picture.height, 2);
      EXPECT_EQ(picture.pixels, expected) << "top-down " << topDown << ", bits " << bits;
    }
  }
}

TEST(Bitmap, RefusesWhatItCannotShow) {
  auto damaged = [](auto change) {
    std::vector<std::uint8_t> file = tinyBitmap();
    change(file);
    return file;
  };
  const std::vector<std::vector<std::uint8_t>> files = {
      {},
      damaged([](auto& f) { f[0] = 'X'; }),
      damaged([](auto& f) { f.resize(f.size() - 1); }),  // Cut short.
      damaged([](auto& f) { f[28] = 8; }),               // A palette picture.
      damaged([](auto& f) { f[30] = 1; }),               // Compressed.
      damaged([](auto& f) { f[21] = 0x7F; }),            // An absurd width.
      damaged([](auto& f) { f[10] = 0xFF; }),            // Pixels past the end.
  };
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_THROW(forms::decodeBitmap(files[i]), std::invalid_argument) << i;
}

// A bitmap file of 3 × 2 pixels, 8 bits a pixel, with a palette of red and blue, whose pixel
// data (rows from the bottom) is the given bytes, coded as runs or not.
std::vector<std::uint8_t> palettedBitmap(std::vector<std::uint8_t> data, bool runs,
                                         std::int32_t height = 2) {
  std::vector<std::uint8_t> file(54 + 8 + data.size(), 0);
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  for (std::size_t i = 0; i < data.size(); ++i)
    file[54 + 8 + i] = data[i];
  file[0] = 'B';
  file[1] = 'M';
  put32(10, 54 + 8);
  put32(14, 40);
  put32(18, 3);
  put32(22, static_cast<std::uint32_t>(height));
  file[26] = 1;
  file[28] = 8;
  put32(30, runs ? 1 : 0);
  put32(46, 2);
  put32(54, 0x00FF0000);  // Entry 0: red, as blue, green, red, unused.
  put32(58, 0x000000FF);  // Entry 1: blue.
  put32(2, static_cast<std::uint32_t>(file.size()));
  return file;
}

TEST(Bitmap, ReadsPalettePicturesPlainAndAsRuns) {
  constexpr Pixel kRed = 0xFFFF0000, kBlue = 0xFF0000FF;
  // Top row red, blue, red; bottom row blue, blue, red.
  const std::vector<Pixel> expected = {kRed, kBlue, kRed, kBlue, kBlue, kRed};
  const std::vector<std::vector<std::uint8_t>> files = {
      palettedBitmap({1, 1, 0, 0, 0, 1, 0, 0}, false),
      // A run of two, a run of one and the end of the line; three entries as they are, one
      // byte of padding, and the end of the picture.
      palettedBitmap({2, 1, 1, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}, true),
      // The same with a move over the bottom row's first two pixels, which keep entry 0.
      palettedBitmap({0, 2, 2, 0, 1, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}, true),
  };
  const std::vector<std::vector<Pixel>> expectations = {
      expected, expected, {kRed, kBlue, kRed, kRed, kRed, kRed}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const forms::DecodedPicture picture = forms::decodeBitmap(files[i]);
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels, expectations[i]) << i;
  }
}

TEST(Bitmap, RefusesRunsThatDoNotFit) {
  const std::vector<std::vector<std::uint8_t>> files = {
      palettedBitmap({4, 1, 0, 1}, true),                          // Past the row's end.
      palettedBitmap({3, 1, 0, 0, 3, 1, 0, 0, 1, 1, 0, 1}, true),  // Past the top row.
      palettedBitmap({3, 1, 0, 0, 3, 1}, true),                    // No end of the picture.
      palettedBitmap({0, 3, 0, 1}, true),                          // Absolute run cut short.
      palettedBitmap({3, 2, 0, 1}, true),                          // No such palette entry.
      palettedBitmap({3, 1, 0, 0, 3, 1, 0, 1}, true, -2),          // Runs stored from the top.
      palettedBitmap({1, 1}, false),                               // Plain rows cut short.
  };
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_THROW(forms::decodeBitmap(files[i]), std::invalid_argument) << i;
}

// Two boxes and a button; only the button's Click has a handler, which draws and may fail.
constexpr std::array<ControlDescription, 3> kControls = {{
    {"Picture1",
     ControlClass::PictureBox,
     "",
     {0, 0, 120, 120},
     0,
     ScaleMode::Pixels,
     &tinyPicture,
     true,
     "",
     ""},
    {"go",
     ControlClass::CommandButton,
     "Go",
     {150, 0, 300, 150},
     1,
     ScaleMode::None,
     nullptr,
     false,
     "",
     ""},
    {"Picture2",
     ControlClass::PictureBox,
     "",
     {0, 150, 150, 135},
     2,
     ScaleMode::Pixels,
     nullptr,
     false,
     "",
     ""},
}};
constexpr forms::WindowDescription kWindow = {
    "TestForm", "Start", {0, 0, 600, 600}, ScaleMode::Twips, nullptr, "", kControls};

class TestForm : public forms::Form {
 public:
  TestForm() : Form(kWindow) {
    connectEvents<TestForm>(*this, kEvents);
    exposeFields<TestForm>(*this, kFields);
  }
  forms::Integer count = 0;
  std::function<void()> body;

 private:
  void go_Click() {
    ++count;
    body();
  }
  static const forms::EventConnection<TestForm> kEvents[1];
  static const forms::FieldDescription<TestForm> kFields[1];
};
const forms::EventConnection<TestForm> TestForm::kEvents[1] = {
    {"go", forms::Event::Click, "go_Click", &TestForm::go_Click}};
const forms::FieldDescription<TestForm> TestForm::kFields[1] = {{"count", &TestForm::count}};

class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    tinyFile = tinyBitmap();
    form = std::make_unique<TestForm>();
    // Picture1 takes its picture's size; Picture2 its rectangle less a frame of 2 pixels.
    ASSERT_EQ(box1().innerSize(2), (forms::PixelSize{2, 2}));
    ASSERT_EQ(box2().innerSize(2), (forms::PixelSize{6, 5}));
    box1().attach(pixels1.data(), 2, {2, 2}, 0xFF123456);
    box2().attach(pixels2.data(), 6, {6, 5}, 0xFF123456);
    form->realise(&realisation);
  }
  forms::PictureBoxCore& box1() { return form->pictureBox("Picture1"); }
  forms::PictureBoxCore& box2() { return form->pictureBox("Picture2"); }

  std::unique_ptr<TestForm> form;
  testsupport::RecordingRealisation realisation;
  std::array<Pixel, 4> pixels1{};
  std::array<Pixel, 30> pixels2{};
};

TEST_F(FormTest, BoxesShowTheirPictureOrTheBackground) {
  EXPECT_EQ(pixels1, (std::array<Pixel, 4>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
  for (Pixel p : pixels2)
    EXPECT_EQ(p, 0xFF123456u);
  forms::Colour c = 0;
  box1().point(1.5f, 0.0f, c);
  EXPECT_EQ(c, 0x00FF00);  // Green, in the 0x00BBGGRR layout.
  box1().point(0, 1, c);
  EXPECT_EQ(c, 0xFF0000);  // Blue.
  forms::Single w = 0, h = 0;
  box2().getScaleWidth(w);
  box2().getScaleHeight(h);
  EXPECT_EQ(w, 6.0f);
  EXPECT_EQ(h, 5.0f);
}

TEST_F(FormTest, DrawingOutsideTheAreaIsNoErrorAndReadsGiveMinusOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float outside[][2] = {{-0.5f, 0}, {0, -1}, {6, 0}, {0, 5}, {nan, 0}, {0, nan}, {1e30f, 1}};
  for (const auto& at : outside) {
    forms::Colour c = 0;
    EXPECT_EQ(box2().point(at[0], at[1], c), forms::kOk);
    EXPECT_EQ(c, -1);
    EXPECT_EQ(box2().pset(forms::kPSetPlain, at[0], at[1], 0), forms::kOk);
  }
  EXPECT_EQ(box2().line(forms::kLinePlain, -10, -10, -3, -1, 0), forms::kOk);
  for (Pixel p : pixels2)
    EXPECT_EQ(p, 0xFF123456u);
  EXPECT_FALSE(box2().takeChanged().has_value());
  // Option words other than the two plain ones are refused.
  EXPECT_EQ(box2().pset(0, 1, 1, 0), forms::kInvalidArgument);
  EXPECT_EQ(box2().line(2, 1, 1, 2, 2, 0), forms::kInvalidArgument);
}

TEST_F(FormTest, PointsFallInThePixelThatHoldsThem) {
  // Picture2 is 6 × 5 pixels; its pixel (x, y) gets the value 16·y + x.
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 6; ++x)
      pixels2[y * 6 + x] = 0xFF000000u | static_cast<Pixel>(16 * y + x) << 16;
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float x, y;
    forms::Colour expected;
  };
  const Case cases[] = {
      {0, 0, 0},
      {-0.0f, -0.0f, 0},
      {5.99f, 4.99f, 16 * 4 + 5},
      {2.5f, 1.0f, 18},
      {1e-40f, 3, 48},
      {-1e-40f, 3, -1},
      {-0.5f, 0, -1},
      {6, 0, -1},
      {0, 5, -1},
      {nan, 0, -1},
      {0, nan, -1},
      {inf, 0, -1},
      {-inf, 0, -1},
      {0, -inf, -1},
      {1073741824.0f, 0, -1},
      {4294967296.0f, 0, -1},
      {-2147483648.0f, 0, -1},
      {1e30f, 1e30f, -1},
  };
  for (const Case& c : cases) {
    forms::Colour read = 0;
    EXPECT_EQ(box2().point(c.x, c.y, read), forms::kOk);
    EXPECT_EQ(read, c.expected) << c.x << ", " << c.y;
  }
}

TEST_F(FormTest, TheChangedRectangleHoldsEveryPixelDrawnInAnyOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  box2().pset(forms::kPSetPlain, 4, 1, 0);
  box2().pset(forms::kPSetPlain, -1, 4, 0);  // Outside: no part of the rectangle.
  box2().pset(forms::kPSetPlain, nan, nan, 0);
  box2().pset(forms::kPSetPlain, 2, 3, 0);
  box2().pset(forms::kPSetPlain, 3, 2, 0);
  EXPECT_EQ(box2().takeChanged(), (PixelRect{2, 1, 3, 3}));
  EXPECT_FALSE(box2().takeChanged().has_value());
  // A line adds the part of it that lies inside, clipped.
  box2().line(forms::kLinePlain, -3, 4, 10, 4, 0);
  box2().pset(forms::kPSetPlain, 0, 0, 0);
  EXPECT_EQ(box2().takeChanged(), (PixelRect{0, 0, 6, 5}));
  box2().line(forms::kLinePlain, 5, -2, 5, 2, 0);
  EXPECT_EQ(box2().takeChanged(), (PixelRect{5, 0, 1, 3}));
}

TEST(Colour, ValuesAndPixelsSwapRedAndBlue) {
  struct Case {
    forms::Colour colour;
    Pixel pixel;
  };
  const Case cases[] = {
      {0x000000, 0xFF000000u}, {0xFFFFFF, 0xFFFFFFFFu}, {0x0000FF, 0xFFFF0000u},
      {0x00FF00, 0xFF00FF00u}, {0xFF0000, 0xFF0000FFu}, {0x563412, 0xFF123456u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(forms::toPixel(c.colour), c.pixel) << c.colour;
    EXPECT_EQ(forms::fromPixel(c.pixel), c.colour) << c.colour;
    // The high byte of a colour value carries no colour, and alpha is no part of one.
    EXPECT_EQ(forms::toPixel(c.colour | static_cast<forms::Colour>(0xAB000000u)), c.pixel);
    EXPECT_EQ(forms::fromPixel(c.pixel & 0x00FFFFFFu), c.colour);
  }
  EXPECT_EQ(forms::toPixel(-1), 0xFFFFFFFFu);
}

TEST_F(FormTest, AClickRunsTheHandlerAndShowsOnlyWhatItChanged) {
  form->body = [&] {
    box2().pset(forms::kPSetPlain, 1, 1, 0x0000FF);
    box2().line(forms::kLinePlain, 2, 3, 4, 3, 0xFFFFFF);
  };
  EXPECT_TRUE(form->handles("go", forms::Event::Click));
  form->raise("go", forms::Event::Click);
  EXPECT_EQ(form->count, 1);
  EXPECT_EQ(pixels2[1 * 6 + 1], 0xFFFF0000u);
  EXPECT_EQ(pixels2[3 * 6 + 4], 0xFFFFFFFFu);
  // Picture1 was only read, so only Picture2 is repainted, and only the rectangle drawn in.
  ASSERT_EQ(realisation.shown.size(), 1u);
  EXPECT_EQ(realisation.shown[0].box, "Picture2");
  EXPECT_EQ(realisation.shown[0].area, (PixelRect{1, 1, 4, 3}));
  EXPECT_EQ(form->errorsReported(), 0);

  // A handler that draws nothing repaints nothing.
  form->body = [] {};
  form->raise("go", forms::Event::Click);
  EXPECT_EQ(realisation.shown.size(), 1u);
}

TEST_F(FormTest, EveryFinishedRunIsAnnouncedAfterWhatItDrewIsShown) {
  form->body = [&] {
    box2().pset(forms::kPSetPlain, 0, 0, 0);
    form->putCaption("Done");
  };
  form->raise("go", forms::Event::Click);
  // The second run leaves the title as it is: it is not shown again, but it is announced.
  form->raise("go", forms::Event::Click);
  EXPECT_EQ(realisation.log,
            (std::vector<std::string>{"caption Done", "changed Picture2", "announce Done",
                                      "changed Picture2", "announce Done"}));

  // An announcement that fails stops at the boundary, as no error of the run: the program
  // goes on, and the next run is announced again.
  realisation.announceFails = true;
  form->raise("go", forms::Event::Click);
  realisation.announceFails = false;
  form->raise("go", forms::Event::Click);
  EXPECT_EQ(form->count, 4);
  EXPECT_EQ(form->errorsReported(), 0);
  EXPECT_EQ(realisation.log.back(), "announce Done");
}

TEST_F(FormTest, EventsWithoutAHandlerRunNothing) {
  form->body = [] { FAIL(); };
  EXPECT_FALSE(form->handles("Picture1", forms::Event::Click));
  form->raise("Picture1", forms::Event::Click);
  form->raise("nothing", forms::Event::Click);
  EXPECT_EQ(form->count, 0);
  EXPECT_TRUE(realisation.log.empty());
}

TEST_F(FormTest, AnErrorStopsAtTheBoundaryAfterWhatWasDrawnIsShown) {
  const std::function<void()> failures[] = {
      [] { forms::raiseOverflow(); },
      [] { throw std::bad_alloc(); },
      [] { throw std::runtime_error("plain"); },
      [] { throw 42; },
  };
  const char* const lines[] = {
      "error Error 1 in go_Click: Overflow",
      "error Error 0 in go_Click: Out of memory",
      "error Error 0 in go_Click: plain",
      "error Error 0 in go_Click: An unknown error",
  };
  for (int i = 0; i < 4; ++i) {
    realisation.log.clear();
    form->body = [&, i] {
      box2().pset(forms::kPSetPlain, 0, 0, 0);
      failures[i]();
    };
    form->raise("go", forms::Event::Click);
    ASSERT_EQ(realisation.log.size(), 2u) << i;
    EXPECT_EQ(realisation.log[0], "changed Picture2");
    EXPECT_EQ(realisation.log[1].substr(0, std::string(lines[i]).size()), lines[i]);
    EXPECT_EQ(form->errorsReported(), i + 1);
    ASSERT_TRUE(form->lastError().has_value());
    EXPECT_EQ(form->lastError()->handler, "go_Click");
  }
}

TEST_F(FormTest, TheCaptionChangesOnlyWhenTheRealisationShowsIt) {
  EXPECT_EQ(form->caption(), "Start");
  EXPECT_EQ(form->putCaption("Shown"), forms::kOk);
  EXPECT_EQ(form->caption(), "Shown");
  realisation.captionStatus = forms::kFailed;
  EXPECT_EQ(form->putCaption("Lost"), forms::kFailed);
  EXPECT_EQ(form->caption(), "Shown");
}

TEST_F(FormTest, OnlyATitleThatChangesReachesTheRealisation) {
  // The title at start, then a new one twice, then one that fails to show and is tried again.
  EXPECT_EQ(form->putCaption("Start"), forms::kOk);
  EXPECT_EQ(form->putCaption("Shown"), forms::kOk);
  EXPECT_EQ(form->putCaption("Shown"), forms::kOk);
  realisation.captionStatus = forms::kFailed;
  EXPECT_EQ(form->putCaption("Lost"), forms::kFailed);
  EXPECT_EQ(form->putCaption("Lost"), forms::kFailed);
  realisation.captionStatus = forms::kOk;
  EXPECT_EQ(form->putCaption("Lost"), forms::kOk);
  EXPECT_EQ(realisation.log, (std::vector<std::string>{"caption Shown", "caption Lost",
                                                       "caption Lost", "caption Lost"}));
  EXPECT_EQ(form->caption(), "Lost");
}

TEST_F(FormTest, FieldsAreProperties) {
  form->setProperty("count", 7);
  EXPECT_EQ(form->count, 7);
  form->count = -3;
  EXPECT_EQ(form->property("count"), -3);
  EXPECT_THROW(form->property("nothing"), std::out_of_range);
  EXPECT_THROW(form->pictureBox("go"), std::out_of_range);
}

// A window whose class holds its picture boxes itself, as Form1 does, and gives them to the
// window when a test says so.
class BoxHoldingForm : public forms::Form {
 public:
  BoxHoldingForm() : Form(kWindow, BoxesHeldByWindow{}), box1(kControls[0]), box2(kControls[2]) {}
  using Form::holdPictureBox;
  forms::PictureBoxCore box1, box2;
};

TEST(BoxesHeldByWindow, TheWindowUsesExactlyTheBoxesItWasGiven) {
  tinyFile = tinyBitmap();
  BoxHoldingForm form;
  testsupport::RecordingRealisation realisation;
  form.realise(&realisation);
  std::array<Pixel, 30> pixels{};
  form.box2.attach(pixels.data(), 6, {6, 5}, 0xFF123456);

  // Until its class gives it a box, the window has none of that name, and a run skips it.
  EXPECT_THROW(form.pictureBox("Picture2"), std::out_of_range);
  form.holdPictureBox(form.box2);
  EXPECT_EQ(&form.pictureBox("Picture2"), &form.box2);
  EXPECT_THROW(form.pictureBox("Picture1"), std::out_of_range);
  form.box2.addRef();
  EXPECT_EQ(form.heldReferences(), 1);
  form.box2.release();
  form.box2.pset(forms::kPSetPlain, 1, 2, 0x0000FF);
  form.raise("go", forms::Event::Click);
  ASSERT_EQ(realisation.shown.size(), 1u);
  EXPECT_EQ(realisation.shown[0].box, "Picture2");
  EXPECT_EQ(realisation.shown[0].area, (PixelRect{1, 2, 1, 1}));

  // A second box for a control, or a box of a control that only looks like one of the window's
  // (the same name, another description), is refused.
  EXPECT_THROW(form.holdPictureBox(form.box2), std::invalid_argument);
  const ControlDescription lookalike = kControls[0];
  forms::PictureBoxCore stranger(lookalike);
  EXPECT_THROW(form.holdPictureBox(stranger), std::invalid_argument);
  EXPECT_THROW(form.pictureBox("Picture1"), std::out_of_range);

  form.holdPictureBox(form.box1);
  EXPECT_EQ(&form.pictureBox("Picture1"), &form.box1);
  EXPECT_EQ(&form.pictureBox("Picture2"), &form.box2);
}

}  // namespace
