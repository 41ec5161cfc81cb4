// libcurl, opened on first use instead of linked: the client and the TLS stack it brings along cost a
// few MiB of mappings in every process that maps them, and most runs never download anything.
// Only the functions the transfer loop calls are resolved; the headers still give the types and
// the option constants.
#pragma once

#include <curl/curl.h>

#include <string>

#include "base/result.h"

namespace tovi::app {

struct CurlLibrary {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_easy_strerror) easy_strerror;
  decltype(&curl_multi_init) multi_init;
  decltype(&curl_multi_cleanup) multi_cleanup;
  decltype(&curl_multi_add_handle) multi_add_handle;
  decltype(&curl_multi_remove_handle) multi_remove_handle;
  decltype(&curl_multi_perform) multi_perform;
  decltype(&curl_multi_info_read) multi_info_read;
  decltype(&curl_multi_poll) multi_poll;
  decltype(&curl_multi_wakeup) multi_wakeup;
  decltype(&curl_multi_strerror) multi_strerror;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The library of this file name, opened, resolved and globally initialised on the first call for
// the name; every later call, from any thread, gives the same table or the same error text. It
// stays loaded until the process ends.
Result<const CurlLibrary*> curl_library(const std::string& file_name);

}  // namespace tovi::app
