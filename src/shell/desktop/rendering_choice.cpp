/*
 * Decides whether web views composite, using facts gathered without loading GL: the render nodes
 * in /dev/dri that this process can open, plus two Mesa environment variables. choose_rendering
 * depends only on those facts, so it can be tested apart from the probe. machine_rendering caches
 * its result in a function-local static, and report_machine_rendering prints that result at most
 * once.
 */
#include "shell/desktop/rendering_choice.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "util/diagnostic.h"

namespace tovi::shell::desktop {
namespace {

// Mesa's reading of a boolean variable: these spellings are true, anything else is not.
bool mesa_true(const std::string& value) {
  for (const char* yes : {"1", "true", "y", "yes"}) {
    if (strcasecmp(value.c_str(), yes) == 0) return true;
  }
  return false;
}

bool software_gallium_driver(const std::string& name) {
  constexpr std::array<std::string_view, 3> kSoftware{"llvmpipe", "softpipe", "swr"};
  return std::find(kSoftware.begin(), kSoftware.end(), name) != kSoftware.end();
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

RenderingChoice choose_rendering(const RenderingFacts& facts) {
  // A Mesa override to software wins even when a render node exists. LIBGL_ALWAYS_SOFTWARE="0" is
  // not true, so a machine with renderD128 still composites.
  if (facts.libgl_always_software && mesa_true(*facts.libgl_always_software)) {
    return {false, "LIBGL_ALWAYS_SOFTWARE is set"};
  }
  if (facts.gallium_driver && software_gallium_driver(*facts.gallium_driver)) {
    return {false, "GALLIUM_DRIVER is " + *facts.gallium_driver};
  }
  if (facts.render_nodes.empty()) return {false, "no usable GPU render node in /dev/dri"};
  return {true, "GPU render node " + facts.render_nodes.front()};
}

RenderingFacts probe_rendering_facts(const std::filesystem::path& dri_folder) {
  RenderingFacts facts;
  std::error_code error;
  // A missing or unreadable folder sets error and ends the loop with no nodes, which turns
  // compositing off.
  for (std::filesystem::directory_iterator entry(dri_folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string path = entry->path().string();
    // A node this user may not open is one Mesa cannot render with either.
    if (entry->path().filename().string().starts_with("renderD") && access(path.c_str(), R_OK | W_OK) == 0) {
      facts.render_nodes.push_back(path);
    }
  }
  // Sorting makes front(), and so the reason text, independent of directory order; renderD128
  // comes before renderD129.
  std::sort(facts.render_nodes.begin(), facts.render_nodes.end());
  facts.libgl_always_software = environment("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = environment("GALLIUM_DRIVER");
  return facts;
}

std::string describe(const RenderingChoice& choice) {
  return choice.compositing ? "Rendering: compositing on, as the engine chooses (" + choice.reason + ")"
                            : "Rendering: compositing off, rendering is software anyway (" + choice.reason + ")";
}

const RenderingChoice& machine_rendering() {
  // A function-local static is initialised once, even when several threads call at the same time.
  static const RenderingChoice choice = choose_rendering(probe_rendering_facts());
  return choice;
}

void report_machine_rendering() {
  static const bool reported = [] {
    util::print_diagnostic(describe(machine_rendering()));
    return true;
  }();
  (void)reported;
}

}  // namespace tovi::shell::desktop
