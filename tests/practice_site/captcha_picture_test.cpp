// The practice site's captcha picture read back by a real PNG decoder (Qt Gui's, so this test is
// built with the window): a picture of the switch's code, its glyphs drawn.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QImage>
#include <string>

#include "practice-site/captcha_png.h"
#include "practice-site/site.h"

namespace qinglan {
namespace {

TEST(CaptchaPicture, IsAPngShowingTheCode) {
  practice::PracticeSite site;
  ASSERT_TRUE(site.Start());
  httplib::Client client("127.0.0.1", site.port());
  auto dark_pixels = [&](const std::string& code) {
    site.SetSwitch("captcha_code", code);
    httplib::Result result = client.Get("/ptlogin/captcha.do?captchaId=S3");
    EXPECT_TRUE(result);
    if (!result) return -1;
    const std::string& png = result->body;
    QImage image;
    EXPECT_TRUE(
        image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG"));
    EXPECT_EQ(image.width(), practice::kCaptchaWidth);
    EXPECT_EQ(image.height(), practice::kCaptchaHeight);
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
    }
    return dark;
  };
  const int ones = dark_pixels("1111");
  const int eights = dark_pixels("8888");
  EXPECT_GT(ones, 0);
  EXPECT_GT(eights, ones);  // the glyphs are drawn, not a blank or fixed picture
}

}  // namespace
}  // namespace qinglan
