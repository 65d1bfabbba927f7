#include "forms/web/markup.h"

#include <cstdint>

#include "forms/description.h"
#include "forms/picture_box.h"

namespace forms::web {

namespace {

std::string px(int value) {
  return std::to_string(value) + "px";
}

// FNV-1a, 64 bits, in hexadecimal: enough to tell one window's markup from another's.
std::string digestOf(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4)
    out[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 15];
  return out;
}

// The description of an element for a screen reader: a hidden element that the element names.
std::string description(const std::string& id, std::string_view text) {
  return "<span id=\"" + escapeHtml(id) + "\" hidden=\"\">" + escapeHtml(text) + "</span>";
}

}  // namespace

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string WindowMarkup::styleSheet() const {
  std::string css;
  std::string_view open;
  for (const Style& s : styles) {
    if (s.id != open) {
      if (!open.empty())
        css += " }\n";
      css += "#" + s.id + " {";
      open = s.id;
    }
    css += " " + s.property + ": " + s.value + ";";
  }
  if (!open.empty())
    css += " }\n";
  return css;
}

WindowMarkup windowMarkup(Form& form) {
  const WindowDescription& window = form.windowDescription();
  const PixelRect client = toPixels(window.clientRect);
  WindowMarkup markup;
  auto style = [&markup](const std::string& id, const char* property, std::string value) {
    markup.styles.push_back({id, property, std::move(value)});
  };
  style("window", "--client-left", px(client.left));
  style("window", "--client-top", px(client.top));
  style("window", "--client-width", px(client.width));
  style("window", "--client-height", px(client.height));

  std::string controls;
  // The first control in the tab order has the focus when the window opens; the browser gives
  // it as it shows the page.
  std::string_view focus = " autofocus=\"\"";
  for (const ControlDescription* c : inTabOrder(window)) {
    const std::string name(c->name);
    const std::string describedBy = name + "-description";
    const PixelRect outer = toPixels(c->rect);
    switch (c->kind) {
      case ControlClass::PictureBox: {
        const PixelSize inner = form.pictureBox(c->name).innerSize(kFrameWidth);
        const std::string frame = name + "-frame";
        controls += "<div id=\"" + escapeHtml(frame) + "\" class=\"picture-box\"><canvas id=\"" +
                    escapeHtml(name) + "\" width=\"" + std::to_string(inner.width) +
                    "\" height=\"" + std::to_string(inner.height) + "\" tabindex=\"0\"" +
                    std::string(focus) + " role=\"img\" aria-label=\"" +
                    escapeHtml(c->accessibleName) + "\" aria-describedby=\"" +
                    escapeHtml(describedBy) + "\"></canvas></div>";
        style(frame, "left", px(outer.left));
        style(frame, "top", px(outer.top));
        style(name, "width", px(inner.width));
        style(name, "height", px(inner.height));
        break;
      }
      case ControlClass::CommandButton:
        controls += "<button type=\"button\" id=\"" + escapeHtml(name) +
                    "\" class=\"command-button\"" + std::string(focus) + " aria-label=\"" +
                    escapeHtml(c->accessibleName) + "\" aria-describedby=\"" +
                    escapeHtml(describedBy) + "\">" + escapeHtml(c->caption) + "</button>";
        style(name, "left", px(outer.left));
        style(name, "top", px(outer.top));
        style(name, "width", px(outer.width));
        style(name, "height", px(outer.height));
        break;
    }
    controls += description(describedBy, c->accessibleDescription);
    focus = {};
  }

  // The caption bar is the page's one heading of the first level: the window's title, which a
  // screen reader's list of headings then gives, with the result once a run has set it.
  const std::string inner = "<h1 id=\"caption\" class=\"caption-bar\">" +
                            escapeHtml(form.caption()) +
                            "</h1><div id=\"client\" class=\"client\">" + controls + "</div>" +
                            description("window-description", window.accessibleDescription);
  markup.digest = digestOf(inner + markup.styleSheet());
  markup.html =
      "<main id=\"window\" class=\"window\" aria-busy=\"true\" aria-labelledby=\"caption\" "
      "aria-describedby=\"window-description\" data-markup=\"" +
      markup.digest + "\">" + inner + "</main>";
  return markup;
}

}  // namespace forms::web
