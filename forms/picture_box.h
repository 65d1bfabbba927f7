#pragma once

// The picture box that every realisation shares: the forms services of a picture box over a
// backing image. The realisation owns the image's memory (a toolkit image, a device-independent
// bitmap) and shows it; this class draws into it and remembers the rectangle that the drawing
// calls changed, so that the realisation repaints only that. Coordinates are pixels of the
// inner area, (0, 0) at its top left.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "forms/bitmap.h"
#include "forms/colour.h"
#include "forms/description.h"
#include "forms/types.h"

namespace forms {

struct PixelSize {
  int width, height;
  bool operator==(const PixelSize&) const = default;
};

class PictureBoxCore {
 public:
  // Reads the control's picture, if it has one.
  explicit PictureBoxCore(const ControlDescription& description);
  PictureBoxCore(const PictureBoxCore&) = delete;
  PictureBoxCore& operator=(const PictureBoxCore&) = delete;

  const ControlDescription& description() const { return *description_; }

  // The inner area's size inside a frame `frame` pixels wide on each side: with auto-size on,
  // the picture's size; otherwise the control's rectangle less the frame.
  PixelSize innerSize(int frame) const;

  // Gives the box the backing image that the realisation shows, width × height pixels with
  // rows `stride` pixels apart, and paints the picture into it at the top left, over the
  // background colour. The memory must outlive the box's use, or be replaced by another
  // attach. The picture's own copy is let go.
  void attach(Pixel* pixels, std::ptrdiff_t stride, PixelSize size, Pixel background);

  const Pixel* pixels() const { return pixels_; }
  std::ptrdiff_t stride() const { return stride_; }
  PixelSize size() const { return {static_cast<int>(width_), static_cast<int>(height_)}; }

  // The forms services of a picture box. Every call returns a status.
  std::string_view name() const { return description_->name; }
  void addRef() { ++references_; }
  void release() { --references_; }
  int heldReferences() const { return static_cast<int>(references_); }

  Status getScaleWidth(Single& width) const {
    width = scaleWidth_;
    return kOk;
  }
  Status getScaleHeight(Single& height) const {
    height = scaleHeight_;
    return kOk;
  }

  // The colour at (x, y); -1 outside the inner area. The column is tested as an unsigned
  // number, which is the same test, as the row's width is never negative, but one that the
  // optimiser does not split a loop at (see locate).
  FORMS_HOT Status point(Single x, Single y, Colour& colour) const {
    const Located at = locate(x, y);
    if (static_cast<unsigned>(at.x) < static_cast<unsigned>(at.rowWidth)) [[likely]] {
      colour = fromPixel(at.pixels[at.offset]);
    } else {
      colour = -1;
    }
    return kOk;
  }

  // Gives the one pixel at (x, y) the colour; nothing happens outside the inner area.
  FORMS_HOT Status pset(OptionWord option, Single x, Single y, Colour colour) {
    if (option != kPSetPlain) [[unlikely]] {
      return kInvalidArgument;
    }
    const Located at = locate(x, y);
    const Marks marks = this->marks();
    if (at.inside) [[likely]] {
      at.pixels[at.offset] = toPixel(colour);
      marks.note(at.x, at.y);
    }
    return kOk;
  }

  // A solid line one pixel wide from (x1, y1) to (x2, y2), both end points painted, clipped
  // to the inner area.
  Status line(OptionWord option, Single x1, Single y1, Single x2, Single y2, Colour colour);

  // The part of the image that drawing calls changed since the last call, if any; it is
  // forgotten.
  std::optional<PixelRect> takeChanged();

 private:
  // Where a point falls: whether it lies in the inner area, and if it does, its pixel's
  // column and row, and its offset in the image; and the width of its row inside the area.
  struct Located {
    bool inside;
    int x, y, rowWidth;
    Pixel* pixels;
    std::ptrdiff_t offset;
  };

  // The locate step of every pixel call. It reads every field it needs, and works out the
  // part that depends on y alone with arithmetic instead of branches, so that the three reads
  // of one point share one locate step and a row of calls works that part out once: a row
  // outside the area is taken as 0 pixels wide. The column's test in pset compares ints,
  // which lets the optimiser split a loop of calls along a row where the column reaches the
  // row's width: the part below it runs with no test. The optimiser splits a loop at one such
  // test only, and it is pset's: with its test gone, pset always paints and marks in that
  // part, and so the row's mark, the same store on every call, is made once after the part.
  // point tests the column as an unsigned number, on every call.
  FORMS_HOT Located locate(Single x, Single y) const {
    const int ix = pixelOf(x), iy = pixelOf(y);
    const std::size_t insideY = static_cast<std::size_t>(iy) < height_;
    const int rowWidth = static_cast<int>(width_ & (0 - insideY));
    return {ix >= 0 && ix < rowWidth, ix, iy, rowWidth, pixels_, iy * stride_ + ix};
  }

  // The column or row that a coordinate falls in, or -1 if it is negative, NaN or beyond any
  // area. A coordinate from 0 up to a whole number n lies below n exactly when its truncation
  // does, so the area's test can be made on whole numbers. The comparisons come first, so
  // that the truncation is defined for every input. When the coordinate is an Integer
  // converted to Single, the optimiser works all of this out on the Integer.
  FORMS_HOT static int pixelOf(Single coordinate) {
    const bool within = (coordinate >= 0.0f) & (coordinate < kFar);
    return within ? static_cast<int>(coordinate) : -1;
  }
  // Beyond any area: the attached image is smaller in both directions.
  static constexpr Single kFar = 1 << 30;

  // What drawing changed: a mark for each column and for each row of the image. The changed
  // rectangle runs from the first marked column and row to the last ones. The two marks are of
  // different types, so that the optimiser knows that marking a column never marks a row.
  struct ColumnMark {
    bool set;
  };
  struct RowMark {
    bool set;
  };
  struct Marks {
    ColumnMark* columns;
    RowMark* rows;

    // Adds a pixel inside the area to what drawing changed. There is no comparison, and a run
    // of calls along one row marks the same row each time, which the optimiser makes once
    // for the part of the run that it split off below the row's width (see locate).
    FORMS_HOT void note(int x, int y) const {
      columns[x].set = true;
      rows[y].set = true;
    }
  };
  // The marks are fetched before a call's test, on every call, so that a loop of calls fetches
  // them once, before it starts.
  FORMS_HOT Marks marks() const { return {changedColumns_.get(), changedRows_.get()}; }

  const ControlDescription* description_;
  std::optional<DecodedPicture> picture_;

  // The fields that a run reads or writes in its loop are of types that cannot alias the
  // pixels (unsigned ints, and marks), so that the optimiser can hold them in registers across
  // the pixel stores: an int would do for each, but would keep them in memory.
  long references_ = 0;
  std::unique_ptr<ColumnMark[]> changedColumns_;
  std::unique_ptr<RowMark[]> changedRows_;

  Pixel* pixels_ = nullptr;
  std::ptrdiff_t stride_ = 0;
  std::size_t width_ = 0, height_ = 0;
  Single scaleWidth_ = 0, scaleHeight_ = 0;
};

}  // namespace forms
