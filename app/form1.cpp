#include "app/form1.h"

#include <array>

#include "assets/icon.h"
#include "assets/picture_runs.h"

namespace {

using forms::ControlClass;
using forms::ControlDescription;
using forms::ScaleMode;

// The window and its controls. Positions and sizes are in twips, 15 to the pixel.
// clang-format off
constexpr std::array<ControlDescription, 3> kControls = {{
//  name        class                        caption       left, top, width, height   tab  scale              picture                    auto-size
    {"Picture2", ControlClass::PictureBox,    "",           {120, 3840, 4860, 3615},   2,   ScaleMode::Pixels, nullptr,                   false,
     "Result",
     "The red samples of the picture as black dots, all other samples as white dots, "
     "and the box around the red samples in red"},
    {"Picture1", ControlClass::PictureBox,    "",           {120, 120, 4860, 3660},    0,   ScaleMode::Pixels, &assets::sourcePictureRuns, true,
     "Picture",
     "The picture that is searched: a blue, a green and a red disc on a light-blue background"},
    {"color",    ControlClass::CommandButton, "Fine color", {5040, 120, 1215, 615},    1,   ScaleMode::None,   nullptr,                   false,
     "Fine color",
     "Finds the red region of the picture and shows its bounds in the window title"},
}};

constexpr forms::WindowDescription kForm1 = {
    "Form1",                   // name
    "Form1",                   // caption at start
    {1830, 690, 6330, 7560},   // client area: left, top, width, height
    ScaleMode::Twips,          // the window itself is never drawn on
    &assets::programIconImages,  // icon
    "Finds the red region of a picture; the title shows the bounds that were found",
    kControls,
};
// clang-format on

consteval bool allWholePixels() {
  if (!kForm1.clientRect.whole())
    return false;
  for (const ControlDescription& c : kControls) {
    if (!c.rect.whole())
      return false;
  }
  return true;
}
static_assert(allWholePixels(), "every position and size is a whole number of pixels");

std::unique_ptr<forms::Form> createForm1() {
  return std::make_unique<Form1>();
}

constexpr forms::ProjectDescription kProject = {
    "fine-color",
    FINE_COLOR_VERSION,
    "Finds the red region of a picture and shows its bounds.",
    FINE_COLOR_APP_ID,
    forms::ThreadingModel::SingleThreaded,
    &createForm1,
};

}  // namespace

const forms::EventConnection<Form1> Form1::kEvents[1] = {
    {"color", forms::Event::Click, "color_Click", forms::runHandler<&Form1::color_Click>},
};

const forms::FieldDescription<Form1> Form1::kFields[4] = {
    {"minx", &Form1::minx},
    {"miny", &Form1::miny},
    {"maxx", &Form1::maxx},
    {"maxy", &Form1::maxy},
};

const forms::ProjectDescription& Form1::project() {
  return kProject;
}
const forms::WindowDescription& Form1::description() {
  return kForm1;
}

Form1::Form1()
    : forms::Form(kForm1, BoxesHeldByWindow{}),
      picture1_(forms::controlNamed(kForm1, "Picture1")),
      picture2_(forms::controlNamed(kForm1, "Picture2")) {
  holdPictureBox(picture1_);
  holdPictureBox(picture2_);
  connectEvents<Form1>(*this, kEvents);
  exposeFields<Form1>(*this, kFields);
}
