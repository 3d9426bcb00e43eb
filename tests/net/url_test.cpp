// Host, port and object name of the addresses the program sends.
#include "net/url.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace qinglan {
namespace {

struct UrlCase {
  std::string_view address;
  std::string_view host;
  std::string_view host_with_port;
  std::int32_t port;
  std::string_view path;
};

TEST(Url, HostPortAndPath) {
  const UrlCase cases[] = {
      {"hostname/plugins/x?y=1", "hostname", "hostname", 80, "/plugins/x?y=1"},
      {"https://HostName/Path", "hostname", "hostname", 443, "/Path"},
      {"HTTP://hostname:8080/x", "hostname", "hostname:8080", 8080, "/x"},
      {"HTTPS://Host/A?B=C", "host", "host", 443, "/A?B=C"},
      {"https://hostname:8443/a", "hostname", "hostname:8443", 8443, "/a"},
      {"http://Host.Example:81", "host.example", "host.example:81", 81, "/"},
      {"hostname", "hostname", "hostname", 80, "/"},
      {"hostname/", "hostname", "hostname", 80, "/"},
      // A bare colon is port 0; the host is still cut at it.
      {"hostname:/x", "hostname", "hostname:", 0, "/x"},
      // The last colon gives the port, the first one ends the host.
      {"hostname:81:82/x", "hostname", "hostname:81:82", 82, "/x"},
      // Nothing is trimmed.
      {" hostname/a ", " hostname", " hostname", 80, "/a "},
      // A query without a path stays in the host.
      {"hostname?q=1", "hostname?q=1", "hostname?q=1", 80, "/"},
      {"HostName/Plugin.PHP?ID=Ab", "hostname", "hostname", 80, "/Plugin.PHP?ID=Ab"},
      // The 443 default only looks at the first five letters.
      {"httpsite.example/x", "httpsite.example", "httpsite.example", 443, "/x"},
      {"127.0.0.1:5000/plugin.php?id=1", "127.0.0.1", "127.0.0.1:5000", 5000, "/plugin.php?id=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("address \"") + std::string(c.address) + "\"");
    EXPECT_EQ(UrlHost(c.address), c.host);
    EXPECT_EQ(UrlHost(c.address, true), c.host_with_port);
    EXPECT_EQ(UrlPort(c.address), c.port);
    EXPECT_EQ(UrlPath(c.address), c.path);
  }
}

TEST(Url, HttpMarkerAnywhereCountsAsTheScheme) {
  // The host is taken after the first "http://" even when it is not at the start.
  EXPECT_EQ(UrlHost("hostname/go?to=http://other/x"), "other");
}

}  // namespace
}  // namespace qinglan
