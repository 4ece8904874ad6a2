# Audio mixing, animator evaluation and render-data collection: per-frame cost as scenes grow.
furrow_bench(bench_media SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_media.cpp
             LIBS furrow_audio furrow_anim furrow_render furrow_data furrow_core)
