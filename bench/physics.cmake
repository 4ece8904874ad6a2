# Physics: a tick with 50 dynamic bodies among 500 static colliders, the per-tick sync alone, and
# batches of 1,000 rays.
furrow_bench(bench_physics SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_physics.cpp
             LIBS furrow_physics furrow_core)
