#include "forms/picture_box.h"

#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "forms/raster.h"

namespace forms {

PictureBoxCore::PictureBoxCore(const ControlDescription& description) : description_(&description) {
  if (description.kind != ControlClass::PictureBox)
    throw std::invalid_argument(std::string(description.name) + " is not a picture box");
  if (description.scaleMode != ScaleMode::Pixels)
    throw std::invalid_argument("a picture box needs the pixel scale");
  if (description.picture != nullptr)
    picture_ = decodeBitmap(description.picture());
}

PixelSize PictureBoxCore::innerSize(int frame) const {
  if (picture_ && description_->autoSize)
    return {picture_->width, picture_->height};
  const PixelRect outer = toPixels(description_->rect);
  return {std::max(0, outer.width - 2 * frame), std::max(0, outer.height - 2 * frame)};
}

void PictureBoxCore::attach(Pixel* pixels, std::ptrdiff_t stride, PixelSize size,
                            Pixel background) {
  if (size.width < 0 || size.height < 0 || size.width >= kFar || size.height >= kFar)
    throw std::invalid_argument("a picture box cannot be that large");
  pixels_ = pixels;
  stride_ = stride;
  width_ = static_cast<std::size_t>(size.width);
  height_ = static_cast<std::size_t>(size.height);
  scaleWidth_ = static_cast<float>(size.width);
  scaleHeight_ = static_cast<float>(size.height);
  changedColumns_ = std::make_unique<ColumnMark[]>(width_);
  changedRows_ = std::make_unique<RowMark[]>(height_);
  for (int y = 0; y < size.height; ++y) {
    Pixel* row = pixels_ + y * stride_;
    std::fill(row, row + size.width, background);
    if (picture_ && y < picture_->height) {
      const Pixel* from = picture_->pixels.data() + static_cast<std::size_t>(y) * picture_->width;
      std::copy(from, from + std::min(size.width, picture_->width), row);
    }
  }
  picture_.reset();
}

Status PictureBoxCore::line(OptionWord option, Single x1, Single y1, Single x2, Single y2,
                            Colour colour) {
  if (option != kLinePlain)
    return kInvalidArgument;
  const Pixel pixel = toPixel(colour);
  const Marks marks = this->marks();
  rasterLine(x1, y1, x2, y2, static_cast<int>(width_), static_cast<int>(height_),
             [&](int x, int y) {
               pixels_[y * stride_ + x] = pixel;
               marks.note(x, y);
             });
  return kOk;
}

namespace {

// The first and the last of the marks that are set, which are cleared; nothing if none is.
template <class Mark>
std::optional<std::pair<int, int>> takeMarked(Mark* marks, std::size_t count) {
  const auto set = [](const Mark& mark) { return mark.set; };
  Mark* const end = marks + count;
  Mark* const first = std::find_if(marks, end, set);
  if (first == end)
    return std::nullopt;
  Mark* const last =
      std::find_if(std::reverse_iterator(end), std::reverse_iterator(first), set).base() - 1;
  std::fill(first, last + 1, Mark{false});
  return std::pair{static_cast<int>(first - marks), static_cast<int>(last - marks)};
}

}  // namespace

std::optional<PixelRect> PictureBoxCore::takeChanged() {
  // A pixel marks its column and its row together, so either both have marks or neither.
  const auto columns = takeMarked(changedColumns_.get(), width_);
  const auto rows = takeMarked(changedRows_.get(), height_);
  if (!columns || !rows)
    return std::nullopt;
  return PixelRect{columns->first, rows->first, columns->second - columns->first + 1,
                   rows->second - rows->first + 1};
}

}  // namespace forms
