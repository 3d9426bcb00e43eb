// The login service's captcha picture: the code drawn with a small bitmap font on a noisy
// background, encoded as a PNG file.
#pragma once

#include <string>
#include <string_view>

namespace qinglan::practice {

inline constexpr int kCaptchaWidth = 64;
inline constexpr int kCaptchaHeight = 36;

// Digits are drawn, any other character leaves its place blank; what does not fit is cut off.
std::string CaptchaPng(std::string_view code);

// A random four-digit code.
std::string RandomCaptchaCode();

}  // namespace qinglan::practice
