// The Click handler of color as the tests run it: while a test has armed a fault, the run goes
// through the window's fault seam; otherwise it is the program's run. The program links
// color_click.cpp in its place, so that it carries no copy of the run for the seam.

#include "app/form1.h"
#include "detect/color_click.h"
#include "forms/fault_view.h"
#include "forms/held.h"
#include "forms/types.h"

namespace {

// Form1 seen through its fault injector: the same fields, and the boxes through their faulty
// views.
class FaultyForm1 : public forms::FaultyWindow {
 public:
  explicit FaultyForm1(Form1& form)
      : FaultyWindow(form), minx(form.minx), miny(form.miny), maxx(form.maxx), maxy(form.maxy) {}

  forms::Integer& minx;
  forms::Integer& miny;
  forms::Integer& maxx;
  forms::Integer& maxy;

  forms::Held<forms::FaultyPictureBox> Picture1() { return pictureBox("Picture1"); }
  forms::Held<forms::FaultyPictureBox> Picture2() { return pictureBox("Picture2"); }
};

}  // namespace

void Form1::color_Click() {
  forms::withFaultSeam<FaultyForm1>(*this, [](auto& form) { detect::color_Click(form); });
}
