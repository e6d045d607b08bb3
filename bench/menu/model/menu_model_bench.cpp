// Timings of the menu model operations the simulator runs on every page build and every click.

#include <benchmark/benchmark.h>

#include "menu/model/menu_model.h"

namespace {

using namespace lxa::menu;

void BM_LoadParameterDefaults(benchmark::State& state) {
  ParameterStore store;
  for (auto _ : state) {
    LoadParameterDefaults(store);
    benchmark::DoNotOptimize(store.words.data());
  }
}
BENCHMARK(BM_LoadParameterDefaults);

void BM_ResetAllGroups(benchmark::State& state) {
  ParameterStore store;
  for (auto _ : state) {
    ResetParameterGroups(store, 0, 0xFFFFFFFF);
    benchmark::DoNotOptimize(store.words.data());
  }
}
BENCHMARK(BM_ResetAllGroups);

void BM_FormatEveryItem(benchmark::State& state) {
  ParameterStore store;
  LoadParameterDefaults(store);
  for (auto _ : state) {
    for (int item = 0; item < kItemCount; ++item)
      benchmark::DoNotOptimize(FormatItemValue(store, item));
  }
  state.SetItemsProcessed(state.iterations() * kItemCount);
}
BENCHMARK(BM_FormatEveryItem);

// The longest walks: the last list of each table, a key no row has.
void BM_ListTextLastList(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ListText(85, 999));
}
BENCHMARK(BM_ListTextLastList);

void BM_NamedListTextLastList(benchmark::State& state) {
  ParameterStore store;
  LoadParameterDefaults(store);
  for (auto _ : state) benchmark::DoNotOptimize(NamedListText(store, 68, 999));
}
BENCHMARK(BM_NamedListTextLastList);

}  // namespace
