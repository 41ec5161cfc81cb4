// Every origin has its own zoom level, which the page scripts set from the level the origin stored.
// A document of another origin than the one before starts at the configured level, so no level is
// carried over to an origin that stored none or whose pages may not set one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tovi::app {

class OriginZoom {
 public:
  // The window description's zoom in percent; 0 stands for 100.
  explicit OriginZoom(std::uint32_t configured_percent);

  // For each committed document of the web view, in order: the percent to show it at when its
  // origin is not the one of the document before, else nothing.
  std::optional<double> on_document(std::string_view url);

 private:
  double configured_percent_;
  std::optional<std::string> origin_;
};

}  // namespace tovi::app
