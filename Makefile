# The two commands of the README, and the developer builds behind them.
#   make run        install, build, start Zuvraview on the demonstration record
#   make test       install, build, run every test
#   make test-asan  the whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
#   make test-tsan  the concurrency tests under ThreadSanitizer
#   make fuzz       every fuzz target for a bounded time (FUZZ_SECONDS each)
#   make format-check  the C++ sources against the committed .clang-format, their includes against
#                   the layers (tools/check-layers.py, docs/layout.md), and the page's
#                   JavaScript against prettier and eslint (web/.prettierrc.json, web/eslint.config.js)
#   make format     the page's JavaScript formatted by prettier, and what eslint can fix fixed
#   make windows    the Windows program, cross-built: build-windows/Zuvraview/
#   make test-windows  the core tests and the Windows-only tests under Wine
#   make deb        the Debian package: build/zuvraview_VERSION_ARCH.deb
#   make test-deb   the package checked (lintian, desktop entry, metainfo), installed into a
#                   throw-away copy of this system, run, and removed again

BUILD      ?= build
JOBS       ?= $(shell nproc)
# ZUV_WERROR=ON makes every compiler warning an error (CI sets it, .ci/run); every build below
# is configured with it, so that a build folder follows the setting of the latest make.
ZUV_WERROR ?= OFF
CMAKE_GEN  := -G Ninja -DZUV_WERROR=$(ZUV_WERROR)

.PHONY: deps web-deps build test test-asan test-tsan fuzz format-check format run clean windows test-windows \
        deb test-deb

# The Windows build: mingw-w64 (posix threads), GoogleTest's sources, Wine for the tests: every
# test program under Wine in one prefix inside the build folder (the installer test boots its own).
WIN_BUILD    ?= build-windows
WIN_PACKAGES := g++-mingw-w64-x86-64-posix googletest wine64 nsis xvfb x11-utils
WINE_ENV     := WINEPREFIX=$(CURDIR)/$(WIN_BUILD)/wine WINEDEBUG=-all
WINE64       := /usr/lib/wine/wine64
WINESERVER   := /usr/lib/wine/wineserver64
WINE         := env;$(subst $() ,;,$(WINE_ENV));$(WINE64)

FUZZ_SECONDS ?= 60

deps:
	@tools/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	CC=clang CXX=clang++ cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZUV_SANITIZE=address
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) -LE browser

test-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DZUV_SANITIZE=thread
	cmake --build build-tsan -j $(JOBS)
	ctest --test-dir build-tsan --output-on-failure -j $(JOBS) -L concurrency

# The page's JavaScript, its tests, its benchmark and its image tool; their checkers are npm
# packages of web/ (devDependencies), installed by npm ci as the build installs them.
WEB_JS      := web/js web/tools web/eslint.config.js tests/web bench/web
WEB_BIN     := web/node_modules/.bin
PRETTIER    := $(WEB_BIN)/prettier --config web/.prettierrc.json
ESLINT      := $(WEB_BIN)/eslint --config web/eslint.config.js

web-deps: deps
	@cmake -DWEB_DIR=$(CURDIR)/web -DNPM=$$(command -v npm) -P web/cmake/NpmCi.cmake

format-check: deps web-deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
	python3 tools/check-layers.py
	$(PRETTIER) --check $(WEB_JS)
	$(ESLINT) $(WEB_JS)

format: web-deps
	$(PRETTIER) --write $(WEB_JS)
	$(ESLINT) --fix $(WEB_JS)

fuzz: deps
	tests/run-fuzzers.sh $(FUZZ_SECONDS)

windows:
	@tools/install-deps.sh $(WIN_PACKAGES)
	cmake -S . -B $(WIN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/MinGW64.cmake \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(WINE)"
	cmake --build $(WIN_BUILD) -j $(JOBS)

# A fresh Wine prefix for every run, with its server started first (so that it holds none of
# ctest's pipes) and stopped afterwards, whatever the outcome. The whole run shares one virtual
# X server: Wine's desktop process lives as long as its server, so every window test must see
# the display it was started on. The prefix's user folders (Documents, Desktop) lead into a
# fresh home inside the build folder: the tests neither see nor leave a record in the user's own.
test-windows: windows build
	-$(WINE_ENV) $(WINESERVER) -k 2>/dev/null
	rm -rf $(WIN_BUILD)/wine $(WIN_BUILD)/home
	mkdir -p $(WIN_BUILD)/wine $(WIN_BUILD)/home/Documents
	HOME=$(CURDIR)/$(WIN_BUILD)/home $(WINE_ENV) ZUV_LINUX_BUILD=$(CURDIR)/$(BUILD) xvfb-run -a -s "-screen 0 1280x800x24" sh -c '\
	  $(WINESERVER) -p </dev/null >/dev/null 2>&1; \
	  $(WINE64) wineboot --init </dev/null >/dev/null 2>&1; \
	  ctest --test-dir $(WIN_BUILD) --output-on-failure -j $(JOBS); \
	  status=$$?; $(WINESERVER) -k; exit $$status'

# The package is made with dpkg-deb (packaging/linux/make-deb.sh, docs/linux-package.md). Its
# test needs the checkers, and what the package depends on at run time: the throw-away root it
# installs into is an overlay over this system, so those come from the packages installed here.
DEB_PACKAGES      := dpkg-dev binutils python3
DEB_TEST_PACKAGES := lintian desktop-file-utils appstream xdg-utils libfile-mimeinfo-perl \
                     shared-mime-info mount util-linux xvfb xauth

deb: build
	@tools/install-deps.sh $(DEB_PACKAGES)
	cmake --build $(BUILD) --target deb

test-deb: deb
	@tools/install-deps.sh $(DEB_TEST_PACKAGES)
	unshare --mount --propagation private \
	  python3 tests/packaging/deb_test.py $(BUILD) $(BUILD)/zuvraview_*.deb

run: build
	tools/place-demo-record.sh $(BUILD)/tools/korzuv-gen
	$(BUILD)/zuvraview

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz $(WIN_BUILD)
