/*
 * Assembles the shell::AppContext from the shell settings read at start, the embedded resources
 * and fixed package facts. create_app_context copies the settings into the compiled settings,
 * parses their version with parse_semantic_version, builds the permission tables through
 * compiled_permission_tables and wraps the embedded icons as images. The asset table comes in
 * ready-made from build_asset_table. The helpers in the unnamed namespace serve these: base64 and
 * bytes_of_hex turn the embedded script's hex digest into a CSP hash source, and read_number and
 * valid_identifiers check the parts of a version text. A bad version text or permission document
 * is thrown as std::runtime_error.
 */
#include "startup/context/context_builder.h"

#include <charconv>
#include <span>
#include <stdexcept>

#include "resources/embedded.h"
#include "tovi_startup_context_files.h"

namespace tovi::startup {
namespace {

constexpr std::string_view kPackageName = "tovi";
constexpr std::string_view kAuthors = "Tovi";
constexpr std::string_view kDescription = "Melowyn in a native window, with its own desktop sides.";
constexpr std::string_view kTrayIconFile = "png/fennow_512.png";

// Wraps the embedded PNG bytes as a shell::Image with the resource's own width and height. The
// span views the embedded data, and the tests find the image's bytes at the resource's address.
shell::Image image(const resources::PngImage& from) {
  return shell::Image::png(static_cast<uint32_t>(from.width), static_cast<uint32_t>(from.height),
                           std::span(reinterpret_cast<const uint8_t*>(from.png.data()), from.png.size()));
}

// Standard base64 with '=' padding: each group of three bytes becomes four characters of six bits
// each. For a last group of two bytes, 0x41 0x42, chunk is 0x414200 and the output is "QUI="; a
// last single byte gives two characters plus "==".
std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t chunk = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) chunk |= static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[(chunk >> 18) & 63];
    out += kAlphabet[(chunk >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[chunk & 63] : '=';
  }
  return out;
}

// Reads pairs of hex digits into bytes, so "1f" becomes 0x1f; a last odd digit is ignored.
std::string bytes_of_hex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    unsigned value = 0;
    std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    out.push_back(static_cast<char>(value));
  }
  return out;
}

// A numeric identifier of a version: digits, no leading zero unless it is "0".
bool read_number(std::string_view text, uint64_t& out) {
  // "0" passes and "01" fails. from_chars then refuses anything left over (end short of the text)
  // and values past uint64_t, such as "99999999999999999999", which it reports as
  // result_out_of_range.
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// Dot-separated identifiers of [0-9A-Za-z-], none empty.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  // run counts the characters of the current identifier, so a leading dot, two dots in a row
  // ("a..b") or a trailing dot is refused.
  std::size_t run = 0;
  for (char c : text) {
    if (c == '.') {
      if (run == 0) return false;
      run = 0;
    } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-') {
      ++run;
    } else {
      return false;
    }
  }
  return run > 0;
}

}  // namespace

std::string_view capability_document() { return embedded::capability_json(); }

shell::AssetTable build_asset_table() {
  shell::AssetTable assets;
  // The stored bytes are the Brotli-compressed script; the table serves them decompressed under
  // this path.
  assets.add("/cli.js", embedded::cli_js_br());
  // The script hash source of the asset, as a Content-Security-Policy would list it.
  assets.add_csp_hash("'sha256-" + base64(bytes_of_hex(TOVI_CLI_JS_SHA256)) + "'");
  return assets;
}

shell::permissions::PermissionTables compiled_permission_tables() {
  std::vector<shell::permissions::Manifest> manifests;
  // The application's manifest, made from kAppCommands, comes first, then the shell's own
  // manifests; the tables exist before the capability is added to them.
  manifests.push_back(shell::permissions::make_app_manifest(kAppCommands));
  for (auto& manifest : shell::permissions::shell_manifests()) manifests.push_back(std::move(manifest));
  shell::permissions::PermissionTables tables(std::move(manifests));

  // The embedded document must both parse and resolve against the manifests; either failure is
  // thrown with the prefix "permission document: ".
  auto capability = shell::permissions::parse_capability(capability_document());
  if (!capability.ok()) throw std::runtime_error("permission document: " + capability.error());
  if (auto added = tables.add_capability(capability.value()); !added.ok()) {
    throw std::runtime_error("permission document: " + added.error());
  }
  return tables;
}

Result<shell::SemanticVersion> parse_semantic_version(std::string_view text) {
  // Every refusal gives the same message quoting the whole input, for example invalid semantic
  // version "1.0".
  auto fail = [&] { return unexpected("invalid semantic version \"" + std::string(text) + "\""); };
  shell::SemanticVersion version;
  std::string_view core = text;
  // The build part is split off first, at the first '+', because it may contain '-'. In
  // "1.2.3+exp-sha.5114f85" a search for '-' done first would start a pre-release inside the
  // build.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(version.build)) return fail();
    core = core.substr(0, plus);
  }
  // What is left before '+' splits at its first '-', and later dashes stay in the pre-release.
  // "1.2.3-beta.1+build.5" gives core "1.2.3", pre-release "beta.1" and build "build.5".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    if (!valid_identifiers(version.pre_release)) return fail();
    core = core.substr(0, dash);
  }
  uint64_t* parts[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = i < 2 ? core.find('.') : core.size();
    if (dot == std::string_view::npos || !read_number(core.substr(0, dot), *parts[i])) return fail();
    core.remove_prefix(i < 2 ? dot + 1 : dot);
  }
  return version;
}

// Absent optional strings become empty. An absent version therefore reaches parse_semantic_version
// as "" and throws like a malformed one.
shell::AppContext create_app_context(shell::AssetTable assets, const shell::ShellConfig& shell_config) {
  shell::AppContext context;

  shell::CompiledSettings& settings = context.settings;
  settings.product_name = shell_config.product_name.value_or("");
  settings.main_binary_name = shell_config.main_binary_name.value_or("");
  settings.version = shell_config.version.value_or("");
  settings.identifier = shell_config.identifier;
  settings.with_global_page_object = shell_config.app.global_page_object;
  settings.content_security_policy = shell_config.app.security.csp;
  // std::map yields the headers sorted by name, so extra_headers keeps that order.
  for (const auto& [name, value] : shell_config.app.security.headers) settings.extra_headers.emplace_back(name, value);
  // The shell's own tray: a fixed id and icon file, no title or tooltip, and the menu on left
  // click.
  settings.tray = shell::TrayEntry{std::string(kShellTrayId), std::string(kTrayIconFile), std::nullopt,
                                   std::nullopt, false, true};
  settings.frontend_dist = shell_config.build.frontend_dist.value_or("");
  settings.bundle_icons = shell_config.bundle.icon;

  context.assets = std::move(assets);

  auto version = parse_semantic_version(settings.version);
  // The thrown message is the parser's own.
  if (!version.ok()) throw std::runtime_error(version.error());
  context.package = shell::PackageInfo{settings.product_name, std::move(version).value(), std::string(kAuthors),
                                       std::string(kDescription), std::string(kPackageName)};

  // Built again from the embedded document on each call, so each context holds its own tables.
  context.permissions = compiled_permission_tables();
  context.default_window_icon = image(resources::window_icon());
  context.tray_icon = image(resources::tray_icon());
  // The shell's page object comes with the backend, and each plugin brings its own page script
  // (shell::Plugin::page_scripts), so the context carries no further scripts.
  return context;
}

}  // namespace tovi::startup
