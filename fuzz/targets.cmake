# The fuzz targets and the game libraries each one links: the fuzz build (fuzz/) and the replay
# tests of the normal test build (tests/fuzz/) both read this list.
set(FURROW_FUZZ_TARGETS scene scenario expression store)
set(FURROW_FUZZ_LIBS_scene furrow_app)
set(FURROW_FUZZ_LIBS_scenario furrow_app)
set(FURROW_FUZZ_LIBS_expression furrow_app)
set(FURROW_FUZZ_LIBS_store furrow_store)
