// Built as a "libcurl.so.4" that holds none of libcurl's functions. A test that puts its folder
// first on LD_LIBRARY_PATH runs the program as on a machine where libcurl cannot be used.
extern "C" int qinglan_no_curl_here() {
  return 0;
}
