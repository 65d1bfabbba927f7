#pragma once

// The plain part of a row of the limit (bench/limit.h) four samples at a time, in the 16-byte
// vectors of SSE2, the baseline of x86-64. Four samples x, x + 3, x + 6 and x + 9 lie in the
// ten pixels from x, which three overlapping loads fetch and two unpacks and a shuffle gather
// into one vector; the classification is two saturating differences and a comparison for the
// four at once, and the dots go back one by one. A group with a red sample has its bounds made one
// sample at a time, in order, as the detection makes them.

#include <emmintrin.h>

#include "bench/limit.h"
#include "forms/colour.h"
#include "forms/types.h"

namespace bench {

struct PlainRowSse2 {
  template <class OnRed>
  void operator()(const forms::Pixel* from, forms::Pixel* to, forms::Long first, forms::Long end,
                  OnRed onRed) const {
    // A pixel is red when its bytes 1 and 0, green and blue, are at most 49, and its byte 2,
    // red, is at least 201: the first saturating difference is then 0 in every byte, and so is
    // the second, 201 less red. The alpha byte drops out of both.
    const __m128i greenBlueLimit = _mm_set1_epi32(0xFFFF3131);
    const __m128i redLimit = _mm_set1_epi32(0x00C90000);
    const __m128i white = _mm_set1_epi32(static_cast<int>(detail::kWhiteDot));
    const __m128i colourBits =
        _mm_set1_epi32(static_cast<int>(detail::kWhiteDot ^ detail::kBlackDot));
    const __m128i zero = _mm_setzero_si128();
    forms::Long k = first;
    const forms::Pixel* in = from + 1 + 3 * k;
    forms::Pixel* out = to + 1 + 3 * k;
    for (; k + 4 <= end; k += 4, in += 12, out += 12) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 6));
      // a0 = x, b0 = x + 3, b3 = x + 6, c3 = x + 9: nothing past x + 9 is read.
      const __m128i ab = _mm_unpacklo_epi32(a, b);  // a0 b0 a1 b1
      const __m128i bc = _mm_unpackhi_epi32(b, c);  // b2 c2 b3 c3
      const __m128i p = _mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(ab), _mm_castsi128_ps(bc), _MM_SHUFFLE(3, 2, 1, 0)));
      const __m128i excess =
          _mm_or_si128(_mm_subs_epu8(p, greenBlueLimit), _mm_subs_epu8(redLimit, p));
      const __m128i red = _mm_cmpeq_epi32(excess, zero);
      const int reds = _mm_movemask_ps(_mm_castsi128_ps(red));
      if (reds != 0) [[unlikely]] {
        for (int lane = 0; lane < 4; ++lane) {
          if ((reds >> lane) & 1)
            onRed(k + lane);
        }
      }
      const __m128i dots = _mm_xor_si128(white, _mm_and_si128(red, colourBits));
      out[0] = static_cast<forms::Pixel>(_mm_cvtsi128_si32(dots));
      out[3] = static_cast<forms::Pixel>(_mm_cvtsi128_si32(_mm_shuffle_epi32(dots, 1)));
      out[6] = static_cast<forms::Pixel>(_mm_cvtsi128_si32(_mm_shuffle_epi32(dots, 2)));
      out[9] = static_cast<forms::Pixel>(_mm_cvtsi128_si32(_mm_shuffle_epi32(dots, 3)));
    }
    detail::PlainRow{}(from, to, k, end, onRed);
  }
};

}  // namespace bench
