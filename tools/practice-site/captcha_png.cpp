#include "practice-site/captcha_png.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace qinglan::practice {

namespace {

constexpr int kScale = 2;
constexpr int kGlyphColumns = 5;
constexpr int kGlyphRows = 7;
constexpr int kAdvance = 14;  // glyph 10 pixels wide after scaling, then a gap
constexpr int kLeft = 5;
constexpr int kTop = 11;

// 5x7 digits, one byte per row, bit 4 the leftmost column.
constexpr std::array<std::array<std::uint8_t, kGlyphRows>, 10> kDigits = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

struct Rgb {
  std::uint8_t r, g, b;
};

std::mt19937& Engine() {
  thread_local std::mt19937 engine{std::random_device{}()};
  return engine;
}

int Random(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(Engine());
}

std::uint8_t Channel(int low, int high) {
  return static_cast<std::uint8_t>(Random(low, high));
}

class Canvas {
 public:
  Canvas() : pixels_(static_cast<std::size_t>(kCaptchaWidth * kCaptchaHeight)) {}

  void Set(int x, int y, Rgb colour) {
    if (x < 0 || y < 0 || x >= kCaptchaWidth || y >= kCaptchaHeight) return;
    pixels_[static_cast<std::size_t>(y * kCaptchaWidth + x)] = colour;
  }

  // Scanlines of filter type 0 (none), as the IDAT stream wants them before compression.
  [[nodiscard]] std::string Scanlines() const {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(kCaptchaHeight * (1 + 3 * kCaptchaWidth)));
    for (int y = 0; y < kCaptchaHeight; ++y) {
      raw += '\0';
      for (int x = 0; x < kCaptchaWidth; ++x) {
        const Rgb& p = pixels_[static_cast<std::size_t>(y * kCaptchaWidth + x)];
        raw += static_cast<char>(p.r);
        raw += static_cast<char>(p.g);
        raw += static_cast<char>(p.b);
      }
    }
    return raw;
  }

 private:
  std::vector<Rgb> pixels_;
};

void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void PutChunk(std::string& out, const char (&type)[5], const std::string& data) {
  PutBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  PutBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::string Compress(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  out.resize(size);
  return out;
}

void DrawNoise(Canvas& canvas) {
  for (int i = 0; i < 90; ++i) {
    canvas.Set(Random(0, kCaptchaWidth - 1), Random(0, kCaptchaHeight - 1),
               {Channel(140, 210), Channel(140, 210), Channel(140, 210)});
  }
  for (int line = 0; line < 2; ++line) {
    const int y0 = Random(4, kCaptchaHeight - 5);
    const int y1 = Random(4, kCaptchaHeight - 5);
    const Rgb colour{Channel(120, 180), Channel(120, 180), Channel(120, 180)};
    for (int x = 0; x < kCaptchaWidth; ++x) canvas.Set(x, y0 + (y1 - y0) * x / kCaptchaWidth, colour);
  }
}

void DrawDigit(Canvas& canvas, int digit, int left, int top) {
  const Rgb ink{Channel(10, 90), Channel(10, 90), Channel(10, 90)};
  for (int row = 0; row < kGlyphRows; ++row) {
    for (int column = 0; column < kGlyphColumns; ++column) {
      if ((kDigits[static_cast<std::size_t>(digit)][static_cast<std::size_t>(row)] >> (4 - column) & 1) ==
          0) {
        continue;
      }
      for (int dy = 0; dy < kScale; ++dy) {
        for (int dx = 0; dx < kScale; ++dx)
          canvas.Set(left + column * kScale + dx, top + row * kScale + dy, ink);
      }
    }
  }
}

}  // namespace

std::string CaptchaPng(std::string_view code) {
  Canvas canvas;
  for (int y = 0; y < kCaptchaHeight; ++y) {
    for (int x = 0; x < kCaptchaWidth; ++x)
      canvas.Set(x, y, {Channel(232, 250), Channel(232, 250), Channel(220, 240)});
  }
  DrawNoise(canvas);
  int left = kLeft;
  for (char c : code) {
    if (left >= kCaptchaWidth) break;
    if (c >= '0' && c <= '9') DrawDigit(canvas, c - '0', left + Random(-1, 1), kTop + Random(-4, 4));
    left += kAdvance;
  }

  std::string header;
  PutBigEndian(header, kCaptchaWidth);
  PutBigEndian(header, kCaptchaHeight);
  header += std::string("\x08\x02\x00\x00\x00",
                        5);  // 8 bits per channel, RGB, deflate, no filter set, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", Compress(canvas.Scanlines()));
  PutChunk(png, "IEND", {});
  return png;
}

std::string RandomCaptchaCode() {
  std::string code;
  for (int i = 0; i < 4; ++i) code += static_cast<char>('0' + Random(0, 9));
  return code;
}

}  // namespace qinglan::practice
