#pragma once

// Form1 as a screenshot shows it, for the end-to-end tests of both programs: where its parts
// lie in the client area, and whether the picture boxes show what they must, pixel for pixel.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include "forms/description.h"
#include "tests/support/expected.h"

namespace testsupport {

inline const char* const kResultTitle = "Minx=67 Maxx=124 Miny=121 Maxy=178";

// The inner areas of the picture boxes and the middle of the button, in pixels of the client
// area at a scale of 1.
inline const QRect kPicture1Inner(8 + forms::kFrameWidth, 8 + forms::kFrameWidth, 320, 240);
inline const QRect kPicture2Inner(8 + forms::kFrameWidth, 256 + forms::kFrameWidth, 320, 237);
inline const QPoint kButtonCentre(336 + 40, 8 + 20);

// An inner area as the screen shows it, one value per pixel of the box, with the client area
// at `client` on the screen and everything scaled by `scale`. Every pixel of the box must cover
// a block of scale × scale screen pixels of one colour, as it does when it is scaled without
// smoothing; if one does not, the result is empty and `why` says where.
inline QImage shownArea(const QImage& screen, QPoint client, const QRect& inner, int scale,
                        QString* why = nullptr) {
  const QImage area = screen.copy(QRect(client + inner.topLeft() * scale, inner.size() * scale));
  if (scale == 1)
    return area;
  QImage logical(inner.size(), QImage::Format_RGB32);
  for (int y = 0; y < logical.height(); ++y) {
    for (int x = 0; x < logical.width(); ++x) {
      const QRgb c = area.pixel(x * scale, y * scale);
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          if (area.pixel(x * scale + dx, y * scale + dy) != c) {
            if (why != nullptr)
              *why = QStringLiteral("the pixel (%1, %2) is not one sharp block").arg(x).arg(y);
            return {};
          }
        }
      }
      logical.setPixel(x, y, c);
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
inline bool showsPicture(const QImage& screen, QPoint client, int scale, QString* why = nullptr) {
  const QImage shown = shownArea(screen, client, kPicture1Inner, scale, why);
  return !shown.isNull() && showsExactly(shown, sourceImage(), "Picture1", why);
}

// Whether Picture1 shows the source picture and Picture2 the marks of a run. The face colour
// is the platform's, read from Picture2's top left corner, which a run never draws on.
inline bool showsResult(const QImage& screen, QPoint client, int scale, QString* why = nullptr) {
  if (!showsPicture(screen, client, scale, why))
    return false;
  const QImage shown = shownArea(screen, client, kPicture2Inner, scale, why);
  if (shown.isNull())
    return false;
  return showsExactly(shown, expectedMarks(shown.size(), shown.pixelColor(0, 0)), "Picture2", why);
}

// Whether Picture2 shows nothing but one colour.
inline bool showsBlank(const QImage& screen, QPoint client, int scale) {
  const QImage shown = shownArea(screen, client, kPicture2Inner, scale);
  if (shown.isNull())
    return false;
  QImage uniform(shown.size(), QImage::Format_RGB32);
  uniform.fill(shown.pixelColor(0, 0));
  return !firstDifference(shown, uniform);
}

}  // namespace testsupport
