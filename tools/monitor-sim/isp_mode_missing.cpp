// Stand-in while the boot-loader mode is not part of the build.
#include "sim.h"

namespace lxa::sim {
std::unique_ptr<Mode> MakeIspMode(Link&, const std::vector<std::string>&) { return nullptr; }
}  // namespace lxa::sim
