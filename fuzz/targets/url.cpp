// UrlHost, UrlPort and UrlPath against the reference built from the plain primitives, and what
// the request engine relies on: a host without "/", the object name a suffix of the address.
#include "net/url.h"

#include <string>

#include "fuzz_input.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qinglan;
  using namespace qinglan::fuzz;
  FuzzInput in(data, size);
  const Text address = in.NextText();
  const std::string args = "address " + Show(address);

  const Text host = UrlHost(address);
  const Text host_port = UrlHost(address, true);
  const std::int32_t port = UrlPort(address);
  const Text path = UrlPath(address);
  FUZZ_CHECK(host == reference::UrlHost(address), args + "\nhost " + Show(host));
  FUZZ_CHECK(host_port == reference::UrlHost(address, true), args + "\nhost with port " + Show(host_port));
  FUZZ_CHECK(port == reference::UrlPort(address), args + "\nport " + std::to_string(port));
  FUZZ_CHECK(path == reference::UrlPath(address), args + "\npath " + Show(path));

  FUZZ_CHECK(FindText(host_port, "/") == -1, args + "\nhost " + Show(host_port));
  FUZZ_CHECK(FindText(host, ":") == -1, args + "\nhost " + Show(host));
  FUZZ_CHECK(host_port.starts_with(host), args + "\nhost " + Show(host) + " with port " + Show(host_port));
  FUZZ_CHECK(ToLowerText(host_port) == host_port, args + "\nhost " + Show(host_port));
  FUZZ_CHECK(path.starts_with('/'), args + "\npath " + Show(path));
  FUZZ_CHECK(path == "/" || address.ends_with(path), args + "\npath " + Show(path));
  return 0;
}
