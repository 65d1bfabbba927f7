#pragma once

// A window as the page's markup: the window with its caption bar and client area, a canvas in a
// sunken frame for each picture box and a button for each command button, in tab order, each
// with its description for a screen reader; and where each goes, as style rules. The site is
// built with the markup of its start-up window in the page and its rules in the style sheet,
// so that the browser lays the window out while the module loads; the module then only takes
// the elements over. A window that the page does not have yet is put in from the same markup.
//
// The markup carries no style attribute, which the page's security policy forbids; the places
// are properties of an element's style, which the page sets from a script for a window it
// puts in, and which the style sheet holds for the start-up window.

#include <string>
#include <vector>

#include "forms/form.h"

namespace forms::web {

struct WindowMarkup {
  // One property of the style of the element with that id.
  struct Style {
    std::string id, property, value;
  };

  // The window: a <main id="window"> element, busy until the program has taken it over.
  std::string html;
  // Where the window and its controls go.
  std::vector<Style> styles;
  // A digest of the two, which the window element carries as data-markup, so that the module
  // knows the page's window for its own.
  std::string digest;

  // The styles as rules of a style sheet, one for each element.
  std::string styleSheet() const;
};

WindowMarkup windowMarkup(Form& form);

// The text with &, <, > and " written as character references, for an element's text or a
// quoted attribute.
std::string escapeHtml(std::string_view text);

}  // namespace forms::web
