#include "net/curl_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <future>
#include <mutex>
#include <system_error>

namespace qinglan {

namespace {

// libcurl's shared-object name: its binary interface has been number 4 since 2006.
constexpr char kCurlLibrary[] = "libcurl.so.4";

template <typename F>
bool Resolve(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  if (function == nullptr) std::fprintf(stderr, "qinglan: %s has no %s\n", kCurlLibrary, name);
  return function != nullptr;
}

const CurlApi* Load() {
  // Lazy binding: what does not ask to be bound at load (Debian's libcurl does, half its libraries
  // do not) binds at its first call; binding everything now measured slower while the window's
  // thread waits for the loader's lock.
  void* library = dlopen(kCurlLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    std::fprintf(stderr, "qinglan: cannot load %s (%s); no request can be sent\n", kCurlLibrary,
                 why != nullptr ? why : "no reason given");
    return nullptr;
  }
  // Never unloaded: handles and the clients' cookie stores call into it until the very end.
  static CurlApi api;
  decltype(&curl_global_init) global_init = nullptr;
  const bool found = Resolve(library, "curl_global_init", global_init) &&
                     Resolve(library, "curl_easy_init", api.easy_init) &&
                     Resolve(library, "curl_easy_setopt", api.easy_setopt) &&
                     Resolve(library, "curl_easy_perform", api.easy_perform) &&
                     Resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
                     Resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
                     Resolve(library, "curl_slist_append", api.slist_append) &&
                     Resolve(library, "curl_slist_free_all", api.slist_free_all) &&
                     Resolve(library, "curl_share_init", api.share_init) &&
                     Resolve(library, "curl_share_setopt", api.share_setopt) &&
                     Resolve(library, "curl_share_cleanup", api.share_cleanup);
  if (!found) return nullptr;
  // Once per process, before any handle; here no other thread uses libcurl yet.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::fprintf(stderr, "qinglan: libcurl's global set-up failed; no request can be sent\n");
    return nullptr;
  }
  return &api;
}

struct Loading {
  std::once_flag started;
  std::shared_future<const CurlApi*> done;
};

Loading& State() {
  static Loading loading;
  return loading;
}

}  // namespace

void StartLoadingCurl() {
  Loading& loading = State();
  std::call_once(loading.started, [&loading] {
    try {
      loading.done = std::async(std::launch::async, Load).share();
    } catch (const std::system_error&) {
      // No thread to be had: load on this one, now.
      std::promise<const CurlApi*> here;
      here.set_value(Load());
      loading.done = here.get_future().share();
    }
  });
}

const CurlApi* Curl() {
  StartLoadingCurl();
  return State().done.get();
}

}  // namespace qinglan
