// Parameter store: defaults, group resets and the language fields of multi-language texts.

#include <algorithm>

#include "menu/model/menu_model.h"
#include "menu/model/parameter_hooks.h"

namespace lxa::menu {

namespace {

constexpr char kTab = '\t';
constexpr std::uint16_t kFirstLanguageOnly = 0x0080;  // bit 7 of word 379

// The numbers are positions in the text table (kTextEntries), not buffer numbers, so entries 67 to
// 69 are not covered by this check even though they write into buffers 19 to 21.
bool IsPreservedEntry(std::size_t entry) {
  // Panel type, power-supply type, the first access code, UDP port, screen and display number:
  // the monitor's identity survives a default load.
  switch (entry) {
    case 14:
    case 15:
    case 18:
    case 32:
    case 33:
    case 34:
      return true;
    default:
      return false;
  }
}

}  // namespace

// An index outside 0 to kParameterWordCount - 1 reads as 0 rather than failing, and SetWord below
// ignores such an index.
std::int16_t ParameterStore::Word(int index) const {
  if (index < 0 || index >= kParameterWordCount) return 0;
  return words[static_cast<std::size_t>(index)];
}

void ParameterStore::SetWord(int index, std::int16_t value) {
  if (index < 0 || index >= kParameterWordCount) return;
  words[static_cast<std::size_t>(index)] = value;
}

// Returns an empty string for an entry outside the table and for an entry whose buffer number lies
// beyond the store's buffers.
const char* ParameterStore::TextOfEntry(int entry) const {
  if (entry < 0 || entry >= kTextEntryCount) return "";
  const std::uint8_t buffer = kTextEntries[static_cast<std::size_t>(entry)].buffer;
  if (buffer >= textBuffers.size()) return "";
  return textBuffers[buffer].data();
}

// ---- change hooks -------------------------------------------------------------------------------

void HookInput(ParameterStore&, std::int16_t, std::int16_t) {}
void HookPictureFlags(ParameterStore&, std::int16_t, std::int16_t) {}
void HookLanguage(ParameterStore&, std::int16_t, std::int16_t) {}
void HookPictureLevels(ParameterStore&, std::int16_t, std::int16_t) {}
void HookScaling(ParameterStore&, std::int16_t, std::int16_t) {}
void HookDisplayMode(ParameterStore&, std::int16_t, std::int16_t) {}
void HookGpioInputs(ParameterStore&, std::int16_t, std::int16_t) {}
void HookGpioOutputs(ParameterStore&, std::int16_t, std::int16_t) {}
void HookUserGamut(ParameterStore&, std::int16_t, std::int16_t) {}
void HookNetwork(ParameterStore&, std::int16_t, std::int16_t) {}
void HookSerialLine(ParameterStore&, std::int16_t, std::int16_t) {}
void HookIrCode(ParameterStore&, std::int16_t, std::int16_t) {}
void HookOsdLayout(ParameterStore&, std::int16_t, std::int16_t) {}
void HookOsdTexts(ParameterStore&, std::int16_t, std::int16_t) {}
void HookPasswords(ParameterStore&, std::int16_t, std::int16_t) {}
void HookBacklightControl(ParameterStore&, std::int16_t, std::int16_t) {}
void HookPowerOn(ParameterStore&, std::int16_t, std::int16_t) {}
void HookStartUp(ParameterStore&, std::int16_t, std::int16_t) {}

// Only the low five bits of the new value decide. For example, 0x21 resets the DDC record and 0x20
// does not. Mode 0 skips neither the mode-1 return nor the mode-2 exclusion in
// ResetParameterGroups.
void HookDdcResolution(ParameterStore& store, std::int16_t /*oldValue*/, std::int16_t newValue) {
  // A new resolution brings the DDC record defaults with it.
  if ((newValue & 0x1F) != 0) ResetParameterGroups(store, 0, kGroupDdcRecord);
}

// A hook's number is its position in this array. Reordering it changes which function each number
// reaches, and HookDdcResolution sits at position 18.
const std::array<ParameterHook, kParameterHookCount> kParameterHooks = {
    HookInput,     HookPictureFlags, HookLanguage,      HookPictureLevels,
    HookScaling,   HookDisplayMode,  HookGpioInputs,    HookGpioOutputs,
    HookUserGamut, HookNetwork,      HookSerialLine,    HookIrCode,
    HookOsdLayout, HookOsdTexts,     HookPasswords,     HookBacklightControl,
    HookPowerOn,   HookStartUp,      HookDdcResolution,
};

// ---- defaults and resets ------------------------------------------------------------------------

void LoadParameterDefaults(ParameterStore& store) {
  // Every word takes its default whatever its groups. The texts are then refilled, and the
  // preserved entries keep their contents.
  for (std::size_t i = 0; i < kParameterDefinitions.size(); ++i)
    store.words[i] = kParameterDefinitions[i].defaultValue;
  FillTextBuffers(store, kTextEntries);
}

void ResetParameterGroups(ParameterStore& store, std::int8_t mode, std::uint32_t groups) {
  // Mode 1 and an empty group set change nothing.
  if (mode == 1 || groups == 0) return;
  // A definition marked kGroupOnlyWhenNamed is skipped unless the caller names that group too,
  // even when it shares another named group.
  std::uint32_t excluded = (groups & kGroupOnlyWhenNamed) ? 0 : kGroupOnlyWhenNamed;
  if (mode == 2) excluded |= kGroupKeptInMode2;
  for (std::size_t i = 0; i < kParameterDefinitions.size(); ++i) {
    const std::uint32_t mask = kParameterDefinitions[i].groupMask;
    // A word is reset when it shares at least one bit with the named groups and no bit with the
    // excluded ones.
    if ((mask & groups) != 0 && (mask & excluded) == 0)
      store.words[i] = kParameterDefinitions[i].defaultValue;
  }
}

// ---- texts --------------------------------------------------------------------------------------

const char* PickLanguageField(const ParameterStore& store, char* destination, const char* source,
                              std::int16_t capacity) {
  if (source == nullptr) source = "";
  const char* start = source;
  // With bit 7 set, the first field is always used and the language word is not read.
  const auto options = static_cast<std::uint16_t>(store.Word(kWordTextOptions));
  if ((options & kFirstLanguageOnly) == 0) {
    // The top four bits of the language word give the field index, 0 to 15. For example, 0x2000
    // skips two tabs, so "Testbild\tTestimage\tImage de Test\tPrueba Imagen" yields "Image de
    // Test", while "Y/C" runs out of tabs and yields "Y/C".
    unsigned fieldsToSkip = static_cast<std::uint16_t>(store.Word(kWordLanguage)) >> 12;
    const char* p = source;
    while (fieldsToSkip != 0 && *p != '\0') {
      if (*p == kTab) --fieldsToSkip;
      ++p;
    }
    // Too few fields: the first one serves the missing languages.
    if (fieldsToSkip == 0) start = p;
  }
  // A null destination only locates the field. The copy stops at capacity, at the end of the
  // string or at a tab. The terminator goes at index n, so the destination must hold capacity + 1
  // chars, and a capacity of zero or less gives an empty string.
  if (destination != nullptr) {
    const std::size_t limit = capacity > 0 ? static_cast<std::size_t>(capacity) : 0;
    std::size_t n = 0;
    while (n < limit && start[n] != '\0' && start[n] != kTab) {
      destination[n] = start[n];
      ++n;
    }
    destination[n] = '\0';
  }
  // This points into the source at the chosen field, with the later fields still following it; it
  // does not point to the copy.
  return start;
}

void FillTextBuffers(ParameterStore& store, std::span<const TextEntry> table) {
  for (std::size_t entry = 0; entry < table.size(); ++entry) {
    const TextEntry& e = table[entry];
    // The end mark stops the loop, so entries after it are never filled.
    if (e.buffer == kNoTextBuffer) break;
    if (IsPreservedEntry(entry) || e.buffer >= store.textBuffers.size()) continue;
    // Clamping to kTextBufferSize - 1 leaves room for the terminator that PickLanguageField
    // writes.
    const auto capacity = static_cast<std::int16_t>(std::min<int>(e.capacity, kTextBufferSize - 1));
    PickLanguageField(store, store.textBuffers[e.buffer].data(), e.source, capacity);
  }
}

}  // namespace lxa::menu
