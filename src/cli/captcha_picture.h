// The captcha picture without a window: decoded without Qt Gui (stb_image, PNG, JPEG, GIF and BMP),
// its size checked from its header before anything unpacks, and drawn in a terminal with half
// blocks, two pixels a character cell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qinglan::cli {

// A captcha is a few thousand pixels (the practice site's is 64 x 36). A file whose header claims
// more than this is refused before it unpacks: a few kilobytes may claim a picture of gigabytes.
inline constexpr long long kMaxCaptchaPixels = 512LL * 512;
// Nor is a side longer than this a captcha's: a picture one pixel wide would fill a terminal's lines.
inline constexpr int kMaxCaptchaSide = 1024;

// Decoded pixels: three bytes a pixel (red, green, blue), rows from the top. A picture with
// transparency is laid over white, as a page would show it.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The picture in bytes, or nothing with why (plain English) when they hold no picture of a kind
// read here, are damaged, or claim more than kMaxCaptchaPixels or a side over kMaxCaptchaSide.
std::optional<Picture> DecodeCaptcha(std::string_view bytes, std::string* why);

// The file name extension of the picture's kind, from its first bytes: "png", "jpg", "gif", "bmp",
// else "img".
std::string PictureExtension(std::string_view bytes);

// The picture made at most columns pixels wide, each new pixel the mean of those it covers; the
// height follows in proportion. A picture that fits is returned as it is.
Picture FitToWidth(const Picture& picture, int columns);

enum class Colours {
  kTrueColour,  // "▀" with the upper pixel as foreground and the lower one as background (24-bit SGR)
  kPlain,       // no escapes: " ", "▀", "▄", "█" for the dark pixels of a black-and-white rendering
};

// The picture as terminal lines in UTF-8, each ending in "\n" (in true colour after "ESC[0m"), a line
// for every two rows of pixels; an odd last row leaves the lower half of its cells blank.
std::string HalfBlocks(const Picture& picture, Colours colours);

// The columns of the terminal on standard output: COLUMNS when it holds a number, else what the
// terminal says, else 80.
int TerminalColumns();

// True colour when standard output is a terminal and COLORTERM says it takes 24-bit colours
// ("truecolor" or "24bit"); plain otherwise.
Colours TerminalColours();

}  // namespace qinglan::cli
