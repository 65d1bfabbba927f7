#pragma once

// Form1 as a screenshot shows it, for the end-to-end tests of both programs: where its parts
// lie in the client area, and whether the picture boxes show what they must, pixel for pixel.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "forms/description.h"
#include "forms/qt/tests/support/expected.h"
#include "forms/scaling.h"

namespace testsupport {

inline const char* const kResultTitle = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// The inner areas of the picture boxes and the middle of the button, in pixels of the client
// area at a scale of 1.
inline const QRect kPicture1Inner(8 + forms::kFrameWidth, 8 + forms::kFrameWidth, 320, 240);
inline const QRect kPicture2Inner(8 + forms::kFrameWidth, 256 + forms::kFrameWidth, 320, 237);
inline const QPoint kButtonCentre(336 + 40, 8 + 20);

// An inner area as the screen shows it, one value per pixel of the box, with the client area
// at `client` on the screen and everything laid out at the factor `scale`: the inner area's
// origin scaled to the nearest device pixel, and its size to the fewest device pixels that show
// every pixel of the box. Every device pixel (u, v) of it must
// show the box's pixel (floor(u / scale), floor(v / scale)), as it does when it is scaled by
// nearest neighbour; if one does not, the result is empty and `why` says where.
inline QImage shownArea(const QImage& screen, QPoint client, const QRect& inner, forms::Scale scale,
                        QString* why = nullptr) {
  const QRect device(
      client + QPoint(int(forms::scaled(inner.x(), scale)), int(forms::scaled(inner.y(), scale))),
      QSize(int(forms::firstShowing(inner.width(), scale)),
            int(forms::firstShowing(inner.height(), scale))));
  const QImage area = screen.copy(device);
  if (scale.isOne())
    return area;
  QImage logical(inner.size(), QImage::Format_RGB32);
  QImage seen(inner.size(), QImage::Format_Mono);
  seen.fill(0);
  for (int v = 0; v < area.height(); ++v) {
    for (int u = 0; u < area.width(); ++u) {
      const int x = int(forms::unscaled(u, scale)), y = int(forms::unscaled(v, scale));
      const QRgb c = area.pixel(u, v);
      if (seen.pixelIndex(x, y) == 0) {
        logical.setPixel(x, y, c);
        seen.setPixel(x, y, 1);
      } else if (logical.pixel(x, y) != c) {
        if (why != nullptr) {
          *why = QStringLiteral("the device pixel (%1, %2) is not the colour of its pixel (%3, %4)")
                     .arg(u)
                     .arg(v)
                     .arg(x)
                     .arg(y);
        }
        return {};
      }
    }
  }
  return logical;
}
// Whether the area shows the image, pixel for pixel; if not, `why` says where it differs.
inline bool showsExactly(const QImage& shown, const QImage& expected, const char* what,
                         QString* why) {
  const auto at = firstDifference(shown, expected);
  if (at && why != nullptr) {
    *why = QStringLiteral("%1 differs at (%2, %3)").arg(what).arg(at->x()).arg(at->y());
  }
  return !at;
}

// Whether Picture1 shows the source picture.
inline bool showsPicture(const QImage& screen, QPoint client, forms::Scale scale,
                         QString* why = nullptr) {
  const QImage shown = shownArea(screen, client, kPicture1Inner, scale, why);
  return !shown.isNull() && showsExactly(shown, sourceImage(), "Picture1", why);
}

// Whether Picture1 shows the source picture and Picture2 the marks of a run. The face colour
// is the platform's, read from Picture2's top left corner, which a run never draws on.
inline bool showsResult(const QImage& screen, QPoint client, forms::Scale scale,
                        QString* why = nullptr) {
  if (!showsPicture(screen, client, scale, why))
    return false;
  const QImage shown = shownArea(screen, client, kPicture2Inner, scale, why);
  if (shown.isNull())
    return false;
  return showsExactly(shown, expectedMarks(shown.size(), shown.pixelColor(0, 0)), "Picture2", why);
}

// Whether Picture2 shows nothing but one colour.
inline bool showsBlank(const QImage& screen, QPoint client, forms::Scale scale) {
  const QImage shown = shownArea(screen, client, kPicture2Inner, scale);
  if (shown.isNull())
    return false;
  QImage uniform(shown.size(), QImage::Format_RGB32);
  uniform.fill(shown.pixelColor(0, 0));
  return !firstDifference(shown, uniform);
}

}  // namespace testsupport
