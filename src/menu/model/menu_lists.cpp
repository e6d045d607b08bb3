// Lookups in the plain and the named list table.

#include "menu/model/menu_model.h"

namespace lxa::menu {

namespace {

constexpr const char* kNotFound = "NOTFOUND";

int ListNumber(std::uint8_t field) { return field & 0x7F; }

template <class Row>
std::size_t FirstRowOf(std::span<const Row> table, int list) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int number = ListNumber(table[i].list);
    if (number == list || number == kEndListNumber) return i;
  }
  return table.size();
}

// The row of `key` in list `list`: the row with that key, else the list's last row; the end row
// for a list the table does not hold; nullptr for a table without an end row. The walk never
// passes the end row, also when the end row's own list (86) is asked for.
template <class Row>
const Row* RowOfKey(std::span<const Row> table, int list, std::int32_t key) {
  const std::size_t first = FirstRowOf(table, list);
  if (first == table.size()) return nullptr;
  const int found = ListNumber(table[first].list);
  if (found == kEndListNumber && list != kEndListNumber) return &table[first];
  std::size_t last = first;
  for (std::size_t i = first; i < table.size() && ListNumber(table[i].list) == found; ++i) {
    if (static_cast<std::int32_t>(table[i].key) == key) return &table[i];
    last = i;
    if (found == kEndListNumber) break;
  }
  return &table[last];
}

template <class Row>
std::span<const Row> RowsOf(std::span<const Row> table, int list) {
  const std::size_t first = FirstRowOf(table, list);
  if (first == table.size() || ListNumber(table[first].list) != list) return {};
  std::size_t end = first;
  while (end < table.size() && ListNumber(table[end].list) == list) ++end;
  return table.subspan(first, end - first);
}

}  // namespace

std::span<const ListRow> PlainListRowsOf(int list) {
  return RowsOf(std::span<const ListRow>(kPlainListRows), list);
}

std::span<const NamedListRow> NamedListRowsOf(int list) {
  return RowsOf(std::span<const NamedListRow>(kNamedListRows), list);
}

const char* NamedRowText(const ParameterStore& store, const NamedListRow& row) {
  return row.textEntry != 0 ? store.TextOfEntry(row.textEntry) : row.text;
}

std::size_t FindListRow(std::span<const ListRow> table, int list) {
  return FirstRowOf(table, list);
}

std::size_t FindListRow(std::span<const NamedListRow> table, int list) {
  return FirstRowOf(table, list);
}

const char* ListText(int list, std::int32_t key) {
  const ListRow* row = RowOfKey(std::span<const ListRow>(kPlainListRows), list, key);
  return row != nullptr ? row->text : kNotFound;
}

const char* NamedListText(const ParameterStore& store, int list, std::int32_t key) {
  const NamedListRow* row = RowOfKey(std::span<const NamedListRow>(kNamedListRows), list, key);
  return row != nullptr ? NamedRowText(store, *row) : kNotFound;
}

}  // namespace lxa::menu
