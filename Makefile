# The two ways in: `make test` builds and runs every test; `make run` will
# start the app once it exists. `make screenshots` renders the gallery of
# views, light and dark, into build/<preset>/screenshots/gallery.
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: deps configure build test bench screenshots clean format

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: build
	@for b in build/$(PRESET)/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

screenshots: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere_gallery
	@QT_QPA_PLATFORM=offscreen build/$(PRESET)/tests/SupportQt/quillmere_gallery --out build/$(PRESET)/screenshots/gallery $(GALLERY)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
