#pragma once
// Sines and cosines for the editor's single-precision geometry: taken in double precision and
// rounded once to float, so both builds' math libraries give the same bits.
#include <cmath>

namespace editor {

inline float SinF(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
inline float CosF(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }

}  // namespace editor
