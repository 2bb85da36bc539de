// The glass lens runs every frame; a step should cost no more than twice a plain copy of the
// whole 640 x 480 frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "pages/glass.h"
#include "resource/resource.h"

namespace {

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The random generator has a fixed seed, so each run times the lens on the same bytes; only the
// folder name differs, which keeps two runs from writing over each other.
void BM_GlassStep(benchmark::State& state) {
  std::mt19937 random(7);
  const auto folder = std::filesystem::temp_directory_path() /
                      ("vkmag_bench_glass_" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder / "data");
  // balls is a 4-byte header followed by 640 x 320 pixels of two bytes.
  std::vector<uint8_t> map(51200), balls(4 + 640 * 320 * 2);
  for (auto& b : map) b = static_cast<uint8_t>(random());
  for (auto& b : balls) b = static_cast<uint8_t>(random());
  // Little-endian 0x0280 and 0x0140, that is 640 and 320. This must come after the random fill,
  // which also wrote over the header.
  balls[0] = 0x80, balls[1] = 0x02, balls[2] = 0x40, balls[3] = 0x01;
  WriteFile(folder / "data" / "glass.gry", map);
  WriteFile(folder / "data" / "balls.btm", balls);

  // Declared outside the block below, so it outlives the lens that is given its address.
  std::vector<uint16_t> target(640 * 480);
  {
    CResource res;
    res.SetFolder(folder.string());
    res.Open(nullptr);
    CGlass glass;
    glass.Init(res, target.data());
    for (auto _ : state) {
      glass.Step();
      // Makes the compiler treat the pixels as read, so it cannot drop the step's writes.
      benchmark::ClobberMemory();
    }
    glass.Close();
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations() * 51200);
}
BENCHMARK(BM_GlassStep);

// The yardstick: one frame of 614,400 bytes copied.
void BM_GlassMemcpyRef(benchmark::State& state) {
  std::vector<uint8_t> from(614400, 1), to(614400);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 614400);
}
BENCHMARK(BM_GlassMemcpyRef);

}  // namespace
