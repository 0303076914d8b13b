// A picture read back from the renderer or from a screen grab, RGBA rows from the top, and the
// pixel counts the screenshot tests check it by.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/common.hpp>
#include <glm/vec2.hpp>

namespace horde::testing {

struct Rgb {
  int r, g, b;
};

struct Picture {
  std::vector<unsigned char> rgba;
  glm::ivec2 size{0};

  Rgb at(int x, int y) const {
    const auto* p = &rgba[(static_cast<std::size_t>(y) * size.x + x) * 4];
    return {p[0], p[1], p[2]};
  }
  /// Pixels inside [from, to), clipped to the picture, for which `test` holds.
  template <class Test>
  int count(glm::vec2 from, glm::vec2 to, Test test) const {
    int n = 0;
    const int x0 = std::max(0, static_cast<int>(from.x)), x1 = std::min(size.x, static_cast<int>(to.x));
    const int y0 = std::max(0, static_cast<int>(from.y)), y1 = std::min(size.y, static_cast<int>(to.y));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
  /// The same over a rectangle given by its top-left `position` and its `size`.
  template <class Rect, class Test>
  int count(const Rect& r, Test test) const {
    return count(r.position, r.position + r.size, test);
  }
  /// The share of [from, to), clipped to the picture, for which `test` holds.
  template <class Test>
  float share(glm::vec2 from, glm::vec2 to, Test test) const {
    const glm::vec2 a = glm::clamp(from, glm::vec2(0), glm::vec2(size)), b = glm::clamp(to, glm::vec2(0), glm::vec2(size));
    const float area = std::max(1.0f, (b.x - a.x) * (b.y - a.y));
    return static_cast<float>(count(from, to, test)) / area;
  }
  /// Pixels inside [from, to) that differ from `other` by more than `threshold` in any channel.
  int differing(const Picture& other, glm::vec2 from, glm::vec2 to, int threshold = 40) const {
    int n = 0;
    const int x0 = std::max(0, static_cast<int>(from.x)), x1 = std::min(size.x, static_cast<int>(to.x));
    const int y0 = std::max(0, static_cast<int>(from.y)), y1 = std::min(size.y, static_cast<int>(to.y));
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb a = at(x, y), b = other.at(x, y);
        n += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > threshold ? 1 : 0;
      }
    return n;
  }
};

/// A binary PPM as ImageMagick writes it (P6, one maxval of 255); an empty picture when the
/// file is missing, of another kind, cut short or larger than any screen.
inline Picture read_ppm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int max = 0;
  glm::ivec2 size{0};
  in >> magic >> size.x >> size.y >> max;
  in.get();
  if (!in || magic != "P6" || max != 255 || size.x <= 0 || size.y <= 0 || size.x > 8192 || size.y > 8192) return {};
  std::vector<unsigned char> rgb(static_cast<std::size_t>(size.x) * size.y * 3);
  in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
  if (!in) return {};
  Picture p{std::vector<unsigned char>(rgb.size() / 3 * 4, 255), size};
  for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) std::copy_n(&rgb[i], 3, &p.rgba[j]);
  return p;
}

}  // namespace horde::testing
