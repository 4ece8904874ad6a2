# Scene files: reading and building a generated 5,000-object scene, plain and made of prefabs.
furrow_bench(bench_scene_load SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_scene_load.cpp
             LIBS furrow_data furrow_core)
