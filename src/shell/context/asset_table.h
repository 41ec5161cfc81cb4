// The files served on the application's local origin (permissions::kLocalOrigin), by request path.
// Assets are stored Brotli-compressed in the executable's read-only data and decompressed when served.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tovi::shell {

class AssetTable {
 public:
  // brotli_bytes must outlive the table (executable data).
  void add(std::string path, std::string_view brotli_bytes);
  // A Content-Security-Policy script hash source, e.g. "'sha256-...'".
  void add_csp_hash(std::string hash) { csp_hashes_.push_back(std::move(hash)); }

  bool contains(std::string_view path) const;
  // The decompressed contents of the asset at path; nullopt when there is none (not found). An error
  // only when the stored bytes do not decompress.
  Result<std::optional<std::string>> read(std::string_view path) const;

  const std::vector<std::string>& csp_hashes() const { return csp_hashes_; }
  std::vector<std::string> paths() const;

 private:
  std::map<std::string, std::string_view, std::less<>> compressed_;
  std::vector<std::string> csp_hashes_;
};

}  // namespace tovi::shell
