// The Click handler of color as the program runs it: the detection over the window itself.
// The tests link color_click_seam.cpp in its place.

#include "detect/color_click.h"
#include "app/form1.h"

void Form1::color_Click() {
  detect::color_Click(*this);
}
