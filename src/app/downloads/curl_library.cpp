/*
 * Opens a libcurl shared object at run time and fills a CurlLibrary table with its functions. load
 * does the dlopen, resolves each symbol through resolve, and runs curl_global_init once the table
 * is complete. curl_library caches the outcome of load per file name in a map that is never freed.
 * A mutex is held across the load, so each name is loaded at most once and a failure is kept and
 * returned again.
 */
#include "app/downloads/curl_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace tovi::app {

namespace {

// Looks up one symbol and stores it in slot, cast to the slot's own function pointer type. On
// failure it leaves slot untouched and puts the symbol name in missing.
template <class Function>
bool resolve(void* handle, const char* name, Function& slot, std::string& missing) {
  void* symbol = dlsym(handle, name);
  if (!symbol) {
    missing = name;
    return false;
  }
  slot = reinterpret_cast<Function>(symbol);
  return true;
}

Result<const CurlLibrary*> load(const std::string& file_name) {
  // Local: the symbols of this copy serve only through the table.
  void* handle = dlopen(file_name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror may give no text; the message then names the file instead.
    const char* why = dlerror();
    return unexpected("the HTTP client library could not be loaded (" + std::string(why ? why : file_name) + ")");
  }
  // Never freed: the table lives as long as the library.
  auto* curl = new CurlLibrary{};
  // curl_global_init is kept out of the table because it is called only here, once per loaded
  // library.
  decltype(&curl_global_init) global_init = nullptr;
  std::string missing;
  // The && chain stops at the first symbol not found, so missing names just that one.
  const bool complete = resolve(handle, "curl_global_init", global_init, missing) &&
                        resolve(handle, "curl_easy_init", curl->easy_init, missing) &&
                        resolve(handle, "curl_easy_setopt", curl->easy_setopt, missing) &&
                        resolve(handle, "curl_easy_getinfo", curl->easy_getinfo, missing) &&
                        resolve(handle, "curl_easy_cleanup", curl->easy_cleanup, missing) &&
                        resolve(handle, "curl_easy_strerror", curl->easy_strerror, missing) &&
                        resolve(handle, "curl_multi_init", curl->multi_init, missing) &&
                        resolve(handle, "curl_multi_cleanup", curl->multi_cleanup, missing) &&
                        resolve(handle, "curl_multi_add_handle", curl->multi_add_handle, missing) &&
                        resolve(handle, "curl_multi_remove_handle", curl->multi_remove_handle, missing) &&
                        resolve(handle, "curl_multi_perform", curl->multi_perform, missing) &&
                        resolve(handle, "curl_multi_info_read", curl->multi_info_read, missing) &&
                        resolve(handle, "curl_multi_poll", curl->multi_poll, missing) &&
                        resolve(handle, "curl_multi_wakeup", curl->multi_wakeup, missing) &&
                        resolve(handle, "curl_multi_strerror", curl->multi_strerror, missing) &&
                        resolve(handle, "curl_slist_append", curl->slist_append, missing) &&
                        resolve(handle, "curl_slist_free_all", curl->slist_free_all, missing);
  if (!complete) {
    delete curl;
    dlclose(handle);
    return unexpected("the HTTP client library " + file_name + " has no " + missing);
  }
  if (const CURLcode code = global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    std::string text = curl->easy_strerror(code);
    delete curl;
    // Left loaded: a library that started initialising is not safe to unload.
    return unexpected(std::move(text));
  }
  return static_cast<const CurlLibrary*>(curl);
}

}  // namespace

Result<const CurlLibrary*> curl_library(const std::string& file_name) {
  static std::mutex mutex;
  // Failed loads are stored as well, so a later call for the same name returns the same error
  // without calling dlopen again.
  static auto* loaded = new std::map<std::string, Result<const CurlLibrary*>>();
  std::lock_guard lock(mutex);
  auto found = loaded->find(file_name);
  if (found == loaded->end()) found = loaded->emplace(file_name, load(file_name)).first;
  return found->second;
}

}  // namespace tovi::app
