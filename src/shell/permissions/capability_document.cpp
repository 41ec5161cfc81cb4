// Reading a capability from its JSON document.
#include "json/reader.h"
#include "shell/permissions/permissions.h"

namespace tovi::shell::permissions {
namespace {

using json::Reader;
using json::ReadStatus;

// Appends each array element to out; the first element that is not a string stops the read with
// the reader's error, and the strings read before it stay in out.
ReadStatus read_strings(Reader& reader, std::vector<std::string>& out) {
  return json::read_array(reader, "a sequence", [&](Reader& r) -> ReadStatus {
    auto text = r.read_string();
    if (!text.ok()) return unexpected(std::move(text).error());
    out.push_back(std::move(text).value());
    return Ok{};
  });
}

// Only "urls" counts inside "remote": other keys are skipped whole, a second "urls" is a
// duplicate-field error, and an object without it fails with missing field `urls`.
ReadStatus read_remote(Reader& reader, std::vector<std::string>& urls) {
  bool seen_urls = false;
  auto done = json::read_object(reader, "struct CapabilityRemote", [&](Reader& r, std::string_view key) -> ReadStatus {
    if (key != "urls") return r.skip_value();
    if (seen_urls) return unexpected(r.duplicate_field("urls"));
    seen_urls = true;
    return read_strings(r, urls);
  });
  if (!done.ok()) return done;
  if (!seen_urls) return unexpected(reader.missing_field("urls"));
  return Ok{};
}

json::ReadResult<Capability> read_capability(Reader& reader) {
  Capability capability;
  // One flag per entry of kKeys below, at the same index, so a second occurrence of any known key
  // is refused and the two required keys can be checked once the object is read.
  bool seen[9] = {};
  auto first_time = [&](int slot) {
    bool first = !seen[slot];
    seen[slot] = true;
    return first;
  };
  auto done = json::read_object(reader, "struct Capability", [&](Reader& r, std::string_view key) -> ReadStatus {
    static constexpr std::string_view kKeys[] = {"$schema", "identifier", "description", "local", "remote",
                                                 "windows", "webviews", "permissions", "platforms"};
    int slot = -1;
    // Unknown keys leave slot at -1 and their values are skipped whole, so documents with extra
    // fields still read.
    for (int i = 0; i < 9; ++i) {
      if (key == kKeys[i]) slot = i;
    }
    if (slot < 0) return r.skip_value();
    // The duplicate check comes before the value is read, so a repeated key is reported even when
    // its value would be malformed.
    if (!first_time(slot)) return unexpected(r.duplicate_field(key));
    switch (slot) {
      // "$schema" is skipped but still counted, so it may appear only once.
      case 0:
        return r.skip_value();
      case 1:
      case 2: {
        auto text = r.read_string();
        if (!text.ok()) return unexpected(std::move(text).error());
        (slot == 1 ? capability.identifier : capability.description) = std::move(text).value();
        return Ok{};
      }
      // "local" is only overwritten when present; otherwise the Capability default true stays.
      case 3: {
        auto flag = r.read_bool();
        if (!flag.ok()) return unexpected(std::move(flag).error());
        capability.local = flag.value();
        return Ok{};
      }
      case 4:
        return read_remote(r, capability.remote_urls);
      case 5:
        return read_strings(r, capability.windows);
      case 6:
        return read_strings(r, capability.webviews);
      case 7:
        return read_strings(r, capability.permissions);
      // The only slot left is 8, "platforms".
      default:
        return read_strings(r, capability.platforms);
    }
  });
  if (!done.ok()) return unexpected(std::move(done).error());
  // Required keys are checked against the seen flags after the whole object has been read, with
  // the reader's position at that point.
  if (!seen[1]) return unexpected(reader.missing_field("identifier"));
  if (!seen[7]) return unexpected(reader.missing_field("permissions"));
  return capability;
}

}  // namespace

// The reader's structured error is reduced to its text, which carries the line and column.
Result<Capability> parse_capability(std::string_view json) {
  auto capability = json::read_document(json, read_capability);
  if (!capability.ok()) return unexpected(capability.error().text());
  return std::move(capability).value();
}

}  // namespace tovi::shell::permissions
