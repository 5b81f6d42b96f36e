#pragma once

#include <curl/curl.h>

namespace jz {

// The libcurl functions that the HTTP client calls, reached through this
// table so that the programs define none of libcurl's own names.
struct TCurlApi {
  CURLcode (*GlobalInit)(long flags) = nullptr;
  CURL* (*EasyInit)() = nullptr;
  CURLcode (*EasySetopt)(CURL* handle, CURLoption option, ...) = nullptr;
  CURLcode (*EasyPerform)(CURL* handle) = nullptr;
  CURLcode (*EasyGetinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
  void (*EasyCleanup)(CURL* handle) = nullptr;
  const char* (*EasyStrerror)(CURLcode code) = nullptr;
};

// The table, filled once at the first call; nullptr when libcurl cannot be
// loaded. On Linux the first call loads the system's libcurl with dlopen;
// elsewhere the table points at the linked library's functions.
const TCurlApi* CurlApi();

}  // namespace jz
