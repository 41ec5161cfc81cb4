/*
 * Tests choose_rendering with a table of machines; each row names its case for the test output and
 * gives the expected flag and exact reason text. Rows cover each branch: a node alone, no node,
 * LIBGL_ALWAYS_SOFTWARE true in two spellings and false, and software and hardware Gallium
 * drivers. The probe is tested against a temporary folder and the real environment.
 */
#include "shell/desktop/rendering_choice.h"

#include <gtest/gtest.h>

#include <fstream>

#include "util/temp_dir_for_tests.h"

namespace tovi::shell::desktop {
namespace {

struct ChoiceCase {
  const char* name;
  RenderingFacts facts;
  bool compositing;
  const char* reason;
};

class RenderingChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(RenderingChoiceTest, ComposesOnlyWhereAGpuWouldRender) {
  const auto& param = GetParam();
  const RenderingChoice choice = choose_rendering(param.facts);
  EXPECT_EQ(choice.compositing, param.compositing);
  EXPECT_EQ(choice.reason, param.reason);
}

const std::vector<std::string> kNode{"/dev/dri/renderD128"};

INSTANTIATE_TEST_SUITE_P(
    Machines, RenderingChoiceTest,
    ::testing::Values(
        ChoiceCase{"GpuNode", {kNode, std::nullopt, std::nullopt}, true, "GPU render node /dev/dri/renderD128"},
        ChoiceCase{"NoNode", {{}, std::nullopt, std::nullopt}, false, "no usable GPU render node in /dev/dri"},
        ChoiceCase{"MesaForcedToSoftware", {kNode, "1", std::nullopt}, false, "LIBGL_ALWAYS_SOFTWARE is set"},
        ChoiceCase{"MesaForcedToSoftwareInWords", {kNode, "Yes", std::nullopt}, false, "LIBGL_ALWAYS_SOFTWARE is set"},
        ChoiceCase{"MesaSoftwareSwitchedOff", {kNode, "0", std::nullopt}, true, "GPU render node /dev/dri/renderD128"},
        ChoiceCase{"Llvmpipe", {kNode, std::nullopt, "llvmpipe"}, false, "GALLIUM_DRIVER is llvmpipe"},
        ChoiceCase{"Softpipe", {kNode, std::nullopt, "softpipe"}, false, "GALLIUM_DRIVER is softpipe"},
        ChoiceCase{"HardwareGalliumDriver", {kNode, std::nullopt, "radeonsi"}, true,
                   "GPU render node /dev/dri/renderD128"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& case_info) { return std::string(case_info.param.name); });

TEST(RenderingFactsTest, FindsTheRenderNodesOfTheFolderAndNothingElse) {
  util::TempDirForTests dri;
  // Empty regular files are enough because the probe looks only at the name prefix and read/write
  // access. card0 must be skipped, and the nodes are created out of order to show the result is
  // sorted.
  for (const char* name : {"renderD129", "card0", "renderD128"}) std::ofstream(dri.path() / name) << "";
  const RenderingFacts facts = probe_rendering_facts(dri.path());
  EXPECT_EQ(facts.render_nodes,
            (std::vector<std::string>{(dri.path() / "renderD128").string(), (dri.path() / "renderD129").string()}));

  // A folder that does not exist gives no nodes rather than an error.
  EXPECT_TRUE(probe_rendering_facts(dri.path() / "missing").render_nodes.empty());
}

TEST(RenderingFactsTest, ReadsMesasVariablesFromTheEnvironment) {
  setenv("LIBGL_ALWAYS_SOFTWARE", "true", 1);
  setenv("GALLIUM_DRIVER", "llvmpipe", 1);
  const RenderingFacts set = probe_rendering_facts("/nonexistent");
  // Unset right after the probe, so the second probe below and later tests in this process see the
  // variables absent.
  unsetenv("LIBGL_ALWAYS_SOFTWARE");
  unsetenv("GALLIUM_DRIVER");
  EXPECT_EQ(set.libgl_always_software, "true");
  EXPECT_EQ(set.gallium_driver, "llvmpipe");

  const RenderingFacts unset = probe_rendering_facts("/nonexistent");
  EXPECT_FALSE(unset.libgl_always_software);
  EXPECT_FALSE(unset.gallium_driver);
}

}  // namespace
}  // namespace tovi::shell::desktop
