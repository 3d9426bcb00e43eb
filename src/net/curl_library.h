// libcurl, loaded when the program starts instead of before it starts. Linked the usual way,
// libcurl and the thirty libraries it pulls in (two TLS stacks, Kerberos, LDAP, SSH, RTMP...)
// are mapped and relocated by the dynamic loader before main runs, about a fifth of the time to
// the window shown. Loaded here, either on a thread of its own that start-up sets going when a
// request must be sent before the window shows, so that the work runs while the window is built,
// or else by the first request, on its own thread.
#pragma once

#include <curl/curl.h>

namespace qinglan {

// The few libcurl functions the request engine calls.
struct CurlApi {
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_share_init) share_init = nullptr;
  decltype(&curl_share_setopt) share_setopt = nullptr;
  decltype(&curl_share_cleanup) share_cleanup = nullptr;
};

// Starts loading libcurl and running its global set-up on a thread of its own; later calls do
// nothing.
void StartLoadingCurl();

// libcurl's functions once it is loaded and set up, waiting for that if need be (and starting it
// if nobody did). nullptr when libcurl cannot be loaded or set up; that is said once on stderr,
// and every request fails as one with no reply.
const CurlApi* Curl();

}  // namespace qinglan
