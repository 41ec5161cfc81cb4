#include "app/window/origin_zoom.h"

#include "url/url.h"

namespace tovi::app {

OriginZoom::OriginZoom(std::uint32_t configured_percent)
    : configured_percent_(configured_percent == 0 ? 100.0 : static_cast<double>(configured_percent)) {}

std::optional<double> OriginZoom::on_document(std::string_view url) {
  // Opaque origins (about:blank, data:, an address that does not parse) are each one of their own.
  const auto parsed = url::Url::parse(url);
  std::string origin = parsed ? parsed->origin() : "null";
  const bool same = origin_ && *origin_ == origin && origin != "null";
  origin_ = std::move(origin);
  if (same) return std::nullopt;
  return configured_percent_;
}

}  // namespace tovi::app
