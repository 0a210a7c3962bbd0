# Front door: make, make demo, make test, make sanitize, make clang, make bench,
# make fuzz, make install, make deb.
BUILD   ?= build
SANITIZE_BUILD ?= build-sanitize
CLANG_BUILD ?= build-clang
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=
CMAKE_CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON $(CMAKE_FLAGS)
# The sanitizers' settings for make sanitize: every finding fails the test that
# caused it; the leaks of the libraries underneath are listed in the file.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build deps demo test sanitize clang bench fuzz install deb clean

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja: | deps
	$(CMAKE_CONFIGURE) -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Opens the pick list on a scratch copy of the sample configuration.
demo: build
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/QV.CFG $(BUILD)/demo/QV.CFG
	cp -r examples/HELP $(BUILD)/demo/HELP
	cd $(BUILD)/demo && ../qv-color

# The program alone is `all`; the tests and their tools are the target `tests`.
# Their libraries are installed first, and CMake looks for them again.
test: build
	@scripts/deps.sh --test
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) --target tests -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer, in its own folder.
$(SANITIZE_BUILD)/build.ninja: | deps
	@scripts/deps.sh --test
	$(CMAKE_CONFIGURE) -B $(SANITIZE_BUILD) -DQV_SANITIZE=ON

sanitize: $(SANITIZE_BUILD)/build.ninja
	cmake --build $(SANITIZE_BUILD) --target all tests -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

# The second compiler: the program and the whole suite built with clang in its
# own folder, warnings as errors, and every function of a file that no header
# declares and no anonymous namespace holds an error too.
$(CLANG_BUILD)/build.ninja: | deps
	@scripts/deps.sh --clang
	$(CMAKE_CONFIGURE) -B $(CLANG_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-Wmissing-declarations

clang: $(CLANG_BUILD)/build.ninja
	cmake --build $(CLANG_BUILD) --target all tests -j $(JOBS)
	cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: | deps
	@scripts/deps.sh --bench
	$(MAKE) $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) >/dev/null
	cmake --build $(BUILD) --target benchmarks -j $(JOBS)
	bench/run.sh $(BUILD)

fuzz:
	@scripts/deps.sh --fuzz
	fuzz/run.sh

# The prefix is compiled in (the installed help folder), so the build follows it.
install: $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian source and binary packages, built from a copy of the tree in
# $(BUILD)/deb (the package tools write beside the source folder); they land
# there and lintian checks both. The copy is the git checkout's files, or,
# in a tree unpacked from a tarball (git archive), every file but the builds.
deb: | deps
	@scripts/deps.sh --deb
	rm -rf $(BUILD)/deb && mkdir -p $(BUILD)/deb/qv-color
	if [ -e .git ]; then \
	  git ls-files -z --cached --others --exclude-standard; \
	else \
	  find . \( -path ./$(BUILD) -o -path ./$(SANITIZE_BUILD) -o -path './build-*' \) -prune -o -type f -print0; \
	fi | tar --null -T - -cf - | tar -xf - -C $(BUILD)/deb/qv-color
	cd $(BUILD)/deb/qv-color && dpkg-buildpackage -us -uc -j$(JOBS)
	lintian --fail-on error,warning $(BUILD)/deb/*.changes
	@ls $(BUILD)/deb/*.deb $(BUILD)/deb/*.dsc

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(CLANG_BUILD) build-fuzz
