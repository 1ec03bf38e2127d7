// <regex> for tests. GCC 12 at -O2 reports its own std::function members in
// the regex automaton as maybe used uninitialized (-Wmaybe-uninitialized, a
// false positive inside the standard library's header); silenced for that
// header only, so that warnings stay errors in our own code.
#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
