#include "cli/captcha_picture.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>

// stb_image, built here with only the kinds of picture a captcha comes in and nothing that reads
// files: the bytes come from the site, already in memory.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_BMP
// A second bound inside the decoder, behind the pixel count checked before it runs.
#define STBI_MAX_DIMENSIONS 4096
#include <stb/stb_image.h>

namespace qinglan::cli {

namespace {

// "▀", "▄" and "█" in UTF-8 (narrow literals here are code page 936).
constexpr std::string_view kUpperHalf = "\xE2\x96\x80";
constexpr std::string_view kLowerHalf = "\xE2\x96\x84";
constexpr std::string_view kFullBlock = "\xE2\x96\x88";

const std::uint8_t* PixelAt(const Picture& picture, int x, int y) {
  return &picture.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                       static_cast<std::size_t>(x)) *
                      3];
}

int Luminance(const std::uint8_t* p) {
  return (299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000;
}

std::string Colour(const std::uint8_t* p) {
  return std::to_string(p[0]) + ";" + std::to_string(p[1]) + ";" + std::to_string(p[2]);
}

// The dark pixels of a black-and-white rendering: darker than the threshold that parts the
// picture's brightness into two groups best (Otsu's). A picture of nearly one brightness has none.
std::vector<bool> DarkPixels(const Picture& picture) {
  const std::size_t count =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
  std::vector<int> luminance(count);
  std::array<long long, 256> histogram{};
  for (std::size_t i = 0; i < count; ++i) {
    luminance[i] = Luminance(&picture.rgb[i * 3]);
    ++histogram[static_cast<std::size_t>(luminance[i])];
  }
  std::vector<bool> dark(count, false);
  if (count == 0) return dark;
  const auto [lowest, highest] = std::minmax_element(luminance.begin(), luminance.end());
  if (*highest - *lowest < 32) return dark;
  long long sum = 0;
  for (std::size_t t = 0; t < 256; ++t) sum += static_cast<long long>(t) * histogram[t];
  const auto total = static_cast<long long>(count);
  long long below = 0;
  long long below_sum = 0;
  double best = -1;
  int threshold = 0;
  for (std::size_t t = 0; t < 256; ++t) {
    below += histogram[t];
    below_sum += static_cast<long long>(t) * histogram[t];
    if (below == 0) continue;
    const long long above = total - below;
    if (above == 0) break;
    const double mean_below = static_cast<double>(below_sum) / static_cast<double>(below);
    const double mean_above = static_cast<double>(sum - below_sum) / static_cast<double>(above);
    const double between = static_cast<double>(below) * static_cast<double>(above) *
                           (mean_below - mean_above) * (mean_below - mean_above);
    if (between > best) {
      best = between;
      threshold = static_cast<int>(t);
    }
  }
  for (std::size_t i = 0; i < count; ++i) dark[i] = luminance[i] <= threshold;
  return dark;
}

}  // namespace

std::optional<Picture> DecodeCaptcha(std::string_view bytes, std::string* why) {
  const auto fail = [why](const QString& text) -> std::optional<Picture> {
    if (why != nullptr) *why = text.toStdString();
    return std::nullopt;
  };
  if (bytes.empty()) return fail(QCoreApplication::translate("qinglan-cli", "the picture is empty"));
  if (bytes.size() > static_cast<std::size_t>(INT_MAX))
    return fail(QCoreApplication::translate("qinglan-cli", "the picture is too large"));
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0;
  int height = 0;
  int channels = 0;
  // The header alone: nothing is unpacked before its size is known to be a captcha's.
  if (PictureExtension(bytes) == "img")
    return fail(QCoreApplication::translate("qinglan-cli", "it is not a PNG, JPEG, GIF or BMP picture"));
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) {
    // stb_image also refuses a header past its own bound here.
    return fail(QCoreApplication::translate(
        "qinglan-cli",
        "its header is damaged or claims a picture far larger than a captcha; it was not unpacked"));
  }
  if (width <= 0 || height <= 0 || width > kMaxCaptchaSide || height > kMaxCaptchaSide ||
      static_cast<long long>(width) * height > kMaxCaptchaPixels) {
    return fail(
        QCoreApplication::translate("qinglan-cli",
                                    "its header claims %1 x %2 pixels, far more than a captcha has; it was "
                                    "not unpacked")
            .arg(width)
            .arg(height));
  }
  int decoded_width = 0;
  int decoded_height = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, length, &decoded_width, &decoded_height, &channels, 4);
  if (rgba == nullptr) return fail(QCoreApplication::translate("qinglan-cli", "the picture is damaged"));
  if (decoded_width != width || decoded_height != height) {
    stbi_image_free(rgba);
    return fail(QCoreApplication::translate("qinglan-cli", "the picture is damaged"));
  }
  Picture picture;
  picture.width = width;
  picture.height = height;
  const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  picture.rgb.resize(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc alpha = rgba[i * 4 + 3];
    for (std::size_t c = 0; c < 3; ++c) {
      // Over white: alpha parts of the colour, the rest white.
      picture.rgb[i * 3 + c] =
          static_cast<std::uint8_t>((rgba[i * 4 + c] * alpha + 255 * (255 - alpha) + 127) / 255);
    }
  }
  stbi_image_free(rgba);
  return picture;
}

std::string PictureExtension(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return "png";
  if (bytes.starts_with("\xFF\xD8")) return "jpg";
  if (bytes.starts_with("GIF8")) return "gif";
  if (bytes.starts_with("BM")) return "bmp";
  return "img";
}

Picture FitToWidth(const Picture& picture, int columns) {
  if (columns <= 0 || picture.width <= columns) return picture;
  Picture fitted;
  fitted.width = columns;
  fitted.height =
      std::max(1, static_cast<int>((static_cast<long long>(picture.height) * columns + picture.width / 2) /
                                   picture.width));
  fitted.rgb.resize(static_cast<std::size_t>(fitted.width) * static_cast<std::size_t>(fitted.height) * 3);
  for (int y = 0; y < fitted.height; ++y) {
    const int y0 = static_cast<int>(static_cast<long long>(y) * picture.height / fitted.height);
    const int y1 =
        std::max(y0 + 1, static_cast<int>(static_cast<long long>(y + 1) * picture.height / fitted.height));
    for (int x = 0; x < fitted.width; ++x) {
      const int x0 = static_cast<int>(static_cast<long long>(x) * picture.width / fitted.width);
      const int x1 =
          std::max(x0 + 1, static_cast<int>(static_cast<long long>(x + 1) * picture.width / fitted.width));
      std::array<long long, 3> sum{};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = PixelAt(picture, sx, sy);
          for (std::size_t c = 0; c < 3; ++c) sum[c] += p[c];
        }
      }
      const long long n = static_cast<long long>(y1 - y0) * (x1 - x0);
      for (std::size_t c = 0; c < 3; ++c) {
        fitted.rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(fitted.width) +
                    static_cast<std::size_t>(x)) *
                       3 +
                   c] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
      }
    }
  }
  return fitted;
}

std::string HalfBlocks(const Picture& picture, Colours colours) {
  std::string out;
  const std::vector<bool> dark = colours == Colours::kPlain ? DarkPixels(picture) : std::vector<bool>();
  const auto is_dark = [&](int x, int y) {
    return dark[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                static_cast<std::size_t>(x)];
  };
  for (int y = 0; y < picture.height; y += 2) {
    const bool lower = y + 1 < picture.height;
    for (int x = 0; x < picture.width; ++x) {
      if (colours == Colours::kTrueColour) {
        out += "\x1b[38;2;" + Colour(PixelAt(picture, x, y));
        out += lower ? ";48;2;" + Colour(PixelAt(picture, x, y + 1)) : std::string(";49");
        out += "m";
        out += kUpperHalf;
        continue;
      }
      const bool top = is_dark(x, y);
      const bool bottom = lower && is_dark(x, y + 1);
      out += top && bottom ? kFullBlock : top ? kUpperHalf : bottom ? kLowerHalf : std::string_view(" ");
    }
    if (colours == Colours::kTrueColour) out += "\x1b[0m";
    out += "\n";
  }
  return out;
}

int TerminalColumns() {
  const QByteArray columns = qgetenv("COLUMNS");
  bool ok = false;
  const int given = columns.toInt(&ok);
  if (ok && given > 0) return std::min(given, 10000);
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

Colours TerminalColours() {
  const QByteArray colour_term = qgetenv("COLORTERM");
  return ::isatty(STDOUT_FILENO) == 1 && (colour_term == "truecolor" || colour_term == "24bit")
             ? Colours::kTrueColour
             : Colours::kPlain;
}

}  // namespace qinglan::cli
