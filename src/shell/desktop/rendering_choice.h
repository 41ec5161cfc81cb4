// Whether the web views composite. Where rendering would be done in software anyway (no GPU render
// node this process can open, or Mesa told to rasterize in software), compositing buys nothing and
// costs a lot (GL textures and tiles in RAM, twice the threads): the views then draw without it.
// Where a GPU is present the engine's default stands. Deciding reads a folder listing and two
// environment variables; no GL library is loaded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovi::shell::desktop {

// What the choice depends on.
struct RenderingFacts {
  std::vector<std::string> render_nodes;  // paths of the DRM render nodes this process may open
  std::optional<std::string> libgl_always_software;
  std::optional<std::string> gallium_driver;
};

struct RenderingChoice {
  bool compositing = true;  // false: the hardware-acceleration policy "never"
  std::string reason;
};

RenderingChoice choose_rendering(const RenderingFacts& facts);

// The render nodes under `dri_folder` (renderD*) that may be opened for reading and writing, and
// the Mesa variables of this process's environment.
RenderingFacts probe_rendering_facts(const std::filesystem::path& dri_folder = "/dev/dri");

// The one line that says what was chosen and why.
std::string describe(const RenderingChoice& choice);

// This machine's choice, probed on the first call.
const RenderingChoice& machine_rendering();
// Says what was chosen, in one diagnostic line, the first time; only a process that goes on to
// render calls it.
void report_machine_rendering();

}  // namespace tovi::shell::desktop
