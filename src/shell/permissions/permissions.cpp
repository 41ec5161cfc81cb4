/*
 * Builds and queries two tables keyed by command key, allowed and denied, whose entries are
 * grants: an origin (local or a remote URL pattern) plus window and web-view label globs.
 * add_capability filters by platform, builds the capability's contexts, resolves each permission
 * identifier through the manifests, following default sets recursively, into command keys, and
 * only then appends one copy of every context per key reached. authorize refuses subframe calls,
 * then any call a deny grant matches, and lets through only calls some allow grant matches. The
 * manifests are fixed at construction; the tables only grow.
 */
#include "shell/permissions/permissions.h"

#include <algorithm>

#include "url/url.h"

namespace tovi::shell::permissions {
namespace {

// Default sets may name other sets ("core:default" names "core:path:default"); deeper nesting than this
// can only be a loop.
constexpr int kMaxSetDepth = 8;

struct Resolved {
  std::vector<std::string> allowed;  // command keys, in resolution order
  std::vector<std::string> denied;
};

// "core:window" with "close" gives "plugin:window|close", "notification" with "notify" gives
// "plugin:notification|notify", and application commands stay bare ("do_it").
std::string command_key(std::string_view manifest, std::string_view command) {
  if (manifest == kAppManifestKey) return std::string(command);
  std::string_view group = manifest;
  if (group.starts_with("core:")) group.remove_prefix(5);
  return "plugin:" + std::string(group) + "|" + std::string(command);
}

// The first manifest with exactly that key, or nullptr.
const Manifest* find_manifest(const std::vector<Manifest>& manifests, std::string_view key) {
  auto it = std::find_if(manifests.begin(), manifests.end(), [&](const Manifest& m) { return m.key == key; });
  return it == manifests.end() ? nullptr : &*it;
}

// depth counts default-set nesting from 0; keys are appended to out as found, so a failure may
// leave partial results there.
Status<std::string> resolve(const std::vector<Manifest>& manifests, std::string_view identifier, int depth,
                            Resolved& out) {
  // A set naming itself, like "loop:default", recurses until depth reaches 9 and fails here.
  if (depth > kMaxSetDepth) return unexpected("Permission " + std::string(identifier) + " refers to itself");
  std::string_view manifest_key = kAppManifestKey;
  std::string_view name = identifier;
  // "core:window:allow-close" splits into manifest "core:window" and name "allow-close"; without a
  // colon the application manifest is meant.
  if (auto colon = identifier.rfind(':'); colon != std::string_view::npos) {
    manifest_key = identifier.substr(0, colon);
    name = identifier.substr(colon + 1);
  }
  const Manifest* manifest = find_manifest(manifests, manifest_key);
  if (manifest == nullptr) return unexpected("Permission " + std::string(identifier) + " not found");

  if (name == "default") {
    if (!manifest->default_set) return unexpected("Permission " + std::string(identifier) + " not found");
    for (const std::string& member : *manifest->default_set) {
      // A member is a permission of the same manifest or the full identifier of another one.
      std::string full = member.find(':') != std::string::npos || manifest->key == kAppManifestKey
                             ? member
                             : manifest->key + ":" + member;
      // The first failing member ends the whole resolution with its error.
      if (auto done = resolve(manifests, full, depth + 1, out); !done.ok()) return done;
    }
    return Ok{};
  }

  auto permission = std::find_if(manifest->permissions.begin(), manifest->permissions.end(),
                                 [&](const Permission& p) { return p.name == name; });
  if (permission == manifest->permissions.end()) {
    return unexpected("Permission " + std::string(identifier) + " not found");
  }
  // One key per listed command for each reach, duplicates kept; a permission may both allow and
  // deny.
  for (const std::string& command : permission->allow) out.allowed.push_back(command_key(manifest->key, command));
  for (const std::string& command : permission->deny) out.denied.push_back(command_key(manifest->key, command));
  return Ok{};
}

// A grant with neither window nor web-view globs matches no label.
bool labels_match(const Grant& grant, std::string_view label) {
  auto matches = [&](const LabelGlob& glob) { return glob.matches(label); };
  return std::any_of(grant.windows.begin(), grant.windows.end(), matches) ||
         std::any_of(grant.webviews.begin(), grant.webviews.end(), matches);
}

// Labels are checked first; then local grants need the local origin and remote ones their URL
// pattern.
bool grant_matches(const Grant& grant, const Caller& caller) {
  if (!labels_match(grant, caller.label)) return false;
  return grant.is_local() ? is_local_origin(caller.page_url) : grant.remote->matches(caller.page_url);
}

bool any_grant_matches(const std::map<std::string, std::vector<Grant>, std::less<>>& table,
                       std::string_view command_key, const Caller& caller) {
  auto it = table.find(command_key);
  if (it == table.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](const Grant& grant) { return grant_matches(grant, caller); });
}

}  // namespace

bool is_local_origin(const url::Url& url) { return url.scheme() == kLocalScheme && url.hostname() == kLocalHost; }

std::string not_allowed_message(std::string_view command_key) {
  return "Command " + std::string(command_key) + " not allowed by ACL";
}

PermissionTables::PermissionTables(std::vector<Manifest> manifests) : manifests_(std::move(manifests)) {}

Status<std::string> PermissionTables::add_capability(const Capability& capability) {
  // Empty platforms means every platform; a list without "linux" adds nothing and still succeeds.
  if (!capability.platforms.empty() &&
      std::find(capability.platforms.begin(), capability.platforms.end(), "linux") == capability.platforms.end()) {
    return Ok{};  // meant for other platforms only
  }

  // Everything is checked before the tables change, so a refused capability leaves no grants behind.
  std::vector<Grant> contexts;
  // Grant{} is the local context: no remote pattern, with label globs filled in below.
  if (capability.local) contexts.push_back(Grant{});
  for (const std::string& text : capability.remote_urls) {
    auto pattern = UrlPattern::parse(text);
    if (!pattern.ok()) return unexpected(std::move(pattern).error());
    contexts.push_back(Grant{std::move(pattern).value(), {}, {}});
  }
  // Every context gets the same label globs.
  for (Grant& grant : contexts) {
    for (const std::string& glob : capability.windows) grant.windows.emplace_back(glob);
    for (const std::string& glob : capability.webviews) grant.webviews.emplace_back(glob);
  }

  Resolved resolved;
  for (const std::string& identifier : capability.permissions) {
    // Resolution errors return here, before allowed_ or denied_ are touched.
    if (auto done = resolve(manifests_, identifier, 0, resolved); !done.ok()) return done;
  }

  // One grant per context for every time a command is reached; grants are not merged.
  for (const std::string& key : resolved.allowed) {
    // operator[] creates the list on a command's first grant.
    auto& grants = allowed_[key];
    grants.insert(grants.end(), contexts.begin(), contexts.end());
  }
  for (const std::string& key : resolved.denied) {
    auto& grants = denied_[key];
    grants.insert(grants.end(), contexts.begin(), contexts.end());
  }
  return Ok{};
}

// Order matters: frame check, then deny, then allow, so a deny match refuses even a call an allow
// grant also matches, and a key with no allow entry is refused; all refusals share one message.
Status<std::string> PermissionTables::authorize(std::string_view command_key, const Caller& caller) const {
  // Only a window's top document speaks for it: frames may hold any origin.
  if (!caller.main_frame) return unexpected(not_allowed_message(command_key));
  if (any_grant_matches(denied_, command_key, caller)) return unexpected(not_allowed_message(command_key));
  if (!any_grant_matches(allowed_, command_key, caller)) return unexpected(not_allowed_message(command_key));
  return Ok{};
}

}  // namespace tovi::shell::permissions
