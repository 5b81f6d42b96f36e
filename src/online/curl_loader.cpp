// libcurl, loaded when the first request needs it.
//
// Linking libcurl makes every start of the programs load it and the thirty-odd
// libraries it depends on (TLS, Kerberos, LDAP, SSH, ...), which costs about
// as much as listing a whole album, although only the online search ever
// uses it. On Linux the first call of CurlApi() therefore loads the system's
// libcurl with dlopen and fills the table with its functions; when the
// library cannot be loaded there is no table, which the client reports as a
// failed request. Other platforms link libcurl directly (see CMakeLists.txt).

#include "online/curl_loader.h"

#if defined(__linux__)

#include <mutex>

#include <dlfcn.h>

namespace jz {
namespace {

template <typename F>
bool Bind(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(::dlsym(library, name));
  return out != nullptr;
}

}  // namespace

const TCurlApi* CurlApi() {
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

}  // namespace jz

#else  // linked libcurl

namespace jz {

const TCurlApi* CurlApi() {
  static const TCurlApi api{&curl_global_init,  &curl_easy_init,    &curl_easy_setopt,  &curl_easy_perform,
                            &curl_easy_getinfo, &curl_easy_cleanup, &curl_easy_strerror};
  return &api;
}

}  // namespace jz

#endif
