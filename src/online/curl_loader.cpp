// libcurl, loaded when the first request needs it.
//
// Linking libcurl makes every start of the programs load it and the thirty-odd
// libraries it depends on (TLS, Kerberos, LDAP, SSH, ...), which costs about
// as much as listing a whole album, although only the online search ever
// uses it. On Linux this file therefore defines the few libcurl functions the
// HTTP client calls; the first call loads the system's libcurl with dlopen
// and every call goes on to the real function. When the library cannot be
// loaded, curl_easy_init gives no handle, which the client reports as a
// failed request. Other platforms link libcurl directly (see CMakeLists.txt).

#if defined(__linux__)

#include <curl/curl.h>

#include <cstdarg>
#include <mutex>

#include <dlfcn.h>

namespace jz {
namespace {

struct TCurlApi {
  CURLcode (*GlobalInit)(long) = nullptr;
  CURL* (*EasyInit)() = nullptr;
  CURLcode (*EasySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*EasyPerform)(CURL*) = nullptr;
  CURLcode (*EasyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*EasyCleanup)(CURL*) = nullptr;
  const char* (*EasyStrerror)(CURLcode) = nullptr;
};

template <typename F>
bool Bind(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(library, name));
  return out != nullptr;
}

// The loaded library's functions, or nullptr when it could not be loaded.
const TCurlApi* Api() {
  static TCurlApi api;
  static bool loaded = false;
  static std::once_flag once;
  std::call_once(once, [] {
    // The names under which Debian and other distributions ship libcurl 4.
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl-nss.so.4", "libcurl.so"}) {
      void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
      if (!library) continue;
      TCurlApi found;
      if (Bind(library, "curl_global_init", found.GlobalInit) && Bind(library, "curl_easy_init", found.EasyInit) &&
          Bind(library, "curl_easy_setopt", found.EasySetopt) &&
          Bind(library, "curl_easy_perform", found.EasyPerform) &&
          Bind(library, "curl_easy_getinfo", found.EasyGetinfo) &&
          Bind(library, "curl_easy_cleanup", found.EasyCleanup) &&
          Bind(library, "curl_easy_strerror", found.EasyStrerror)) {
        api = found;
        loaded = true;
        return;
      }
      ::dlclose(library);
    }
  });
  return loaded ? &api : nullptr;
}

}  // namespace
}  // namespace jz

using jz::Api;

// The type-checking macros of <curl/curl.h> would expand these names.
#undef curl_easy_setopt
#undef curl_easy_getinfo

// The signatures are libcurl's own, whose last named parameter is an enum;
// libcurl's definitions call va_start on it just so.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wvarargs"
#endif

extern "C" {

CURLcode curl_global_init(long flags) {
  const auto* api = Api();
  return api ? api->GlobalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  const auto* api = Api();
  return api ? api->EasyInit() : nullptr;
}

// The option's number says the type of its one argument.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
  const auto* api = Api();
  if (!api) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, option);
  CURLcode result;
  const int kind = static_cast<int>(option);
  if (kind < CURLOPTTYPE_OBJECTPOINT) {
    result = api->EasySetopt(handle, option, va_arg(args, long));
  } else if (kind < CURLOPTTYPE_FUNCTIONPOINT) {
    result = api->EasySetopt(handle, option, va_arg(args, void*));
  } else if (kind < CURLOPTTYPE_OFF_T) {
    result = api->EasySetopt(handle, option, va_arg(args, void (*)()));
  } else if (kind < CURLOPTTYPE_BLOB) {
    result = api->EasySetopt(handle, option, va_arg(args, curl_off_t));
  } else {
    result = api->EasySetopt(handle, option, va_arg(args, void*));
  }
  va_end(args);
  return result;
}

CURLcode curl_easy_perform(CURL* handle) {
  const auto* api = Api();
  return api ? api->EasyPerform(handle) : CURLE_FAILED_INIT;
}

// Every info takes one pointer to where the answer goes.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
  const auto* api = Api();
  if (!api) return CURLE_FAILED_INIT;
  va_list args;
  va_start(args, info);
  void* out = va_arg(args, void*);
  va_end(args);
  return api->EasyGetinfo(handle, info, out);
}

void curl_easy_cleanup(CURL* handle) {
  const auto* api = Api();
  if (api) api->EasyCleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
  const auto* api = Api();
  return api ? api->EasyStrerror(code) : "libcurl could not be loaded";
}

}  // extern "C"

#endif  // __linux__
