// The Click handler of color as the tests run it: while a test has armed a fault, the run goes
// through the window's fault seam; otherwise it is the program's run. The program links
// color_click.cpp in its place, so that it carries no copy of the run for the seam.

#include "app/form1.h"
#include "detect/color_click.h"
#include "forms/fault_view.h"

void Form1::color_Click() {
  forms::withFaultSeam(*this, [](auto& form) { detect::color_Click(form); });
}
