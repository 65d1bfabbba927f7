// The window as the page's markup: what the site's page carries and what the module puts in
// for a window that the page does not have. The browser test checks the markup of Form1 laid
// out in Chromium; these check the text itself, on a window whose texts need escaping.

#include "forms/web/markup.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "forms/description.h"
#include "forms/form.h"

namespace {

using forms::ControlClass;
using forms::ControlDescription;
using forms::ScaleMode;

// A box and a button, given in the opposite of their tab order, with texts that are markup.
template <int kButtonLeft>
constexpr std::array<ControlDescription, 2> kControls = {{
    {"go",
     ControlClass::CommandButton,
     "Go & <see>",
     {kButtonLeft, 0, 300, 150},
     1,
     ScaleMode::None,
     nullptr,
     false,
     "Go \"now\"",
     "Runs <it>"},
    {"Box",
     ControlClass::PictureBox,
     "",
     {15, 30, 150, 120},
     0,
     ScaleMode::Pixels,
     nullptr,
     false,
     "A box",
     "Shows a & b"},
}};
template <int kButtonLeft>
constexpr forms::WindowDescription kWindow = {
    "Test",  "A <b>bold</b> title", {150, 300, 600, 450},  ScaleMode::Twips,
    nullptr, "Tests \"markup\"",    kControls<kButtonLeft>};

template <int kButtonLeft = 150>
class TestForm : public forms::Form {
 public:
  TestForm() : Form(kWindow<kButtonLeft>) {}
};

TEST(WindowMarkup, EscapesEveryTextAndKeepsTheTabOrder) {
  TestForm form;
  const std::string html = forms::web::windowMarkup(form).html;
  for (const char* text : {">A &lt;b&gt;bold&lt;/b&gt; title<", ">Go &amp; &lt;see&gt;</button>",
                           "aria-label=\"Go &quot;now&quot;\"", ">Runs &lt;it&gt;<",
                           ">Shows a &amp; b<", ">Tests &quot;markup&quot;<"}) {
    EXPECT_NE(html.find(text), std::string::npos) << text << " in " << html;
  }
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // The box comes first in the tab order, so first in the page, whose order is the tab order.
  EXPECT_LT(html.find("<canvas id=\"Box\""), html.find("<button"));
  // The first control in the tab order, and only that one, has the focus when the page opens.
  const std::size_t focus = html.find(" autofocus=");
  EXPECT_LT(html.find("<canvas id=\"Box\""), focus);
  EXPECT_LT(focus, html.find("</canvas>"));
  EXPECT_EQ(html.find(" autofocus=", focus + 1), std::string::npos);
  // A box's canvas is its inner area: the frame takes 2 pixels on each side.
  EXPECT_NE(html.find("<canvas id=\"Box\" width=\"6\" height=\"4\""), std::string::npos) << html;
}

TEST(WindowMarkup, PlacesTheClientAreaAndEachControlInWholePixels) {
  TestForm form;
  const forms::web::WindowMarkup markup = forms::web::windowMarkup(form);
  EXPECT_EQ(markup.styleSheet(),
            "#window { --client-left: 10px; --client-top: 20px; --client-width: 40px; "
            "--client-height: 30px; }\n"
            "#Box-frame { left: 1px; top: 2px; }\n"
            "#Box { width: 6px; height: 4px; }\n"
            "#go { left: 10px; top: 0px; width: 20px; height: 10px; }\n");
}

TEST(WindowMarkup, TheDigestTellsWindowsApartAndNamesTheSameOneAlike) {
  TestForm<> form, same;
  TestForm<165> moved;
  const std::string digest = forms::web::windowMarkup(form).digest;
  EXPECT_EQ(forms::web::windowMarkup(same).digest, digest);
  EXPECT_NE(forms::web::windowMarkup(moved).digest, digest);
  ASSERT_EQ(form.putCaption("Another title"), forms::kOk);
  EXPECT_NE(forms::web::windowMarkup(form).digest, digest);
  EXPECT_NE(forms::web::windowMarkup(same).html.find("data-markup=\"" + digest + "\""),
            std::string::npos);
}

}  // namespace
