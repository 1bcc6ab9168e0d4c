# The two ways in: `make test` builds and runs every test; `make run` builds
# the app and starts it in the user's desktop session. `make screenshots`
# renders the gallery of views, light and dark, into
# build/<preset>/screenshots/gallery. `make install` builds the two programs
# and installs them, stripped of their symbols and debug information, with
# their desktop entry, icon and D-Bus service file
# under PREFIX (below DESTDIR when that is set, for packaging).
PRESET ?= default
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

.PHONY: deps configure build test run install bench screenshots clean format

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

run: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere
	@exec build/$(PRESET)/App/quillmere

install: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere quillmere-widgets
	@DESTDIR="$(DESTDIR)" cmake --install build/$(PRESET) --prefix "$(PREFIX)" --strip

bench: build
	@for b in build/$(PRESET)/bench/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

screenshots: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere_gallery
	@QT_QPA_PLATFORM=offscreen build/$(PRESET)/tests/SupportQt/quillmere_gallery --out build/$(PRESET)/screenshots/gallery $(GALLERY)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
