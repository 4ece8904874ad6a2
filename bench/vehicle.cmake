# Vehicles: a tick with 50 raycast vehicles (built in code, or tractor prefabs) driving among 500
# static boxes on a tiled ground, the same with 50 driven boxes, and 1,000 rays through that world.
furrow_bench(bench_vehicle SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_vehicle.cpp
             LIBS furrow_svc_vehicle furrow_physics furrow_data furrow_render furrow_core)
