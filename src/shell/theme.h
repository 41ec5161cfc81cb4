#pragma once

namespace tovi::shell {

enum class Theme { Light, Dark };

}  // namespace tovi::shell
