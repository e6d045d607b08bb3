// The pieces of sim.h that the emulator's main program and every mode share.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sim.h"

namespace lxa::sim {
namespace {

// Holds the fault table and the helpers that the emulator's main program and every mode share.
// Each fault kind has one row saying its spelling, whether it takes a value and in what range, its
// default, the range of its @N, and the set of modes it fits. ParseFault splits the text, finds
// the row by name and checks the parts against it; FaultFitsMode and FaultName look up the same
// rows by kind. Link's lookups scan the given faults in command-line order and return the first
// match. Mode-name parsing, the mode factory and log escaping complete the file.
constexpr unsigned Bit(ModeKind mode) { return 1u << static_cast<unsigned>(mode); }
// Each mode's bit is 1 shifted by its enumerator's position (Monitor 1, Isp 2, Demo 4). Demo is on
// both sides because it has both a monitor and a boot loader.
constexpr unsigned kAnyMode = Bit(ModeKind::Monitor) | Bit(ModeKind::Isp) | Bit(ModeKind::Demo);
constexpr unsigned kMonitorSide = Bit(ModeKind::Monitor) | Bit(ModeKind::Demo);
constexpr unsigned kBootLoaderSide = Bit(ModeKind::Isp) | Bit(ModeKind::Demo);

// None rejects "=VALUE", Required rejects its absence, and Optional falls back to the row's
// defaultValue.
enum class ValueRule { None, Optional, Required };

// What each kind takes: its value (and the value's range), the least @N, and the modes it fits.
struct FaultRule {
  FaultKind kind;
  const char* name;
  ValueRule value;
  long defaultValue;
  long minValue, maxValue;
  bool takesAt;
  long minAt, maxAt;
  unsigned modes;
};

constexpr long kMaxCount = 1000000000;
// 600000 ms is ten minutes; it bounds millisecond values, and also lateerror's @N, which counts
// milliseconds rather than answers.
constexpr long kMaxMs = 600000;

// Names must differ: ParseFault keeps the last row whose name matches. Error and lateerror allow
// @0; the kinds without @N carry a zero range that is never checked.
constexpr FaultRule kFaultRules[] = {
    {FaultKind::Silence, "silence", ValueRule::None, 0, 0, 0, true, 1, kMaxCount, kAnyMode},
    {FaultKind::HangUp, "hangup", ValueRule::None, 0, 0, 0, true, 1, kMaxCount, kAnyMode},
    {FaultKind::Garbage, "garbage", ValueRule::None, 0, 0, 0, true, 1, kMaxCount, kAnyMode},
    {FaultKind::Error, "error", ValueRule::Optional, 0xFC, 0, 0xFF, true, 0, kMaxCount,
     kMonitorSide},
    {FaultKind::ErrByte, "errbyte", ValueRule::Optional, 0xFC, 0, 0xFF, true, 1, kMaxCount,
     kMonitorSide},
    {FaultKind::NoAck, "noack", ValueRule::None, 0, 0, 0, true, 1, kMaxCount, kMonitorSide},
    {FaultKind::Xoff, "xoff", ValueRule::Optional, 500, 0, kMaxMs, true, 1, kMaxCount,
     kMonitorSide},
    {FaultKind::LateError, "lateerror", ValueRule::Optional, 0xF9, 0, 0xFF, true, 0, kMaxMs,
     kMonitorSide},
    {FaultKind::Resend, "resend", ValueRule::None, 0, 0, 0, true, 1, kMaxCount, kBootLoaderSide},
    {FaultKind::ReturnCode, "rc", ValueRule::Required, 0, 0, 99, true, 1, kMaxCount,
     kBootLoaderSide},
    {FaultKind::CompareFail, "comparefail", ValueRule::None, 0, 0, 0, true, 1, kMaxCount,
     kBootLoaderSide},
    {FaultKind::Chatter, "chatter", ValueRule::None, 0, 0, 0, false, 0, 0, Bit(ModeKind::Isp)},
    {FaultKind::AnswerTwice, "twice", ValueRule::Optional, 0, 0, kMaxMs, true, 1, kMaxCount,
     kBootLoaderSide},
    {FaultKind::GoSilent, "gosilent", ValueRule::None, 0, 0, 0, false, 0, 0, kBootLoaderSide},
    {FaultKind::Split, "split", ValueRule::None, 0, 0, 0, false, 0, 0, kAnyMode},
};

// Every enumerator has a row, so the fallback to the first row (silence) is reached only by a
// value cast from outside the enum.
const FaultRule& RuleOf(FaultKind kind) {
  for (const FaultRule& s : kFaultRules) {
    if (s.kind == kind) return s;
  }
  return kFaultRules[0];
}

// A whole decimal or 0x-hexadecimal number within [min, max].
bool ParseNumber(const std::string& text, long min, long max, long& out) {
  // strtol would accept a sign or leading spaces, so they are refused here. Base 0 takes 0x
  // hexadecimal, but also reads a leading 0 as octal: "010" gives 8.
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 0);
  // errno catches overflow, and *end rejects trailing text such as "500ms".
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  out = value;
  return true;
}

}  // namespace

// Comparing against ModeName keeps each spelling in one place.
std::optional<ModeKind> ParseModeKind(const std::string& text) {
  for (ModeKind kind : {ModeKind::Monitor, ModeKind::Isp, ModeKind::Demo}) {
    if (text == ModeName(kind)) return kind;
  }
  return std::nullopt;
}

const char* ModeName(ModeKind kind) {
  switch (kind) {
    case ModeKind::Monitor:
      return "monitor";
    case ModeKind::Isp:
      return "isp";
    case ModeKind::Demo:
      return "demo";
  }
  return "?";
}

std::optional<Fault> ParseFault(const std::string& text, std::string& error) {
  // The text is split at the first '@' before '=', so "xoff=200@3" gives at "3", value "200" and
  // name "xoff". A second '@' stays in at and fails the number check.
  std::string name = text, value, at;
  bool hasValue = false, hasAt = false;
  if (const auto p = name.find('@'); p != std::string::npos) {
    at = name.substr(p + 1);
    name.resize(p);
    hasAt = true;
  }
  if (const auto p = name.find('='); p != std::string::npos) {
    value = name.substr(p + 1);
    name.resize(p);
    hasValue = true;
  }
  const FaultRule* rule = nullptr;
  for (const FaultRule& s : kFaultRules) {
    if (name == s.name) rule = &s;
  }
  if (!rule) {
    error = "unknown fault '" + name + "' in '" + text + "'";
    return std::nullopt;
  }
  Fault f;
  f.kind = rule->kind;
  // The default is set before the checks so that an Optional kind given without a value keeps it,
  // e.g. "error@2" gets 0xFC.
  f.value = rule->defaultValue;
  if (hasValue && rule->value == ValueRule::None) {
    error = "fault " + name + " takes no value: '" + text + "'";
    return std::nullopt;
  }
  if (!hasValue && rule->value == ValueRule::Required) {
    error = "fault " + name + " needs a value (" + name + "=VALUE@N): '" + text + "'";
    return std::nullopt;
  }
  // The checks run in this order and only the first failure is reported: "rc@2" is refused for its
  // missing value before its @N is looked at.
  if (hasValue && !ParseNumber(value, rule->minValue, rule->maxValue, f.value)) {
    error = "fault " + name + ": the value must be a number from " +
            std::to_string(rule->minValue) + " to " + std::to_string(rule->maxValue) + ": '" +
            text + "'";
    return std::nullopt;
  }
  if (hasAt && !rule->takesAt) {
    error = "fault " + name + " takes no @N: '" + text + "'";
    return std::nullopt;
  }
  if (!hasAt && rule->takesAt) {
    error = "fault " + name + " needs its @N: '" + text + "'";
    return std::nullopt;
  }
  if (hasAt && !ParseNumber(at, rule->minAt, rule->maxAt, f.at)) {
    error = "fault " + name + ": @N must be a number from " + std::to_string(rule->minAt) + " to " +
            std::to_string(rule->maxAt) + ": '" + text + "'";
    return std::nullopt;
  }
  return f;
}

// Example: chatter in demo mode gives 2 & 4 = 0, so it does not fit.
bool FaultFitsMode(FaultKind kind, ModeKind mode) { return (RuleOf(kind).modes & Bit(mode)) != 0; }

const char* FaultName(FaultKind kind) { return RuleOf(kind).name; }

// A second fault with the same kind and N is never returned. Kinds without @N keep at 0, so n = 0
// also finds them.
const Fault* Link::FaultAt(FaultKind kind, long n) const {
  for (const Fault& f : Faults()) {
    if (f.kind == kind && f.at == n) return &f;
  }
  return nullptr;
}

const Fault* Link::FaultOf(FaultKind kind) const {
  for (const Fault& f : Faults()) {
    if (f.kind == kind) return &f;
  }
  return nullptr;
}

std::unique_ptr<Mode> MakeMode(ModeKind kind, Link& link, const ModeOptions& options) {
  switch (kind) {
    case ModeKind::Monitor:
      return MakeMonitorMode(link, options);
    case ModeKind::Isp:
      return MakeIspMode(link, options);
    case ModeKind::Demo:
      return MakeDemoMode(link, options);
  }
  return nullptr;
}

// The backslash is doubled so that a logged "\x41" cannot be confused with an escaped byte. Other
// bytes outside 0x20-0x7E become four characters, e.g. 0xFF gives \xFF; hex[5] holds those four
// and the NUL.
std::string EscapeBytes(const std::uint8_t* data, std::size_t count) {
  std::string s;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = data[i];
    switch (b) {
      case '\r':
        s += "\\r";
        break;
      case '\n':
        s += "\\n";
        break;
      case '\t':
        s += "\\t";
        break;
      case '\\':
        s += "\\\\";
        break;
      default:
        if (b >= 0x20 && b <= 0x7E) {
          s += static_cast<char>(b);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", b);
          s += hex;
        }
    }
  }
  return s;
}

}  // namespace lxa::sim
