// Pages that misbehave on purpose, for the fault drills. Each kind answers every path below its
// prefix, GET or POST, so a host setting such as "127.0.0.1:port/fault/cut" makes every request of
// the program that uses it meet the fault:
//
//   /fault/cut           announces ?bytes= (default 4096) and closes the connection halfway
//   /fault/loop          redirects to itself for ever
//   /fault/huge          ?bytes= (default 100 MiB, at most 256 MiB) of ASCII lines, streamed
//   /fault/endless       ASCII lines without an announced length, streamed until the client
//                        stops reading (at most 1 GiB)
//   /fault/trickle       a 200 reply whose body comes 4 bytes a second, for two minutes
//   /fault/elsewhere     redirects, with the status in the switch "fault_redirect_code" (default
//                        307), to the switch "fault_redirect_to" followed by the rest of the
//                        target: "/fault/elsewhere/a?b" with the switch "http://localhost:8080"
//                        goes to "http://localhost:8080/a?b"
//   /fault/big-headers   ?bytes= (default 64 KiB) of filler headers in lines of ?line= bytes
//                        (default 1000), then the cookies Puser=drill and Pnick (演习, UTF-8
//                        percent-encoded); the body is the switch "fault_body", else "ok"
//   /fault/body          the switch "fault_body" byte for byte, typed by the switch "fault_type"
//   /fault/bomb          a PNG of ?w= by ?h= pixels at ?bits= per pixel (1 or 8 grey, 24 RGB),
//                        all zero: a small file that unpacks to a huge picture. Unset values
//                        come from the switch "fault_bomb" written WxHxBITS, else 30000x30000x1
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>

#include "practice-site/routes.h"

namespace qinglan::practice {

namespace {

constexpr std::size_t kMaxHugeBytes = 256u << 20;
constexpr std::size_t kDefaultHugeBytes = 100u << 20;
constexpr std::size_t kMaxHeaderBytes = 1u << 20;
constexpr long kMaxSide = 100000;

std::size_t SizeParam(const httplib::Request& req, std::string_view name, std::size_t fallback,
                      std::size_t most) {
  for (const auto& [n, v] : QueryInOrder(req.target)) {
    if (n == name && !v.empty()) return std::min<std::size_t>(std::strtoull(v.c_str(), nullptr, 10), most);
  }
  return fallback;
}

void Cut(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  const std::size_t announced = std::max<std::size_t>(SizeParam(req, "bytes", 4096, kMaxHugeBytes), 2);
  res.set_content_provider(announced, "text/plain",
                           [announced](std::size_t, std::size_t, httplib::DataSink& sink) {
                             const std::string half(announced / 2, 'c');
                             sink.write(half.data(), half.size());
                             return false;  // the server drops the connection here
                           });
}

void Loop(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  res.set_redirect(req.target, 302);
}

std::shared_ptr<const std::string> FillerBlock() {
  auto block = std::make_shared<std::string>();
  while (block->size() < (64u << 10))
    block->append("<p class=\"filler\">0123456789 abcdefghijklmnopqrstuvwxyz</p>\r\n");
  return block;
}

void Huge(const httplib::Request& req, httplib::Response& res, PracticeSite&) {
  const std::size_t total = SizeParam(req, "bytes", kDefaultHugeBytes, kMaxHugeBytes);
  auto block = FillerBlock();
  res.set_content_provider(total, "text/html",
                           [block](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                             const std::size_t at = offset % block->size();
                             const std::size_t n = std::min(length, block->size() - at);
                             return sink.write(block->data() + at, n);
                           });
}

void Endless(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.set_chunked_content_provider("text/html",
                                   [block = FillerBlock()](std::size_t offset, httplib::DataSink& sink) {
                                     if (offset >= (1u << 30)) {
                                       sink.done();
                                       return true;
                                     }
                                     return sink.write(block->data(), block->size());
                                   });
}

void Trickle(const httplib::Request&, httplib::Response& res, PracticeSite&) {
  res.set_chunked_content_provider("text/html", [](std::size_t offset, httplib::DataSink& sink) {
    if (offset >= 4 * 120) {
      sink.done();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return sink.write("abcd", 4);
  });
}

void Elsewhere(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  constexpr std::string_view kPrefix = "/fault/elsewhere";
  std::string rest = req.target.substr(std::min(req.target.size(), kPrefix.size()));
  const std::string code = site.Switch("fault_redirect_code");
  res.set_redirect(site.Switch("fault_redirect_to") + rest, code.empty() ? 307 : std::atoi(code.c_str()));
}

void BigHeaders(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  std::size_t bytes = SizeParam(req, "bytes", 64u << 10, kMaxHeaderBytes);
  const std::size_t line = std::max<std::size_t>(SizeParam(req, "line", 1000, kMaxHeaderBytes), 1);
  for (std::size_t i = 1; bytes > 0; ++i) {
    const std::size_t n = std::min(bytes, line);
    res.headers.emplace("X-Filler-" + std::to_string(i), std::string(n, 'h'));
    bytes -= n;
  }
  res.headers.emplace("Set-Cookie", "Puser=drill; Path=/");
  res.headers.emplace("Set-Cookie", "Pnick=%E6%BC%94%E4%B9%A0; Path=/");
  std::string body = site.Switch("fault_body");
  res.set_content(body.empty() ? std::string("ok") : body, "text/plain");
}

void Body(const httplib::Request&, httplib::Response& res, PracticeSite& site) {
  std::string type = site.Switch("fault_type");
  res.set_content(site.Switch("fault_body"), type.empty() ? "text/plain" : type.c_str());
}

// --- PNG ---------------------------------------------------------------------------------------

void PutBig32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void Chunk(std::string& out, std::string_view type, std::string_view data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  std::string typed(type);
  typed += data;
  out += typed;
  const auto* bytes = reinterpret_cast<const Bytef*>(typed.data());
  PutBig32(out, static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(typed.size()))));
}

// Rows of zeros, deflated row by row so the unpacked picture never sits in memory.
std::string BombPng(std::uint32_t width, std::uint32_t height, int bits) {
  const int channels = bits == 24 ? 3 : 1;
  const int depth = bits == 1 ? 1 : 8;
  const std::size_t row = 1 + (static_cast<std::size_t>(width) * channels * depth + 7) / 8;
  std::string header;
  PutBig32(header, width);
  PutBig32(header, height);
  header += static_cast<char>(depth);
  header += static_cast<char>(channels == 3 ? 2 : 0);  // RGB or grey
  header += std::string(3, '\0');                      // deflate, adaptive filters, no interlace

  std::string packed;
  z_stream z{};
  if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return {};
  const std::string zeros(row, '\0');
  char out[1 << 16];
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(row);
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      packed.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);

  std::string png("\x89PNG\r\n\x1A\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", {});
  return png;
}

void Bomb(const httplib::Request& req, httplib::Response& res, PracticeSite& site) {
  unsigned long shape[3] = {30000, 30000, 1};
  const std::string preset = site.Switch("fault_bomb");
  std::sscanf(preset.c_str(), "%lux%lux%lu", &shape[0], &shape[1], &shape[2]);
  const auto width =
      static_cast<std::uint32_t>(std::max<std::size_t>(SizeParam(req, "w", shape[0], kMaxSide), 1));
  const auto height =
      static_cast<std::uint32_t>(std::max<std::size_t>(SizeParam(req, "h", shape[1], kMaxSide), 1));
  int bits = static_cast<int>(SizeParam(req, "bits", shape[2], 24));
  if (bits != 8 && bits != 24) bits = 1;
  // Made once per shape: packing a big one takes a moment.
  static std::mutex mutex;
  static std::map<std::tuple<std::uint32_t, std::uint32_t, int>, std::string> made;
  std::string png;
  {
    std::lock_guard lock(mutex);
    auto [it, fresh] = made.try_emplace({width, height, bits});
    if (fresh) it->second = BombPng(width, height, bits);
    png = it->second;
  }
  res.set_content(std::move(png), "image/png");
}

void AddKind(std::vector<Route>& routes, const std::string& kind, RouteHandler handler) {
  const std::string pattern = "/fault/" + kind + "(/.*)?";
  routes.push_back({"GET", pattern, handler});
  routes.push_back({"POST", pattern, std::move(handler)});
}

}  // namespace

std::vector<Route> FaultRoutes() {
  std::vector<Route> routes;
  AddKind(routes, "cut", Cut);
  AddKind(routes, "loop", Loop);
  AddKind(routes, "huge", Huge);
  AddKind(routes, "endless", Endless);
  AddKind(routes, "trickle", Trickle);
  AddKind(routes, "elsewhere", Elsewhere);
  AddKind(routes, "big-headers", BigHeaders);
  AddKind(routes, "body", Body);
  AddKind(routes, "bomb", Bomb);
  return routes;
}

}  // namespace qinglan::practice
