#pragma once

// A recording realisation: puts a window object nowhere, and records what the object asks of it,
// in order. Tests of the shared window object run over it without any toolkit.

#include <stdexcept>
#include <string>
#include <vector>

#include "forms/form.h"
#include "forms/realisation.h"

namespace testsupport {

class RecordingRealisation : public forms::FormRealisation {
 public:
  struct Shown {
    std::string box;
    forms::PixelRect area;
    bool operator==(const Shown&) const = default;
  };

  // Everything asked, one line each: "caption ...", "changed ...", "error ...", "announce ...".
  std::vector<std::string> log;
  std::vector<Shown> shown;
  forms::Status captionStatus = forms::kOk;

  forms::Status showCaption(std::string_view text) override {
    log.push_back("caption " + std::string(text));
    return captionStatus;
  }
  void showChanged(forms::PictureBoxCore& box, const forms::PixelRect& area) override {
    log.push_back("changed " + std::string(box.name()));
    shown.push_back({std::string(box.name()), area});
  }
  void reportError(const forms::ErrorReport& report) override {
    log.push_back("error " + forms::errorLine(report));
  }
  void announceResult(std::string_view text) override {
    log.push_back("announce " + std::string(text));
    if (announceFails)
      throw std::runtime_error("no assistive technology answers");
  }
  bool announceFails = false;
};

}  // namespace testsupport
