// The single-instance plugin on Linux: the first instance holds a lock file and listens on a Unix
// domain socket in a private runtime folder named after the identifier; a later launch finds the
// lock taken, sends its arguments, working directory and activation token over the socket and ends
// with status 0 once the running instance confirms (1 when it does not).
// Whatever else is found at the lock or socket path is moved aside, so a planted file, folder or
// link can neither switch the check off nor keep a later launch from being handed over.
#pragma once

#include <filesystem>
#include <memory>

#include "shell/single_instance.h"

namespace tovi::shell::desktop {

std::shared_ptr<SingleInstancePlugin> make_single_instance_plugin(SecondInstanceHandler on_second_instance);

// The same, with the folder given (tests use their own).
std::shared_ptr<SingleInstancePlugin> make_single_instance_plugin_in(std::filesystem::path folder,
                                                                     SecondInstanceHandler on_second_instance);

}  // namespace tovi::shell::desktop
