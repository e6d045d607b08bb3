// The two helpers of sim.h that the emulator's main program defines, for tests that link the
// emulator's modes without it.
#include "sim.h"

namespace lxa::sim {

const Fault* Link::FaultAt(const std::string& name, long n) const {
  for (const Fault& f : Faults()) {
    if (f.name == name && f.at == n) return &f;
  }
  return nullptr;
}

std::string EscapeBytes(const std::uint8_t* data, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(data), count);
}

}  // namespace lxa::sim
