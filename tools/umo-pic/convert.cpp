#include "tools/umo-pic/convert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/machine/adapter.h"
#include "platform/machine/screen.h"

namespace umo::pic {

namespace {

constexpr int screenHeight = platform::screenRows;

// --- Colour spaces ---------------------------------------------------------------------------

// Linear light of each 8-bit sRGB value.
const std::array<float, 256>& LinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const double c = i / 255.0;
      t[static_cast<std::size_t>(i)] =
          static_cast<float>(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return t;
  }();
  return table;
}

struct Rgb {
  float r = 0;
  float g = 0;
  float b = 0;
};

Rgb operator+(Rgb a, Rgb b) {
  return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Rgb operator-(Rgb a, Rgb b) {
  return {a.r - b.r, a.g - b.g, a.b - b.b};
}
Rgb operator*(float k, Rgb a) {
  return {k * a.r, k * a.g, k * a.b};
}
float Dot(Rgb a, Rgb b) {
  return a.r * b.r + a.g * b.g + a.b * b.b;
}

Rgb LinearOf(std::uint32_t rgb) {
  const auto& linear = LinearTable();
  return {linear[(rgb >> 16) & 0xFF], linear[(rgb >> 8) & 0xFF], linear[rgb & 0xFF]};
}

// OKLab: lightness and two opponent axes, near enough to what the eye sees that plain distances
// between colours rank them as a person would.
struct Lab {
  float l = 0;
  float a = 0;
  float b = 0;
};

Lab LabOf(Rgb c) {
  const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
  const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
  const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float Distance2(Lab x, Lab y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

Rgb Clamped(Rgb c) {
  return {std::clamp(c.r, 0.0f, 1.0f), std::clamp(c.g, 0.0f, 1.0f), std::clamp(c.b, 0.0f, 1.0f)};
}

// --- The mode's colours ----------------------------------------------------------------------

// Two or more of the mode's colours that a dithered area may mix: how far each lies from the
// first in linear light, and what turns a colour's reach along those directions into the
// amounts of each (the inverse of their Gram matrix), worked out once for every colour asked.
struct MixSet {
  std::size_t count = 0;  // colours in the set, 2 to 4
  std::array<std::uint8_t, 4> values{};
  std::array<Rgb, 3> edge{};  // colour j + 1 less colour 0
  std::array<std::array<double, 3>, 3> inverse{};
};

struct Palette {
  int count = 0;  // 2 or 4
  std::array<Rgb, 4> rgb{};
  std::array<Lab, 4> lab{};
  std::array<std::uint8_t, 4> numbers{};
  std::vector<MixSet> sets;  // those whose colours span as many directions as they can
};

// Inverts the k by k matrix in place by elimination with the largest pivot; false where it is
// singular, or so near it that the colours lie in fewer directions than there are of them.
bool Invert(std::array<std::array<double, 3>, 3>& m, std::size_t k) {
  std::array<std::array<double, 6>, 3> work{};
  double scale = 0;
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) work[i][j] = m[i][j];
    work[i][k + i] = 1;
    scale = std::max(scale, m[i][i]);
  }
  if (scale <= 0) return false;
  for (std::size_t col = 0; col < k; ++col) {
    std::size_t pivot = col;
    for (std::size_t r = col + 1; r < k; ++r) {
      if (std::abs(work[r][col]) > std::abs(work[pivot][col])) pivot = r;
    }
    if (std::abs(work[pivot][col]) < 1e-6 * scale) return false;
    std::swap(work[pivot], work[col]);
    const double lead = work[col][col];
    for (std::size_t j = 0; j < 2 * k; ++j) work[col][j] /= lead;
    for (std::size_t r = 0; r < k; ++r) {
      if (r == col) continue;
      const double f = work[r][col];
      for (std::size_t j = 0; j < 2 * k; ++j) work[r][j] -= f * work[col][j];
    }
  }
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) m[i][j] = work[i][k + j];
  }
  return true;
}

Palette PaletteOf(const ViewSettings& settings) {
  Palette p;
  p.count = settings.Colors();
  p.numbers = ShownColors(settings);
  const auto colors = static_cast<std::size_t>(p.count);
  for (std::size_t v = 0; v < colors; ++v) {
    p.rgb[v] = LinearOf(platform::colorRgb[p.numbers[v]]);
    p.lab[v] = LabOf(p.rgb[v]);
  }
  // Every set of two or more of the colours, as a bit mask.
  for (unsigned mask = 1; mask < (1u << colors); ++mask) {
    MixSet set;
    for (std::size_t v = 0; v < colors; ++v) {
      if (mask & (1u << v)) set.values[set.count++] = static_cast<std::uint8_t>(v);
    }
    if (set.count < 2) continue;
    const std::size_t k = set.count - 1;
    for (std::size_t j = 0; j < k; ++j)
      set.edge[j] = p.rgb[set.values[j + 1]] - p.rgb[set.values[0]];
    for (std::size_t i = 0; i < k; ++i) {
      for (std::size_t j = 0; j < k; ++j) set.inverse[i][j] = Dot(set.edge[i], set.edge[j]);
    }
    if (Invert(set.inverse, k)) p.sets.push_back(set);
  }
  return p;
}

// The nearest colour; of equal ones the lowest pixel value.
std::uint8_t Nearest(const Palette& p, Lab c, float* distance = nullptr) {
  std::uint8_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (int v = 0; v < p.count; ++v) {
    const float d = Distance2(c, p.lab[static_cast<std::size_t>(v)]);
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<std::uint8_t>(v);
    }
  }
  if (distance) *distance = bestDistance;
  return best;
}

// The nearest colour in linear light, the measure the spread error is kept in: an area's pixels
// then average to its colour. Of equal ones the lowest pixel value.
std::uint8_t NearestLight(const Palette& p, Rgb c) {
  std::uint8_t best = 0;
  float bestDistance = std::numeric_limits<float>::max();
  for (int v = 0; v < p.count; ++v) {
    const Rgb d = c - p.rgb[static_cast<std::size_t>(v)];
    if (Dot(d, d) < bestDistance) {
      bestDistance = Dot(d, d);
      best = static_cast<std::uint8_t>(v);
    }
  }
  return best;
}

// Up to four of the mode's colours and how much of each a dithered area needs to show a colour
// best: the point nearest to it among the colours' mixes in linear light (on the line between
// two, in the triangle of three, in the body of four). Of mixes that come as near, the one of
// fewer and nearer colours wins, as it looks less grainy.
struct Mix {
  int count = 0;
  std::array<std::uint8_t, 4> values{};
  std::array<float, 4> amounts{};  // adding up to 1
  float cost = 0;
};

constexpr float grainCharge = 0.05f;

// The amounts of a set's colours whose mix comes nearest to `c` (least squares over red, green
// and blue). False where that point lies outside the set's mixes: a smaller set of them then
// does at least as well.
bool MixAmounts(const Palette& p, const MixSet& set, Rgb c, std::array<float, 4>& amounts) {
  const std::size_t k = set.count - 1;
  const Rgb offset = c - p.rgb[set.values[0]];
  std::array<double, 3> reach{};
  for (std::size_t j = 0; j < k; ++j) reach[j] = Dot(set.edge[j], offset);
  double rest = 1;
  for (std::size_t i = 0; i < k; ++i) {
    double w = 0;
    for (std::size_t j = 0; j < k; ++j) w += set.inverse[i][j] * reach[j];
    if (w <= 0) return false;
    amounts[i + 1] = static_cast<float>(w);
    rest -= w;
  }
  if (rest <= 0) return false;
  amounts[0] = static_cast<float>(rest);
  return true;
}

Mix BestMix(const Palette& p, Rgb c) {
  const Lab target = LabOf(c);
  Mix best;
  best.count = 1;
  best.values[0] = Nearest(p, target, &best.cost);
  best.amounts[0] = 1;
  for (const MixSet& set : p.sets) {
    Mix mix;
    if (!MixAmounts(p, set, c, mix.amounts)) continue;
    mix.count = static_cast<int>(set.count);
    mix.values = set.values;
    Rgb mixed;
    float grain = 0;
    for (std::size_t i = 0; i < set.count; ++i) {
      mixed = mixed + mix.amounts[i] * p.rgb[mix.values[i]];
      for (std::size_t j = i + 1; j < set.count; ++j) {
        const float both = mix.amounts[i] * mix.amounts[j];
        grain += both * both * Distance2(p.lab[mix.values[i]], p.lab[mix.values[j]]);
      }
    }
    mix.cost = Distance2(target, LabOf(mixed)) + grainCharge * grain;
    if (mix.cost < best.cost) best = mix;
  }
  // Darkest first, so that the threshold pattern lights the lighter colours in a steady order.
  const auto n = static_cast<std::size_t>(best.count);
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = i; j > 0 && p.lab[best.values[j]].l < p.lab[best.values[j - 1]].l; --j) {
      std::swap(best.values[j], best.values[j - 1]);
      std::swap(best.amounts[j], best.amounts[j - 1]);
    }
  }
  return best;
}

// The colour of a mix that a place of the threshold pattern shows: the amounts laid end to end
// from 0 to 1, and the one under the threshold.
std::uint8_t Pick(const Mix& mix, float threshold) {
  const auto last = static_cast<std::size_t>(mix.count - 1);
  float end = 0;
  for (std::size_t i = 0; i < last; ++i) {
    end += mix.amounts[i];
    if (threshold < end) return mix.values[i];
  }
  return mix.values[last];
}

Rgb Composed(const Light& light, Rgb under) {
  return Clamped(Rgb{light.r, light.g, light.b} + (1 - light.alpha) * under);
}

// --- Area averaging --------------------------------------------------------------------------

Light LightOf(std::uint32_t argb) {
  const auto& linear = LinearTable();
  const float alpha = static_cast<float>(argb >> 24) / 255.0f;
  return {linear[(argb >> 16) & 0xFF] * alpha, linear[(argb >> 8) & 0xFF] * alpha,
          linear[argb & 0xFF] * alpha, alpha};
}

struct Weight {
  int index;
  float weight;
};

// For each of `to` result pixels along one side, the `from` image pixels it covers and how much
// of it each one makes. Image pixel i spans [i * to, (i + 1) * to) and result pixel d spans
// [d * from, (d + 1) * from), so that every overlap is a whole number.
std::vector<std::vector<Weight>> Spans(int from, int to) {
  std::vector<std::vector<Weight>> spans(static_cast<std::size_t>(to));
  for (int d = 0; d < to; ++d) {
    const std::int64_t start = std::int64_t{d} * from;
    const std::int64_t end = start + from;
    for (auto i = static_cast<int>(start / to); std::int64_t{i} * to < end; ++i) {
      const std::int64_t overlap =
          std::min(end, std::int64_t{i + 1} * to) - std::max(start, std::int64_t{i} * to);
      if (overlap > 0) {
        spans[static_cast<std::size_t>(d)].push_back(
            {i, static_cast<float>(static_cast<double>(overlap) / static_cast<double>(from))});
      }
    }
  }
  return spans;
}

// --- Choosing pixel values -------------------------------------------------------------------

// A colour exactly as it was worked out, for finding it again.
struct ColorKey {
  std::uint32_t r, g, b;
  friend bool operator==(const ColorKey&, const ColorKey&) = default;
};
struct ColorKeyHash {
  std::size_t operator()(const ColorKey& k) const {
    return std::hash<std::uint64_t>{}((std::uint64_t{k.r} << 32 | k.g) ^
                                      (std::uint64_t{k.b} * 0x9E3779B97F4A7C15u));
  }
};
ColorKey KeyOf(Rgb c) {
  return {std::bit_cast<std::uint32_t>(c.r), std::bit_cast<std::uint32_t>(c.g),
          std::bit_cast<std::uint32_t>(c.b)};
}

// The 8 by 8 threshold pattern: each step of a mix's amount lights one more of its 64 places,
// spread as evenly as they can be.
constexpr std::array<std::array<std::uint8_t, 8>, 8> bayer = {{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

std::vector<std::uint8_t> Diffuse(const std::vector<Light>& light, int width, int height,
                                  const Palette& p) {
  std::vector<std::uint8_t> values(light.size());
  // This row's and the next row's error, with a spare pixel at each end.
  std::vector<Rgb> here(static_cast<std::size_t>(width) + 2), next(here.size());
  for (int y = 0; y < height; ++y) {
    std::fill(next.begin(), next.end(), Rgb{});
    // Every other row right to left, so that the error does not drift one way.
    const bool leftward = y % 2 == 1;
    for (int step = 0; step < width; ++step) {
      const int x = leftward ? width - 1 - step : step;
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x);
      const auto e = static_cast<std::size_t>(x + 1);  // x in the error rows
      if (light[at].alpha <= 0) {
        // Nothing there: the backdrop, and no error to pass on.
        values[at] = 0;
        continue;
      }
      const Rgb wanted = Clamped(Composed(light[at], p.rgb[0]) + here[e]);
      const std::uint8_t v = NearestLight(p, wanted);
      values[at] = v;
      const Rgb error = wanted - p.rgb[v];
      const std::size_t ahead = leftward ? e - 1 : e + 1;
      const std::size_t behind = leftward ? e + 1 : e - 1;
      here[ahead] = here[ahead] + (7.0f / 16) * error;
      next[behind] = next[behind] + (3.0f / 16) * error;
      next[e] = next[e] + (5.0f / 16) * error;
      next[ahead] = next[ahead] + (1.0f / 16) * error;
    }
    std::swap(here, next);
  }
  return values;
}

// What a candidate's colours cost for the whole image, summed over groups of like pixels.
struct LikePixels {
  Light sum;
  std::uint32_t count = 0;
};

std::vector<LikePixels> GroupLikePixels(const std::vector<Light>& light) {
  // Pixels fall into one group where their light, in 4 bits a channel of the encoded value,
  // and their cover, in 4 bits, agree.
  auto level = [](float linear, int bits) {
    const float encoded =
        linear <= 0.0031308f ? 12.92f * linear : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
    return static_cast<std::uint32_t>(
        std::clamp(encoded, 0.0f, 1.0f) * static_cast<float>((1 << bits) - 1) + 0.5f);
  };
  std::unordered_map<std::uint32_t, LikePixels> groups;
  for (const Light& l : light) {
    const std::uint32_t key =
        level(l.r, 4) << 12 | level(l.g, 4) << 8 | level(l.b, 4) << 4 | level(l.alpha, 4);
    LikePixels& group = groups[key];
    group.sum.r += l.r;
    group.sum.g += l.g;
    group.sum.b += l.b;
    group.sum.alpha += l.alpha;
    ++group.count;
  }
  std::vector<LikePixels> list;
  list.reserve(groups.size());
  for (auto& [key, group] : groups) list.push_back(group);
  // The same order on every run, whatever the hash does.
  std::sort(list.begin(), list.end(), [](const LikePixels& a, const LikePixels& b) {
    return std::tie(a.sum.r, a.sum.g, a.sum.b, a.sum.alpha, a.count) <
           std::tie(b.sum.r, b.sum.g, b.sum.b, b.sum.alpha, b.count);
  });
  return list;
}

// What a candidate's colours cost for the whole image, and whether anything drawn (not fully
// transparent) would show mostly in a colour other than the backdrop's.
struct Cost {
  double cost = 0;
  bool drawingShown = false;
};

// The colour that most of a mix's pixels show.
std::uint8_t MostOf(const Mix& mix) {
  std::size_t most = 0;
  for (std::size_t i = 1; i < static_cast<std::size_t>(mix.count); ++i) {
    if (mix.amounts[i] > mix.amounts[most]) most = i;
  }
  return mix.values[most];
}

Cost CostOf(const std::vector<LikePixels>& groups, const Palette& p, Dither dither) {
  Cost cost;
  for (const LikePixels& group : groups) {
    const float n = static_cast<float>(group.count);
    const Light mean{group.sum.r / n, group.sum.g / n, group.sum.b / n, group.sum.alpha / n};
    const Rgb c = Composed(mean, p.rgb[0]);
    float d = 0;
    std::uint8_t value = 0;
    if (dither == Dither::none) {
      value = Nearest(p, LabOf(c), &d);
    } else {
      const Mix mix = BestMix(p, c);
      d = mix.cost;
      // The threshold pattern shows the mix as it is. The spread error shows it too where the
      // colour lies among the mode's colours, but beyond them (a colour darker than any) it
      // keeps to the nearest one: the error that would lead elsewhere is cut off.
      value = dither == Dither::ordered ? MostOf(mix) : NearestLight(p, c);
    }
    cost.cost += static_cast<double>(d) * group.count;
    if (group.sum.alpha > 0 && p.numbers[value] != p.numbers[0]) cost.drawingShown = true;
  }
  return cost;
}

// The values a setting may take when it is chosen: the one used when nothing is said first, so
// that it is kept wherever another does no better.
std::vector<std::optional<std::uint8_t>> Candidates(bool chosen, std::optional<std::uint8_t> given,
                                                    std::optional<std::uint8_t> usual, int count) {
  if (!chosen) return {given};
  std::vector<std::optional<std::uint8_t>> values;
  if (usual) values.push_back(usual);
  for (int v = 0; v < count; ++v) {
    if (v != usual) values.push_back(static_cast<std::uint8_t>(v));
  }
  return values;
}

ViewSettings ChooseSettings(const std::vector<Light>& light, const MakeOptions& options) {
  const std::uint8_t mode = options.view.mode;
  const ViewSettings usual = ViewSettings::Defaults(mode);
  // In the two-colour mode the backdrop is the foreground colour, white after mode entry;
  // the palette changes nothing there.
  const auto backdrops =
      Candidates(options.autoBackdrop, options.view.backdrop,
                 mode == 6 ? std::optional<std::uint8_t>(15) : usual.backdrop, 16);
  const auto palettes =
      Candidates(options.autoPalette, options.view.palette,
                 mode == 6 ? std::optional<std::uint8_t>(0) : usual.palette, mode == 6 ? 1 : 4);
  const std::vector<LikePixels> groups = GroupLikePixels(light);
  // Fully transparent parts are pixel value 0 whatever the choice, so they cost nothing under
  // any backdrop. Where the image has them, a choice under which everything drawn shows mostly
  // in the backdrop's colour (the backdrop made the colour of a drawing in one colour) leaves
  // the drawing lost in them: such a choice is taken only where no other shows it either.
  const bool transparent =
      std::any_of(light.begin(), light.end(), [](const Light& l) { return l.alpha <= 0; });

  struct Best {
    ViewSettings view;
    double cost = std::numeric_limits<double>::infinity();
    void Offer(const ViewSettings& candidate, double offered) {
      // Equal within rounding counts as no better.
      if (offered < cost * (1 - 1e-6) || cost == std::numeric_limits<double>::infinity()) {
        view = candidate;
        cost = offered;
      }
    }
  };
  Best best{options.view};
  Best showing{options.view};
  std::vector<std::array<std::uint8_t, 4>> tried;
  for (const auto& backdrop : backdrops) {
    for (const auto& palette : palettes) {
      const ViewSettings candidate{mode, backdrop, palette};
      const Palette p = PaletteOf(candidate);
      if (std::find(tried.begin(), tried.end(), p.numbers) != tried.end()) continue;
      tried.push_back(p.numbers);
      const Cost cost = CostOf(groups, p, options.dither);
      best.Offer(candidate, cost.cost);
      if (cost.drawingShown) showing.Offer(candidate, cost.cost);
    }
  }
  const bool anyShowing = showing.cost != std::numeric_limits<double>::infinity();
  return transparent && anyShowing ? showing.view : best.view;
}

}  // namespace

std::vector<Light> AreaAverage(const platform::RgbaImage& image, int width, int height) {
  if (image.width == width && image.height == height) {
    // One image pixel for each: nothing to average.
    std::vector<Light> out(image.pixels.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = LightOf(image.pixels[i]);
    return out;
  }
  const auto across = Spans(image.width, width);
  const auto down = Spans(image.height, height);
  // Which result rows each image row adds to, and how much.
  std::vector<std::vector<Weight>> intoRows(static_cast<std::size_t>(image.height));
  for (int d = 0; d < height; ++d) {
    for (const Weight& w : down[static_cast<std::size_t>(d)]) {
      intoRows[static_cast<std::size_t>(w.index)].push_back({d, w.weight});
    }
  }
  std::vector<Light> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<Light> source(static_cast<std::size_t>(image.width));
  std::vector<Light> row(static_cast<std::size_t>(width));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      source[static_cast<std::size_t>(x)] = LightOf(image.At(x, y));
    }
    for (int d = 0; d < width; ++d) {
      Light sum;
      for (const Weight& w : across[static_cast<std::size_t>(d)]) {
        const Light& s = source[static_cast<std::size_t>(w.index)];
        sum.r += w.weight * s.r;
        sum.g += w.weight * s.g;
        sum.b += w.weight * s.b;
        sum.alpha += w.weight * s.alpha;
      }
      row[static_cast<std::size_t>(d)] = sum;
    }
    for (const Weight& into : intoRows[static_cast<std::size_t>(y)]) {
      Light* target = &out[static_cast<std::size_t>(into.index) * static_cast<std::size_t>(width)];
      for (std::size_t x = 0; x < row.size(); ++x) {
        target[x].r += into.weight * row[x].r;
        target[x].g += into.weight * row[x].g;
        target[x].b += into.weight * row[x].b;
        target[x].alpha += into.weight * row[x].alpha;
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> ChooseValues(const std::vector<Light>& light, int width, int height,
                                       const ViewSettings& settings, Dither dither) {
  const Palette p = PaletteOf(settings);
  if (dither == Dither::diffusion) return Diffuse(light, width, height, p);
  // Each colour's mix is worked out once: most images repeat their colours a great deal.
  std::unordered_map<ColorKey, Mix, ColorKeyHash> mixes;
  const std::pair<const ColorKey, Mix>* last = nullptr;
  std::vector<std::uint8_t> values(light.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                             static_cast<std::size_t>(x);
      const Rgb c = Composed(light[at], p.rgb[0]);
      const ColorKey key = KeyOf(c);
      // Runs of one colour are common enough to look at the last one first.
      if (!last || !(last->first == key)) {
        auto [known, isNew] = mixes.try_emplace(key);
        if (isNew) {
          if (dither == Dither::none) {
            known->second.count = 1;
            known->second.values[0] = Nearest(p, LabOf(c));
          } else {
            known->second = BestMix(p, c);
          }
        }
        last = &*known;
      }
      const float threshold =
          (static_cast<float>(
               bayer[static_cast<std::size_t>(y % 8)][static_cast<std::size_t>(x % 8)]) +
           0.5f) /
          64;
      values[at] = Pick(last->second, threshold);
    }
  }
  return values;
}

platform::ScreenImage PackScreen(const std::vector<std::uint8_t>& values, int width, int height,
                                 int bitsPerPixel) {
  platform::ScreenImage screen{};
  const int perByte = 8 / bitsPerPixel;
  for (int y = 0; y < height; ++y) {
    const std::size_t start = platform::RowStart(y);
    for (int x = 0; x < width; ++x) {
      const int shift = (perByte - 1 - x % perByte) * bitsPerPixel;
      const std::uint8_t value =
          values[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(x)];
      std::uint8_t& byte = screen[start + static_cast<std::size_t>(x / perByte)];
      byte = static_cast<std::uint8_t>(byte | value << shift);
    }
  }
  return screen;
}

MadePicture MakePicture(const platform::RgbaImage& image, const MakeOptions& options) {
  MadePicture made;
  const int width = options.view.Width();
  const std::vector<Light> light = AreaAverage(image, width, screenHeight);
  made.view =
      options.autoBackdrop || options.autoPalette ? ChooseSettings(light, options) : options.view;
  const std::vector<std::uint8_t> values =
      ChooseValues(light, width, screenHeight, made.view, options.dither);
  made.screen = PackScreen(values, width, screenHeight, made.view.mode == 6 ? 1 : 2);
  return made;
}

}  // namespace umo::pic
