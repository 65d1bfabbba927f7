#include "forms/picture_box.h"

#include <limits>
#include <stdexcept>
#include <string>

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
  for (int y = 0; y < size.height; ++y) {
    Pixel* row = pixels_ + y * stride_;
    std::fill(row, row + size.width, background);
    if (picture_ && y < picture_->height) {
      const Pixel* from = picture_->pixels.data() + static_cast<std::size_t>(y) * picture_->width;
      std::copy(from, from + std::min(size.width, picture_->width), row);
    }
  }
  picture_.reset();
  takeChanged();
}

Status PictureBoxCore::line(OptionWord option, Single x1, Single y1, Single x2, Single y2,
                            Colour colour) {
  if (option != kLinePlain)
    return kInvalidArgument;
  const Pixel pixel = toPixel(colour);
  // The line's own rectangle is kept apart and added once: its two corners bound it.
  int left = static_cast<int>(width_), top = static_cast<int>(height_), right = -1, bottom = -1;
  rasterLine(x1, y1, x2, y2, static_cast<int>(width_), static_cast<int>(height_),
             [&](int x, int y) {
               pixels_[y * stride_ + x] = pixel;
               left = std::min(left, x);
               top = std::min(top, y);
               right = std::max(right, x);
               bottom = std::max(bottom, y);
             });
  if (right >= 0) {
    note({true, left, top, nullptr, 0});
    note({true, right, bottom, nullptr, 0});
  }
  return kOk;
}

std::optional<PixelRect> PictureBoxCore::takeChanged() {
  std::optional<PixelRect> area;
  if (changedLeft_ <= changedRight_) {
    area = PixelRect{static_cast<int>(changedLeft_), static_cast<int>(changedTop_),
                     static_cast<int>(changedRight_ - changedLeft_ + 1),
                     static_cast<int>(changedBottom_ - changedTop_ + 1)};
  }
  changedLeft_ = changedTop_ = kNothingLeft;
  changedRight_ = changedBottom_ = 0;
  return area;
}

}  // namespace forms
