# Front door: make, make demo, make test, make bench, make fuzz, make install.
BUILD   ?= build
PREFIX  ?= /usr/local
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all build deps demo test bench fuzz install clean

all: build

deps:
	@scripts/deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_WERROR=ON -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Opens the editor on a scratch copy of the sample configuration.
demo: deps build
	rm -rf $(BUILD)/demo && mkdir -p $(BUILD)/demo
	cp examples/QV.CFG $(BUILD)/demo/QV.CFG
	cp -r examples/HELP $(BUILD)/demo/HELP
	cd $(BUILD)/demo && ../qv-color

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300

bench: deps
	@scripts/deps.sh --bench
	$(MAKE) build
	cmake --build $(BUILD) --target benchmarks
	bench/run.sh $(BUILD)

fuzz:
	@scripts/deps.sh --fuzz
	fuzz/run.sh

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD)
