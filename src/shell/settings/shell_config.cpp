/*
 * Reads the shell's JSON configuration into ShellConfig and its nested settings records. Each
 * record has a table of json::Field entries, each pairing a JSON key, whether the key may be
 * absent, and a function that reads the value and stores it in one member. json::read_record walks
 * a record using its table and a pair of names. A nested record is read by calling read_record
 * with the inner table from the outer field's function, so inner tables are defined before the
 * tables that use them. Only "identifier" is required.
 */
#include "shell/settings/shell_config.h"

#include <array>

#include "json/record.h"

namespace tovi::shell {

using json::Field;
using json::Reader;
using json::ReadResult;
using json::ReadStatus;

namespace {

// Every key except "identifier" uses this.
constexpr json::Presence kOptional = json::Presence::Defaulted;

// Appends items in order. The first item that is not a string ends the read with its error, and
// the partial list is dropped.
ReadResult<std::vector<std::string>> read_string_list(Reader& reader) {
  std::vector<std::string> list;
  auto read = json::read_array(reader, "a sequence", [&](Reader& r) -> ReadStatus {
    auto item = r.read_string();
    if (!item.ok()) return unexpected(std::move(item).error());
    list.push_back(std::move(item).value());
    return Ok{};
  });
  if (!read.ok()) return unexpected(std::move(read).error());
  return list;
}

// insert_or_assign keeps the last value if a key is read twice, and std::map keeps the keys
// sorted.
ReadResult<std::map<std::string, std::string>> read_string_map(Reader& reader) {
  std::map<std::string, std::string> map;
  auto read = json::read_object(reader, "a map", [&](Reader& r, std::string_view key) -> ReadStatus {
    auto value = r.read_string();
    if (!value.ok()) return unexpected(std::move(value).error());
    map.insert_or_assign(std::string(key), std::move(value).value());
    return Ok{};
  });
  if (!read.ok()) return unexpected(std::move(read).error());
  return map;
}

// Builds a capture-less function from reader r and record c. read_expression is written in terms
// of r, and json::assign stores its value into c.member. The macro is undefined after the tables.
#define TOVI_FIELD(Record, member, read_expression)                                         \
  [](Reader& r, Record& c) -> ReadStatus { return json::assign(read_expression, c.member); }

// Must come before kAppFields, whose "security" field is read with it.
const std::array<Field<SecuritySettings>, 2> kSecurityFields = {{
    {"headers", kOptional, TOVI_FIELD(SecuritySettings, headers, read_string_map(r))},
    {"csp", kOptional, TOVI_FIELD(SecuritySettings, csp, r.read_optional_string())},
}};
// The second name states the field count, so it has to change together with the size of
// kSecurityFields when a field is added.
constexpr json::RecordNames kSecurityNames{"struct SecuritySettings", "struct SecuritySettings with 2 elements"};

const std::array<Field<AppSettings>, 2> kAppFields = {{
    {"globalPageObject", kOptional, TOVI_FIELD(AppSettings, global_page_object, r.read_bool())},
    {"security", kOptional, TOVI_FIELD(AppSettings, security, json::read_record(r, kSecurityFields, kSecurityNames))},
}};
constexpr json::RecordNames kAppNames{"struct AppSettings", "struct AppSettings with 2 elements"};

const std::array<Field<BuildSettings>, 1> kBuildFields = {{
    {"frontendDist", kOptional, TOVI_FIELD(BuildSettings, frontend_dist, r.read_optional_string())},
}};
constexpr json::RecordNames kBuildNames{"struct BuildSettings", "struct BuildSettings with 1 element"};

const std::array<Field<InstallerSettings>, 2> kInstallerFields = {{
    {"languages", kOptional, TOVI_FIELD(InstallerSettings, languages, read_string_list(r))},
    {"template", kOptional, TOVI_FIELD(InstallerSettings, template_path, r.read_optional_string())},
}};
constexpr json::RecordNames kInstallerNames{"struct InstallerSettings", "struct InstallerSettings with 2 elements"};

const std::array<Field<WindowsBundleSettings>, 2> kWindowsBundleFields = {{
    {"digestAlgorithm", kOptional, TOVI_FIELD(WindowsBundleSettings, digest_algorithm, r.read_optional_string())},
    {"installer", kOptional,
     TOVI_FIELD(WindowsBundleSettings, installer, json::read_record(r, kInstallerFields, kInstallerNames))},
}};
constexpr json::RecordNames kWindowsBundleNames{"struct WindowsBundleSettings",
                                                "struct WindowsBundleSettings with 2 elements"};

const std::array<Field<BundleSettings>, 5> kBundleFields = {{
    {"active", kOptional, TOVI_FIELD(BundleSettings, active, r.read_bool())},
    {"targets", kOptional, TOVI_FIELD(BundleSettings, targets, read_string_list(r))},
    {"icon", kOptional, TOVI_FIELD(BundleSettings, icon, read_string_list(r))},
    {"resources", kOptional, TOVI_FIELD(BundleSettings, resources, read_string_list(r))},
    {"windows", kOptional,
     TOVI_FIELD(BundleSettings, windows, json::read_record(r, kWindowsBundleFields, kWindowsBundleNames))},
}};
constexpr json::RecordNames kBundleNames{"struct BundleSettings", "struct BundleSettings with 5 elements"};

// The array size, its seven entries and the count in kShellNames must stay in step.
const std::array<Field<ShellConfig>, 7> kShellFields = {{
    {"productName", kOptional, TOVI_FIELD(ShellConfig, product_name, r.read_optional_string())},
    {"identifier", json::Presence::Required, TOVI_FIELD(ShellConfig, identifier, r.read_string())},
    {"version", kOptional, TOVI_FIELD(ShellConfig, version, r.read_optional_string())},
    {"mainBinaryName", kOptional, TOVI_FIELD(ShellConfig, main_binary_name, r.read_optional_string())},
    {"app", kOptional, TOVI_FIELD(ShellConfig, app, json::read_record(r, kAppFields, kAppNames))},
    {"build", kOptional, TOVI_FIELD(ShellConfig, build, json::read_record(r, kBuildFields, kBuildNames))},
    {"bundle", kOptional, TOVI_FIELD(ShellConfig, bundle, json::read_record(r, kBundleFields, kBundleNames))},
}};
constexpr json::RecordNames kShellNames{"struct ShellConfig", "struct ShellConfig with 7 elements"};

#undef TOVI_FIELD

}  // namespace

// Reads a ShellConfig from the reader's current value. parse_shell_config runs this over a whole
// document text through json::read_document.
ReadResult<ShellConfig> read_shell_config(Reader& reader) { return json::read_record(reader, kShellFields, kShellNames); }

ReadResult<ShellConfig> parse_shell_config(std::string_view document) {
  return json::read_document(document, read_shell_config);
}

}  // namespace tovi::shell
