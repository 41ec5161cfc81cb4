// The invoke bridge's permission tables: which pages may call which commands.
//
// A capability names web views (by label glob) and permissions; each permission comes from a manifest
// and allows or denies commands. Resolving capabilities against the manifests gives the command table:
// per command key, the grants that let a call through. The bridge asks `PermissionTables::authorize`
// before any command runs.
//
// Command keys: an application command by its plain name ("download_file"); a plugin's command as
// "plugin:<plugin>|<command>"; a core group's command as "plugin:<group>|<command>" ("plugin:window|close").
// Permission identifiers: without a colon they name a permission of the application's own manifest;
// otherwise the part after the last colon is the permission and the part before it the manifest
// ("notification:allow-notify", "core:window:allow-close"). The permission name "default" stands for the
// manifest's default set.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "shell/permissions/label_glob.h"
#include "shell/permissions/url_pattern.h"

namespace tovi::url {
class Url;
}

namespace tovi::shell::permissions {

// The application's own local origin: the shell's custom URI scheme, which serves the asset table.
// Pages at "tovi://localhost/..." are local; every other address is remote.
inline constexpr std::string_view kLocalScheme = "tovi";
inline constexpr std::string_view kLocalHost = "localhost";
inline constexpr std::string_view kLocalOrigin = "tovi://localhost";

// True when the page at url is served from the application's local origin.
bool is_local_origin(const url::Url& url);

// The key of the application's own manifest.
inline constexpr std::string_view kAppManifestKey = "__app-acl__";

struct Permission {
  std::string name;                  // "allow-notify"
  std::vector<std::string> allow;    // command names in lower snake case
  std::vector<std::string> deny;
};

struct Manifest {
  std::string key;  // "__app-acl__", "core:window", "notification", ...
  std::vector<Permission> permissions;
  // Members of the "default" set, in stored order: permission names of this manifest, or full
  // identifiers of other manifests' permissions ("core:path:default"). nullopt: no default set.
  std::optional<std::vector<std::string>> default_set;
};

// The application's manifest: "allow-<cmd>" and "deny-<cmd>" (kebab case) for each command.
Manifest make_app_manifest(std::span<const std::string_view> commands);

// The manifests of the shell's core groups and plugins.
std::vector<Manifest> shell_manifests();

// A capability as its JSON document describes it (identifier "tovi-capability" and the like).
struct Capability {
  std::string identifier;
  std::string description;
  bool local = true;                     // grants to pages of the local origin
  std::vector<std::string> remote_urls;  // URL patterns of remote pages granted
  std::vector<std::string> windows;      // window label globs
  std::vector<std::string> webviews;     // web-view label globs
  std::vector<std::string> permissions;  // permission identifiers, in document order
  std::vector<std::string> platforms;    // empty: every platform
};

// Reads a capability document. Keys: "identifier" (required), "description", "$schema", "local",
// "remote": {"urls": [...]}, "windows", "webviews", "permissions" (required), "platforms".
// Errors carry the JSON reader's text with line and column.
Result<Capability> parse_capability(std::string_view json);

// One grant of a command: where the calling page may come from and which web views may call.
struct Grant {
  std::optional<UrlPattern> remote;  // nullopt: pages of the local origin
  std::vector<LabelGlob> windows;
  std::vector<LabelGlob> webviews;

  bool is_local() const { return !remote.has_value(); }
};

// A call as the engine reports it, never as the page describes itself.
struct Caller {
  std::string_view label;      // window label; in this shell each window holds one web view of that label
  const url::Url& page_url;    // the address of the calling document
  bool main_frame = false;     // calls from subframes are refused
};

class PermissionTables {
 public:
  PermissionTables() = default;
  explicit PermissionTables(std::vector<Manifest> manifests);

  // Resolves capability against the manifests and appends its grants. Fails, changing nothing, on an
  // unknown manifest or permission, a remote URL pattern that does not parse, or a capability that
  // grants no context (neither local nor remote addresses).
  Status<std::string> add_capability(const Capability& capability);

  // Lets the call through or refuses it with "Command <key> not allowed by ACL".
  Status<std::string> authorize(std::string_view command_key, const Caller& caller) const;

  const std::map<std::string, std::vector<Grant>, std::less<>>& allowed() const { return allowed_; }
  const std::map<std::string, std::vector<Grant>, std::less<>>& denied() const { return denied_; }
  const std::vector<Manifest>& manifests() const { return manifests_; }

 private:
  std::vector<Manifest> manifests_;
  std::map<std::string, std::vector<Grant>, std::less<>> allowed_;
  std::map<std::string, std::vector<Grant>, std::less<>> denied_;
};

// "Command <key> not allowed by ACL".
std::string not_allowed_message(std::string_view command_key);

}  // namespace tovi::shell::permissions
