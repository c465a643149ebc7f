// The source of the tests' precompiled header target: the header itself is
// made from the list in CMakeLists.txt; this file only gives it something to
// compile.
