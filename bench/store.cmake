# Settings store: durable write latency, read latency, open time; SQLite file vs memory.
furrow_bench(bench_store SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_store.cpp LIBS furrow_store)
