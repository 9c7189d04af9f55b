// The text-group parser's key search as it stood before groups got a key index: every lookup
// walks the lines from its first line to the group's end. The reference of the tests that
// compare the indexed search with it, lookup by lookup and load by load; and the edits of
// text-group files those tests make to reach the corners of key matching.
#pragma once

#include <random>
#include <string>

struct TxtParse;

namespace tpref {
// The first line from `from` up to the group's end (a line beginning with '[', or the end of
// the lines) that holds key, or -1. Has the signature of TP_KeySearchFn.
int SearchKey(TxtParse *handle, int from, const char *key);

// The text with one to four edits chosen by rng, each on a random line: keys in another case,
// duplicated lines (the same or another value), blanks and tabs around '=' or none, a key alone
// on its line, a line beginning with '=', a stray line beginning with '[', a dropped header, a
// key cut short or made longer, a blank inside a key, a carriage return before '=', a comment.
std::string EditKeys(const std::string &text, std::mt19937 &rng);
} // namespace tpref
