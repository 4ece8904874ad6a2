// Settings store costs: a durable write (committed and synced), a read, and opening a store of
// 100 keys, on the SQLite file and on the memory store. The file lives under $FURROW_BENCH_DIR,
// else the system temp folder: put it on the disk whose sync cost matters.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/memory_store.h"
#include "engine/store/sqlite_store.h"

namespace furrow {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 64;

// A fresh folder for one benchmark, removed at the end.
class BenchDir {
public:
    BenchDir() {
        const char* base = std::getenv("FURROW_BENCH_DIR");
        static int counter = 0;
        path_ =
            fs::path(base ? base : fs::temp_directory_path().string()) /
            ("furrow-bench-store-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(path_);
    }
    ~BenchDir() { fs::remove_all(path_); }
    std::string str() const { return path_.string(); }

private:
    fs::path path_;
};

std::vector<std::string> keys(int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back("Setting" + std::to_string(i));
    return out;
}

void writeInts(benchmark::State& state, Store& store) {
    auto names = keys(kKeys);
    std::int32_t i = 0;
    for (auto _ : state) {
        store.setInt(names[static_cast<std::size_t>(i % kKeys)], i);
        ++i;
    }
}

void writeFloats(benchmark::State& state, Store& store) {
    auto names = keys(kKeys);
    std::int32_t i = 0;
    for (auto _ : state) {
        store.setFloat(names[static_cast<std::size_t>(i % kKeys)], static_cast<float>(i) * 0.5f);
        ++i;
    }
}

void readInts(benchmark::State& state, Store& store) {
    auto names = keys(kKeys);
    for (std::size_t i = 0; i < names.size(); ++i) store.setInt(names[i], static_cast<int>(i));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.getInt(names[i % kKeys]));
        ++i;
    }
}

void BM_SqliteSetInt(benchmark::State& state) {
    BenchDir dir;
    SqliteStore store(dir.str());
    writeInts(state, store);
}
BENCHMARK(BM_SqliteSetInt)->Unit(benchmark::kMicrosecond);

void BM_SqliteSetFloat(benchmark::State& state) {
    BenchDir dir;
    SqliteStore store(dir.str());
    writeFloats(state, store);
}
BENCHMARK(BM_SqliteSetFloat)->Unit(benchmark::kMicrosecond);

void BM_SqliteGetInt(benchmark::State& state) {
    BenchDir dir;
    SqliteStore store(dir.str());
    readInts(state, store);
}
BENCHMARK(BM_SqliteGetInt);

void BM_SqliteOpen100Keys(benchmark::State& state) {
    // Filled once per run: each of the 100 writes is a synced commit.
    static BenchDir dir;
    static bool filled = false;
    if (!filled) {
        SqliteStore store(dir.str());
        auto names = keys(100);
        for (std::size_t i = 0; i < names.size(); ++i) store.setInt(names[i], static_cast<int>(i));
        filled = true;
    }
    for (auto _ : state) {
        SqliteStore store(dir.str());
        benchmark::DoNotOptimize(store.getInt("Setting1"));
    }
}
BENCHMARK(BM_SqliteOpen100Keys)->Unit(benchmark::kMicrosecond);

void BM_MemorySetInt(benchmark::State& state) {
    MemoryStore store;
    writeInts(state, store);
}
BENCHMARK(BM_MemorySetInt);

void BM_MemorySetFloat(benchmark::State& state) {
    MemoryStore store;
    writeFloats(state, store);
}
BENCHMARK(BM_MemorySetFloat);

void BM_MemoryGetInt(benchmark::State& state) {
    MemoryStore store;
    readInts(state, store);
}
BENCHMARK(BM_MemoryGetInt);

}  // namespace
}  // namespace furrow
