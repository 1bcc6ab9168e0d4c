# The two ways in: `make test` builds and runs every test; `make run` builds
# the app and starts it in the user's desktop session. `make screenshots`
# renders the gallery of views, light and dark, into
# build/<preset>/screenshots/gallery. `make install` builds the two programs
# and installs them, stripped of their symbols and debug information, with
# their desktop entry, icon and D-Bus service file under PREFIX (below DESTDIR
# when that is set, for packaging); `make uninstall` with the same DESTDIR and
# PREFIX removes what the installs put there, and nothing else: each folder
# installed into has its own list of what was installed, and `make uninstall`
# with neither undoes the install at the default PREFIX.
#
# `make run` and `make install` install only the packages that building and
# running the app need, and a build tree they set up builds the programs
# alone, without GoogleTest or Google Benchmark. The targets that build tests
# or benchmarks install their packages too and turn them on; a tree keeps what
# it was last given.
PRESET ?= default
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
BUILD := build/$(PRESET)

APP_ONLY := $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUILLMERE_BUILD_TESTS=OFF -DQUILLMERE_BUILD_BENCH=OFF)

.PHONY: deps test-deps configure build test run install uninstall bench screenshots clean format

deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --for-tests

configure: test-deps
	@cmake --preset $(PRESET) -DQUILLMERE_BUILD_TESTS=ON >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

run: deps
	@cmake --preset $(PRESET) $(APP_ONLY) >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere
	@exec $(BUILD)/App/quillmere

# `sudo make install` builds as the user who owns the checkout and installs as
# root, so that nothing in the build tree comes to belong to root but the
# lists `make uninstall` follows, which only root may change. Root runs this
# Makefile, the scripts and the install script cmake generated in the tree, and
# installs the programs built there, all of which that user may change; nothing
# else that user does in the tree leads root to write anywhere but the install
# folder and its list (scripts/install). The build runs in a session of its
# own, with no terminal, descriptor or environment of root's (scripts/as-user).
# Root installs and uninstalls only where no one but root can change the way
# to the folders it writes in; anywhere else (a DESTDIR of a user's) it does
# nothing and says who may run the same command there, without sudo, or,
# where only a group no user but root is in may write, what makes the folder
# root's. Whatever the umask, what it installs is for every user to read.
install: deps
	@scripts/as-owner $(BUILD) cmake --preset $(PRESET) $(APP_ONLY) >/dev/null
	@scripts/as-owner $(BUILD) cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere quillmere-widgets
	@DESTDIR="$(DESTDIR)" scripts/install $(BUILD) "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" scripts/uninstall $(BUILD) "$(PREFIX)"

bench: test-deps
	@cmake --preset $(PRESET) -DQUILLMERE_BUILD_TESTS=ON -DQUILLMERE_BUILD_BENCH=ON >/dev/null
	@cmake --build --preset $(PRESET) -j $(JOBS)
	@for b in $(BUILD)/bench/*/*_bench; do echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

screenshots: configure
	@cmake --build --preset $(PRESET) -j $(JOBS) --target quillmere_gallery
	@QT_QPA_PLATFORM=offscreen $(BUILD)/tests/SupportQt/quillmere_gallery --out $(BUILD)/screenshots/gallery $(GALLERY)

format:
	@git ls-files '*.h' '*.cpp' | xargs clang-format -i

clean:
	@rm -rf build
