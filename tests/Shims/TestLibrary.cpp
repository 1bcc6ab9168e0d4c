// A shared library that nothing links, so the loader's first open of it is a
// real load rather than a look-up of something already in the process.
extern "C" int quillmereShimTestSymbol() {
    return 42;
}
