// The accelerator text keybinder (and GTK) understands for a shortcut: "<Control><Shift>a".
// Free of GTK, so the key table reads and tests on its own.
#pragma once

#include <string>

#include "base/result.h"
#include "shell/global_shortcut.h"

namespace tovi::shell::desktop {

// Fails with "no key named '<key>'" for a key the table does not know.
Result<std::string> keybinder_accelerator(const Shortcut& shortcut);

}  // namespace tovi::shell::desktop
